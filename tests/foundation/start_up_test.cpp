/*
 * Pins down when the program starts in test mode and when the start news window appears. The
 * argument check is a plain table, one call per row. The news check works through a scripted user
 * port, which records the windows, and through the version stored in TGlobals, so its calls build
 * on one another and their order matters. The layout check looks at the news lines alone, without
 * a window.
 */
#include "foundation/start_up.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

// Test mode needs exactly two arguments, the program name and then /TEST in upper, lower or mixed
// case. An extra argument before or after it turns the mode off.
TEST(StartUp, TestModeOnlyForOneSlashTestArgument)
{
    struct TCase
    {
        QStringList args;
        bool on;
    };
    const QString prog = QStringLiteral("dravik");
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

#include "foundation/globals.h"
#include "foundation/start_news.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

TEST(StartUp, NewsShownOncePerProductVersion)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals g;
    ASSERT_TRUE(g.Create());

    EXPECT_TRUE(ShowStartNews(g, QStringLiteral("1.00")));
    // A hard assertion, because first() below needs a list that is not empty.
    ASSERT_EQ(port.TextWindows().size(), 1);
    const TTextWindowContent& shown = port.TextWindows().first();
    EXPECT_EQ(shown.caption, QStringLiteral("Information"));
    EXPECT_EQ(shown.saveFileName, QStringLiteral("Information"));
    EXPECT_EQ(shown.fontFamily, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(shown.fontPointSize, 8);
    // Showing the news also stores the version; the calls below are compared with this value.
    EXPECT_EQ(g.ReadStartInfoVersion(), QStringLiteral("1.00"));

    // The same version again: nothing; a newer one: shown again. An older one is not "less".
    EXPECT_FALSE(ShowStartNews(g, QStringLiteral("1.00")));
    EXPECT_FALSE(ShowStartNews(g, QStringLiteral("0.99")));
    EXPECT_TRUE(ShowStartNews(g, QStringLiteral("1.01")));
    // Four calls gave two windows, for 1.00 and 1.01.
    EXPECT_EQ(port.TextWindows().size(), 2);
}

TEST(StartUp, NewsLayout)
{
    const QStringList lines = StartNewsLines(QStringLiteral("Dravik"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Nyheter i version ")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" av Dravik:")));
    EXPECT_EQ(lines.last(), QString());
    // The first and last lines are checked above. Leaving them out also keeps lines[i + 1] inside
    // the list.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QString& l = lines[i];
        const bool heading = l.startsWith(QStringLiteral("Nyheter i version "));
        EXPECT_TRUE(l.isEmpty() || heading || l.startsWith(QStringLiteral("*   "))
                    || (l.startsWith(QStringLiteral("    ")) && !l.at(4).isSpace()))
            << l.toStdString();
        if (l.isEmpty()) {
            EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("Nyheter i version "))) << "blank line ends a block";
        }
    }
}
