#pragma once

// The entity handler: one object per ADIS entity kind. It holds the entity's element list, its
// definition as received, and the decoded values of the record just read; it checks the record
// and keeps the first fault. The exchange object owns the handlers, writes request lines from
// them and stores accepted records from their decoded values (ImportValue by column name).

#include "mansys/adis_syntax.h"
#include "mansys/dd_items.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <vector>

// Status of the record just read. The first failing check decides it.
enum TDDStatus : quint8 {
    dsOk = 0,         // stored
    dsRejected = 1,   // identity or serial number unusable, or the entity not defined: rejected
    dsMissing = 2,    // a required value is missing: stored with the fault text
    dsNotListed = 4,  // code not in its list, receiver missing, header dictionary too old
    dsFuture = 5,     // a date after today: stored with the fault text
    dsAllMissing = 6, // every value of the line is missing: skipped silently
};

// One element of an entity and its value in the record just read.
struct TDDElementItem
{
    TDDElement entry = TDDElement::Count;
    double value = -1.0;    // numbers, codes, sex; dates as day numbers; -1 = unset
    QString textValue;      // text, SE-number and numeric-text elements
    quint8 status = dsOk;   // status of this element's last check
    qsizetype position = 0; // 1-based start in a value line; 0 = not in the definition
    int width = 0;
    int decimals = 0;
    TElementKind kind = TElementKind::Text;
    bool requested = false;       // written into request lines
    bool upperCasePrefix = false; // may arrive with its country prefix in lower case
    QString fieldName;            // import-table column that receives the value

    bool IsSet() const { return value != -1.0; }
};

class TDDHandelsItems
{
public:
    virtual ~TDDHandelsItems() = default;
    TDDHandelsItems(const TDDHandelsItems&) = delete;
    TDDHandelsItems& operator=(const TDDHandelsItems&) = delete;

    // --- Identity of the entity -------------------------------------------------------------
    int EntityNumber() const { return m_entityNumber; }
    QString EntityNumberText() const { return TAdis::EntityNumberText(m_entityNumber); }
    quint8 EntityKind() const { return m_entityKind; }

    // --- Elements ----------------------------------------------------------------------------
    const std::vector<TDDElementItem>& Elements() const { return m_elements; }
    int HighestElementIndex() const { return static_cast<int>(m_elements.size()) - 1; }
    const TDDElementItem& Element(int index) const { return m_elements[static_cast<std::size_t>(index)]; }
    // Index of an element, -1 when the entity has none such. Column names compare without
    // regard to letter case; a blank name finds nothing.
    int IndexOf(TDDElement entry) const;
    int IndexOfField(const QString& fieldName) const;
    QString SearchGroup() const;

    // --- Definition and record ---------------------------------------------------------------
    const QString& DefinitionLine() const { return m_definitionLine; }
    // Line index of the line that defined the entity in the current answer; -1 when the entity is
    // not defined by an answer (a definition this program built itself does not count).
    qsizetype DefinitionLineIndex() const { return m_definitionLineIndex; }
    // The day dates are checked against ("not after today"); an invalid date: the clock's today
    // at every check. An import fixes it for its duration.
    void SetToday(const QDate& today);

    const QString& ErrorText() const { return m_errorText; }
    quint8 Status() const { return m_status; }
    // Whether the record just read is rejected (ReadValueLine gave false for a reason other than
    // an all-missing line).
    bool Rejected() const { return RejectsStatus(m_status); }

    // Counts of the current import, kept for the exchange object.
    int StoredCount() const { return m_storedCount; }
    int DuplicateCount() const { return m_duplicateCount; }
    void AddStored() { ++m_storedCount; }
    void AddDuplicate() { ++m_duplicateCount; }
    void ClearCounts()
    {
        m_storedCount = 0;
        m_duplicateCount = 0;
    }

