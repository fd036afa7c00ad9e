/*
 * Walks, searches and edits the rows of a table that several cursors can share. EnsureView builds
 * the sorted list of rows shown when it is first needed, from the index or the natural order, cut
 * down by range and filter; a change to what is in force announces a reset and drops the list.
 * Edits gather in a buffer that Post checks and hands to the table, whose On... calls then keep
 * list, current row and observers in step. Moving first calls CheckBrowseMode, which posts or
 * cancels an open edit.
 */
#include "dataset/cursor.h"

#include "dataset/database_error.h"

#include <algorithm>
#include <climits>

// --- Master-detail link ------------------------------------------------------------------------

// Observes the master and puts the detail's range on the master's current key whenever it changes.
class TCursor::TMasterLink final : public TCursorObserver
{
public:
    // Only registers with the master; SetMasterSource calls Sync once the link is stored in the
    // detail.
    TMasterLink(TCursor* detail, TCursor* master, std::vector<int> masterFields)
        : m_detail(detail)
        , m_master(master)
        , m_masterFields(std::move(masterFields))
    {
        m_master->AddObserver(this);
    }
    ~TMasterLink() override
    {
        // m_master is null when the master was destroyed first (see CursorDestroyed).
        if (m_master)
            m_master->RemoveObserver(this);
    }

    TCursor* Master() const { return m_master; }
    const std::vector<int>& MasterFields() const { return m_masterFields; }

    // Hands the master's key to the detail only when it differs from the last one sent. force
    // skips that test for when the detail has lost its range though the master's key is the same,
    // as after SetIndex.
    void Sync(bool force)
    {
        if (!m_master)
            return;
        std::vector<TValue> key;
        key.reserve(m_masterFields.size());
        for (int f : m_masterFields)
            key.push_back(m_master->Value(f));
        // A row being inserted in the master counts as a row although RecordCount leaves it out;
        // its values come from the edit buffer.
        const bool hasRow = m_master->State() == TDataSetState::Insert || m_master->RecordCount() > 0;
        if (!force && m_synced && hasRow == m_lastHasRow && key == m_lastKey)
            return;
        // Remembered before the detail is touched, so a master event raised during ApplyMasterKey
        // with the same key ends at the test above.
        m_synced = true;
        m_lastHasRow = hasRow;
        m_lastKey = key;
        m_detail->ApplyMasterKey(key, hasRow);
    }

    void ViewReset() override { Sync(false); }
    void RowChanged(int) override { Sync(false); }
    void PositionChanged() override { Sync(false); }
    void StateChanged() override { Sync(false); }
    // Lets the detail follow a link field while the master is still being edited, before its Post.
    void EditValueChanged(int) override { Sync(false); }
    // The detail keeps the range it had last; Sync does nothing from now on.
    void CursorDestroyed(TCursor*) override { m_master = nullptr; }

private:
    TCursor* m_detail;
    TCursor* m_master;
    std::vector<int> m_masterFields;
    std::vector<TValue> m_lastKey;
    bool m_lastHasRow = false;
    bool m_synced = false;
};

// --- TFieldRef ---------------------------------------------------------------------------------

TField& TFieldRef::Def() const
{
    return m_cursor->Table().Field(m_index);
}

TValue TFieldRef::Value() const
{
    return m_cursor->Value(m_index);
}

QString TFieldRef::Text() const
{
    return Def().Text(Value(), m_cursor->Record(), false);
}

QString TFieldRef::DisplayText() const
{
    return Def().Text(Value(), m_cursor->Record(), true);
}

void TFieldRef::SetValue(const TValue& value) const
{
    m_cursor->AssignValue(m_index, value, false);
}

void TFieldRef::ForceValue(const TValue& value) const
{
    // force lifts the read-only check alone: AssignValue still refuses calculated fields and
    // checks the range.
    m_cursor->AssignValue(m_index, value, true);
}

void TFieldRef::SetText(const QString& text) const
{
    const TField& field = Def();
    // A hook replaces the parsing altogether: the text is not assigned here, so the hook has to do
    // it.
    if (field.SetTextHook()) {
        TFieldRef self = *this;
        field.SetTextHook()(self, text);
        return;
    }
    SetValue(field.ParseText(text));
}

// --- Life --------------------------------------------------------------------------------------

TCursor::TCursor() = default;

TCursor::TCursor(std::shared_ptr<TTable> table)
{
    if (!table)
        throw EDatabaseError(QStringLiteral("A cursor needs a table."));
    Attach(std::move(table));
}

TCursor::~TCursor()
{
    // Works on a copy and looks each observer up again, because a callback may remove itself or
    // another observer from the list. It does not go through Notify, so the observers hear of the
    // end even while controls are disabled.
    const std::vector<TCursorObserver*> observers = m_observers;
    for (TCursorObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->CursorDestroyed(this);
    }
    m_masterLink.reset();
    Detach();
}

// Registers for the table's change calls. No rows are gathered yet; the first EnsureView does that
// and stands on the first row.
void TCursor::Attach(std::shared_ptr<TTable> table)
{
    m_table = std::move(table);
    m_table->Attach(this);
    m_viewValid = false;
    m_afterBuild = TAfterBuild::First;
}

// Leaves the edit state and the buffer as they are, so CloneCursor ends an open edit before it
// comes here.
void TCursor::Detach()
{
    if (!m_table)
        return;
    m_table->Detach(this);
    m_view.Clear();
    m_viewValid = false;
    m_current = nullptr;
    m_rank = -1;
    m_index.reset();
    m_table.reset();
}

void TCursor::CheckAttached() const
{
    if (!m_table)
        throw EDatabaseError(QStringLiteral("The cursor has no table (CloneCursor attaches one)."));
}

const TRowOrder& TCursor::Order() const
{
    return m_index ? m_index->order : m_table->NaturalOrder();
}

// --- Notifications -----------------------------------------------------------------------------

