/*
 * Checks how TGlobals fills, migrates, saves and protects the program's settings, and tests the
 * helpers for scrambling, path macros, registry reads and version strings. Tests that touch files
 * first make a TTestEnvironment, which supplies a data folder of their own; they write a settings
 * file there, run Create, Load or Save, and compare both the fields of TGlobals and the text left
 * on disk. Reading the file directly matters because a migrated value can differ between field and
 * file until the next Load. Where a message may come up, a TScriptedUserPort is set up before the
 * call that could show it.
 */
#include "foundation/globals.h"
#include "foundation/start_up.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/ini_file.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The settings file inside the environment's data folder. The tests write it before a load and
// read it after a save, so this path must stay the one TGlobals itself uses.
QString Ini(const TTestEnvironment& env)
{
    return env.DataFolder() + QStringLiteral("/Dravik.ini");
}

QString Read(const TTestEnvironment& env, const char* section, const char* key)
{
    return TIniFile(Ini(env)).ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
}

} // namespace

// Create on an empty folder has to do two things: write the four management system presets to the
// file and give the fields their defaults.
TEST(Globals, FreshFolderGetsPresetsAndDefaults)
{
    // TGlobals is given no path and finds the folder that the environment has set up, so env has
    // to be declared before g is used.
    TTestEnvironment env;
    TGlobals g;
    ASSERT_TRUE(g.Create());
    EXPECT_EQ(Read(env, "Managementsystem1", "Name"), QStringLiteral("DelPro Link SE"));
    EXPECT_EQ(Read(env, "Managementsystem1", "Params"), QStringLiteral("-f %INFILE% -o %OUTFILE% -l %LOGFILE%"));
    EXPECT_EQ(Read(env, "Managementsystem2", "Params"), QStringLiteral("-f %INFILE% - o %OUTFILE% - l %LOGFILE%"));
    EXPECT_EQ(Read(env, "Managementsystem3", "Name"), QStringLiteral("GEA DMS C21"));
    EXPECT_EQ(Read(env, "Managementsystem3", "ShowExecution"), QStringLiteral("1"));
    EXPECT_EQ(Read(env, "Managementsystem3", "LimitDaysBack"), QStringLiteral("1"));
    EXPECT_EQ(Read(env, "Managementsystem4", "Name"), QStringLiteral("LELY T4C"));
    EXPECT_EQ(Read(env, "Managementsystem4", "Method"), QStringLiteral("1"));
    EXPECT_EQ(Read(env, "Managementsystem4", "InFile"), QStringLiteral("edi-mlp.dat"));
    // A preset writes only the keys it has: the third stores LimitDaysBack, the fourth does not,
    // so here the key is missing and not merely empty.
    EXPECT_EQ(Read(env, "Managementsystem4", "LimitDaysBack"), QStringLiteral("<none>"));

    EXPECT_EQ(TIniFile(Ini(env)).ReadInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), 0), 0);
    EXPECT_EQ(g.ScanOrder, 1);
    EXPECT_EQ(g.MilkTestDays, 5);
    EXPECT_EQ(g.BCSDays, 14);
    EXPECT_EQ(g.FetchFunction, 17);
    EXPECT_EQ(g.SendFunction, 730);
    // -1 stands for no choice made; 0 would be a different value.
    EXPECT_EQ(g.HfMan1, -1);
    EXPECT_EQ(g.HfMan2, -1);
    // An invalid QDate is how the field says that there is no test date.
    EXPECT_FALSE(g.TestDate.isValid());
    EXPECT_TRUE(g.ShowAvgYieldCalcHint);
    EXPECT_TRUE(g.ShowAvgYieldCalcGrid);
    EXPECT_FALSE(g.ShowAvgYieldCalcDlg);
    EXPECT_FALSE(g.UseFake);
    EXPECT_EQ(g.URL, TGlobals::DefaultServiceUrl());
    EXPECT_TRUE(g.URL.endsWith(QStringLiteral("/dorvoservice.asmx")));
    EXPECT_EQ(g.BaseURI, TGlobals::DefaultWebApiUrl());
    EXPECT_TRUE(g.BaseURI.startsWith(QStringLiteral("https://")));
}

