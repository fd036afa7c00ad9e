#pragma once

#include <QList>
#include <QPoint>

// Where the cells of a grid lie, in the coordinates of the mouse: the grid's columns from the left
// (the indicator column first when the grid has one) and its rows from the top (the title rows
// first), each list holding every left (top) edge followed by the right (bottom) edge of the last.
struct TGridCells
{
    QList<int> columnEdges;
    QList<int> rowEdges;
    int titleRows = 1;
    bool indicator = true;
    // Per data column: whether its title belongs to a title group.
    QList<bool> titleGroups;
};

// The hit test behind the grid's cell hints: what the mouse is over, and whether that changed since
// the last call. It remembers the grid column, grid row and title half it reported last.
class TGridHintCell
{
public:
    enum TResult {
        Unchanged = 0,  // the same cell (and title half) as last time
        NoCell = 1,     // outside the cells, or over a cell that has no hint of its own
        TitleGroup = 2, // the upper half of a grouped title
        TitleLower = 3, // the lower half of a title
        DataCell = 4    // another data cell
    };

    // dataRow and dataColumn are set to the data row and column under the mouse (counted from the
    // first data row and the first data column), -1 when the mouse is outside the cells.
    TResult Hit(const TGridCells& cells, const QPoint& mouse, int* dataRow, int* dataColumn);

private:
    int m_column = -2;
    int m_row = -2;
    int m_half = -2;
};