template <class F>
void TCursor::Notify(F f)
{
    // While controls are disabled the events are dropped, not queued; EnableControls makes up for
    // them with one full reset.
    if (m_disabled > 0) {
        m_missedEvents = true;
        return;
    }
    // The copy keeps the loop valid when a callback adds or removes observers: one removed
    // meanwhile is skipped, one added meanwhile is first told of the next event.
    const std::vector<TCursorObserver*> observers = m_observers;
    for (TCursorObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            f(o);
    }
}

void TCursor::NotifyPosition()
{
    Notify([](TCursorObserver* o) { o->PositionChanged(); });
}

void TCursor::NotifyReset()
{
    // Observers are told of later changes by rank, so the rows they are about to read are fixed
    // now, even when an observer does not read them at once.
    if (!m_observers.empty() && m_disabled == 0)
        EnsureView();
    Notify([](TCursorObserver* o) { o->ViewReset(); });
}

// Drops the list of rows without telling anyone; callers send the events around it. m_current
// stays, and after decides whether the next EnsureView looks for it again (KeepCurrent) or goes to
// the first row.
void TCursor::ResetView(TAfterBuild after)
{
    m_viewValid = false;
    m_view.Clear();
    m_rank = -1;
    m_afterBuild = after;
}

void TCursor::AddObserver(TCursorObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TCursor::RemoveObserver(TCursorObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void TCursor::DisableControls()
{
    ++m_disabled;
}

// Calls nest: after two DisableControls the first EnableControls only lowers the count to 1, and
// the second one notifies. A call too many is ignored.
void TCursor::EnableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0 && m_missedEvents) {
        m_missedEvents = false;
        // Whatever was missed, the observers get one reset and one position change, and read
        // everything again.
        Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
        NotifyReset();
        NotifyPosition();
    }
}

// --- The rows shown ----------------------------------------------------------------------------

bool TCursor::InRange(const TRow* row) const
{
    // m_rangeEmpty wins over the bounds: it marks a detail whose master has no row or has a key
    // that fits no detail value.
    if (m_rangeEmpty)
        return false;
    if (!m_rangeActive)
        return true;
    // Both bounds are inclusive, and each compares only as many leading index fields as it has
    // values. With start and end both {5} on a two-field index, each row with 5 in the first field
    // is in range.
    const TRowOrder& order = Order();
    return order.CompareRowToKey(row, m_rangeStart.data(), static_cast<int>(m_rangeStart.size())) >= 0
        && order.CompareRowToKey(row, m_rangeEnd.data(), static_cast<int>(m_rangeEnd.size())) <= 0;
}

bool TCursor::PassesFilter(const TRow* row) const
{
    if (!m_filtered)
        return true;
    // Tests the stored values, not the edit buffer, so a row being edited stays in the list until
    // it is posted.
    const TRecord record(m_table.get(), row->values.data());
    return !m_filter || m_filter->Matches(record);
}

// Tells whether a change can move a row or make it appear or vanish. The range needs no test of
// its own: it is set on index fields, which the order already covers.
bool TCursor::Affects(const std::vector<bool>& changed) const
{
    const TRowOrder& order = Order();
    for (std::size_t f = 0; f < changed.size(); ++f) {
        if (!changed[f])
            continue;
        if (order.UsesField(static_cast<int>(f)))
            return true;
        if (m_filtered && m_filter && m_filter->DependsOn(static_cast<int>(f)))
            return true;
    }
    return false;
}

// Builds the list of rows if it is not valid and settles the current row. Methods that use the
// list, the rank or the Bof and Eof flags call this first, since all of them may be out of date
// before it.
void TCursor::EnsureView() const
{
    if (m_viewValid || !m_table)
        return;
    // Both sources are sorted already, so the chosen rows need no sorting here.
    const TSortedRowList& source = m_index ? m_index->rows : m_table->NaturalRows();
    const TRowOrder& order = Order();
    int lo = 0;
    int hi = source.Size();
    if (m_rangeEmpty) {
        hi = 0;
    } else if (m_rangeActive) {
        const int ns = static_cast<int>(m_rangeStart.size());
        const int ne = static_cast<int>(m_rangeEnd.size());
        // Two binary searches give the half-open span lo to hi. For keys 1, 3, 3, 5 and the range
        // 3 to 3, lo is 1 and hi is 3: two rows.
        lo = source.PartitionPoint(
            [&](const TRow* r) { return order.CompareRowToKey(r, m_rangeStart.data(), ns) < 0; });
        hi = source.PartitionPoint([&](const TRow* r) { return order.CompareRowToKey(r, m_rangeEnd.data(), ne) <= 0; });
        // With the bounds the wrong way round, such as 5 to 1 on keys 1, 3, 3, 5, lo is 3 and hi
        // is 1. Raising hi to 3 gives an empty span instead of a negative size for reserve.
        hi = std::max(hi, lo);
    }
    std::vector<TRow*> rows;
    // A filter that accepts everything is left out, which saves a test for each row.
    const bool filtering = m_filtered && m_filter && !m_filter->AcceptsAll();
    if (filtering) {
        source.ForRange(lo, hi, [&](TRow* r) {
            if (PassesFilter(r))
                rows.push_back(r);
        });
    } else {
        rows.reserve(static_cast<std::size_t>(hi - lo));
        source.ForRange(lo, hi, [&](TRow* r) { rows.push_back(r); });
    }
    // The view is given the address of the order, which belongs to m_index or the table; after a
    // change of index it is set again here, before the view is used.
    m_view.SetOrder(&order);
    m_view.Assign(std::move(rows));
    m_viewValid = true;
    m_rank = -1;
    if (m_afterBuild == TAfterBuild::KeepCurrent && m_current) {
        // Searches for the old current row, which needs the row to exist still;
        // OnRowAboutToBeRemoved clears m_current for that reason even while the list is not valid.
        const int r = m_view.RankOf(m_current);
        if (r >= 0) {
            m_rank = r;
            m_bof = false;
            m_eof = false;
            return;
        }
    }
    // Reached when the row is not to be kept or is no longer shown. On an empty list there is no
    // current row, and both Bof and Eof are true.
    m_current = m_view.At(0);
    m_rank = m_current ? 0 : -1;
    m_bof = true;
    m_eof = m_current == nullptr;
}