// The argument of WriteManagementSystemDefaults decides what may be overwritten: 0 fills in the
// presets whose section has no name yet, 4 rewrites its own preset even over a name the user gave,
// and 5 leaves the sections alone.
TEST(Globals, PresetKinds)
{
    struct TCase
    {
        int kind;
        // The one section that is in the file, named "Mine", before the call.
        const char* existingSection;
        QStringList writtenNames;
    };
    const TCase cases[] = {
        // Only the second preset has a name: kind 0 writes 1, 3 and 4 and leaves 2 alone.
        {0,
         "Managementsystem2",
         {QStringLiteral("DelPro Link SE"), QStringLiteral("Mine"), QStringLiteral("GEA DMS C21"),
          QStringLiteral("LELY T4C")}},
        // Kind 4 rewrites "LELY T4C" only.
        {4,
         "Managementsystem4",
         {QStringLiteral("<none>"), QStringLiteral("<none>"), QStringLiteral("<none>"), QStringLiteral("LELY T4C")}},
        // Kind 5 writes no preset.
        {5,
         "Managementsystem4",
         {QStringLiteral("<none>"), QStringLiteral("<none>"), QStringLiteral("<none>"), QStringLiteral("Mine")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TTestEnvironment env;
        // Path and Params are keys that a preset may overwrite, while FilterOnHerdId stands for a
        // setting that must survive each kind.
        const QByteArray existing = QByteArray("[") + c.existingSection
            + "]\r\nName=Mine\r\nPath=C:\\x.exe\r\nParams=-z\r\nFilterOnHerdId=1\r\n";
        env.WriteFile(Ini(env), existing);
        TGlobals g;
        ASSERT_TRUE(g.WriteManagementSystemDefaults(c.kind));
        for (int n = 1; n <= 4; ++n) {
            const QByteArray section = "Managementsystem" + QByteArray::number(n);
            EXPECT_EQ(Read(env, section.constData(), "Name"), c.writtenNames[n - 1]) << section.constData();
        }
        // A preset overwrites only its own keys.
        EXPECT_EQ(Read(env, c.existingSection, "FilterOnHerdId"), QStringLiteral("1"));
        if (c.kind == 4) {
            EXPECT_EQ(Read(env, c.existingSection, "Path"), QString());
            EXPECT_EQ(Read(env, c.existingSection, "Params"), QString());
        }
        // Kind 0 only adds to the file: the new sections come after the old content, whose bytes
        // stay the same from the first to the last.
        if (c.kind == 0) {
            EXPECT_EQ(TTestEnvironment::ReadFile(Ini(env)).left(existing.size()), existing);
        }
    }
}

// One old file holds every kind of migration tested here: renamed keys, dropped keys, a renamed
// section, a converted number and a replaced address. Create has to carry them all out in a single
// start.
TEST(Globals, MigratesKeysOfEarlierVersions)
{
    TTestEnvironment env;
    // LimitDryOff is 1 in one section and 0 in another, so the checks below show that the rename
    // carries the value over and does not just write a fixed one.
    env.WriteFile(Ini(env),
                  "[Managementsystem3]\r\nName=GEA DMS C21\r\nLimitDryOff=1\r\n"
                  "[Managementsystem1]\r\nName=X\r\nLimitDryOff=0\r\n"
                  "[Settings]\r\nKommProg=a\r\nZunURL=b\r\nNoAnalyzes=1\r\nForNr=7\r\n"
                  "[ImportIso]\r\nMethod=2\r\nDaysBack=30\r\nDryOffDateOffset=4\r\n"
                  "[Export]\r\nMetod=2\r\n"
                  "[WebService]\r\nFunction=900\r\nURL="
                      + TGlobals::FormerServiceUrl().toLatin1() + "\r\n");
    TGlobals g;
    ASSERT_TRUE(g.Create());
    EXPECT_EQ(Read(env, "Managementsystem3", "LimitDaysBack"), QStringLiteral("1"));
    EXPECT_EQ(Read(env, "Managementsystem3", "LimitDryOff"), QStringLiteral("<none>"));
    EXPECT_EQ(Read(env, "Managementsystem1", "LimitDaysBack"), QStringLiteral("0"));
    // The first section already has a name, so the presets that Create fills in must leave it as
    // X.
    EXPECT_EQ(Read(env, "Managementsystem1", "Name"), QStringLiteral("X"));
    for (const char* gone : {"KommProg", "ZunURL", "NoAnalyzes"})
        EXPECT_EQ(Read(env, "Settings", gone), QStringLiteral("<none>")) << gone;
    EXPECT_EQ(Read(env, "ImportEvents", "Method"), QStringLiteral("2"));
    EXPECT_EQ(Read(env, "ImportEvents", "DaysBack"), QStringLiteral("30"));
    // The whole section has to go once its keys are moved to ImportEvents; checking single keys
    // would not show an empty section left behind.
    EXPECT_FALSE(TIniFile(Ini(env)).SectionExists(QStringLiteral("ImportIso")));
    // The stored 2 is converted one step down to 1.
    EXPECT_EQ(Read(env, "Export", "Metod"), QStringLiteral("1"));
    // The number is still found under its former key Function; the save further down moves it to
    // SendFunction.
    EXPECT_EQ(g.SendFunction, 900);
    // The former address is replaced in the file; the field keeps what was read until the next Load.
    EXPECT_EQ(g.URL, TGlobals::FormerServiceUrl());
    EXPECT_EQ(Read(env, "WebService", "URL"), TGlobals::DefaultServiceUrl());
    ASSERT_TRUE(g.Load());
    EXPECT_EQ(g.URL, TGlobals::DefaultServiceUrl());

    // After a save the number stands under the new key only. Were the old key left as well, the
    // file would hold two values that could drift apart.
    ASSERT_TRUE(g.Save(false));
    EXPECT_EQ(Read(env, "WebService", "SendFunction"), QStringLiteral("900"));
    EXPECT_EQ(Read(env, "WebService", "Function"), QStringLiteral("<none>"));

    // The method conversion runs once: a later choice of item 1 in the send dialog stays.
    TIniFile(Ini(env)).WriteInteger(QStringLiteral("Export"), QStringLiteral("Metod"), 1);
    // Two loads in a row would turn the 1 into 0 if the conversion ran again, as the case from 1
    // to 0 in the next test shows.
    ASSERT_TRUE(g.Load());
    ASSERT_TRUE(g.Load());
    EXPECT_EQ(Read(env, "Export", "Metod"), QStringLiteral("1"));
}

// An old file's export method is lowered by one and ends as 0 or 1: 2 gives 1, 1 gives 0, 0 cannot
// go lower and stays, and the out-of-range 5 ends at 1. Load alone does the conversion and writes
// it back to the file.
TEST(Globals, ExportMethodOfOldFileConvertsOneStep)
{
    struct TCase
    {
        const char* stored;
        const char* expected;
    };
    for (const TCase& c : {TCase{"2", "1"}, TCase{"5", "1"}, TCase{"1", "0"}, TCase{"0", "0"}}) {
        TTestEnvironment env;
        env.WriteFile(Ini(env), QByteArray("[Export]\r\nMetod=") + c.stored + "\r\n");
        TGlobals g;
        ASSERT_TRUE(g.Load());
        EXPECT_EQ(Read(env, "Export", "Metod"), QLatin1String(c.expected)) << c.stored;
    }
}

// The argument of Save tells whether the state of the current work, such as test date and scanning
// progress, is kept. With true those keys are written; with false they are removed from the file,
// while lasting settings such as ForNr are written either way.
TEST(Globals, SaveWithAndWithoutState)
{
    TTestEnvironment env;
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.ForNr = 7;
    g.BesNr = 12345;
    // Fresh settings have ScanOrder 1, so reading 0 back proves that the value came from the file
    // and is no default.
    g.ScanOrder = 0;
    g.TestMilkingMode = 1;
    g.HfMan1 = 3;
    g.HfKg1 = QStringLiteral("120");
    g.ScanningDone = true;
    ASSERT_TRUE(g.Save(true));
    EXPECT_EQ(Read(env, "Settings", "TestDate"), QString()); // no test date: an empty value
    EXPECT_EQ(Read(env, "Settings", "HfKg1"), QStringLiteral("120"));

    // A second object does the loading, so nothing left in the memory of g can make the checks
    // pass.
    TGlobals loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.TestDate.isValid());
    EXPECT_EQ(loaded.ForNr, 7);
    EXPECT_EQ(loaded.ScanOrder, 0);
    EXPECT_EQ(loaded.TestMilkingMode, 1);
    EXPECT_EQ(loaded.HfMan1, 3);
    EXPECT_TRUE(loaded.ScanningDone);
    // ForNr 7 becomes "07" and BesNr 12345 becomes "012345", joined to "07012345".
    EXPECT_EQ(loaded.HerdNumber(), QStringLiteral("07012345"));

    g.TestDate = QDate(2024, 3, 31);
    ASSERT_TRUE(g.Save(true));
    EXPECT_EQ(Read(env, "Settings", "TestDate"), QStringLiteral("2024-03-31"));
    // loaded is used again on purpose: its invalid date from the first load has to give way to the
    // stored one.
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.TestDate, QDate(2024, 3, 31));

    // g still holds the values it saved a moment ago, so the missing keys below are the work of
    // the false argument and not of empty fields.
    ASSERT_TRUE(g.Save(false));
    for (const char* key :
         {"TestMilkingMode", "TestDate", "NoAnalyzesLastMonth", "HfMan1", "HfKg1", "HfMan2", "HfKg2", "ScanningDone"})
        EXPECT_EQ(Read(env, "Settings", key), QStringLiteral("<none>")) << key;
    EXPECT_EQ(Read(env, "Settings", "ForNr"), QStringLiteral("7"));
    EXPECT_EQ(Read(env, "Settings", "BesNr"), QStringLiteral("12345"));
    EXPECT_EQ(Read(env, "Settings", "ScanOrder"), QStringLiteral("0"));
    // Never written by Save.
    EXPECT_EQ(Read(env, "Settings", "MilkTestDays"), QStringLiteral("<none>"));
    EXPECT_EQ(Read(env, "Misc", "UseFake"), QStringLiteral("<none>"));
}

