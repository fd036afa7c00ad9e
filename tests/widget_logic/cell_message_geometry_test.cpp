// The place of a message about a grid cell: below the cell, above it without room below, and kept
// inside the work area.

#include "widget_logic/cell_message_geometry.h"

#include <gtest/gtest.h>

namespace {

struct TCase
{
    const char* name;
    QRect cellBelow;
    QSize box;
    QPoint expected;
};

TEST(CellMessageGeometry, PlacesTheBoxAtTheCell)
{
    const QRect workArea(0, 0, 1280, 1000);
    const int frame = 8;
    const TCase cases[] = {
        // Room below: the box's top is the next row's top plus the frame, centred on the cell.
        {"below", QRect(400, 300, 80, 20), QSize(240, 120), QPoint(400 + (80 - 240) / 2, 308)},
        // No room below: above the current cell (the row above the next one), the gap of 2 and the frame.
        {"above", QRect(400, 900, 80, 20), QSize(240, 120), QPoint(320, 900 - 20 - 2 - 120 - 8)},
        // Exactly fitting below still goes below.
        {"fits exactly", QRect(400, 872, 80, 20), QSize(240, 120), QPoint(320, 880)},
        // A cell at the left edge: the box is moved into the work area by the frame.
        {"left edge", QRect(0, 300, 80, 20), QSize(240, 120), QPoint(8, 308)},
        // A cell at the right edge: the box ends a frame before the work area's width.
        {"right edge", QRect(1220, 300, 80, 20), QSize(240, 120), QPoint(1280 - 8 - 240, 308)},
        // No room below nor above: beside the current cell (80..100), to its right, kept inside the
        // work area's top.
        {"tall box", QRect(400, 100, 80, 20), QSize(240, 950), QPoint(488, 8)},
        // Beside, and no room to the right: to the left of the cell.
        {"tall box at the right edge", QRect(1100, 100, 80, 20), QSize(240, 950), QPoint(1100 - 8 - 240, 8)},
        // A lower box beside the cell stands level with it.
        {"level beside", QRect(400, 500, 80, 20), QSize(240, 560), QPoint(488, 480 + (20 - 560) / 2)},
        // A cell beyond the bottom of the work area: the box ends a frame above its end.
        {"beyond the bottom", QRect(400, 1200, 80, 20), QSize(240, 120), QPoint(320, 1000 - 8 - 120)},
    };
    for (const TCase& c : cases) {
        const QPoint placed = CellMessagePosition(c.cellBelow, c.box, frame, workArea);
        EXPECT_EQ(placed, c.expected) << c.name;
        // Never over the current cell (the row above the cell below).
        const QRect current = c.cellBelow.translated(0, -c.cellBelow.height());
        if (current.bottom() < workArea.bottom()) {
            EXPECT_FALSE(QRect(placed, c.box).intersects(current)) << c.name;
        }
    }
}

TEST(CellMessageGeometry, WorkAreaThatDoesNotStartAtZero)
{
    // A taskbar at the top: the work area starts at 40.
    const QRect workArea(0, 40, 1280, 960);
    // Above the cell would be above the work area: the box goes beside the cell, just inside the
    // work area's top.
    EXPECT_EQ(CellMessagePosition(QRect(400, 45, 80, 20), QSize(240, 950), 8, workArea), QPoint(488, 48));
    // Room below is measured to the work area's end (1000), not to its height.
    EXPECT_EQ(CellMessagePosition(QRect(400, 860, 80, 20), QSize(240, 120), 8, workArea), QPoint(320, 868));
}

} // namespace
