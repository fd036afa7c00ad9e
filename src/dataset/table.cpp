/*
 * Holds the fields, index definitions and rows of an in-memory table and carries each row change
 * to the sorted indexes and the attached cursors. The rows belong to m_rows, ordered by serial
 * number; index data holds the same pointers in other orders and is built by AcquireIndex on first
 * request. When rows are removed, cursors are told first, then the pointers leave the lists, and
 * the rows are freed last. Bulk loads go through ReplaceRows, which rebuilds the indexes and
 * checks the unique ones afterwards. A TRowBatch owns its rows until the table takes them over.
 */
#include "dataset/table.h"

#include "dataset/cursor.h"
#include "dataset/database_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsValidFieldName(const QString& name)
{
    // The empty test must come first, since front() needs a character. "_1" passes and "1a" does
    // not; letters are Unicode letters, not just A to Z.
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == QLatin1Char('_')))
        return false;
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

// How many unpinned indexes that nobody holds survive DropIdleIndexes; with six of them, the two
// used longest ago go.
constexpr std::size_t kIdleIndexesKept = 4;

// Sorts rows into an order. When the first key field holds numbers, dates or times its values are
// copied next to the row pointers first, so that most comparisons touch no row.
void SortRows(std::vector<TRow*>& rows, const TRowOrder& order)
{
    const auto less = [&order](const TRow* a, const TRow* b) { return order.Less(a, b); };
    // Without key fields there is no first field to read below, and the rows sort by serial number
    // alone.
    if (order.Fields().empty() || rows.size() < 64) {
        std::sort(rows.begin(), rows.end(), less);
        return;
    }
    const std::size_t f0 = static_cast<std::size_t>(order.Fields().front());
    // Negating the keys lets one ascending comparison serve both directions: 3 and 7 become -3 and
    // -7, so 7 comes first. The minus infinity of a null becomes plus infinity and sorts last.
    const double sign = order.IsDescending(0) ? -1.0 : 1.0;
    struct TEntry
    {
        double key; // the first key, monotonic in the full order; equal keys compare in full
        TRow* row;
    };
    std::vector<TEntry> entries;
    entries.reserve(rows.size());
    for (TRow* row : rows) {
        const TValue& v = row->values[f0];
        double key = 0;
        switch (v.Kind()) {
        case TValue::TKind::Null: key = -std::numeric_limits<double>::infinity(); break;
        case TValue::TKind::Float:
            // NaN compares unequal to everything, itself included, and would break the consistent
            // ordering std::sort requires.
            key = std::isnan(v.RawFloat()) ? -std::numeric_limits<double>::infinity() : v.RawFloat();
            break;
        // Text has no numeric key, so the first one met sends the whole job to the plain sort.
        // `rows` is still untouched at this point; only `entries` was being filled.
        case TValue::TKind::Text: std::sort(rows.begin(), rows.end(), less); return;
        default: key = static_cast<double>(v.Raw()); break;
        }
        entries.push_back({sign * key, row});
    }
    std::sort(entries.begin(), entries.end(), [&order](const TEntry& a, const TEntry& b) {
        // Different values can share a double, as whole numbers beyond 2^53 may, so equal keys
        // decide nothing: the full comparison settles them, down to the serial number.
        if (a.key != b.key)
            return a.key < b.key;
        return order.Less(a.row, b.row);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = entries[i].row;
}

} // namespace

TTable::TTable(const QString& name)
    : m_name(name)
{}

// The row pointers are copied out first because clearing the lists frees no row; the rows are
// destroyed once no list of the table refers to them.
TTable::~TTable()
{
    // Cursors keep their table alive, so none is left here.
    const std::vector<TRow*> rows = m_rows.ToVector();
    m_indexes.clear();
    m_rows.Clear();
    for (TRow* row : rows)
        TRow::Destroy(row);
}

// --- Fields ------------------------------------------------------------------------------------

TField& TTable::NewField(const QString& name, TFieldType type, int size)
{
    // Stored rows hold one value for each field, and existing ones would lack a slot for the new
    // field.
    if (m_rows.Size() > 0)
        throw EDatabaseError(QStringLiteral("Cannot add field \"%1\" to table \"%2\": it has rows.").arg(name, m_name));
    if (!IsValidFieldName(name))
        throw EDatabaseError(QStringLiteral("Invalid field name \"%1\".").arg(name));
    if (FindField(name) >= 0)
        throw EDatabaseError(QStringLiteral("Table \"%1\" already has a field \"%2\".").arg(m_name, name));
    // The count before the append is the new field's position, which is also its slot in every
    // row.
    const int index = FieldCount();
    m_fields.push_back(std::unique_ptr<TField>(new TField(name, type, size, index)));
    m_fieldByName.insert(name.toLower(), index);
    m_fieldByExactName.insert(name, index);
    for (TCursor* c : m_cursors) {
        // A cursor that is not browsing holds a row buffer with one value and one assigned flag a
        // field, so both must grow along with the table.
        if (c->m_state != TDataSetState::Browse) {
            c->m_buffer.emplace_back();
            c->m_assigned.push_back(false);
        }
    }
    return *m_fields.back();
}

TField& TTable::AddField(const QString& name, TFieldType type, int size)
{
    return NewField(name, type, size);
}

TField& TTable::AddCalculatedField(const QString& name, TFieldType type, TField::TCalculation calculation, int size)
{
    // Tested before NewField, so that a refused call leaves no half-defined field behind.
    if (!calculation)
        throw EDatabaseError(QStringLiteral("Calculated field \"%1\" needs a calculation.").arg(name));
    TField& field = NewField(name, type, size);
    field.m_calculation = std::move(calculation);
    return field;
}

// The exact spelling is tried first, which saves building a lower-case copy. Otherwise " CowId "
// is looked up as "cowid".
int TTable::FindField(const QString& name) const
{
    const auto exact = m_fieldByExactName.constFind(name);
    if (exact != m_fieldByExactName.constEnd())
        return *exact;
    return m_fieldByName.value(name.trimmed().toLower(), -1);
}

TField& TTable::FieldByName(const QString& name)
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Table \"%1\" has no field \"%2\".").arg(m_name, name));
    return Field(i);
}