// The number has eight digits: two from ForNr and six from BesNr, each padded with zeros on the
// left and cut on the right. So 7 gives "07", while 123 is cut to "12" and 1234567 to "123456". No
// environment is needed, as only the two fields are used.
TEST(Globals, HerdNumberPadsAndCuts)
{
    struct TCase
    {
        int forNr;
        int besNr;
        const char* expected;
    };
    for (const TCase& c : {TCase{0, 0, "00000000"}, TCase{7, 12345, "07012345"}, TCase{123, 1234567, "12123456"}}) {
        TGlobals g;
        g.ForNr = c.forNr;
        g.BesNr = c.besNr;
        EXPECT_EQ(g.HerdNumber(), QLatin1String(c.expected));
    }
}

// Section and key names are matched without regard to case, and blanks round the equals sign are
// ignored. A save must not tidy up such lines: where the value is the same, the line keeps its own
// spelling, and comments, blank lines and unknown sections stay.
TEST(Globals, HandWrittenFileKeepsEveryLineItDoesNotChange)
{
    TTestEnvironment env;
    const QByteArray original = "; Dravik settings, edited by hand\r\n"
                                "[settings]\r\n"
                                "fornr=7\r\n"
                                "  ; a comment inside\r\n"
                                "BESNR = 12345\r\n"
                                "MilkTestDays=6\r\n"
                                "\r\n"
                                "[Unknown Section]\r\n"
                                "Anything=goes here\r\n"
                                "\r\n"
                                "[MISC]\r\n"
                                "usefake=1\r\n";
    env.WriteFile(Ini(env), original);
    TGlobals g;
    ASSERT_TRUE(g.Create());
    EXPECT_EQ(g.ForNr, 7);
    EXPECT_EQ(g.BesNr, 12345);
    EXPECT_EQ(g.MilkTestDays, 6);
    EXPECT_TRUE(g.UseFake);
    ASSERT_TRUE(g.Save(true));
    const QByteArray after = TTestEnvironment::ReadFile(Ini(env));
    // Every original line is still there, in order, byte for byte.
    qsizetype from = 0;
    // The file is split at the line feed, so each piece keeps its carriage return and a changed
    // line ending would be noticed. Only the empty piece after the last line feed is skipped; a
    // blank line still holds "\r" and is searched for.
    for (const QByteArray& line : original.split('\n')) {
        if (line.isEmpty())
            continue;
        // Searching from the end of the previous match enforces the order, yet allows new lines in
        // between, since the save adds keys.
        const qsizetype at = after.indexOf(QByteArray(line + '\n'), from);
        // This has to be an ASSERT: after a miss, at is -1 and the next search would start from a
        // meaningless place.
        ASSERT_GE(at, 0) << "lost line: " << line.toStdString();
        from = at + line.size();
    }
}

