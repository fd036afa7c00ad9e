// main() of the widget test program: one QApplication per process, on the offscreen platform
// (with its large screen first and the small screens beside it) unless the environment names
// another, and the Swedish locale formats. It is the program's own
// application object, so that what it does with an error escaping an event handler is tested too.
#include "gui/application.h"
#include "support/offscreen_screens.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const auto screens = UseOffscreenScreens();
    qputenv("DRAVIK_LOCALE", "swedish");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