const TField& TTable::FieldByName(const QString& name) const
{
    return const_cast<TTable*>(this)->FieldByName(name);
}

QStringList TTable::FieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names.append(f->Name());
    return names;
}

std::vector<int> TTable::FieldList(const QString& names) const
{
    std::vector<int> result;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Parts of blanks only are skipped, so "A; ;B" gives two indexes. An empty result is
        // possible and is for the caller to judge.
        if (part.trimmed().isEmpty())
            continue;
        result.push_back(FieldByName(part.trimmed()).Index());
    }
    return result;
}

// --- Indexes -----------------------------------------------------------------------------------

void TTable::AddIndex(const TIndexDef& def)
{
    if (def.name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("An index of table \"%1\" needs a name.").arg(m_name));
    if (FindIndex(def.name))
        throw EDatabaseError(QStringLiteral("Table \"%1\" already has an index \"%2\".").arg(m_name, def.name));
    const std::vector<int> fields = FieldList(def.fields);
    if (fields.empty())
        throw EDatabaseError(QStringLiteral("Index \"%1\" has no fields.").arg(def.name));
    // Stored rows keep just a null for a calculated field, so there would be nothing to sort by.
    for (int f : fields) {
        if (Field(f).IsCalculated())
            throw EDatabaseError(
                QStringLiteral("Index \"%1\" cannot use the calculated field \"%2\".").arg(def.name, Field(f).Name()));
    }
    // AcquireIndex looks up descending flags for the key fields only, so a name outside the key
    // would otherwise be ignored without notice.
    for (int f : FieldList(def.descendingFields)) {
        if (std::find(fields.begin(), fields.end(), f) == fields.end())
            throw EDatabaseError(QStringLiteral("Descending field \"%1\" is not a field of index \"%2\".")
                                     .arg(Field(f).Name(), def.name));
    }
    m_indexDefs.push_back(def);
}