int TCursor::Rank() const
{
    if (!m_current)
        return -1;
    // A rank of -1 beside a current row means unknown: insertions and removals shift the ranks, so
    // they reset it, and it is looked up again only when asked for.
    if (m_rank < 0)
        m_rank = m_view.RankOf(m_current);
    return m_rank;
}

// Takes -1 as the rank of a row when the caller does not know it; Rank finds it later. Sends no
// event, so callers follow it with NotifyPosition.
void TCursor::SetCurrent(TRow* row, int rank, bool bof, bool eof)
{
    m_current = row;
    m_rank = row ? rank : -1;
    m_bof = bof;
    m_eof = eof;
}

// Expects the row to be out of the list already, with rank the place it had. If rank 1 of 4 goes,
// the former rank 2 now stands at 1 and becomes current; if rank 3 goes, n is 3 and the cursor
// falls back to rank 2 with Eof set.
void TCursor::MoveAfterRemoval(int rank)
{
    const int n = m_view.Size();
    if (n == 0)
        SetCurrent(nullptr, -1, true, true);
    else if (rank < n)
        SetCurrent(m_view.At(rank), rank, false, false);
    else
        SetCurrent(m_view.At(n - 1), n - 1, false, true);
}

// --- Table changes -----------------------------------------------------------------------------

int TCursor::InsertIntoView(TRow* row)
{
    // The observers hear of the row before and after it takes its place; a row being inserted
    // here moves down when the new one comes before it.
    const int r = m_view.InsertPosition(row);
    Notify([r](TCursorObserver* o) { o->RowAboutToBeInserted(r); });
    m_view.Insert(row);
    m_rank = -1;
    // The pending row stands before the row at m_insertRank, so a new row at that very rank pushes
    // it down too: with the pending row at 4, an insertion at 4 or less moves it to 5.
    if (m_state == TDataSetState::Insert && r <= m_insertRank)
        ++m_insertRank;
    Notify([r](TCursorObserver* o) { o->RowInserted(r); });
    return r;
}

void TCursor::OnRowInserted(TRow* row)
{
    // Without a valid list there is nothing to update; the next EnsureView finds the row in its
    // source.
    if (!m_viewValid || !Shows(row))
        return;
    const int r = InsertIntoView(row);
    // No current row in a valid list means it was empty, so the new row is the first one.
    if (!m_current) {
        SetCurrent(row, r, true, false);
        NotifyPosition();
    }
}

// Runs while the row still holds its old values, by which the sorted list can find it. Once they
// have changed, OnRowChanged puts the row back at its new place. In between m_current may point to
// a row that is not in the list.
void TCursor::OnRowAboutToChange(TRow* row, const std::vector<bool>& changed)
{
    m_changeOldRank = -1;
    if (!m_viewValid || !Affects(changed))
        return;
    const int r = m_view.RankOf(row);
    if (r < 0)
        return;
    Notify([r](TCursorObserver* o) { o->RowAboutToBeRemoved(r); });
    m_view.Erase(row);
    m_rank = -1;
    // Passes the old place on to OnRowChanged; -1 tells it that the row was not taken out.
    m_changeOldRank = r;
    // A removed row at m_insertRank itself stood after the pending row, so only a smaller rank
    // moves the pending row up.
    if (m_state == TDataSetState::Insert && m_insertRank > r)
        --m_insertRank;
    Notify([r](TCursorObserver* o) { o->RowRemoved(r); });
}

void TCursor::OnRowChanged(TRow* row, const std::vector<bool>& changed)
{
    if (m_state == TDataSetState::Edit && row == m_editRow) {
        // Another cursor posted this row: fields not assigned here show the new values.
        for (std::size_t f = 0; f < m_buffer.size() && f < row->values.size(); ++f) {
            if (!m_assigned[f])
                m_buffer[f] = row->values[f];
        }
    }
    if (!m_viewValid)
        return;
    // Neither order nor filter depends on the changed fields, so the row was not taken out and its
    // rank still holds.
    if (!Affects(changed)) {
        const int r = m_view.RankOf(row);
        if (r >= 0)
            Notify([r](TCursorObserver* o) { o->RowChanged(r); });
        return;
    }
    const int oldRank = m_changeOldRank;
    m_changeOldRank = -1;
    // Goes by the new values: a row shown before returns at its new place, and one hidden before
    // may appear. A row that is hidden now needs more work only if it was shown and current.
    if (Shows(row)) {
        const int r = InsertIntoView(row);
        if (!m_current)
            SetCurrent(row, r, true, false);
        // The current row is the same, but its rank and values may not be, so the position is
        // announced.
        if (row == m_current)
            NotifyPosition();
    } else if (oldRank >= 0 && row == m_current) {
        // The current row left the rows shown: the following row takes its place.
        MoveAfterRemoval(oldRank);
        NotifyPosition();
    }
}

void TCursor::OnRowAboutToBeRemoved(TRow* row)
{
    if (row == m_editRow && m_state == TDataSetState::Edit) {
        // The row being edited was deleted through another cursor: the edit ends with it.
        m_state = TDataSetState::Browse;
        m_editRow = nullptr;
        m_buffer.clear();
        m_modified = false;
        Notify([](TCursorObserver* o) { o->StateChanged(); });
    }
    if (!m_viewValid) {
        // The pointer must not outlive the row, as a later build with KeepCurrent would search for
        // it.
        if (row == m_current) {
            m_current = nullptr;
            m_afterBuild = TAfterBuild::First;
        }
        return;
    }
    const int r = m_view.RankOf(row);
    if (r < 0)
        return;
    Notify([r](TCursorObserver* o) { o->RowAboutToBeRemoved(r); });
    m_view.Erase(row);
    m_rank = -1;
    // Noted now because MoveAfterRemoval changes m_current.
    const bool wasCurrent = row == m_current;
    if (wasCurrent)
        MoveAfterRemoval(r);
    if (m_state == TDataSetState::Insert && m_insertRank > r)
        --m_insertRank;
    Notify([r](TCursorObserver* o) { o->RowRemoved(r); });
    // Sent after RowRemoved, when the observers' row count matches the ranks again.
    if (wasCurrent)
        NotifyPosition();
}

