#pragma once

#include "dataset/field.h"
#include "dataset/filter_expression.h"
#include "dataset/table.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCursor;

enum class TDataSetState { Browse, Edit, Insert };

// Options of TCursor::Locate.
struct TLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // the last value matches texts that start with it
};

// What a cursor tells those who show it (the grid model, master-detail links). Ranks are 0-based
// positions among the rows the cursor shows, in its order. "About to" calls come while the cursor
// still shows the old rows. While display updates are off (DisableControls) nothing is told; when
// they come on again the observers get one ViewAboutToReset/ViewReset pair if anything happened.
class TCursorObserver
{
public:
    virtual ~TCursorObserver() = default;
    virtual void ViewAboutToReset() {}
    virtual void ViewReset() {}
    virtual void RowAboutToBeInserted(int /*rank*/) {}
    virtual void RowInserted(int /*rank*/) {}
    virtual void RowAboutToBeRemoved(int /*rank*/) {}
    virtual void RowRemoved(int /*rank*/) {}
    virtual void RowChanged(int /*rank*/) {} // values changed, position kept
    // The cursor entered insert state; the new row would show at this rank until it is posted or
    // cancelled (the rows from that rank on move one down meanwhile).
    virtual void PendingRowStarted(int /*rank*/) {}
    // The new row is about to be posted or cancelled; afterwards it is no longer pending (a posted
    // row then arrives through RowAboutToBeInserted/RowInserted).
    virtual void PendingRowAboutToEnd() {}
    virtual void PositionChanged() {}
    virtual void StateChanged() {}
    virtual void EditValueChanged(int /*fieldIndex*/) {}
    virtual void CursorDestroyed(TCursor* /*cursor*/) {}
};

// A field of the cursor's current record: read it, assign it (in edit or insert state), or go
// through its text hooks. Cheap to copy; valid while the cursor lives.
class TFieldRef
{
public:
    TFieldRef(TCursor* cursor, int fieldIndex)
        : m_cursor(cursor)
        , m_index(fieldIndex)
    {}

    TField& Def() const;
    int Index() const { return m_index; }
    const QString& Name() const { return Def().Name(); }
    TCursor& Cursor() const { return *m_cursor; }