const TIndexDef* TTable::FindIndex(const QString& name) const
{
    for (const TIndexDef& def : m_indexDefs) {
        if (def.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

std::shared_ptr<TTable::TIndexData> TTable::AcquireIndex(const std::vector<int>& fields,
                                                         const std::vector<bool>& descending, Qt::CaseSensitivity cs)
{
    // The text identifies an order: fields 2 and 5, the second descending, without regard to
    // letter case, give "2;5d;ci". The semicolons keep the fields 1 and 2 apart from field 12.
    QString key;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        key += QString::number(fields[i]);
        if (i < descending.size() && descending[i])
            key += QLatin1Char('d');
        key += QLatin1Char(';');
    }
    key += cs == Qt::CaseInsensitive ? QLatin1String("ci") : QLatin1String("cs");
    for (const auto& data : m_indexes) {
        if (data->key == key) {
            // The same data is shared by everyone who asks for this order; the clock value marks
            // it as the latest used.
            data->lastUse = ++m_useClock;
            return data;
        }
    }
    for (int f : fields) {
        if (Field(f).IsCalculated())
            throw EDatabaseError(QStringLiteral("Cannot order by the calculated field \"%1\".").arg(Field(f).Name()));
    }
    auto data = std::make_shared<TIndexData>();
    data->order = TRowOrder(fields, descending, cs);
    // The list keeps a pointer to the order beside it, which holds because the TIndexData stays at
    // one address for its whole life.
    data->rows.SetOrder(&data->order);
    data->key = key;
    data->lastUse = ++m_useClock;
    std::vector<TRow*> rows = m_rows.ToVector();
    SortRows(rows, data->order);
    data->rows.Assign(std::move(rows));
    m_indexes.push_back(data);
    // The new index cannot be dropped here, since the local `data` holds it as well as m_indexes.
    DropIdleIndexes();
    return data;
}

// Turns the field names of a definition into indexes and flags: "A;B;C" with "B" descending gives
// {false, true, false}. Definitions that describe the same order share one TIndexData.
std::shared_ptr<TTable::TIndexData> TTable::AcquireIndex(const TIndexDef& def)
{
    const std::vector<int> fields = FieldList(def.fields);
    const std::vector<int> desc = FieldList(def.descendingFields);
    std::vector<bool> descending;
    for (int f : fields)
        descending.push_back(std::find(desc.begin(), desc.end(), f) != desc.end());
    auto data = AcquireIndex(fields, descending, def.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (def.unique)
        data->pinned = true;
    return data;
}

void TTable::DropIdleIndexes()
{
    std::vector<std::shared_ptr<TIndexData>> idle;
    for (const auto& data : m_indexes) {
        // A use count of 1 means that only m_indexes holds the data. `data` must stay a reference
        // here, as a copy would raise the count.
        if (!data->pinned && data.use_count() == 1)
            idle.push_back(data);
    }
    if (idle.size() <= kIdleIndexesKept)
        return;
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a->lastUse > b->lastUse; });
    for (std::size_t i = kIdleIndexesKept; i < idle.size(); ++i)
        m_indexes.erase(std::find(m_indexes.begin(), m_indexes.end(), idle[i]));
}

TRow* TTable::FindRowBySerial(quint64 serial) const
{
    // Serial numbers in the table start at 1; 0 marks a row that is still in a batch.
    if (serial == 0)
        return nullptr;
    // m_rows is sorted by serial number, so this finds the first row not below it. The row there
    // may have a higher number, or be missing past the end, hence the test that follows.
    const int rank = m_rows.PartitionPoint([serial](const TRow* r) { return r->serial < serial; });
    TRow* row = m_rows.At(rank);
    return row && row->serial == serial ? row : nullptr;
}

void TTable::CheckUnique(const std::vector<TValue>& values, const TRow* self)
{
    for (const TIndexDef& def : m_indexDefs) {
        if (!def.unique)
            continue;
        // Acquiring the index builds it if needed and pins it, so later checks find it ready.
        const auto data = AcquireIndex(def);
        const TRowOrder& order = data->order;
        const std::vector<int>& fields = order.Fields();
        std::vector<TValue> key;
        key.reserve(fields.size());
        for (int f : fields)
            key.push_back(values[static_cast<std::size_t>(f)]);
        const int n = static_cast<int>(key.size());
        int rank = data->rows.PartitionPoint(
            [&](const TRow* r) { return order.CompareRowToKey(r, key.data(), n) < 0; });
        for (TRow* r = data->rows.At(rank); r && order.CompareRowToKey(r, key.data(), n) == 0;
             r = data->rows.At(++rank)) {
            // The row being changed is itself listed under its old values, so it may match its own
            // key. The loop therefore walks through all equal rows instead of stopping at the
            // first.
            if (r != self) {
                throw EDatabaseError(QStringLiteral("Det finns redan en rad med samma värden i %1 (index '%2').")
                                         .arg(def.fields, def.name));
            }
        }
    }
}

// --- Rows --------------------------------------------------------------------------------------

void TTable::Attach(TCursor* cursor)
{
    m_cursors.push_back(cursor);
}

void TTable::Detach(TCursor* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

namespace {

// Calls f for every cursor of the table, also when an observer creates or drops cursors meanwhile.
template <class F>
void ForEachCursor(const std::vector<TCursor*>& live, F f)
{
    // The copy keeps the loop valid when Attach or Detach changes the live vector, and the lookup
    // in `live` skips a cursor that has detached since.
    const std::vector<TCursor*> snapshot = live;
    for (TCursor* c : snapshot) {
        if (std::find(live.begin(), live.end(), c) != live.end())
            f(c);
    }
}

} // namespace

// `values` needs one value for each field. The growing serial number puts the row last in m_rows,
// and every index has it before the cursors are told.
TRow* TTable::InsertRow(std::vector<TValue> values)
{
    TRow* row = TRow::Create(m_nextSerial++, std::move(values));
    m_rows.Insert(row);
    for (const auto& data : m_indexes)
        data->rows.Insert(row);
    ForEachCursor(m_cursors, [row](TCursor* c) { c->OnRowInserted(row); });
    return row;
}

// m_rows needs no change, because its order depends on the serial number alone. `changed` must
// have an entry for every field.
void TTable::UpdateRow(TRow* row, std::vector<TValue> values, const std::vector<bool>& changed)
{
    ForEachCursor(m_cursors, [&](TCursor* c) { c->OnRowAboutToChange(row, changed); });
    std::vector<TIndexData*> moved;
    for (const auto& data : m_indexes) {
        bool uses = false;
        for (int f : data->order.Fields())
            uses = uses || changed[static_cast<std::size_t>(f)];
        // Indexes without a changed key field keep the row where it is.
        if (uses) {
            // The row must leave while it still has its old values: Erase finds it by binary
            // search, which would look in the wrong place once the key has changed.
            data->rows.Erase(row);
            moved.push_back(data.get());
        }
    }
    row->values = std::move(values);
    for (TIndexData* data : moved)
        data->rows.Insert(row);
    ForEachCursor(m_cursors, [&](TCursor* c) { c->OnRowChanged(row, changed); });
}

void TTable::DeleteRow(TRow* row)
{
    // The cursors hear of it while the row is still alive and listed, so they can still look up
    // its place.
    ForEachCursor(m_cursors, [row](TCursor* c) { c->OnRowAboutToBeRemoved(row); });
    for (const auto& data : m_indexes)
        data->rows.Erase(row);
    m_rows.Erase(row);
    TRow::Destroy(row);
}

// Tells no cursor; callers announce the reset before and after. The index data stays, emptied, so
// that its holders can go on using it. Serial numbers are not started again, so an old one cannot
// find a new row.
void TTable::DeleteAllRows()
{
    const std::vector<TRow*> rows = m_rows.ToVector();
    for (const auto& data : m_indexes)
        data->rows.Clear();
    m_rows.Clear();
    for (TRow* row : rows)
        TRow::Destroy(row);
}

void TTable::EmptyTable()
{
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableAboutToReset(); });
    DeleteAllRows();
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableReset(); });
}