// Drops an open edit without posting it, because its row is about to go. The observers are told
// first, while the old list is still there.
void TCursor::OnTableAboutToReset()
{
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_state = TDataSetState::Browse;
    m_editRow = nullptr;
    m_buffer.clear();
    m_assigned.clear();
    m_modified = false;
    m_current = nullptr;
    ResetView(TAfterBuild::First);
}

void TCursor::OnTableReset()
{
    NotifyReset();
    Notify([](TCursorObserver* o) { o->StateChanged(); });
    NotifyPosition();
}

// Neither drops the list nor sends events: a caller that is not inside a table reset has to do
// both.
void TCursor::ClearOrderFilterAndRange()
{
    m_index.reset();
    m_indexName.clear();
    m_indexFields.clear();
    m_filterText.clear();
    m_filter.reset();
    m_filtered = false;
    m_rangeActive = false;
    m_rangeEmpty = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
}

// Index, filter, range and link rest on the fields of the old definitions, so none of them can be
// kept.
void TCursor::OnDefinitionsCleared()
{
    ClearOrderFilterAndRange();
    m_masterLink.reset();
}

// --- Clone -------------------------------------------------------------------------------------

void TCursor::CloneCursor(const TCursor& source, bool reset)
{
    if (&source == this)
        return;
    if (!source.m_table)
        throw EDatabaseError(QStringLiteral("Cannot clone a cursor that has no table."));
    // A modified row is posted to the old table before the cursor leaves it; if that raises,
    // nothing has been changed yet.
    if (m_table)
        CheckBrowseMode();
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    // The link is not cloned. Without reset the clone of a detail takes over the range as it
    // stands and does not follow the master.
    m_masterLink.reset();
    if (m_table != source.m_table) {
        Detach();
        Attach(source.m_table);
    }
    if (reset) {
        ClearOrderFilterAndRange();
    } else {
        m_index = source.m_index;
        m_indexName = source.m_indexName;
        m_indexFields = source.m_indexFields;
        m_filterText = source.m_filterText;
        m_filter = source.m_filter;
        m_filtered = source.m_filtered;
        m_rangeActive = source.m_rangeActive;
        m_rangeEmpty = source.m_rangeEmpty;
        m_rangeStart = source.m_rangeStart;
        m_rangeEnd = source.m_rangeEnd;
    }
    // The source's current row lies in the same table, so it can be looked up in the new list. If
    // it is not shown there, or the source has none, the clone starts on the first row.
    m_current = source.m_current;
    ResetView(TAfterBuild::KeepCurrent);
    NotifyReset();
    NotifyPosition();
}

// --- Order, filter, range ----------------------------------------------------------------------

std::vector<int> TCursor::IndexFields() const
{
    // Empty means that no index is set; SetRange and the key searches refuse to work then.
    return m_index ? m_index->order.Fields() : std::vector<int>();
}

QString TCursor::IndexFieldNames() const
{
    return m_indexFields;
}

void TCursor::SetIndex(std::shared_ptr<TTable::TIndexData> index, const QString& name, const QString& fields)
{
    // Checked before anything is changed. A linked detail cannot go back to the natural order
    // either: without an index have is 0, and a link has at least one field.
    if (m_masterLink) {
        const std::size_t have = index ? index->order.Fields().size() : 0;
        if (have < m_masterLink->MasterFields().size())
            throw EDatabaseError(QStringLiteral("The index of a detail must start with the %1 link fields.")
                                     .arg(m_masterLink->MasterFields().size()));
    }
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_index = std::move(index);
    m_indexName = name;
    m_indexFields = fields;
    // A range belongs to the index it was set on.
    m_rangeActive = false;
    m_rangeEmpty = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    ResetView(TAfterBuild::KeepCurrent);
    NotifyReset();
    NotifyPosition();
    // The range was dropped above while the master's key is unchanged, so only a forced Sync
    // brings it back.
    if (m_masterLink)
        m_masterLink->Sync(true);
}

void TCursor::SetIndexName(const QString& name)
{
    CheckAttached();
    CheckBrowseMode();
    // A blank name returns to the table's natural order.
    if (name.trimmed().isEmpty()) {
        SetIndex(nullptr, QString(), QString());
        return;
    }
    const TIndexDef* def = m_table->FindIndex(name);
    if (!def)
        throw EDatabaseError(QStringLiteral("Table \"%1\" has no index \"%2\".").arg(m_table->Name(), name));
    SetIndex(m_table->AcquireIndex(*def), def->name, def->fields);
}

void TCursor::SetIndexFieldNames(const QString& fields, const QString& descendingFields)
{
    CheckAttached();
    CheckBrowseMode();
    const std::vector<int> list = m_table->FieldList(fields);
    if (list.empty()) {
        SetIndex(nullptr, QString(), QString());
        return;
    }
    const std::vector<int> desc = m_table->FieldList(descendingFields);
    std::vector<bool> descending;
    // The direction is looked up for each index field, so a field named only in descendingFields
    // has no effect.
    for (int f : list)
        descending.push_back(std::find(desc.begin(), desc.end(), f) != desc.end());
    SetIndex(m_table->AcquireIndex(list, descending, Qt::CaseSensitive), QString(), fields);
}

void TCursor::SetFilter(const QString& expression)
{
    CheckAttached();
    CheckBrowseMode();
    // Compiled before anything is changed: if this raises, the old filter stays in force.
    auto compiled = TFilterExpression::Compile(expression, *m_table);
    if (m_filtered)
        Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_filterText = expression;
    m_filter = std::move(compiled);
    // While filtering is off, the expression is only stored and the rows shown stay the same.
    if (m_filtered) {
        ResetView(TAfterBuild::First);
        NotifyReset();
        NotifyPosition();
    }
}

void TCursor::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    CheckBrowseMode();
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_filtered = filtered;
    ResetView(TAfterBuild::First);
    NotifyReset();
    NotifyPosition();
}

