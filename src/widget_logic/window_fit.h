#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The main window on a screen smaller than the window: the client area shrinks to what the
// screen's work area holds with the window's frame, and the window stands inside that area,
// centred where there is room. On a screen that holds the whole window it keeps its size.
struct TWindowFit
{
    QRect client;         // the client area's geometry on the screen
    bool scrolls = false; // the client area is smaller than the window's content
};

// content: the window's fixed client size; frame: the frame's widths on each side (none known
// yet: zero); workArea: the screen's available geometry; scrollBar: a scroll bar's width. Where
// the content scrolls one way only, the client area takes the scroll bar in the other direction
// too when there is room, so that it does not scroll that way as well.
TWindowFit FitWindowToScreen(const QSize& content, const QMargins& frame, const QRect& workArea, int scrollBar);
