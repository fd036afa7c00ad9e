#pragma once

#include <QTableView>

// The first column of a grid kept fixed while the grid scrolls sideways: a read-only view of that
// column laid over the grid's left edge, on the grid's model and selection. It shows only while the
// grid is scrolled to the right; unscrolled, the grid's own first column is there to edit.
class TFrozenFirstColumn : public QTableView
{
    Q_OBJECT
public:
    explicit TFrozenFirstColumn(QTableView* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFirstColumnOnly();
    void UpdatePlace();

    QTableView* m_grid;
};
