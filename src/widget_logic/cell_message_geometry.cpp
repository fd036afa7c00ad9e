#include "widget_logic/cell_message_geometry.h"

namespace {

// Keeps one coordinate of the box inside [start, start + length): a start above the area moves to
// just inside it, an end beyond it moves the box back so that it ends a frame before the end.
int KeepInside(int position, int size, int frame, int start, int length)
{
    const int end = start + length;
    if (position < start)
        position = start + frame;
    if (position > end || position + size > end)
        position = end - frame - size;
    return position;
}

} // namespace

QPoint CellMessagePosition(const QRect& cellBelow, const QSize& box, int frame, const QRect& workArea)
{
    int top = cellBelow.top();
    const int left = cellBelow.left() + (cellBelow.width() - box.width()) / 2;
    if (top + box.height() + frame <= workArea.top() + workArea.height())
        top += frame; // just below the current cell
    else
        top = cellBelow.top() - cellBelow.height() - 2 - box.height() - frame; // above it
    return {KeepInside(left, box.width(), frame, workArea.left(), workArea.width()),
            KeepInside(top, box.height(), frame, workArea.top(), workArea.height())};
}