TEST(Globals, UnwritableSettingsFileEndsTheProgram)
{
    TTestEnvironment env(false); // the data folder does not exist
    TScriptedUserPort port;
    TGlobals g;
    // The message is expected before Create is called, because it comes up during that call.
    // Afterwards Create returns false and the program has been asked to quit.
    port.Expect(QStringLiteral("Kan inte skriva till filen: ") + g.SettingsFileName(), TMsgDlgType::Error,
                TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(g.Create());
    EXPECT_TRUE(port.QuitRequested());
}

// A settings file that is not text is set aside with a message; the start goes on with fresh
// settings. Text with odd lines, and one with only blank lines, is the user's and stays.
TEST(Globals, DamagedSettingsFileIsSetAsideAndTheStartGoesOn)
{
    struct TCase
    {
        QByteArray bytes;
        bool damaged;
    };
    // The cases with zero bytes give their length, as a QByteArray made from a plain literal stops
    // at the first zero. The first literal is in two parts because a \x escape takes in all
    // hexadecimal digits that follow, and the b of "binary" is one. The last case exceeds
    // kMaxFileSize by the 12 bytes of its section line.
    const TCase cases[] = {
        {QByteArray("\x00\x13\x7f\xfe\x01"
                    "binary",
                    11),
         true},
        {QByteArray("[Settings]\r\nForNr=7\r\n\x00\x00\x00\x00", 23), true}, // a cut-short write padded with zeros
        {"[Settings]\r\nForNr=7\r\n\x1b[0m", true},
        {"[Settings]\r\nForNr=7\r\nno key here\r\n\tBesNr = 12\n", false},
        {"\r\n\r\n", false},
        // Larger than the settings reader accepts (a stray file in its place).
        {"[Settings]\r\n" + QByteArray(TIniFile::kMaxFileSize, ';'), true},
    };
    for (const TCase& c : cases) {
        // Some cases hold control bytes and one is very large, so the trace shows at most the
        // first 64 bytes, in hexadecimal.
        SCOPED_TRACE(c.bytes.left(64).toHex().toStdString());
        TTestEnvironment env;
        // The name of the set-aside file contains the time, so the clock is fixed: 15 March 2024
        // at 08:05:09 gives the ending 20240315-080509.
        TClock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(8, 5, 9)));
        env.WriteFile(Ini(env), c.bytes);
        const QString aside = Ini(env) + QStringLiteral(".damaged-20240315-080509");
        TScriptedUserPort port;
        if (c.damaged)
            port.Expect(
                QStringLiteral("Filen \"%1\" är skadad och kunde inte läsas.\rDen har sparats undan som \"%2\".")
                    .arg(QDir::toNativeSeparators(Ini(env)), QDir::toNativeSeparators(aside)),
                TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TGlobals g;
        EXPECT_TRUE(g.Create());
        // The fixed time is static and would outlive this case, so it is released as soon as
        // Create is done.
        TClock::Reset();
        EXPECT_FALSE(port.QuitRequested());
        // The presets are there in every case, whether Create started a fresh file or added them
        // to the user's own.
        EXPECT_EQ(Read(env, "Managementsystem1", "Name"), QStringLiteral("DelPro Link SE"));
        EXPECT_EQ(QFileInfo::exists(aside), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(TTestEnvironment::ReadFile(aside), c.bytes);
            // The [Settings] text in some damaged files has ForNr=7; 0 shows that nothing is
            // salvaged from a file judged damaged.
            EXPECT_EQ(g.ForNr, 0);
            g.ForNr = 9;
            ASSERT_TRUE(g.Save(true)); // the new file; the damaged one stays as it was
            EXPECT_EQ(TTestEnvironment::ReadFile(aside), c.bytes);
        } else {
            // For a file that is kept, the readable lines count despite the odd ones: the line
            // without a key is passed over and the tab before BesNr does no harm. The file of
            // blank lines gives 0 for both.
            EXPECT_EQ(g.ForNr, c.bytes.contains("ForNr=7") ? 7 : 0);
            EXPECT_EQ(g.BesNr, c.bytes.contains("BesNr") ? 12 : 0);
        }
    }
}

