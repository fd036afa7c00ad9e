#include "widget_logic/window_fit.h"

#include <gtest/gtest.h>

namespace {

const QSize kWindow(940, 650);
constexpr int kScrollBar = 16;

} // namespace

// The screens a farm PC may have: a large one changes nothing, smaller ones shrink the client
// area to the work area (with the frame) and keep the whole window on the screen.
TEST(WindowFit, ClientAreaShrinksToTheWorkAreaAndStaysOnIt)
{
    struct TCase
    {
        const char* screen;
        QRect workArea;
        QMargins frame;
        QSize client;
        bool scrolls;
    };
    const TCase cases[] = {
        {"1920x1080", QRect(0, 0, 1920, 1040), QMargins(4, 28, 4, 4), QSize(940, 650), false},
        {"exactly fits", QRect(0, 0, 948, 682), QMargins(4, 28, 4, 4), QSize(940, 650), false},
        // Short by a pixel: the vertical scroll bar is added to the width.
        {"one pixel short", QRect(0, 0, 970, 681), QMargins(4, 28, 4, 4), QSize(956, 649), true},
        {"one pixel short, no room for the bar", QRect(0, 0, 948, 681), QMargins(4, 28, 4, 4), QSize(940, 649), true},
        {"800x600", QRect(0, 0, 800, 600), QMargins(), QSize(800, 600), true},
        {"800x600 with frame", QRect(0, 0, 800, 600), QMargins(4, 28, 4, 4), QSize(792, 568), true},
        {"1024x600 netbook, panel on top", QRect(0, 24, 1024, 576), QMargins(4, 28, 4, 4), QSize(956, 544), true},
        {"1366x768 at 125 %", QRect(0, 0, 1093, 584), QMargins(4, 28, 4, 4), QSize(956, 552), true},
        // Narrow but tall enough: the horizontal scroll bar is added to the height.
        {"narrow", QRect(0, 0, 900, 1000), QMargins(), QSize(900, 666), true},
        {"second screen to the right", QRect(1920, 0, 800, 600), QMargins(), QSize(800, 600), true},
        {"tiny", QRect(0, 0, 100, 80), QMargins(), QSize(200, 200), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.screen);
        const TWindowFit fit = FitWindowToScreen(kWindow, c.frame, c.workArea, kScrollBar);
        EXPECT_EQ(fit.client.size(), c.client);
        EXPECT_EQ(fit.scrolls, c.scrolls);
        const QRect outer = fit.client.marginsAdded(c.frame);
        if (c.workArea.width() >= 200 && c.workArea.height() >= 200) {
            EXPECT_TRUE(c.workArea.contains(outer))
                << outer.x() << ',' << outer.y() << ' ' << outer.width() << 'x' << outer.height();
        }
        // Never above or left of the work area, so that the title bar can be reached.
        EXPECT_GE(outer.left(), c.workArea.left());
        EXPECT_GE(outer.top(), c.workArea.top());
    }
}

// Where the work area is larger, the window stands in its middle.
TEST(WindowFit, CentredWhereThereIsRoom)
{
    const TWindowFit wide = FitWindowToScreen(kWindow, QMargins(4, 28, 4, 4), QRect(0, 24, 1024, 576), kScrollBar);
    EXPECT_EQ(wide.client.topLeft(), QPoint((1024 - 964) / 2 + 4, 24 + 28));
    const TWindowFit large = FitWindowToScreen(kWindow, QMargins(), QRect(100, 0, 1920, 1080), kScrollBar);
    EXPECT_EQ(large.client, QRect(100 + (1920 - 940) / 2, (1080 - 650) / 2, 940, 650));
}
