#pragma once

// One handler class per ADIS entity the program knows, and the set of all of them that the
// exchange object owns. Five entities are requested and kept (departures, dryings-off, 7-day
// average yields, individual milkings, body-condition scores); the others are recognised in an
// answer and checked, and their faulty lines are reported, but nothing of them is kept.

#include "mansys/dd_handels_items.h"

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

class TDDFKalvar final : public TDDHandelsItems // 55021 calves born
{
public:
    TDDFKalvar();
    quint8 Validate() override;
};

class TDDInkop final : public TDDHandelsItems // 55022 purchase
{
public:
    TDDInkop();
    quint8 Validate() override;
};

class TDDTillfUte final : public TDDHandelsItems // 55026 temporarily out
{
public:
    TDDTillfUte();
    quint8 Validate() override;
};

class TDDReturTUte final : public TDDHandelsItems // 55023 back from temporarily out
{
public:
    TDDReturTUte();
    quint8 Validate() override;
};

class TDDSeminering final : public TDDHandelsItems // 55031 insemination
{
public:
    TDDSeminering();
    quint8 Validate() override;
};

class TDDBeteckning final : public TDDHandelsItems // 55032 service by bull
{
public:
    TDDBeteckning();
    quint8 Validate() override;
};

class TDDDrUndSokn final : public TDDHandelsItems // 55033 pregnancy examination
{
public:
    TDDDrUndSokn();
    quint8 Validate() override;
};

class TDDSjukdom final : public TDDHandelsItems // 55035 disease
{
public:
    TDDSjukdom();
    quint8 Validate() override;
};

class TDDKalvningar final : public TDDHandelsItems // 55036 calving (the dam's identity)
{
public:
    TDDKalvningar();
    quint8 Validate() override;
};

class TDDTillfInne final : public TDDHandelsItems // 55027 temporarily in
{
public:
    TDDTillfInne();
    quint8 Validate() override;
};

class TDDReturTInne final : public TDDHandelsItems // 55024 back from temporarily in
{
public:
    TDDReturTInne();
    quint8 Validate() override;
};

// Cow-recording entities: read, but a rejected line of them is neither kept nor reported.
class TDDAktDjUppKK final : public TDDHandelsItems // 55501 animal data from cow recording
{
public:
    TDDAktDjUppKK();
    quint8 Validate() override;
};

class TDDIndPrMjUpp final : public TDDHandelsItems // 55502 individual test-milking results
{
public:
    TDDIndPrMjUpp();
    quint8 Validate() override;
};

class TDDBesMjUpp final : public TDDHandelsItems // 55503 herd test-milking results
{
public:
    TDDBesMjUpp();
    quint8 Validate() override;
};

class TDDUpdFodidMan final : public TDDHandelsItems // 55504 update of an animal's birth identity
{
public:
    TDDUpdFodidMan();
    quint8 Validate() override;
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