void TTable::ClearDefinitions()
{
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableAboutToReset(); });
    DeleteAllRows();
    // Comes before the definitions are destroyed, so that cursors can let go of them. The final
    // reset call then finds a table without rows, fields or indexes.
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnDefinitionsCleared(); });
    m_indexes.clear();
    m_indexDefs.clear();
    m_fields.clear();
    m_fieldByName.clear();
    m_fieldByExactName.clear();
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableReset(); });
}

void TTable::ReplaceRows(std::vector<std::vector<TValue>> rows)
{
    const std::size_t fieldCount = m_fields.size();
    ReplaceRows(rows.size(), [&](std::size_t i, quint64 serial) {
        // Short rows are filled up with nulls and longer ones are cut, so that each stored row
        // fits the fields.
        rows[i].resize(fieldCount);
        return TRow::Create(serial, rows[i].data(), fieldCount);
    });
}

void TTable::ReplaceRows(TRowBatch&& batch)
{
    // Checked before anything is taken, so a batch of the wrong width keeps its rows and the table
    // keeps its own.
    if (batch.m_width != m_fields.size())
        throw EDatabaseError(QStringLiteral("%1: rows of %2 values do not fit %3 fields.")
                                 .arg(m_name)
                                 .arg(batch.m_width)
                                 .arg(m_fields.size()));
    std::vector<TRow*> rows = std::move(batch.m_rows);
    batch.m_rows.clear();
    std::size_t handed = 0;
    try {
        ReplaceRows(rows.size(), [&](std::size_t i, quint64 serial) {
            rows[i]->serial = serial;
            // Counts the rows the table has taken over. If the load fails, only the rows from
            // `handed` on are freed here; a unique violation comes after all are handed over, when
            // the table has already destroyed them.
            handed = i + 1;
            return rows[i];
        });
    } catch (...) {
        for (std::size_t i = handed; i < rows.size(); ++i)
            TRow::Destroy(rows[i]);
        throw;
    }
}