    TValue Value() const;
    bool IsNull() const { return Value().IsNull(); }
    qint64 AsInteger() const { return Value().AsInteger(); }
    double AsFloat() const { return Value().AsFloat(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    QDate AsDate() const { return Value().AsDate(); }
    QTime AsTime() const { return Value().AsTime(); }
    QDateTime AsDateTime() const { return Value().AsDateTime(); }
    // The value in the locale's text form without hooks or display format (empty for null).
    QString AsString() const { return LocaleText::Of(Value()); }
    // Through the get-text hook: Text() for editing, DisplayText() for showing (display format).
    QString Text() const;
    QString DisplayText() const;

    // Assignments convert to the field's type and check read-only and the range; a refused value
    // raises EDatabaseError and leaves the field as it was. Only in edit or insert state.
    void SetValue(const TValue& value) const;
    void SetInteger(qint64 value) const { SetValue(TValue::FromInteger(value)); }
    void SetFloat(double value) const { SetValue(TValue::FromFloat(value)); }
    void SetBoolean(bool value) const { SetValue(TValue::FromBoolean(value)); }
    void SetString(const QString& value) const { SetValue(TValue::FromText(value)); }
    void SetDate(const QDate& value) const { SetValue(TValue::FromDate(value)); }
    void SetTime(const QTime& value) const { SetValue(TValue::FromTime(value)); }
    void SetDateTime(const QDateTime& value) const { SetValue(TValue::FromDateTime(value)); }
    void Clear() const { SetValue(TValue()); }
    // Text the user typed: through the set-text hook, else parsed in the locale's forms (an empty
    // text is null).
    void SetText(const QString& text) const;
    // One assignment in spite of the field's read-only flag (the other checks apply).
    void ForceValue(const TValue& value) const;

private:
    TCursor* m_cursor;
    int m_index;
};

// A cursor on a table's rows: its own order (index), filter, range and position, and the
// browse/edit/insert state of its current row. Rows posted, added or deleted through any cursor
// are seen by all cursors on the table at once. See dataset/dataset.h for the concepts.
//
// Navigation follows the desktop database model: First() then `while (!Eof()) { ...; Next(); }`;
// Next() on the last row sets Eof and stays; Delete() moves to the following row (Eof when the
// last row went). Moving, changing settings or searching posts an open edit first (or cancels it
// when nothing was assigned).
//
// Changes made through other cursors: the current row stays current when its values change and
// moves with it in the order; when it leaves the rows shown (deleted, or filtered out by a post)
// the following row becomes current. A new row takes its place in the cursor's order when it is
// posted (without an index: after all rows, for Insert too). An edit open in this cursor keeps the
// fields assigned here and shows the others as they are posted elsewhere; it ends when its row is
// deleted through another cursor.
class TCursor
{
public:
    using TBookmark = quint64; // 0: no row

    TCursor(); // on no table; CloneCursor attaches it
    explicit TCursor(std::shared_ptr<TTable> table);
    ~TCursor();
    TCursor(const TCursor&) = delete;
    TCursor& operator=(const TCursor&) = delete;

    bool IsAttached() const { return static_cast<bool>(m_table); }
    TTable& Table() const { return *m_table; }
    const std::shared_ptr<TTable>& TablePtr() const { return m_table; }

    // Makes this cursor a second cursor on the source's table with its own position. reset: it
    // starts without filter, range and index; otherwise with copies of the source's current
    // filter, range and index. Later changes of either cursor's settings do not touch the other.
    // The cursor starts on the source's current row when it shows it, else on its first row.
    void CloneCursor(const TCursor& source, bool reset);

    // --- Fields ---------------------------------------------------------------------------------
    int FieldCount() const { return m_table->FieldCount(); }
    int FindField(const QString& name) const { return m_table->FindField(name); }
    TFieldRef Field(int index) { return TFieldRef(this, index); }
    TFieldRef Field(const QString& name)
    {
        return TFieldRef(this, m_table->FieldByName(name).Index());
    } // raises for unknown names
    TFieldRef FieldByName(const QString& name) { return Field(name); }
    // The current record's value (the edit buffer in edit and insert state); null without a row.
    TValue Value(int fieldIndex) const;
    TValue Value(const QString& name) const { return Value(m_table->FieldByName(name).Index()); }
    TRecord Record() const;

    // --- Order ----------------------------------------------------------------------------------
    // A named index of the table; an empty name is the order in which rows were added. The
    // current row stays current.
    void SetIndexName(const QString& name);
    const QString& IndexName() const { return m_indexName; }
    // An ad hoc index on a field list like "IDLOPNR;DAMJLKN;TIMJLKN" (empty: the order rows were
    // added), optionally with some of the fields descending.
    void SetIndexFieldNames(const QString& fields, const QString& descendingFields = QString());
    // The fields of the current order as a list "A;B" (also for a named index).
    QString IndexFieldNames() const;
    std::vector<int> IndexFields() const;

    // --- Filter ---------------------------------------------------------------------------------
    // Compiles the expression at once (EFilterError for a malformed one; the previous filter stays).
    // It applies while Filtered() is on; changing it moves to the first row.
    void SetFilter(const QString& expression);
    const QString& Filter() const { return m_filterText; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }

    // --- Range ----------------------------------------------------------------------------------
    // Shows only rows whose leading index fields lie between start and end (both included; each
    // may name fewer fields than the index has). Needs an index; moves to the first row.
    void SetRange(const std::vector<TValue>& start, const std::vector<TValue>& end);
    void CancelRange();
    bool HasRange() const { return m_rangeActive; }

    // --- Master-detail --------------------------------------------------------------------------
    // Makes this cursor a detail of master: it shows the rows whose leading fields of its current
    // index equal the master's masterFields ("CowId" or "A;B") in the master's current row, and
    // follows the master's moves and edits; a new detail row gets those values. A master without
    // rows leaves the detail empty. The index must be set first and keep enough fields.
    void SetMasterSource(TCursor* master, const QString& masterFields);
    void ClearMasterSource();

    // --- Navigation -----------------------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns how far it moved
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const; // rows shown by this cursor
    int RecNo() const;       // 1-based position of the current row; 0 without one
    void SetRecNo(int recNo);
    TBookmark Bookmark() const;
    bool GotoBookmark(TBookmark bookmark); // false (not moved) when that row is gone or not shown
    bool BookmarkValid(TBookmark bookmark) const;

    // --- Search ---------------------------------------------------------------------------------
    // The first row whose leading fields of the current index equal the key; false (not moved)
    // when there is none. Binary search.
    bool FindKey(const std::vector<TValue>& key);
    // The first row whose key is not below the given one; the last row when all are below.
    void FindNearest(const std::vector<TValue>& key);
    // The first row in the cursor's order whose fields ("A;B;C") equal the values; false (not
    // moved) when none does. A binary search on an index of those fields.
    bool Locate(const QString& fields, const std::vector<TValue>& values, TLocateOptions options = {});

    // --- Editing --------------------------------------------------------------------------------
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    // A new row (at the end or before the current row while it is open); fields start empty, then
    // the master link fields and the table's new-record hook fill it.
    void Append();
    void Insert();
    // Edits the current row (inserts a new one when there is none).
    void Edit();
    // Checks required fields and unique indexes, then stores the row. A
    // refused post raises EDatabaseError and leaves the row open.
    void Post();
    void Cancel();
    // Deletes the current row (cancels a new one); the cursor moves to the following row.
    void Delete();
    // Posts an open edit when something was assigned, else cancels it.
    void CheckBrowseMode();
    // false: assignments through this cursor ignore read-only flags (private work cursors).
    void SetReadOnlyChecks(bool on) { m_readOnlyChecks = on; }
    bool ReadOnlyChecks() const { return m_readOnlyChecks; }

    // --- Rows by position, without moving (views) -------------------------------------------------
    // The row at a rank; the edit buffer for the row being edited. Invalid record outside the rows.
    TRecord RecordAt(int rank) const;
    TBookmark BookmarkAt(int rank) const; // 0 outside the rows
    // Rank of the current row (-1 without one); while inserting, the rank the new row shows at.
    int CurrentRank() const;
    int PendingRowRank() const { return m_state == TDataSetState::Insert ? m_insertRank : -1; }

    // --- Display updates --------------------------------------------------------------------------
    void DisableControls();
    void EnableControls(); // tells the observers once when anything happened meanwhile
    bool ControlsDisabled() const { return m_disabled > 0; }
    void AddObserver(TCursorObserver* observer);
    void RemoveObserver(TCursorObserver* observer);

private:
    friend class TTable;
    friend class TFieldRef;
    class TMasterLink;

    enum class TAfterBuild { KeepCurrent, First };

    void CheckAttached() const;
    void Attach(std::shared_ptr<TTable> table);
    void Detach();
    const TRowOrder& Order() const;
    void EnsureView() const;
    bool InRange(const TRow* row) const;
    bool PassesFilter(const TRow* row) const;
    bool Shows(const TRow* row) const { return InRange(row) && PassesFilter(row); }
    bool Affects(const std::vector<bool>& changed) const;
    int Rank() const;
    void SetCurrent(TRow* row, int rank, bool bof, bool eof);
    void MoveAfterRemoval(int rank);
    void ResetView(TAfterBuild after);
    void BeginInsert(bool atEnd);
    void AssignValue(int fieldIndex, const TValue& value, bool force);
    std::vector<TValue> KeyFor(const std::vector<int>& fields, const std::vector<TValue>& values, int count) const;
    // The key of a search on the current index (FindKey, FindNearest): checks the cursor and the
    // number of values, then converts them to the index fields' types.
    // No index, no filter, no range (the settings a fresh or reset cursor has).
    void ClearOrderFilterAndRange();
    std::vector<TValue> SearchKey(const std::vector<TValue>& key, const char* operation);
    void ApplyMasterKey(const std::vector<TValue>& key, bool masterHasRow);
    void SetIndex(std::shared_ptr<TTable::TIndexData> index, const QString& name, const QString& fields);

    // Called by the table.
    void OnRowInserted(TRow* row);
    // Puts a row the view shows into its place; returns its rank.
    int InsertIntoView(TRow* row);
    void OnRowAboutToChange(TRow* row, const std::vector<bool>& changed);
    void OnRowChanged(TRow* row, const std::vector<bool>& changed);
    void OnRowAboutToBeRemoved(TRow* row);
    void OnTableAboutToReset();
    void OnTableReset();
    void OnDefinitionsCleared();

    template <class F>
    void Notify(F f);
    void NotifyReset();
    void NotifyPosition();

    std::shared_ptr<TTable> m_table;

    std::shared_ptr<TTable::TIndexData> m_index; // null: the order rows were added
    QString m_indexName;
    QString m_indexFields;

    QString m_filterText;
    std::shared_ptr<const TFilterExpression> m_filter;
    bool m_filtered = false;

    bool m_rangeActive = false;
    bool m_rangeEmpty = false; // master without rows
    std::vector<TValue> m_rangeStart;
    std::vector<TValue> m_rangeEnd;

    mutable TSortedRowList m_view;
    mutable bool m_viewValid = false;
    mutable TAfterBuild m_afterBuild = TAfterBuild::First;
    mutable TRow* m_current = nullptr;
    mutable int m_rank = -1; // cache of the current row's rank; -1 unknown
    mutable bool m_bof = true;
    mutable bool m_eof = true;

    TDataSetState m_state = TDataSetState::Browse;
    std::vector<TValue> m_buffer;
    std::vector<bool> m_assigned;
    TRow* m_editRow = nullptr;
    bool m_editRowGone = false;
    bool m_modified = false;
    int m_insertRank = -1;
    bool m_readOnlyChecks = true;

    // The row a table change is under way for (between OnRowAboutToChange and OnRowChanged).
    int m_changeOldRank = -1;

    std::vector<TCursorObserver*> m_observers;
    int m_disabled = 0;
    bool m_missedEvents = false;
    std::unique_ptr<TMasterLink> m_masterLink;
};
