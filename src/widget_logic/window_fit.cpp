#include "widget_logic/window_fit.h"

#include <algorithm>

namespace {

// The start of a length inside an area: centred, never before the area's start.
int Centred(int areaStart, int areaLength, int length)
{
    return areaStart + std::max(0, (areaLength - length) / 2);
}

} // namespace

TWindowFit FitWindowToScreen(const QSize& content, const QMargins& frame, const QRect& workArea, int scrollBar)
{
    // A window keeps a usable size even on a work area too small for anything.
    constexpr int kSmallest = 200;
    const int roomWidth = workArea.width() - frame.left() - frame.right();
    const int roomHeight = workArea.height() - frame.top() - frame.bottom();
    TWindowFit fit;
    fit.scrolls = roomWidth < content.width() || roomHeight < content.height();
    // The size that shows the whole content with the scroll bars it then needs.
    QSize wanted = content;
    if (roomHeight < wanted.height())
        wanted.rwidth() += scrollBar;
    if (roomWidth < wanted.width())
        wanted.rheight() += scrollBar;
    if (roomHeight < wanted.height() && wanted.width() == content.width())
        wanted.rwidth() += scrollBar;
    const QSize client(std::clamp(roomWidth, std::min(kSmallest, wanted.width()), wanted.width()),
                       std::clamp(roomHeight, std::min(kSmallest, wanted.height()), wanted.height()));
    const QSize outer = client.grownBy(frame);
    const QPoint outerTopLeft(Centred(workArea.left(), workArea.width(), outer.width()),
                              Centred(workArea.top(), workArea.height(), outer.height()));
    fit.client = QRect(outerTopLeft + QPoint(frame.left(), frame.top()), client);
    return fit;
}
