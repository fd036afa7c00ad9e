/*
 * Maps a mouse position to a grid cell by finding its column and row spans, then compares that
 * with the remembered column, row and title half to tell a new hint from an old one. The edge
 * lists come with the call; just the last reported place is kept between calls.
 */
#include "widget_logic/grid_hint_cell.h"

namespace {

// The index of the span [edges[i], edges[i + 1]) holding the value, -1 outside all of them.
int SpanAt(const QList<int>& edges, int value)
{
    // With edges 0, 12, 50 the value 12 gives 1 and 50 gives -1; fewer than two edges hold no
    // span.
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        if (value >= edges[i] && value < edges[i + 1])
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TGridHintCell::TResult TGridHintCell::Hit(const TGridCells& cells, const QPoint& mouse, int* dataRow, int* dataColumn)
{
    *dataRow = -1;
    *dataColumn = -1;
    const int column = SpanAt(cells.columnEdges, mouse.x());
    const int row = SpanAt(cells.rowEdges, mouse.y());
    // The title area reaches from the grid's top to the first data row.
    const int titleTop = cells.rowEdges.value(0);
    const int titleBottom = cells.rowEdges.value(cells.titleRows, titleTop);
    // Doubling avoids a rounded half: in a title from 0 to 21, y 10 is upper (20 > 21 fails) and y
    // 11 is lower.
    const bool lowerTitleHalf = 2 * (mouse.y() - titleTop) > titleBottom - titleTop;
    const int half = row == 0 && column >= 0 ? (lowerTitleHalf ? 1 : 0) : -1;
    // Both outputs are still -1 when Unchanged is returned.
    if (column == m_column && row == m_row && half == m_half)
        return Unchanged;
    if (column < 0 || row < 0)
        return NoCell;
    *dataColumn = column - (cells.indicator ? 1 : 0);
    *dataRow = row - cells.titleRows;
    TResult result = NoCell;
    // Four edges bound three columns, so two data columns remain beside an indicator.
    const int shownColumns = static_cast<int>(cells.columnEdges.size()) - 1 - (cells.indicator ? 1 : 0);
    if (*dataColumn >= 0 && *dataColumn < shownColumns) {
        if (row >= cells.titleRows) {
            result = DataCell;
            m_half = -1;
        } else if (lowerTitleHalf) {
            result = TitleLower;
            m_half = 1;
        } else if (cells.titleGroups.value(*dataColumn)) {
            result = TitleGroup;
            m_half = 0;
        }
    }
    m_column = column;
    m_row = row;
    return result;
}
