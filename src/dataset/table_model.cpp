/*
 * Presents a cursor's rows to Qt views and turns what the views do back into cursor calls. Posted
 * rows are known by rank; a new row being inserted has no rank, so m_pending holds its model row
 * and the ranks from there on show one row lower. Cursor events arrive in pairs around a change
 * and become Qt's begin and end calls, with m_pending adjusted between them so the row arithmetic
 * holds when views ask again. setData, SetCurrentRow and submit catch EDatabaseError and report it
 * through EditRefused, so it does not escape into the view.
 */
#include "dataset/table_model.h"

#include "dataset/database_error.h"

// The cursor may already be inserting when the model is made; that start event has passed, so the
// pending row is read here, before observing begins.
TTableModel::TTableModel(TCursor& cursor, QObject* parent)
    : QAbstractTableModel(parent)
    , m_cursor(&cursor)
{
    ComputeColumns();
    if (m_cursor->State() == TDataSetState::Insert)
        m_pending = m_cursor->PendingRowRank();
    m_cursor->AddObserver(this);
}

TTableModel::~TTableModel()
{
    // CursorDestroyed clears the pointer, so a model that outlives its cursor has nothing to
    // unregister from.
    if (m_cursor)
        m_cursor->RemoveObserver(this);
}

// m_columns maps a model column to a field index. With fields 0 to 3 and field 1 hidden it holds
// 0, 2, 3, so column 1 shows field 2.
void TTableModel::ComputeColumns()
{
    m_columns.clear();
    if (!m_cursor || !m_cursor->IsAttached())
        return;
    const TTable& table = m_cursor->Table();
    for (int i = 0; i < table.FieldCount(); ++i) {
        if (table.Field(i).Visible())
            m_columns.push_back(i);
    }
}

int TTableModel::FieldOfColumn(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_columns.size()
        ? m_columns[static_cast<std::size_t>(column)]
        : -1;
}

int TTableModel::ColumnOfField(const QString& name) const
{
    if (!m_cursor || !m_cursor->IsAttached())
        return -1;
    const int f = m_cursor->FindField(name);
    const auto it = std::find(m_columns.begin(), m_columns.end(), f);
    // A hidden field is not in m_columns and gives -1, just as an unknown name does.
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

void TTableModel::RefreshColumns()
{
    beginResetModel();
    ComputeColumns();
    endResetModel();
}

void TTableModel::SetCellColourHook(TCellColourHook hook)
{
    m_colours = std::move(hook);
    RepaintAll();
}

void TTableModel::RepaintAll()
{
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows > 0 && cols > 0)
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
}

// With m_pending at 2, rank 1 stays row 1 while rank 2 becomes row 3, as row 2 is the new one.
// RecordOfRow and MoveToRow do the reverse.
int TTableModel::RowOfRank(int rank) const
{
    return m_pending >= 0 && rank >= m_pending ? rank + 1 : rank;
}

int TTableModel::CurrentRow() const
{
    if (!m_cursor || !m_cursor->IsAttached())
        return -1;
    if (m_cursor->State() == TDataSetState::Insert)
        return m_pending;
    const int rank = m_cursor->CurrentRank();
    return rank < 0 ? -1 : RowOfRank(rank);
}

TRecord TTableModel::RecordOfRow(int row) const
{
    if (!m_cursor || !m_cursor->IsAttached() || row < 0)
        return {};
    if (m_pending >= 0) {
        if (row == m_pending)
            return m_cursor->Record();
        // Rows below the new one are one ahead of their rank.
        if (row > m_pending)
            --row;
    }
    return m_cursor->RecordAt(row);
}

int TTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_cursor || !m_cursor->IsAttached())
        return 0;
    return m_cursor->RecordCount() + (m_pending >= 0 ? 1 : 0);
}

int TTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