// One save writes all its keys to a scratch copy and renames it over the file: no scratch copy is
// left, and one a crash left behind is neither read at the start nor kept by the next save.
TEST(Globals, SaveReplacesTheFileInOneStep)
{
    TTestEnvironment env;
    const QString scratch = Ini(env) + QStringLiteral(".saving");
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.ForNr = 5;
    g.BesNr = 123456;
    ASSERT_TRUE(g.Save(true));
    EXPECT_FALSE(QFileInfo::exists(scratch));

    // A crash in the middle of a save: the scratch copy and a temporary file of one of its writes.
    env.WriteFile(scratch, "[Settings]\r\nForNr=99\r\nBesNr=1\r\n");
    env.WriteFile(scratch + QStringLiteral(".Ab12Cd"), "[Settings]\r\nForNr=98\r\n");
    TGlobals next;
    ASSERT_TRUE(next.Create());
    EXPECT_EQ(next.ForNr, 5);
    EXPECT_EQ(next.BesNr, 123456);
    next.BesNr = 654321;
    ASSERT_TRUE(next.Save(false));
    // The list must hold the settings file alone: the next save clears away the scratch copy and
    // also the temporary file with the random ending.
    EXPECT_EQ(QDir(env.DataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Dravik.ini")});
    EXPECT_EQ(Read(env, "Settings", "ForNr"), QStringLiteral("5"));
    EXPECT_EQ(Read(env, "Settings", "BesNr"), QStringLiteral("654321"));
    // The scratch copy has to start from the full content of the file; if it held only the keys
    // being saved, the rename would lose the presets.
    EXPECT_EQ(Read(env, "Managementsystem1", "Name"), QStringLiteral("DelPro Link SE"));

    // The folder gone: the save fails and says so.
    ASSERT_TRUE(QDir(env.DataFolder()).removeRecursively());
    EXPECT_FALSE(next.Save(true));
}

// User name and password are stored under the keys A and B, encrypted with a key kept in a file of
// its own. They have their own pair of methods, SaveCredentials and LoadCredentials, so a fresh
// object can load them without Create or Load.
TEST(Globals, CredentialsAreNeverStoredInTheClear)
{
    TTestEnvironment env;
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.UserId = QStringLiteral("farmer.olsson");
    g.Password = QStringLiteral("hemlig-åäö");
    g.SaveCredentials();
    const QByteArray file = TTestEnvironment::ReadFile(Ini(env));
    EXPECT_FALSE(file.contains("farmer"));
    EXPECT_FALSE(file.contains("hemlig"));
    // Rules out a password that is merely written as hexadecimal digits of its UTF-8 bytes, which
    // the plain text searches above would miss.
    EXPECT_FALSE(file.contains(g.Password.toUtf8().toHex().toUpper()));
    const QString a = Read(env, "Settings", "A");
    EXPECT_FALSE(a.isEmpty());

    TGlobals other;
    other.LoadCredentials();
    EXPECT_EQ(other.UserId, QStringLiteral("farmer.olsson"));
    EXPECT_EQ(other.Password, QStringLiteral("hemlig-åäö"));

    // Another user's key: nothing can be read, and nothing is said.
    TScriptedUserPort port;
    // The key file is chosen through an environment variable; pointing it elsewhere plays the part
    // of another user who has the settings file but not the key.
    qputenv("DRAVIK_KEY_FILE", (env.Root() + QStringLiteral("/other/key")).toLocal8Bit());
    TGlobals stranger;
    stranger.LoadCredentials();
    EXPECT_TRUE(stranger.UserId.isEmpty());
    EXPECT_TRUE(stranger.Password.isEmpty());
    EXPECT_TRUE(port.Messages().isEmpty());
}

// A damaged key: what it protected cannot be read and CredentialsProblem says so; a save sets the
// damaged key aside and makes a new one.
TEST(Globals, ADamagedKeyIsSetAsideWhenTheCredentialsAreSavedAgain)
{
    TTestEnvironment env;
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.UserId = QStringLiteral("olsson");
    g.Password = QStringLiteral("pw1");
    ASSERT_TRUE(g.SaveCredentials());
    // With the key intact there is no problem to report; this is the state to compare with once
    // the key file is overwritten.
    g.LoadCredentials();
    EXPECT_EQ(g.CredentialsProblem(), QString());
    env.WriteFile(env.KeyFile(), "damaged");

    TGlobals damaged;
    damaged.LoadCredentials();
    EXPECT_TRUE(damaged.UserId.isEmpty());
    EXPECT_TRUE(damaged.CredentialsProblem().contains(QStringLiteral("är skadad")))
        << damaged.CredentialsProblem().toStdString();
    damaged.UserId = QStringLiteral("olsson");
    damaged.Password = QStringLiteral("pw2");
    ASSERT_TRUE(damaged.SaveCredentials());
    EXPECT_EQ(TDataProtection::KeyState(), TDataProtection::TKeyState::Present);
    // The damaged key stays in its folder under a new name with an ending of its own, and exactly
    // one such file may appear.
    const QStringList aside =
        QDir(QFileInfo(env.KeyFile()).absolutePath()).entryList({QStringLiteral("key.damaged-*")}, QDir::Files);
    EXPECT_EQ(aside.size(), 1);
    TGlobals again;
    again.LoadCredentials();
    // The password was changed to pw2 before the save, so this value can only come from what was
    // written with the new key.
    EXPECT_EQ(again.Password, QStringLiteral("pw2"));
    EXPECT_EQ(again.CredentialsProblem(), QString());
}

// Older files hold A and B in scrambled form, made by ScrambleString with "E". LoadCredentials
// still reads that form, and the next SaveCredentials replaces it with the protected one, so the
// change needs no step by the user.
TEST(Globals, LegacyScrambledCredentialsAreReadAndRewrittenProtected)
{
    TTestEnvironment env;
    const QString scrambledUser = ScrambleString(QStringLiteral("E"), QStringLiteral("olsson"));
    const QString scrambledPassword = ScrambleString(QStringLiteral("E"), QStringLiteral("pw1"));
    env.WriteFile(Ini(env),
                  (QStringLiteral("[Settings]\r\nA=") + scrambledUser + QStringLiteral("\r\nB=") + scrambledPassword
                   + QStringLiteral("\r\n"))
                      .toLatin1());
    TGlobals g;
    g.LoadCredentials();
    EXPECT_EQ(g.UserId, QStringLiteral("olsson"));
    EXPECT_EQ(g.Password, QStringLiteral("pw1"));
    g.SaveCredentials();
    EXPECT_NE(Read(env, "Settings", "A"), scrambledUser);
    TGlobals again;
    again.LoadCredentials();
    EXPECT_EQ(again.UserId, QStringLiteral("olsson"));

    // Damaged values: the fields stay empty without a message.
    TScriptedUserPort port;
    // ZZ is not hexadecimal, and 41 is a single pair with no text after it. Unscrambling such
    // values raises EConvertError, which must not get out of LoadCredentials.
    env.WriteFile(Ini(env), "[Settings]\r\nA=ZZ\r\nB=41\r\n");
    TGlobals damaged;
    damaged.LoadCredentials();
    EXPECT_TRUE(damaged.UserId.isEmpty());
    EXPECT_TRUE(damaged.Password.isEmpty());
}

// Scrambled text is a random first pair followed by one pair of hexadecimal digits for each
// character, so "abc" takes 2 + 2 * 3 = 8 characters and an empty text takes 2. "E" scrambles, "D"
// restores, and another mode gives an empty result.
TEST(Globals, ScrambleRoundTripAndRandomness)
{
    EXPECT_EQ(ScrambleString(QStringLiteral("E"), QString()).size(), 2);
    EXPECT_EQ(ScrambleString(QStringLiteral("X"), QStringLiteral("abc")), QString());
    // Runs the byte values 1 to 254 through the code page, so the round trip covers letters beyond
    // ASCII and control characters too.
    QByteArray all;
    for (int b = 1; b <= 254; ++b)
        all += static_cast<char>(b);
    const QString text = TCodePage::ToUnicode(all);
    const QString scrambled = ScrambleString(QStringLiteral("E"), text);
    EXPECT_EQ(scrambled.size(), 2 + 2 * text.size());
    EXPECT_EQ(ScrambleString(QStringLiteral("D"), scrambled), text);
    for (const QString& t : {QStringLiteral("a"), QStringLiteral("Lösenord 123")})
        EXPECT_EQ(ScrambleString(QStringLiteral("D"), ScrambleString(QStringLiteral("E"), t)), t);
    // Different random first pairs give different texts.
    QSet<QString> seen;
    for (int i = 0; i < 40; ++i)
        seen.insert(ScrambleString(QStringLiteral("E"), QStringLiteral("samma")));
    // Asks only for more than one distinct result, not for 40, as random first pairs may repeat.
    EXPECT_GT(seen.size(), 1);
    // Two characters only: the loop reads an empty pair.
    EXPECT_THROW(ScrambleString(QStringLiteral("D"), QStringLiteral("AB")), EConvertError);
}

// Day zero is 30 December 1899, where Delphi's date count starts. It and earlier dates mean no
// date, both when saving, which writes an empty value, and when loading.
TEST(Globals, ATestDateOnOrBeforeDayZeroIsNoDate)
{
    TTestEnvironment env;
    TGlobals g;
    for (const QDate& date : {QDate(1899, 12, 30), QDate(1800, 1, 1)}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        g.TestDate = date;
        ASSERT_TRUE(g.Save(true));
        EXPECT_EQ(Read(env, "Settings", "TestDate"), QString());
    }
    env.WriteFile(Ini(env), QByteArrayLiteral("[Settings]\r\nTestDate=1899-12-30\r\n"));
    TGlobals loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.TestDate.isValid());
    // 31 December 1899 is day 1 and the first date accepted, which fixes the limit to the exact
    // day.
    env.WriteFile(Ini(env), QByteArrayLiteral("[Settings]\r\nTestDate=1899-12-31\r\n"));
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.TestDate, QDate(1899, 12, 31));
}

