#pragma once

// The handlers of the ADIS entities the program knows (a class of its own for the header and for
// each kept entity, one class and a table for the recognised ones), and the set of all of them
// that the exchange object owns. Five entities are requested and kept (departures, dryings-off,
// 7-day average yields, individual milkings, body-condition scores); the others are recognised in
// an answer and checked, and their faulty lines are reported, but nothing of them is kept.

#include "mansys/entity_handler.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <memory>
#include <vector>

// 990001: the file header of every ADIS file.
class TDDHeader final : public TDDHandelsItems
{
public:
    TDDHeader();
    // The entity number and this program's header values, for the "VH" line of its request and
    // error files: record type "DD", version "2000", creation date and time, the program's file
    // description and file version from its version information, an empty field and the
    // dictionary identifier.
    static QString ValueGroups(const QDate& createdDate, const QTime& createdTime);
    // A header received in a value line is rejected when its dictionary identifier sorts before
    // this program's in byte order.
    quint8 Validate() override;

protected:
    bool RejectsStatus(quint8 status) const override { return status == dsRejected || status == dsNotListed; }
};

// --- The five kept entities ------------------------------------------------------------------

// 55025: departure from the herd (sold, slaughtered, dead).
class TDDUtgang final : public TDDHandelsItems
{
public:
    TDDUtgang();
    quint8 Validate() override;
};

// 55034: drying off.
class TDDSinlaggning final : public TDDHandelsItems
{
public:
    TDDSinlaggning();
    quint8 Validate() override;
};

// 55042: the management system's 7-day average yield of a cow. Faults are noted but never reject
// the record.
class TDDMjk7Dygn final : public TDDHandelsItems
{
public:
    TDDMjk7Dygn();
    quint8 Validate() override;
};

// 55043: one milking of one cow by a milking robot.
class TDDMjkInd final : public TDDHandelsItems
{
public:
    TDDMjkInd();
    quint8 Validate() override;
};

// 55051: body-condition score.
class TDDHull final : public TDDHandelsItems
{
public:
    TDDHull();
    quint8 Validate() override;
};

// --- Recognised entities: checked, reported when faulty, not kept ----------------------------

// What one recognised entity is made of; these entities differ in nothing else.
struct TDDRecognisedEntity
{
    int entityNumber;
    quint8 entityKind;
    // A further identity or herd number of the entity, listed so that its country prefix is read
    // the same way as everywhere; TDDElement::Count for none.
    TDDElement otherElement;
    const char16_t* identityMessage;
    const char16_t* serialMessage; // nullptr: the serial number is not checked
};

// One of the 15 recognised entities (calves born, purchase, temporarily out and in and back,
// insemination, service by bull, pregnancy examination, disease, calving and the cow-recording
// entities 55501-55504): only the animal's identity and serial number are checked.
class TDDRecognised final : public TDDHandelsItems
{
public:
    explicit TDDRecognised(const TDDRecognisedEntity& entity);
    quint8 Validate() override;

    // The recognised entities, in entity-number order.
    static const std::array<TDDRecognisedEntity, 15>& Entities();

private:
    QString m_identityMessage;
    QString m_serialMessage;
};

// --- The set ---------------------------------------------------------------------------------

// All 21 handlers, created once with their element lists; the header first, then in entity-kind
// order.
class TDDHandlerSet
{
public:
    TDDHandlerSet();
    ~TDDHandlerSet();
    TDDHandlerSet(const TDDHandlerSet&) = delete;
    TDDHandlerSet& operator=(const TDDHandlerSet&) = delete;

    TDDHeader& Header() const { return *m_header; }
    // nullptr for kdNoEntity and kinds that do not exist.
    TDDHandelsItems* ByKind(int kind) const;
    TDDHandelsItems* ByEntityNumber(int entityNumber) const;
    const std::vector<std::unique_ptr<TDDHandelsItems>>& All() const { return m_handlers; }

    // Reset every handler but the header (whose definition outlives an import).
    void ResetEntities();
    void ClearCounts();
    // Fixes the day every handler checks dates against; an invalid date: the clock's again.
    void SetToday(const QDate& today);

    // The five entities whose records are kept, and the import table each goes into
    // ("cdsImpUtg", "cdsImpSinSj", "cdsImpMlk", "cdsImpHull"); empty for the others.
    static bool IsStoredKind(int kind);
    static QString StoredTable(int kind);
    // Kinds whose rejected lines are written to the error file and identity list: all but the
    // header (which has a line of its own) and the cow-recording entities 55501-55504.
    static bool IsReportedKind(int kind);

private:
    std::vector<std::unique_ptr<TDDHandelsItems>> m_handlers;
    std::array<TDDHandelsItems*, 32> m_byKind{}; // the handler of each kind
    TDDHeader* m_header = nullptr;
};
