/*
 * Lays a second table view over the left edge of a grid and shows only column 0 in it, so that
 * column stays in sight when the grid is scrolled sideways. Both views share one model and one
 * selection model. Scrolling, column resizing, model changes and the grid's own resize and show
 * events all lead to UpdatePlace, which fits the overlay to the grid again.
 */
#include "gui/frozen_column.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

TFrozenFirstColumn::TFrozenFirstColumn(QTableView* grid)
    : QTableView(grid)
    , m_grid(grid)
{
    setObjectName(grid->objectName() + QStringLiteral("Frozen"));
    setModel(grid->model());
    // Has to follow setModel, which gives the view a new selection model of its own. Both are
    // taken from the grid once, so the grid needs its model before this object is created.
    setSelectionModel(grid->selectionModel());
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(grid->selectionBehavior());
    setSelectionMode(grid->selectionMode());
    verticalHeader()->hide();
    // Row heights must equal the grid's, or the rows of the two views drift apart.
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(grid->verticalScrollMode());
    setStyleSheet(QStringLiteral("QTableView { border: none; }"));

    // Either view scrolled up or down (the wheel over the fixed column) takes the other along.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The two connections do not loop, because setValue emits valueChanged only when the value
    // really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrozenFirstColumn::UpdatePlace);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &TFrozenFirstColumn::UpdatePlace);
    connect(model(), &QAbstractItemModel::modelReset, this, &TFrozenFirstColumn::ShowFirstColumnOnly);
    // Inserted columns come up visible, and one inserted at the front pushes the shown column away
    // from index 0.
    connect(model(), &QAbstractItemModel::columnsInserted, this, &TFrozenFirstColumn::ShowFirstColumnOnly);
    grid->installEventFilter(this);
    ShowFirstColumnOnly();
}

void TFrozenFirstColumn::ShowFirstColumnOnly()
{
    for (int c = 0; c < model()->columnCount(); ++c)
        setColumnHidden(c, c != 0);
    UpdatePlace();
}

void TFrozenFirstColumn::UpdatePlace()
{
    const int width = m_grid->columnWidth(0);
    setColumnWidth(0, width);
    // With a frame of 1, a row header of 30, a column of 80, a viewport of 300 and a column header
    // of 24, the overlay sits at (31, 1) and measures 80 by 324. That leaves the horizontal scroll
    // bar uncovered.
    setGeometry(m_grid->frameWidth() + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0),
                m_grid->frameWidth(), width, m_grid->viewport()->height() + m_grid->horizontalHeader()->height());
    verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    // At scroll position 0 the grid shows its own first column, so the overlay is not needed.
    setVisible(m_grid->horizontalScrollBar()->value() > 0 && model()->columnCount() > 0);
    raise();
}

bool TFrozenFirstColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        UpdatePlace();
    return QTableView::eventFilter(watched, event);
}