namespace {

Qt::Alignment ToQt(TAlignment a)
{
    switch (a) {
    case TAlignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case TAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

QVariant TTableModel::data(const QModelIndex& index, int role) const
{
    const int f = FieldOfColumn(index.column());
    if (!index.isValid() || f < 0)
        return {};
    const TField& field = m_cursor->Table().Field(f);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const TRecord record = RecordOfRow(index.row());
        if (!record.IsValid())
            return {};
        // Display and edit text come from the same call; the last argument tells them apart.
        return field.Text(record.Value(f), record, role == Qt::DisplayRole);
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(ToQt(field.Alignment()));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (!m_colours)
            return {};
        const TRecord record = RecordOfRow(index.row());
        if (!record.IsValid())
            return {};
        const TCellColours colours = m_colours(index.row(), field, record);
        const QColor& c = role == Qt::BackgroundRole ? colours.background : colours.foreground;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case FieldNameRole: return field.Name();
    default: return {};
    }
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    const int f = FieldOfColumn(section);
    if (f < 0)
        return {};
    const TField& field = m_cursor->Table().Field(f);
    switch (role) {
    case Qt::DisplayRole: return field.DisplayLabel();
    case Qt::TextAlignmentRole: return QVariant::fromValue(ToQt(field.Alignment()));
    case DisplayWidthRole: return field.DisplayWidth();
    case FieldNameRole: return field.Name();
    default: return {};
    }
}

// Editing needs three consents: the field is not calculated, it is not read-only (unless the
// cursor has those checks off), and the hook, if set, agrees for this row.
Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const
{
    const int f = FieldOfColumn(index.column());
    if (!index.isValid() || f < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField& field = m_cursor->Table().Field(f);
    if (!field.IsCalculated() && (!field.ReadOnly() || !m_cursor->ReadOnlyChecks())
        && (!m_editable || m_editable(field, RecordOfRow(index.row()))))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int f = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !index.isValid() || f < 0 || index.row() >= rowCount())
        return false;
    try {
        // The cursor already stands on the pending row in insert state, so moving or calling Edit
        // is left out.
        const bool pendingRow = m_pending >= 0 && index.row() == m_pending;
        if (!pendingRow) {
            if (!MoveToRow(index.row()))
                return false;
            // When the row is already open from an earlier cell, the state is not Browse and the
            // edit goes on, gathering several cells into one post.
            if (m_cursor->State() == TDataSetState::Browse)
                m_cursor->Edit();
        }
        m_cursor->Field(f).SetText(value.toString());
    } catch (const EDatabaseError& e) {
        emit EditRefused(e.Message(), index);
        return false;
    }
    emit EditAccepted(index);
    return true;
}

bool TTableModel::SetCurrentRow(int row)
{
    if (!m_cursor || !m_cursor->IsAttached() || row < 0 || row >= rowCount())
        return false;
    // A view reporting the row the cursor is already on must not post it.
    if (row == CurrentRow())
        return true;
    try {
        return MoveToRow(row);
    } catch (const EDatabaseError& e) {
        emit EditRefused(e.Message(), index(row, 0));
        return false;
    }
}

// Returns at once when the cursor is on the row, so an open edit there stays open. The bookmark is
// taken before CheckBrowseMode because posting can reorder rows or give the new row a rank, after
// which the old rank could mean another row.
bool TTableModel::MoveToRow(int row)
{
    const int rank = m_pending >= 0 && row > m_pending ? row - 1 : row;
    if (m_cursor->State() != TDataSetState::Insert && m_cursor->CurrentRank() == rank)
        return true;
    // Leaving the open row posts it, as grids do; then on to the row wanted.
    const TCursor::TBookmark target = m_cursor->BookmarkAt(rank);
    m_cursor->CheckBrowseMode();
    return m_cursor->GotoBookmark(target);
}

bool TTableModel::submit()
{
    if (!m_cursor || !m_cursor->IsAttached() || m_cursor->State() == TDataSetState::Browse)
        return true;
    // Views submit whenever their current row changes, also when it changes to a row just
    // started: a new row nothing was typed into yet stays open (leaving it drops it).
    if (m_cursor->State() == TDataSetState::Insert && !m_cursor->Modified())
        return true;
    try {
        m_cursor->Post();
        return true;
    } catch (const EDatabaseError& e) {
        // A refused post leaves the row open, so the current row is still the one to point the
        // user to. Without columns no valid index exists.
        const int row = CurrentRow();
        emit EditRefused(e.Message(), row >= 0 && !m_columns.empty() ? index(row, 0) : QModelIndex());
        return false;
    }
}

void TTableModel::revert()
{
    if (m_cursor && m_cursor->IsAttached())
        m_cursor->Cancel();
}

void TTableModel::RowDataChanged(int row)
{
    if (row >= 0 && !m_columns.empty() && row < rowCount())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

// --- Cursor events -----------------------------------------------------------------------------

void TTableModel::ViewAboutToReset()
{
    // Begins the reset only once however often this is called before ViewReset, since Qt's begin
    // and end calls must pair.
    if (!m_resetting) {
        m_resetting = true;
        beginResetModel();
    }
}

// Also works without a preceding ViewAboutToReset by beginning the reset itself. Columns and
// pending row are read afresh, as either may have changed meanwhile.
void TTableModel::ViewReset()
{
    if (!m_resetting)
        beginResetModel();
    m_resetting = false;
    ComputeColumns();
    m_pending = m_cursor->State() == TDataSetState::Insert ? m_cursor->PendingRowRank() : -1;
    endResetModel();
}

// A row arriving at the pending row's own rank goes above it: with m_pending at 3, rank 3 is
// inserted at row 3 and rank 4 at row 5. RowInserted must use the same boundary when it shifts
// m_pending.
void TTableModel::RowAboutToBeInserted(int rank)
{
    const int row = m_pending >= 0 && rank > m_pending ? rank + 1 : rank;
    beginInsertRows(QModelIndex(), row, row);
}

void TTableModel::RowInserted(int rank)
{
    if (m_pending >= 0 && rank <= m_pending)
        ++m_pending;
    endInsertRows();
}

// Runs while m_pending still has its old value, which RowOfRank needs to name the row the views
// know.
void TTableModel::RowAboutToBeRemoved(int rank)
{
    const int row = RowOfRank(rank);
    beginRemoveRows(QModelIndex(), row, row);
}

void TTableModel::RowRemoved(int rank)
{
    if (m_pending >= 0 && rank < m_pending)
        --m_pending;
    endRemoveRows();
}

void TTableModel::RowChanged(int rank)
{
    RowDataChanged(RowOfRank(rank));
}

// No other row is pending yet, so rank and model row are the same number here. Setting m_pending
// between the two calls is what makes rowCount grow.
void TTableModel::PendingRowStarted(int rank)
{
    beginInsertRows(QModelIndex(), rank, rank);
    m_pending = rank;
    endInsertRows();
}

// Takes the new row out of the model before the cursor posts or drops it; a posted row then has to
// come back as an ordinary one.
void TTableModel::PendingRowAboutToEnd()
{
    if (m_pending < 0)
        return;
    beginRemoveRows(QModelIndex(), m_pending, m_pending);
    m_pending = -1;
    endRemoveRows();
}

void TTableModel::PositionChanged()
{
    emit CurrentRowChanged(CurrentRow());
}

void TTableModel::StateChanged()
{
    RowDataChanged(CurrentRow());
}

void TTableModel::EditValueChanged(int)
{
    RowDataChanged(CurrentRow());
}

// Dropping the pointer inside the reset leaves an empty model: the row and column counts become 0,
// and the methods that need a cursor test for null.
void TTableModel::CursorDestroyed(TCursor*)
{
    beginResetModel();
    m_cursor = nullptr;
    m_columns.clear();
    m_pending = -1;
    endResetModel();
}