// Brings the search values to the types of the fields they are compared with; nulls stay null.
// values needs at least count elements, and a value that does not fit its field raises
// EDatabaseError.
std::vector<TValue> TCursor::KeyFor(const std::vector<int>& fields, const std::vector<TValue>& values, int count) const
{
    std::vector<TValue> key;
    key.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TValue& v = values[static_cast<std::size_t>(i)];
        key.push_back(v.IsNull() ? TValue() : m_table->Field(fields[static_cast<std::size_t>(i)]).Convert(v));
    }
    return key;
}

// Sets inclusive bounds on the leading index fields; start and end may differ in length. On a
// linked detail such a range lasts until the next Sync that reaches ApplyMasterKey.
void TCursor::SetRange(const std::vector<TValue>& start, const std::vector<TValue>& end)
{
    CheckAttached();
    const std::vector<int> fields = IndexFields();
    if (fields.empty())
        throw EDatabaseError(QStringLiteral("A range needs an index."));
    if (start.size() > fields.size() || end.size() > fields.size())
        throw EDatabaseError(QStringLiteral("A range names more fields than the index has."));
    CheckBrowseMode();
    // Both keys are converted before the old range is touched, so a value that does not fit leaves
    // it in place.
    std::vector<TValue> s = KeyFor(fields, start, static_cast<int>(start.size()));
    std::vector<TValue> e = KeyFor(fields, end, static_cast<int>(end.size()));
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_rangeActive = true;
    m_rangeEmpty = false;
    m_rangeStart = std::move(s);
    m_rangeEnd = std::move(e);
    ResetView(TAfterBuild::First);
    NotifyReset();
    NotifyPosition();
}

void TCursor::CancelRange()
{
    if (!m_rangeActive && !m_rangeEmpty)
        return;
    CheckBrowseMode();
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    m_rangeActive = false;
    m_rangeEmpty = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    // Lifting a range hides no row, so the current row can be kept.
    ResetView(TAfterBuild::KeepCurrent);
    NotifyReset();
    NotifyPosition();
}

// --- Master-detail -----------------------------------------------------------------------------

void TCursor::SetMasterSource(TCursor* master, const QString& masterFields)
{
    CheckAttached();
    if (!master) {
        ClearMasterSource();
        return;
    }
    if (master == this)
        throw EDatabaseError(QStringLiteral("A cursor cannot be its own master."));
    master->CheckAttached();
    // The fields are paired by position, not by name: the first master field gives the value for
    // the first index field, and so on.
    std::vector<int> fields = master->Table().FieldList(masterFields);
    if (fields.empty())
        throw EDatabaseError(QStringLiteral("A master-detail link needs master fields."));
    if (IndexFields().size() < fields.size())
        throw EDatabaseError(
            QStringLiteral("The index of a detail must start with the %1 link fields.").arg(fields.size()));
    m_masterLink.reset();
    m_masterLink = std::make_unique<TMasterLink>(this, master, std::move(fields));
    m_masterLink->Sync(true);
}

void TCursor::ClearMasterSource()
{
    if (!m_masterLink)
        return;
    // Unlinked before the range is lifted, so a master event during CancelRange cannot set it
    // again.
    m_masterLink.reset();
    CancelRange();
}

// Limits the detail to the rows whose leading index fields equal the master's key. SetMasterSource
// and SetIndex see to it that the index has at least as many fields as the key.
void TCursor::ApplyMasterKey(const std::vector<TValue>& key, bool masterHasRow)
{
    // Ends an open detail edit before the range moves. A modified row is posted with the link
    // values in its buffer, so it stays with the master row it was entered for.
    CheckBrowseMode();
    const std::vector<int> fields = IndexFields();
    std::vector<TValue> converted;
    bool matchesNothing = !masterHasRow;
    try {
        converted = KeyFor(fields, key, static_cast<int>(key.size()));
    } catch (const EDatabaseError&) {
        matchesNothing = true; // a master value no detail value can equal
    }
    Notify([](TCursorObserver* o) { o->ViewAboutToReset(); });
    // Exactly one of the two flags is set. Clearing the range instead would show the rows of all
    // masters when nothing matches.
    m_rangeActive = !matchesNothing;
    m_rangeEmpty = matchesNothing;
    // The same key serves as both bounds: {7} gives the rows with 7 in the first index field,
    // whatever the other fields hold.
    m_rangeStart = converted;
    m_rangeEnd = std::move(converted);
    ResetView(TAfterBuild::First);
    NotifyReset();
    NotifyPosition();
}

// --- Navigation --------------------------------------------------------------------------------

void TCursor::First()
{
    // Comes before EnsureView, here and in the other moves, because a Post can shift rows and
    // change the list. If the Post raises, the cursor does not move.
    CheckBrowseMode();
    EnsureView();
    SetCurrent(m_view.At(0), 0, true, m_view.IsEmpty());
    NotifyPosition();
}

void TCursor::Last()
{
    CheckBrowseMode();
    EnsureView();
    const int n = m_view.Size();
    // Sets Eof at once, unlike Next, which sets it only on a further step from the last row. On an
    // empty list both flags are true.
    SetCurrent(m_view.At(n - 1), n - 1, n == 0, true);
    NotifyPosition();
}

void TCursor::Next()
{
    CheckBrowseMode();
    EnsureView();
    const int r = Rank();
    // Past the end the current row stays and only Eof is set. With three rows, the third Next
    // after First leaves the cursor on the last row with Eof true, which ends a loop over the
    // rows.
    if (r >= 0 && r + 1 < m_view.Size())
        SetCurrent(m_view.At(r + 1), r + 1, false, false);
    else
        m_eof = true;
    NotifyPosition();
}

void TCursor::Prior()
{
    CheckBrowseMode();
    EnsureView();
    const int r = Rank();
    if (r > 0)
        SetCurrent(m_view.At(r - 1), r - 1, false, false);
    else
        m_bof = true;
    NotifyPosition();
}