TEST(Globals, UnscramblingTakesOnlyPairsOfHexadecimalDigits)
{
    // The text "ab" gives six characters, that is three pairs: the random one and one for each
    // letter.
    const QString good = ScrambleString(QStringLiteral("E"), QStringLiteral("ab"));
    ASSERT_EQ(ScrambleString(QStringLiteral("D"), good), QStringLiteral("ab"));
    // A sign, a blank, a letter beyond F or a short last pair in any place is damage.
    for (const QString& damaged :
         {QStringLiteral("-1"), QStringLiteral("+1"), QStringLiteral(" 1"), QStringLiteral("0G")}) {
        SCOPED_TRACE(damaged.toStdString());
        // The damage replaces a whole pair, first the random one and then that of the first
        // letter. The length stays even, so the digits themselves must be what is refused.
        EXPECT_THROW(ScrambleString(QStringLiteral("D"), damaged + good.mid(2)), EConvertError);
        EXPECT_THROW(ScrambleString(QStringLiteral("D"), good.left(2) + damaged + good.mid(4)), EConvertError);
    }
    // Seven characters leave a last pair with a single digit.
    EXPECT_THROW(ScrambleString(QStringLiteral("D"), good + QStringLiteral("7")), EConvertError);
    EXPECT_THROW(ScrambleString(QStringLiteral("D"), QStringLiteral("-1-1")), EConvertError);
}

