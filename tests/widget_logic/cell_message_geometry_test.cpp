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
        // No room below nor above: just inside the top of the work area.
        {"tall box", QRect(400, 100, 80, 20), QSize(240, 950), QPoint(320, 8)},
        // A cell beyond the bottom of the work area: the box ends a frame above its end.
        {"beyond the bottom", QRect(400, 1200, 80, 20), QSize(240, 120), QPoint(320, 1000 - 8 - 120)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CellMessagePosition(c.cellBelow, c.box, frame, workArea), c.expected) << c.name;
}

TEST(CellMessageGeometry, WorkAreaThatDoesNotStartAtZero)
{
    // A taskbar at the top: the work area starts at 40.
    const QRect workArea(0, 40, 1280, 960);
    // Above the cell would be above the work area: the box goes just inside it.
    EXPECT_EQ(CellMessagePosition(QRect(400, 45, 80, 20), QSize(240, 950), 8, workArea), QPoint(320, 48));
    // Room below is measured to the work area's end (1000), not to its height.
    EXPECT_EQ(CellMessagePosition(QRect(400, 860, 80, 20), QSize(240, 120), 8, workArea), QPoint(320, 868));
}

} // namespace