// Moves as far as the rows allow and returns the steps really made. From rank 3 of 5 rows, a
// distance of 4 aims at 7, stops at rank 4, sets Eof and returns 1.
int TCursor::MoveBy(int distance)
{
    CheckBrowseMode();
    EnsureView();
    const int r = Rank();
    if (r < 0) {
        m_bof = m_eof = true;
        return 0;
    }
    const int n = m_view.Size();
    // Added as long long, because r + distance may not fit an int.
    const long long target = static_cast<long long>(r) + distance;
    const int to = static_cast<int>(std::clamp<long long>(target, 0, n - 1));
    // Landing exactly on the first or last row sets no flag; only aiming beyond it does.
    SetCurrent(m_view.At(to), to, (target < 0), (target > n - 1));
    NotifyPosition();
    return to - r;
}

bool TCursor::Eof() const
{
    if (!m_table)
        return true;
    // The build itself sets the flag, so it has to come before the read.
    EnsureView();
    return m_eof;
}

bool TCursor::Bof() const
{
    if (!m_table)
        return true;
    EnsureView();
    return m_bof;
}

// Counts the rows left by range and filter; a row being inserted is not among them until it is
// posted.
int TCursor::RecordCount() const
{
    if (!m_table)
        return 0;
    EnsureView();
    return m_view.Size();
}

int TCursor::RecNo() const
{
    if (!m_table)
        return 0;
    EnsureView();
    // Counts from 1, so 0 means that there is no current row.
    return Rank() + 1;
}

void TCursor::SetRecNo(int recNo)
{
    CheckBrowseMode();
    EnsureView();
    if (m_view.IsEmpty())
        return;
    // Numbers outside the list go to the nearest end, without setting Bof or Eof.
    const int r = std::clamp(recNo - 1, 0, m_view.Size() - 1);
    SetCurrent(m_view.At(r), r, false, false);
    NotifyPosition();
}

int TCursor::CurrentRank() const
{
    // The pending row is not in the list, so its place is kept apart from the rank of the current
    // row.
    if (m_state == TDataSetState::Insert)
        return m_insertRank;
    if (!m_table)
        return -1;
    EnsureView();
    return Rank();
}

TCursor::TBookmark TCursor::Bookmark() const
{
    if (!m_table)
        return 0;
    EnsureView();
    // The serial belongs to the row and not to its place, so a bookmark still finds it after a
    // change of order. 0 stands for no row.
    return m_current ? m_current->serial : 0;
}

bool TCursor::BookmarkValid(TBookmark bookmark) const
{
    if (!m_table)
        return false;
    EnsureView();
    const TRow* row = m_table->FindRowBySerial(bookmark);
    // A row that exists but is hidden by the range or the filter does not count as valid.
    return row && m_view.Contains(row);
}

bool TCursor::GotoBookmark(TBookmark bookmark)
{
    CheckBrowseMode();
    EnsureView();
    TRow* row = m_table->FindRowBySerial(bookmark);
    const int r = row ? m_view.RankOf(row) : -1;
    if (r < 0)
        return false;
    SetCurrent(row, r, false, false);
    NotifyPosition();
    return true;
}

// --- Search ------------------------------------------------------------------------------------

std::vector<TValue> TCursor::SearchKey(const std::vector<TValue>& key, const char* operation)
{
    // Shared entry checks of FindKey and FindNearest; operation only names the caller in the
    // messages. Fewer values than index fields are allowed and match on the leading ones.
    CheckAttached();
    const std::vector<int> fields = IndexFields();
    const QString op = QLatin1String(operation);
    if (fields.empty())
        throw EDatabaseError(op + QStringLiteral(" needs an index."));
    if (key.empty() || key.size() > fields.size())
        throw EDatabaseError(op + QStringLiteral(" needs 1 to %1 key values.").arg(fields.size()));
    CheckBrowseMode();
    return KeyFor(fields, key, static_cast<int>(key.size()));
}

bool TCursor::FindKey(const std::vector<TValue>& key)
{
    const std::vector<TValue> k = SearchKey(key, "FindKey");
    EnsureView();
    const TRowOrder& order = Order();
    const int n = static_cast<int>(k.size());
    // Finds the first row not before the key. For keys 10, 20, 20, 30 a search for 20 gives rank
    // 1, the first of the equal rows; 25 gives rank 3, whose key differs, so the result is false
    // and the cursor stays.
    const int r = m_view.PartitionPoint([&](const TRow* row) { return order.CompareRowToKey(row, k.data(), n) < 0; });
    TRow* row = m_view.At(r);
    if (!row || order.CompareRowToKey(row, k.data(), n) != 0)
        return false;
    SetCurrent(row, r, false, false);
    NotifyPosition();
    return true;
}

void TCursor::FindNearest(const std::vector<TValue>& key)
{
    const std::vector<TValue> k = SearchKey(key, "FindNearest");
    EnsureView();
    const TRowOrder& order = Order();
    const int n = static_cast<int>(k.size());
    int r = m_view.PartitionPoint([&](const TRow* row) { return order.CompareRowToKey(row, k.data(), n) < 0; });
    // Every row sorts before the key, so the cursor takes the last row and sets Eof. With keys 10,
    // 20, 20, 30, 25 lands on 30 without Eof, and 40 lands on 30 with it.
    const bool past = r >= m_view.Size();
    if (past)
        r = m_view.Size() - 1;
    SetCurrent(m_view.At(r), r, false, past);
    NotifyPosition();
}

