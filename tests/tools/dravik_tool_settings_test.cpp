/*
 * Runs the command line tool through RunTool and compares its exit code, standard output and
 * standard error. A test first builds a TTestEnvironment, then lets successive runs share state
 * through the settings, credentials, key and registry files kept there, so what one run stores is
 * what the next one reads. Exit code 0 stands for success, 1 for a command that failed and 2 for
 * missing arguments.
 */
#include "foundation/globals.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(DravikTool, VersionLine)
{
    TTestEnvironment env;
    const TToolResult r = RunTool({QStringLiteral("version")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("Dravik ") + TGlobals::GetProductVersion() + QStringLiteral(" (")
                  + TGlobals::GetFileVersion() + QStringLiteral(")\n"));
}

TEST(DravikTool, SettingsPrintsEveryFieldInOrderAndHidesThePassword)
{
    TTestEnvironment env;
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.ForNr = 7;
    g.TestDate = QDate(2024, 1, 15);
    g.UserId = QStringLiteral("olsson");
    g.Password = QStringLiteral("secret-pw");
    ASSERT_TRUE(g.Save(true));
    // Returns no result to check, so a failed store shows up only in the UserId and Password lines
    // below.
    g.SaveCredentials();

    const TToolResult r = RunTool({QStringLiteral("settings")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList names;
    // Cuts at the first equals sign, so a value that contains one itself does not disturb the
    // name.
    for (const QString& line : r.OutLines())
        names.append(line.section(QLatin1Char('='), 0, 0));
    // Comparing the whole list makes a missing, added or moved field fail, so a new setting has to
    // be entered here at its place.
    EXPECT_EQ(names,
              QString::fromLatin1("ForNr BesNr TestMilkingMode ScanOrder TestDate NoAnalyzesLastMonth HfMan1 HfKg1 "
                                  "HfMan2 HfKg2 ScanningDone HighlightEditColumns MilkTestDays BCSDays URL "
                                  "FetchFunction SendFunction FetchMethod SendMethod BaseURI UserId Password "
                                  "UseFake ShowAvgYieldCalcDlg ShowAvgYieldCalcHint ShowAvgYieldCalcGrid")
                  .split(QLatin1Char(' ')));
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("ForNr=7")));
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("TestDate=2024-01-15")));
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("UserId=olsson")));
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("Password=(set)")));
    // Not set by this test, so the line shows the value a field has when left alone.
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("ShowAvgYieldCalcHint=1")));
    // Searches the whole output, not just the Password line, so the text may not turn up under
    // another field either.
    EXPECT_FALSE(r.out.contains(QStringLiteral("secret-pw")));
}

// A damaged key file: "settings" says the credentials cannot be read; "credentials" stores them
// again under a new key and sets the damaged one aside.
TEST(DravikTool, ADamagedKeyIsToldAndReplacedWhenTheCredentialsAreStoredAgain)
{
    TTestEnvironment env;
    ASSERT_EQ(
        RunTool({QStringLiteral("credentials"), QStringLiteral("--user"), QStringLiteral("olsson")}, "pw-1\n").exitCode,
        0);
    env.WriteFile(env.KeyFile(), "damaged");
    const TToolResult told = RunTool({QStringLiteral("settings")});
    // An unreadable key does not fail the command: the message goes to standard error and the
    // settings are still printed.
    EXPECT_EQ(told.exitCode, 0);
    EXPECT_TRUE(told.err.startsWith(QStringLiteral("Nyckelfilen \"%1\" som skyddar de sparade "
                                                   "inloggningsuppgifterna är skadad")
                                        .arg(env.KeyFile())))
        << told.err.toStdString();
    // The list is searched for a whole line, so this matches only an empty user; "UserId=olsson"
    // would not count.
    EXPECT_TRUE(told.OutLines().contains(QStringLiteral("UserId=")));

    const TToolResult stored = RunTool(
        {QStringLiteral("credentials"), QStringLiteral("--user"), QStringLiteral("olsson")}, "pw-2\n");
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const TToolResult after = RunTool({QStringLiteral("settings")});
    EXPECT_EQ(after.err, QString());
    EXPECT_TRUE(after.OutLines().contains(QStringLiteral("UserId=olsson")));
    EXPECT_TRUE(QFile::exists(env.KeyFile()));
    // The damaged file stays beside the new key under a name of its own, and a single replacement
    // may leave only one such file.
    EXPECT_EQ(
        QDir(QFileInfo(env.KeyFile()).absolutePath()).entryList({QStringLiteral("key.damaged-*")}, QDir::Files).size(),
        1);
}

TEST(DravikTool, SetWritesOneKeyThatTheSettingsThenShow)
{
    TTestEnvironment env;
    const TToolResult set = RunTool({QStringLiteral("set"), QStringLiteral("WebService"), QStringLiteral("URL"),
                                     QStringLiteral("http://127.0.0.1:8080/zun")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.isEmpty());
    const TToolResult r = RunTool({QStringLiteral("settings")});
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("URL=http://127.0.0.1:8080/zun")));
    // Without the value the command is incomplete and ends with 2, not by storing an empty URL.
    EXPECT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("WebService"), QStringLiteral("URL")}).exitCode, 2);
}

TEST(DravikTool, SettingsFailsWhenTheFileCannotBeWritten)
{
    TTestEnvironment env(false);
    const TToolResult r = RunTool({QStringLiteral("settings")});
    EXPECT_EQ(r.exitCode, 1);
    // Only the start is compared, as the message goes on after the colon.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Kan inte skriva till filen: "))) << r.err.toStdString();
}

TEST(DravikTool, ExpandPath)
{
    TTestEnvironment env;
    env.WriteRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Maker\\Link]\nInstallDir=/opt/link\n"));
    TToolResult r = RunTool({QStringLiteral("expand-path"),
                             QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\Maker\\Link\\InstallDir\\link.exe")});
    EXPECT_EQ(r.exitCode, 0);
    // The registry value replaces the path up to and including InstallDir, and the remaining
    // backslash becomes a slash: /opt/link plus \link.exe gives /opt/link/link.exe.
    EXPECT_EQ(r.out, QStringLiteral("/opt/link/link.exe\n"));

    r = RunTool({QStringLiteral("expand-path"), QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\None\\Dir\\x.exe")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    // The message names the path looked up, without the percent signs and without the trailing
    // x.exe.
    EXPECT_EQ(r.err, QStringLiteral("Registernyckeln: HKEY_LOCAL_MACHINE\\Software\\None\\Dir saknas!\n"));

    r = RunTool({QStringLiteral("expand-path")});
    EXPECT_EQ(r.exitCode, 2);
}
