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
    int left = cellBelow.left() + (cellBelow.width() - box.width()) / 2;
    const int above = cellBelow.top() - cellBelow.height() - 2 - box.height() - frame;
    if (top + box.height() + frame <= workArea.top() + workArea.height()) {
        top += frame; // just below the current cell
    } else if (above >= workArea.top()) {
        top = above; // above it
    } else {
        // Neither below nor above: beside the current cell, to its right where there is room,
        // else to its left, level with it as far as the work area allows.
        const QRect current = cellBelow.translated(0, -cellBelow.height());
        left = current.right() + 1 + frame;
        if (left + box.width() > workArea.left() + workArea.width())
            left = current.left() - frame - box.width();
        top = KeepInside(current.top() + (current.height() - box.height()) / 2, box.height(), frame, workArea.top(),
                         workArea.height());
        return {left, top};
    }
    return {KeepInside(left, box.width(), frame, workArea.left(), workArea.width()),
            KeepInside(top, box.height(), frame, workArea.top(), workArea.height())};
}
