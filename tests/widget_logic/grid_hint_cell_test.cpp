#include "widget_logic/grid_hint_cell.h"

#include <gtest/gtest.h>

namespace {

// An indicator column 12 wide and three data columns 40 wide; a title row 20 high over two data
// rows; the third data column's title belongs to a title group.
TGridCells SmallGrid()
{
    TGridCells cells;
    cells.columnEdges = {0, 12, 52, 92, 132};
    cells.rowEdges = {0, 20, 40, 60};
    cells.titleRows = 1;
    cells.indicator = true;
    cells.titleGroups = {false, false, true};
    return cells;
}

struct TMove
{
    QPoint mouse;
    TGridHintCell::TResult result;
    int dataRow;
    int dataColumn;
};

} // namespace

// One mouse path over the grid: each step is tested against what the steps before it left behind.
TEST(GridHintCell, ReportsWhatChangedAlongTheMousePath)
{
    const TMove path[] = {
        {{20, 25}, TGridHintCell::DataCell, 0, 0},    // first data cell
        {{30, 35}, TGridHintCell::Unchanged, -1, -1}, // the same cell
        {{60, 25}, TGridHintCell::DataCell, 0, 1},    // the next column
        {{60, 45}, TGridHintCell::DataCell, 1, 1},    // the next row
        {{140, 45}, TGridHintCell::NoCell, -1, -1},   // right of the last column
        {{60, 45}, TGridHintCell::Unchanged, -1, -1}, // outside was not remembered
        {{60, 70}, TGridHintCell::NoCell, -1, -1},    // below the last row
        {{60, 15}, TGridHintCell::TitleLower, -1, 1}, // lower half of a title
        {{60, 12}, TGridHintCell::Unchanged, -1, -1}, // still the lower half
        {{60, 5}, TGridHintCell::NoCell, -1, 1},      // upper half of an ungrouped title
        {{100, 5}, TGridHintCell::TitleGroup, -1, 2}, // upper half of a grouped title
        {{100, 4}, TGridHintCell::Unchanged, -1, -1}, {{5, 25}, TGridHintCell::NoCell, 0, -1}, // the indicator column
        {{5, 30}, TGridHintCell::NoCell, 0, -1}, // no hint there: reported again, never "unchanged"
        {{20, 25}, TGridHintCell::DataCell, 0, 0},
    };
    const TGridCells cells = SmallGrid();
    TGridHintCell hint;
    int step = 0;
    for (const TMove& move : path) {
        SCOPED_TRACE(step++);
        int row = 7;
        int column = 7;
        EXPECT_EQ(hint.Hit(cells, move.mouse, &row, &column), move.result);
        EXPECT_EQ(row, move.dataRow);
        EXPECT_EQ(column, move.dataColumn);
    }
}

// Without an indicator column and with two title rows the data cells are counted from the grid's
// first column and from the row below the titles.
TEST(GridHintCell, CountsDataCellsPastTheTitlesAndTheIndicator)
{
    struct TCase
    {
        bool indicator;
        int titleRows;
        QPoint mouse;
        TGridHintCell::TResult result;
        int dataRow;
        int dataColumn;
    };
    const TCase cases[] = {
        {false, 1, {5, 25}, TGridHintCell::DataCell, 0, 0},
        {false, 1, {125, 55}, TGridHintCell::DataCell, 1, 3},
        {false, 2, {30, 15}, TGridHintCell::NoCell, -2, 1}, // upper half of the title area
        {false, 2, {5, 45}, TGridHintCell::DataCell, 0, 0},
        {false, 2, {5, 25}, TGridHintCell::TitleLower, -1, 0}, // the second title row lies in the lower half
        {true, 2, {20, 55}, TGridHintCell::DataCell, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.indicator << ' ' << c.titleRows << ' ' << c.mouse.x() << ','
                                        << c.mouse.y());
        TGridCells cells = SmallGrid();
        cells.indicator = c.indicator;
        cells.titleRows = c.titleRows;
        TGridHintCell hint;
        int row = 7;
        int column = 7;
        EXPECT_EQ(hint.Hit(cells, c.mouse, &row, &column), c.result);
        EXPECT_EQ(row, c.dataRow);
        EXPECT_EQ(column, c.dataColumn);
    }
}
