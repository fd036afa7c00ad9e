/*
 * Closes cell editors without submitting the model, by replacing SubmitModelCache with NoHint.
 */
#include "gui/list_grid.h"

void TListGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor,
                            hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
}
