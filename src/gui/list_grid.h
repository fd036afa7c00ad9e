#pragma once

#include <QTableView>

// The list's grid `dbgData`. Its editor never posts the row on its own: the row is posted where
// the list follows the grid to another row (once, and a refusal reported once) and before every
// save or step, as the window arranges.
class TListGrid : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};