void TTable::ReplaceRows(std::size_t count, const std::function<TRow*(std::size_t i, quint64 serial)>& create)
{
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableAboutToReset(); });
    DeleteAllRows();
    std::vector<TRow*> created;
    created.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        created.push_back(create(i, m_nextSerial++));
    // Serial numbers were given out in ascending order, so `created` is already in the order of
    // m_rows.
    m_rows.Assign(created);
    // Every index in the table is refilled, including those that cursors hold, so they keep the
    // same object with new contents.
    for (const auto& data : m_indexes) {
        std::vector<TRow*> sorted = created;
        SortRows(sorted, data->order);
        data->rows.Assign(std::move(sorted));
    }
    QString violation;
    for (const TIndexDef& def : m_indexDefs) {
        if (!def.unique || !violation.isEmpty())
            continue;
        const auto data = AcquireIndex(def);
        // In a sorted list equal keys are neighbours, so comparing each row with the one before it
        // is enough: for the keys 3, 5, 5 the match shows at i = 2.
        for (int i = 1; i < data->rows.Size(); ++i) {
            if (data->order.CompareKeys(data->rows.At(i - 1)->values.data(), data->rows.At(i)->values.data()) == 0) {
                violation = QStringLiteral("Det finns redan en rad med samma värden i %1 (index '%2').")
                                .arg(def.fields, def.name);
                break;
            }
        }
    }
    // The error is raised only after the rows are gone and the cursors have been reset, so that
    // they show the empty table when the caller gets the exception.
    if (!violation.isEmpty())
        DeleteAllRows();
    ForEachCursor(m_cursors, [](TCursor* c) { c->OnTableReset(); });
    if (!violation.isEmpty())
        throw EDatabaseError(violation);
}

// `f` must not add or remove rows, as the walk goes directly over the blocks of m_rows.
void TTable::ForEachRecord(const std::function<void(const TRecord& record)>& f) const
{
    m_rows.ForRange(0, m_rows.Size(), [&](const TRow* row) { f(TRecord(this, row->values.data())); });
}

// --- TRowBatch -----------------------------------------------------------------------------------

TRowBatch::TRowBatch(std::size_t width)
    : m_width(width)
{}

TRowBatch::~TRowBatch()
{
    Clear();
}

// The source must end up without rows, or both destructors would free the same ones. It keeps its
// width.
TRowBatch::TRowBatch(TRowBatch&& other) noexcept
    : m_width(other.m_width)
    , m_rows(std::move(other.m_rows))
{
    other.m_rows.clear();
}

TRowBatch& TRowBatch::operator=(TRowBatch&& other) noexcept
{
    // Without this test a self-assignment would destroy the very rows it is about to move.
    if (this != &other) {
        Clear();
        m_width = other.m_width;
        m_rows = std::move(other.m_rows);
        other.m_rows.clear();
    }
    return *this;
}

TValue* TRowBatch::Append()
{
    // The slot is made before the row, so a failing push_back cannot lose a row that was just
    // created. If Create fails, the slot is removed again and no null pointer stays in the batch.
    m_rows.push_back(nullptr);
    try {
        m_rows.back() = TRow::Create(0, nullptr, m_width);
    } catch (...) {
        m_rows.pop_back();
        throw;
    }
    // The values belong to the row, not to m_rows, so the pointer stays good while more rows are
    // appended and until this row is removed or handed over.
    return m_rows.back()->values.data();
}

void TRowBatch::RemoveLast()
{
    if (m_rows.empty())
        return;
    TRow::Destroy(m_rows.back());
    m_rows.pop_back();
}

// There is no range check: `index` must be below Size().
TValue* TRowBatch::Row(std::size_t index)
{
    return m_rows[index]->values.data();
}

const TValue* TRowBatch::Row(std::size_t index) const
{
    return m_rows[index]->values.data();
}

void TRowBatch::DestroyRow(TRow* row)
{
    TRow::Destroy(row);
}

// The width stays, so the batch can be filled again.
void TRowBatch::Clear()
{
    for (TRow* row : m_rows)
        TRow::Destroy(row);
    m_rows.clear();
}
