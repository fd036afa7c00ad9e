#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a message about a grid cell stands: just below the current cell, centred on it, or above
// the cell when there is no room below, or beside it when there is room neither below nor above;
// inside the screen's work area and never over the current cell.
//
// cellBelow: the screen rectangle of the cell in the current column one row below the current
// row; box: the message box's outer size; frame: its frame width (outer width minus client width);
// workArea: the screen's work area. Returns the box's top-left corner on the screen.
QPoint CellMessagePosition(const QRect& cellBelow, const QSize& box, int frame, const QRect& workArea);
