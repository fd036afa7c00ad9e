/*
 * Checks how the command line switches test mode on, and the caption and version texts of the main
 * window.
 */
#include "app/start_up.h"
#include "app/windows/main_form.h"

#include "support/qt_print.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(StartUp, TestModeOnlyForOneSlashTestArgument)
{
    struct TCase { QStringList args; bool on; };
    const QString prog = QStringLiteral("dravik");
    // The program name comes first, so "/TEST" must be the sole argument after it, in either
    // letter case; a second argument before or after it turns the mode off.
    const TCase cases[] = {
        {{prog, QStringLiteral("/TEST")}, true},
        {{prog, QStringLiteral("/test")}, true},
        {{prog, QStringLiteral("/Test")}, true},
        {{prog}, false},
        {{prog, QStringLiteral("/TEST"), QStringLiteral("x")}, false},
        {{prog, QStringLiteral("x"), QStringLiteral("/TEST")}, false},
        {{prog, QStringLiteral("TEST")}, false},
        {{prog, QStringLiteral("/TESTX")}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseTestMode(c.args), c.on) << c.args.join(QLatin1Char(' ')).toStdString();
}

TEST(StartUp, WindowCaptionAndVersionLabel)
{
    for (bool testMode : {false, true}) {
        TMainForm window;
        // The test-mode caption ends with a space, which the comparison includes.
        EXPECT_EQ(TMainForm::CaptionText(testMode), testMode ? QStringLiteral("Dravik (TEST-MODE) ") : QStringLiteral("Dravik"));
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblVersion"));
        // ASSERT ends the test here on a missing label, before the next line dereferences it.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Version 1.00 (1.0.0.0)"));
    }
}