// Number parsers commonly accept "-1", so these values would slip through if the pairs were not
// checked digit by digit. LoadCredentials turns the failure into empty fields.
TEST(Globals, DamagedOldCredentialsLoadAsEmpty)
{
    TTestEnvironment env;
    env.WriteFile(Ini(env), QByteArrayLiteral("[Settings]\r\nA=-1-1\r\nB=-1-1-1\r\n"));
    TGlobals g;
    g.LoadCredentials();
    EXPECT_EQ(g.UserId, QString());
    EXPECT_EQ(g.Password, QString());
}

TEST(Globals, ExpandPathMacro)
{
    TTestEnvironment env;
    // The value "Tool 2.0" directly under Maker is a trap: code that took the period in the key
    // name for the start of a file name would read it and return /opt/wrong.
    env.WriteRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\n"
                                     "InstallDir=/opt/delpro\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Maker]\n"
                                     "Tool 2.0=/opt/wrong\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Tool 2.0]\n"
                                     "InstallDir=/opt/tool2\n"
                                     "[HKEY_CURRENT_USER\\Software\\Empty]\n"
                                     "Folder=\n"));
    struct TCase
    {
        QString path;
        QString expected;
        QString error;
    };
    const QString pf = env.ProgramFiles();
    // The cases with two macros show the order: %HKEY_USERS% is tried before %PROGRAM_FILES%, and
    // that before %COMMON_APPDATA%. A path without a macro comes back unchanged, backslashes
    // included. A missing key gives an error text and an empty path.
    const TCase cases[] = {
        {QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\DelProLink.exe"),
         QStringLiteral("/opt/delpro/DelProLink.exe"), QString()},
        // Without a period the last component is the value name and nothing is appended.
        {QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir"),
         QStringLiteral("/opt/delpro"), QString()},
        // A key name with a period: the last component is still the value name.
        {QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\Maker\\Tool 2.0\\InstallDir"), QStringLiteral("/opt/tool2"),
         QString()},
        {QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\Maker\\Tool 2.0\\InstallDir\\t.exe"),
         QStringLiteral("/opt/tool2/t.exe"), QString()},
        {QStringLiteral("%PROGRAM_FILES%\\Link\\link.exe"), pf + QStringLiteral("/Link/link.exe"), QString()},
        {QStringLiteral("%COMMON_APPDATA%"), env.CommonAppData(), QString()},
        // Two macros: only the first in the fixed order is expanded.
        {QStringLiteral("%COMMON_APPDATA%\\x\\%PROGRAM_FILES%"), QStringLiteral("%COMMON_APPDATA%/x/") + pf, QString()},
        {QStringLiteral("%PROGRAM_FILES%\\%HKEY_USERS%"), QString(),
         QStringLiteral("Registernyckeln: %PROGRAM_FILES%\\HKEY_USERS saknas!")},
        {QStringLiteral("C:\\dairypln\\dpdataexchange.exe"), QStringLiteral("C:\\dairypln\\dpdataexchange.exe"),
         QString()},
        {QStringLiteral("%HKEY_LOCAL_MACHINE%\\Software\\Nobody\\InstallDir\\x.exe"), QString(),
         QStringLiteral("Registernyckeln: HKEY_LOCAL_MACHINE\\Software\\Nobody\\InstallDir saknas!")},
        // A missing or empty value: empty, without an error.
        {QStringLiteral("%HKEY_CURRENT_USER%\\Software\\Empty\\Folder\\x.exe"), QString(), QString()},
        {QStringLiteral("%HKEY_CURRENT_USER%\\Software\\Empty\\Missing"), QString(), QString()},
    };
    for (const TCase& c : cases) {
        // Starts with a text that no case expects, so the check also proves that the function
        // clears the error when all goes well.
        QString error = QStringLiteral("untouched");
        EXPECT_EQ(ExpandPathMacro(c.path, &error), c.expected) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
}