bool TCursor::Locate(const QString& fields, const std::vector<TValue>& values, TLocateOptions options)
{
    CheckAttached();
    const std::vector<int> list = m_table->FieldList(fields);
    if (list.empty() || list.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value for each of its fields (\"%1\").").arg(fields));
    for (int f : list) {
        if (m_table->Field(f).IsCalculated())
            throw EDatabaseError(
                QStringLiteral("Locate cannot search the calculated field \"%1\".").arg(m_table->Field(f).Name()));
    }
    CheckBrowseMode();
    const int n = static_cast<int>(list.size());
    const std::vector<TValue> key = KeyFor(list, values, n);
    EnsureView();
    if (m_view.IsEmpty())
        return false;
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.partialKey;
    TRow* found = nullptr;

    // The cursor's own order starts with the fields: a binary search in the rows shown.
    const TRowOrder& order = Order();
    // The binary search works only if the searched fields lead the order in the same sequence;
    // otherwise the matching rows need not stand together.
    bool ownOrder = order.Fields().size() >= list.size()
        && std::equal(list.begin(), list.end(), order.Fields().begin());
    // Letter case matters to Text fields only, so an order that treats it differently still serves
    // when none is searched.
    if (ownOrder && order.CaseSensitivity() != cs) {
        for (int f : list)
            ownOrder = ownOrder && m_table->Field(f).Type() != TFieldType::Text;
    }
    if (ownOrder) {
        const int r = m_view.PartitionPoint(
            [&](const TRow* row) { return order.CompareRowToKey(row, key.data(), n, partial) < 0; });
        TRow* row = m_view.At(r);
        if (row && order.CompareRowToKey(row, key.data(), n, partial) == 0)
            found = row;
    } else {
        // An index on the fields finds the candidates; the first of them in this cursor's order wins.
        const auto index = m_table->AcquireIndex(list, std::vector<bool>(list.size(), false), cs);
        const TRowOrder& io = index->order;
        int r = index->rows.PartitionPoint(
            [&](const TRow* row) { return io.CompareRowToKey(row, key.data(), n, partial) < 0; });
        // The candidates come in the order of the index, not of this cursor, so the lowest rank
        // has to be kept while walking them.
        int best = INT_MAX;
        int examined = 0;
        bool many = false;
        for (TRow* row = index->rows.At(r); row && io.CompareRowToKey(row, key.data(), n, partial) == 0;
             row = index->rows.At(++r)) {
            // Each candidate costs a rank lookup, so the walk gives up at the 65th match and the
            // rows shown are scanned instead.
            if (++examined > 64) {
                many = true;
                break;
            }
            const int vr = m_view.RankOf(row);
            // A rank of -1 is a matching row that the range or the filter hides.
            if (vr >= 0 && vr < best) {
                best = vr;
                found = row;
            }
        }
        if (many) {
            // Many rows match: the first of them in the cursor's order is near its start.
            found = nullptr;
            const int size = m_view.Size();
            // May run to the end without a hit, when all the matching rows are hidden.
            for (int i = 0; i < size && !found; ++i) {
                TRow* row = m_view.At(i);
                if (io.CompareRowToKey(row, key.data(), n, partial) == 0)
                    found = row;
            }
        }
    }
    if (!found)
        return false;
    // The rank is left unknown, as not every way above yields it; Rank looks it up.
    SetCurrent(found, -1, false, false);
    NotifyPosition();
    return true;
}

// --- Reading -----------------------------------------------------------------------------------

TRecord TCursor::Record() const
{
    if (!m_table)
        return {};
    // During an edit or insert, reads give the buffer, so unposted values are seen at once by
    // field reads, calculations on the record and linked details.
    if (m_state != TDataSetState::Browse)
        return TRecord(m_table.get(), m_buffer.data());
    EnsureView();
    return m_current ? TRecord(m_table.get(), m_current->values.data()) : TRecord();
}

TValue TCursor::Value(int fieldIndex) const
{
    return Record().Value(fieldIndex);
}

TRecord TCursor::RecordAt(int rank) const
{
    if (!m_table)
        return {};
    EnsureView();
    const TRow* row = m_view.At(rank);
    if (!row)
        return {};
    // Shows unposted values in the edited row only. A row being inserted has no rank in the list
    // and is reached through Record.
    if (m_state == TDataSetState::Edit && row == m_editRow)
        return TRecord(m_table.get(), m_buffer.data());
    return TRecord(m_table.get(), row->values.data());
}

TCursor::TBookmark TCursor::BookmarkAt(int rank) const
{
    if (!m_table)
        return 0;
    EnsureView();
    const TRow* row = m_view.At(rank);
    return row ? row->serial : 0;
}

// --- Editing -----------------------------------------------------------------------------------

void TCursor::BeginInsert(bool atEnd)
{
    CheckAttached();
    CheckBrowseMode();
    EnsureView();
    const std::size_t n = static_cast<std::size_t>(FieldCount());
    m_buffer.assign(n, TValue());
    m_assigned.assign(n, false);
    m_editRow = nullptr;
    // Only says where the pending row is displayed: before the current row for Insert, after the
    // last for Append. Once posted, the row goes where the order puts it.
    m_insertRank = atEnd ? m_view.Size() : std::max(Rank(), 0);
    m_state = TDataSetState::Insert;
    // Copies the master's key into the link fields, so that the new row falls into the detail's
    // range. It writes to the buffer directly, which does not count as a modification.
    if (m_masterLink && m_masterLink->Master()) {
        const std::vector<int> fields = IndexFields();
        const std::vector<int>& masterFields = m_masterLink->MasterFields();
        for (std::size_t i = 0; i < masterFields.size() && i < fields.size(); ++i) {
            try {
                m_buffer[static_cast<std::size_t>(fields[i])] = m_table->Field(fields[i]).Convert(
                    m_masterLink->Master()->Value(masterFields[i]));
            } catch (const EDatabaseError&) {
                // left empty: the master's value does not fit this field
            }
        }
    }
    const int rank = m_insertRank;
    Notify([rank](TCursorObserver* o) { o->PendingRowStarted(rank); });
    Notify([](TCursorObserver* o) { o->StateChanged(); });
    if (m_table->NewRecordHook()) {
        try {
            // The state is Insert already, so the hook can assign fields. If it raises, the
            // pending row is withdrawn before the error goes on.
            m_table->NewRecordHook()(*this);
        } catch (...) {
            Cancel();
            throw;
        }
    }
    // Values set by the hook do not count as changes: a row left untouched after this is cancelled
    // by CheckBrowseMode, not posted.
    m_modified = false;
}

void TCursor::Append()
{
    BeginInsert(true);
}

void TCursor::Insert()
{
    BeginInsert(false);
}