    // Empties the definition, its line index and the counts; element values stay.
    void Reset();
    // Stores the line as the definition line. When the entity is already defined, the positions
    // stay as they were and the result is false. Otherwise, with `resolve`, every element's
    // position, width and decimals come from the line; false when a group's width did not
    // convert (the elements after it then have no position). On success the entity counts as
    // defined at `lineIndex`.
    bool SetDefinition(const QString& line, qsizetype lineIndex, bool resolve);
    // Decodes one value line and runs Validate. False when the record is rejected (status 1) or
    // skipped (status 6, every value missing).
    bool ReadValueLine(QStringView line);

    // Serial number in the herd (element 900070), rounded; -1 when absent or unset.
    int SerialNumber() const;
    // Birth identity (element 900080) as read, or normalised by the identity check; empty when
    // the entity has no such element.
    QString BirthId() const;
    // Value of the search element: a day number, -1 when unset or when there is none.
    double KeyDate() const;
    QDate KeyDateValue() const;

    // The entity number followed by the groups of the requested elements, for "DH" and "RN"
    // lines. Also stores "DN" and that text as the definition, as SetDefinition does, without
    // marking the entity as defined by an answer.
    QString DefinitionGroups();

    // The value of an element as an import table receives it: text kinds their text; dates a
    // QDate; decimals a double; integers, codes and sex a qlonglong (rounded); a null QVariant
    // when unset. The one rule of the import (TAnswerImport converts it to its column).
    QVariant ImportValue(int index) const;
    QVariant ImportValue(const QString& fieldName) const;

    // The entity's checks on the values just read: sets the error text and the status and
    // returns the status. The first failing check decides both; later faults change neither.
    virtual quint8 Validate() = 0;

    // One element of the entity as a handler lists it: the catalogue entry, the import-table
    // column that receives it (nullptr for none) and whether request lines ask for it.
    struct TElementSetup
    {
        TDDElement entry;
        const char16_t* fieldName;
        bool requested;
    };

protected:
    TDDHandelsItems(int entityNumber, quint8 entityKind, const std::vector<TElementSetup>& elements,
                    TDDElement searchElement = TDDElement::Count);

    // Which statuses reject a record. Status 1 everywhere; the header also rejects a record
    // whose dictionary is too old.
    virtual bool RejectsStatus(quint8 status) const { return status == dsRejected; }

    TDDElementItem* Find(TDDElement entry);

    // Clears the fault before the checks run.
    void BeginChecks();
    // Records a failed check: the element's status (when the entity has the element), and the
    // handler's status and error text unless an earlier check already set them.
    void Fail(TDDElementItem* element, const QString& message, quint8 status);

    // The checks, each on one element; an element the entity lacks fails them (except the date
    // check: no date lies in the future). True when the check passed.
    bool CheckPresent(TDDElement entry, const QString& message, quint8 status);  // value > 0
    bool CheckFilled(TDDElement entry, const QString& message, quint8 status);   // text not blank
    bool CheckIdentity(TDDElement entry, const QString& message, quint8 status); // normalises it
    bool CheckSerial(TDDElement entry, const QString& message, quint8 status);   // 0 < n < 10000
    bool CheckDepartureKindListed(TDDElement entry, const QString& message, quint8 status);
    bool CheckNotAfterToday(TDDElement entry, const QString& message, quint8 status);

    // The identity and serial-number checks that reject the records of recognised entities.
    // An empty serial message leaves out the serial check.
    quint8 ValidateIdentityAndSerial(const QString& identityMessage, const QString& serialMessage);

    QString m_errorText;
    quint8 m_status = dsOk;

private:
    void ResolvePositions(const QString& line, bool* widthsValid);

    int m_entityNumber;
    quint8 m_entityKind;
    QString m_definitionLine;
    std::vector<TDDElementItem> m_elements;
    // The index of each catalogue entry's first element; -1 for none.
    std::array<qint8, static_cast<std::size_t>(TDDElement::Count)> m_indexOf;
    int m_searchIndex = -1;
    double m_today = -1; // day count; < 0: the clock's
    qsizetype m_definitionLineIndex = -1;
    int m_storedCount = 0;
    int m_duplicateCount = 0;
};