// The result tells whether the key exists, not whether the value does: a missing value in an
// existing key gives true and an empty string, a missing key gives false.
TEST(Globals, ReadRegistryStringRoots)
{
    TTestEnvironment env;
    env.WriteRegistry(QStringLiteral("[HKEY_USERS\\S\\K]\nV=1\n"));
    QString value;
    EXPECT_TRUE(ReadRegistryString(QStringLiteral("HKEY_USERS\\S\\K"), QStringLiteral("V"), &value));
    EXPECT_EQ(value, QStringLiteral("1"));
    // value still holds "1" from the call before, so the empty result shows that the output is
    // cleared and not just left alone.
    EXPECT_TRUE(ReadRegistryString(QStringLiteral("HKEY_USERS\\S\\K"), QStringLiteral("Missing"), &value));
    EXPECT_EQ(value, QString());
    EXPECT_FALSE(ReadRegistryString(QStringLiteral("HKEY_CLASSES_ROOT\\S\\K"), QStringLiteral("V"), &value));
    EXPECT_FALSE(ReadRegistryString(QStringLiteral("HKEY_USERS\\S\\Other"), QStringLiteral("V"), &value));
}

// An empty file name makes GetVersionNumber report on the running program, so its four-part form
// must equal GetFileVersion. A file without version data gives an empty string and no error.
TEST(Globals, VersionStringsAndStartInfo)
{
    TTestEnvironment env;
    EXPECT_EQ(TGlobals::GetProductName(), QStringLiteral("Dravik"));
    EXPECT_FALSE(TGlobals::GetProductVersion().isEmpty());
    EXPECT_EQ(GetVersionNumber(QString(), QStringLiteral("%d.%d.%d.%d")), TGlobals::GetFileVersion());
    EXPECT_EQ(GetVersionString(QStringLiteral("/bin/sh"), QStringLiteral("ProductName")), QString());
    TGlobals g;
    // Until a version has been written the answer is empty; after the write it can be read back
    // without a call to Save.
    EXPECT_EQ(g.ReadStartInfoVersion(), QString());
    g.WriteStartInfoVersion(QStringLiteral("1.00"));
    EXPECT_EQ(g.ReadStartInfoVersion(), QStringLiteral("1.00"));
}