void TCursor::Edit()
{
    if (m_state != TDataSetState::Browse)
        return;
    EnsureView();
    // With no row to edit, Edit starts a new one.
    if (!m_current) {
        Insert();
        return;
    }
    m_editRow = m_current;
    m_buffer = m_current->values;
    // Marks the fields assigned in this edit. Post writes only these, and OnRowChanged refreshes
    // the others.
    m_assigned.assign(m_buffer.size(), false);
    m_modified = false;
    m_state = TDataSetState::Edit;
    Notify([](TCursorObserver* o) { o->StateChanged(); });
}

void TCursor::AssignValue(int fieldIndex, const TValue& value, bool force)
{
    const TField& field = m_table->Field(fieldIndex);
    if (m_state == TDataSetState::Browse)
        throw EDatabaseError(QStringLiteral("Table \"%1\" is not in edit or insert state (field \"%2\").")
                                 .arg(m_table->Name(), field.Name()));
    if (field.IsCalculated())
        throw EDatabaseError(QStringLiteral("The calculated field \"%1\" cannot be assigned.").arg(field.Name()));
    if (field.ReadOnly() && m_readOnlyChecks && !force)
        throw EDatabaseError(FieldMessages::ReadOnly(field));
    // Converted and checked before the buffer is written, so a refused value leaves the old one
    // there.
    TValue converted = field.Convert(value);
    field.CheckRange(converted);
    const std::size_t i = static_cast<std::size_t>(fieldIndex);
    m_buffer[i] = std::move(converted);
    m_assigned[i] = true;
    // Set even if the value equals the old one; Post compares the values itself.
    m_modified = true;
    Notify([fieldIndex](TCursorObserver* o) { o->EditValueChanged(fieldIndex); });
}

void TCursor::Post()
{
    if (m_state == TDataSetState::Browse)
        return;
    // This check and CheckUnique run before the state changes, so after a failure the edit is
    // still open with its values and can be corrected.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& field = m_table->Field(i);
        if (field.Required() && !field.IsCalculated() && m_buffer[static_cast<std::size_t>(i)].IsNull())
            throw EDatabaseError(FieldMessages::Required(field));
    }
    std::vector<TValue> values;
    if (m_state == TDataSetState::Insert) {
        values = m_buffer;
    } else {
        // Starts from the values stored now, not from those read at Edit. If this cursor assigned
        // one field and another cursor has since posted a different one, both changes survive.
        values = m_editRow->values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (m_assigned[i])
                values[i] = m_buffer[i];
        }
    }
    // An edited row is left out of the comparison, or it would clash with its own unchanged key.
    m_table->CheckUnique(values, m_state == TDataSetState::Edit ? m_editRow : nullptr);

    if (m_state == TDataSetState::Insert) {
        // Browse before the observers hear of it: a view that submits when its current row goes
        // (the pending row) must not post this row a second time.
        m_state = TDataSetState::Browse;
        m_buffer.clear();
        m_modified = false;
        // The observers drop the pending row before the table announces the stored one, so the two
        // are not displayed together.
        Notify([](TCursorObserver* o) { o->PendingRowAboutToEnd(); });
        TRow* row = m_table->InsertRow(std::move(values));
        // A new row hidden by the range or the filter does not become current; the cursor stays
        // where it was.
        if (m_viewValid && m_view.Contains(row))
            SetCurrent(row, -1, false, false);
        Notify([](TCursorObserver* o) { o->StateChanged(); });
        NotifyPosition();
        return;
    }
    TRow* row = m_editRow;
    std::vector<bool> changed(values.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        changed[i] = values[i] != row->values[i];
        any = any || changed[i];
    }
    // Ended before UpdateRow, so that OnRowChanged does not take this change for one posted by
    // another cursor and refill the buffer. row was copied above because m_editRow is cleared
    // here.
    m_state = TDataSetState::Browse;
    m_editRow = nullptr;
    m_buffer.clear();
    m_modified = false;
    // Assigning equal values does not touch the table, so other cursors hear nothing.
    if (any)
        m_table->UpdateRow(row, std::move(values), changed);
    Notify([](TCursorObserver* o) { o->StateChanged(); });
}

void TCursor::Cancel()
{
    if (m_state == TDataSetState::Insert) {
        // As in Post: a view's submit while the pending row goes must find nothing to post.
        m_state = TDataSetState::Browse;
        m_buffer.clear();
        m_modified = false;
        Notify([](TCursorObserver* o) { o->PendingRowAboutToEnd(); });
        Notify([](TCursorObserver* o) { o->StateChanged(); });
        // The row that was current before the insert is the current one again.
        NotifyPosition();
    } else if (m_state == TDataSetState::Edit) {
        const TRow* row = m_editRow;
        m_state = TDataSetState::Browse;
        m_editRow = nullptr;
        m_buffer.clear();
        m_modified = false;
        Notify([](TCursorObserver* o) { o->StateChanged(); });
        // The observers may have displayed values from the buffer; this makes them read the stored
        // ones again.
        if (m_viewValid) {
            const int r = m_view.RankOf(row);
            if (r >= 0)
                Notify([r](TCursorObserver* o) { o->RowChanged(r); });
        }
    }
}

void TCursor::Delete()
{
    CheckAttached();
    // The pending row is not in the table yet, so deleting it is only a cancel, and the current
    // row stays.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    // The changes are thrown away, not posted, so a row with invalid values can still be deleted.
    if (m_state == TDataSetState::Edit)
        Cancel();
    EnsureView();
    if (!m_current)
        throw EDatabaseError(QStringLiteral("Table \"%1\": there is no row to delete.").arg(m_table->Name()));
    // The table's call to OnRowAboutToBeRemoved chooses the next current row and notifies the
    // observers.
    m_table->DeleteRow(m_current);
}

// Ends an open edit for the methods that move or reshape the rows: changes are saved, an untouched
// row is dropped. Post may raise, and the caller then stops with the edit still open, so call this
// before changing any state.
void TCursor::CheckBrowseMode()
{
    if (m_state == TDataSetState::Browse)
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}
