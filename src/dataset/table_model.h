#pragma once

#include "dataset/cursor.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <vector>

// A Qt table model over a cursor, for the grids: one row per row the cursor shows (in its order,
// with its filter and range), one column per visible field with the field's display label as the
// title and its display width (characters) in DisplayWidthRole. Cells show the field's display
// text (get-text hook, display format); the edit text is the hook's plain text. setData moves the
// cursor to the row, opens it for editing and assigns the text through the field's set-text hook
// and checks; the row stays open until submit() (or the cursor moves on), as grids do. A refused
// edit or post returns false and emits EditRefused with the message for the user.
//
// The model follows every change of the cursor's rows, whichever cursor made it, with the matching
// model signals; while the cursor is inserting, the new row shows at its place. A cursor whose
// display updates are off sends nothing, then one reset.
class TTableModel : public QAbstractTableModel, private TCursorObserver
{
    Q_OBJECT

public:
    enum TRole {
        DisplayWidthRole = Qt::UserRole + 1, // header: the field's display width in characters
        FieldNameRole,                       // header and cells: the field's name
    };
    // Colours of one cell; an invalid colour keeps the view's own.
    struct TCellColours
    {
        QColor background;
        QColor foreground;
    };
    // row: model row; record: the row's values (the edit buffer while it is being edited).
    using TCellColourHook = std::function<TCellColours(int row, const TField& field, const TRecord& record)>;

    // Whether a cell of a field that is editable at all may be edited in this row.
    using TCellEditableHook = std::function<bool(const TField& field, const TRecord& record)>;

    explicit TTableModel(TCursor& cursor, QObject* parent = nullptr);
    ~TTableModel() override;

    TCursor* Cursor() const { return m_cursor; }
    int FieldOfColumn(int column) const;          // -1 outside the columns
    int ColumnOfField(const QString& name) const; // -1 when the field is not shown
    // Takes changed visibility, labels or widths of the fields (a model reset).
    void RefreshColumns();
    void SetCellColourHook(TCellColourHook hook);
    // Row by row editing on top of the field's own flags (read-only, calculated).
    void SetCellEditableHook(TCellEditableHook hook) { m_editable = std::move(hook); }
    // Asks the views to fetch every cell again (colours that depend on window state, blinking).
    void RepaintAll();
    // The model row of the cursor's current row (or of its new row while inserting); -1 without one.
    int CurrentRow() const;
    // Moves the cursor to the row a view made current; an open row is posted first (a new row
    // nothing was assigned to is dropped). False when the post was refused (EditRefused).
    bool SetCurrentRow(int row);
    // The values of a model row (the edit buffer of the new row while inserting); invalid outside.
    TRecord RecordOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool submit() override; // posts the open row
    void revert() override; // cancels the open row

signals:
    void EditRefused(const QString& message, const QModelIndex& index);
    // setData assigned the value (the row is still open); the follow-up of an edit runs here.
    void EditAccepted(const QModelIndex& index);
    void CurrentRowChanged(int row);

private:
    // TCursorObserver
    void ViewAboutToReset() override;
    void ViewReset() override;
    void RowAboutToBeInserted(int rank) override;
    void RowInserted(int rank) override;
    void RowAboutToBeRemoved(int rank) override;
    void RowRemoved(int rank) override;
    void RowChanged(int rank) override;
    void PendingRowStarted(int rank) override;
    void PendingRowAboutToEnd() override;
    void PositionChanged() override;
    void StateChanged() override;
    void EditValueChanged(int fieldIndex) override;
    void CursorDestroyed(TCursor* cursor) override;

    void ComputeColumns();
    int RowOfRank(int rank) const;
    void RowDataChanged(int row);
    // The cursor on a row that is not the pending new row; raises what a refused post raises.
    bool MoveToRow(int row);

    TCursor* m_cursor;
    std::vector<int> m_columns;
    int m_pending = -1; // model row of the new row while the cursor inserts
    bool m_resetting = false;
    TCellColourHook m_colours;
    TCellEditableHook m_editable;
};
