// The exchange with the management system: settings, request file, answer import, link program.

#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/table.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "mansys/man_sys.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "platform/scoped_env.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "support/test_strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// DRAVIK_TEST_DATA_DIR has to expand to a string literal, because it is joined with "/adis/" at
// compile time inside QStringLiteral. The name must be Latin-1.
QString DataFile(const char* name)
{
    return QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/") + QLatin1String(name);
}

// A failed read is recorded but does not end the test, since EXPECT_TRUE is used in a function
// that returns a value. Callers that index the result rely on the file being there with enough
// lines.
QStringList Lines(const QString& path)
{
    QStringList lines;
    EXPECT_TRUE(TAdis::ReadLines(path, &lines)) << path.toStdString();
    return lines;
}

// The rows of a table as CSV lines (without the header), only the named columns.
QStringList Rows(const std::shared_ptr<TTable>& table, const QString& columns)
{
    // The cursor is local to the call, so reading the rows does not move a cursor that a test
    // holds on the same table. The column names are passed on in the order given, which is the
    // order of the values in the expected lines.
    TCursor cursor(table);
    QStringList lines = Csv::Write(cursor, columns.split(QLatin1Char(','))).split(QLatin1Char('\n'));
    lines.removeFirst();
    // The line break after the last row leaves an empty entry when the text is split. A null
    // QString equals an empty one, so this removes it, and an empty table gives an empty list.
    lines.removeAll(QString());
    return lines;
}

class ManSys : public testing::Test
{
protected:
    void SetUp() override
    {
        // The time is fixed at 10:15 UTC on 16 March 2024 because the tests compare dates and
        // times literally, such as the DAIMPORT column and the header line of the request.
        // TearDown resets the clock so that the fixed time does not reach other tests in the same
        // process.
        TClock::SetFixed(QDateTime(QDate(2024, 3, 16), QTime(10, 15, 0), Qt::UTC));
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on globals
        // that were not created.
        ASSERT_TRUE(m_globals.Create());
    }
    void TearDown() override { TClock::Reset(); }

    // Makes system n active with the given keys in its section.
    void Configure(int n, const QList<QPair<const char*, QString>>& keys, int method = 0)
    {
        TIniFile ini(m_globals.SettingsFileName());
        // The active system's number goes into the section without a number, its own keys into the
        // section with the number appended, for example "Managementsystem4". Only the keys passed
        // are written, so a second call leaves the other keys of that section as they were. A
        // failing ASSERT here ends this helper, not the calling test.
        ASSERT_TRUE(ini.WriteInteger(S("Managementsystem"), S("Id"), n));
        ASSERT_TRUE(ini.WriteInteger(S("Managementsystem"), S("Method"), method));
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(ini.WriteString(S("Managementsystem") + QString::number(n), QLatin1String(key), value));
    }

    // A system whose exchange files lie in the data folder.
    void ConfigureInDataFolder(bool limitDaysBack = false, bool import7 = false)
    {
        // Both file names are bare, which makes LoadSettings place them in the data folder. The
        // two options are written as "0" too and not left out, so a loop that turns one on in one
        // pass really turns it off in the next.
        Configure(4,
                  {{"InFile", S("answer.dat")},
                   {"OutFile", S("request.dat")},
                   {"LimitDaysBack", limitDaysBack ? S("1") : S("0")},
                   {"Import7DaysAverage", import7 ? S("1") : S("0")}});
    }

    // Builds the path the same way as LoadSettings is expected to do for a bare file name, so the
    // results can be compared as strings.
    QString InData(const QString& name) const { return m_env.DataFolder() + QDir::separator() + name; }

    // Members are built in this order and destroyed in reverse, so the test environment is there
    // before the globals are made and is still there when they go.
    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
};

// --- Settings ------------------------------------------------------------------------------------

TEST_F(ManSys, LoadSettingsPutsThePathsIntoTheUpperCaseParameters)
{
    // InFile and OutFile are named from this side, the macros from the link program's side:
    // %infile% becomes OutFile, the request the program reads, and %outfile% becomes InFile, the
    // answer it writes. The parameters are upper-cased before the paths go in, so "-f" turns into
    // "-F" while "isoout.dat" keeps its small letters.
    Configure(4,
              {{"Path", S("C:\\Link\\link.exe")},
               {"Params", S("-f %infile% -o %outfile% -l %logfile%")},
               {"InFile", S("C:\\D\\isoin.dat")},
               {"OutFile", S("C:\\D\\isoout.dat")}});
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    EXPECT_EQ(manSys.SystemNumber(), 4);
    EXPECT_EQ(manSys.AnswerFile(), S("C:\\D\\isoin.dat"));
    EXPECT_EQ(manSys.RequestFile(), S("C:\\D\\isoout.dat"));
    // No key names the log file. It is iso.log in the folder of the exchange files.
    EXPECT_EQ(manSys.LogFile(), S("C:\\D\\iso.log"));
    EXPECT_EQ(manSys.LinkProgram() + QLatin1Char(' ') + manSys.LinkParameters(),
              S("C:\\Link\\link.exe -F C:\\D\\isoout.dat -O C:\\D\\isoin.dat -L C:\\D\\iso.log"));
}

TEST_F(ManSys, LoadSettingsCases)
{
    struct TCase
    {
        const char* name;
        QList<QPair<const char*, QString>> keys;
        int method;
        // Expected parameters. In the first case "%INFILE% %INFILE% %outfile%" is upper-cased,
        // then the first %INFILE% becomes /x/out.dat and %OUTFILE% becomes /x/in.dat, while the
        // second %INFILE% stays as text. With method 1 nothing is filled in, and as each case
        // makes a new TManSys, the result is empty.
        QString parameters;
        QString answerFile;
        QString requestFile;
        QString logFile;
    };
    const QString data = m_env.DataFolder() + QDir::separator();
    const TCase cases[] = {
        {"only the first %INFILE% is replaced",
         {{"Params", S("%INFILE% %INFILE% %outfile%")}, {"InFile", S("/x/in.dat")}, {"OutFile", S("/x/out.dat")}},
         0,
         S("/x/out.dat %INFILE% /x/in.dat"),
         S("/x/in.dat"),
         S("/x/out.dat"),
         S("/x/iso.log")},
        {"a bare file name lies in the data folder",
         {{"Params", S("%LOGFILE%")}, {"InFile", S("edi-mlp.dat")}, {"OutFile", S("lelyin.dat")}},
         0,
         data + S("iso.log"),
         data + S("edi-mlp.dat"),
         data + S("lelyin.dat"),
         data + S("iso.log")},
        {"with the paths given by hand the parameters stay as they were (none yet)",
         {{"Params", S("-x %INFILE%")}, {"InFile", S("/x/in.dat")}, {"OutFile", S("/x/out.dat")}},
         1,
         QString(),
         S("/x/in.dat"),
         S("/x/out.dat"),
         S("/x/iso.log")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Configure only adds or overwrites keys, so the section is erased to keep a case from
        // seeing what the one before it left there.
        TIniFile(m_globals.SettingsFileName()).EraseSection(S("Managementsystem4"));
        Configure(4, c.keys, c.method);
        TManSys manSys(m_globals);
        manSys.LoadSettings();
        EXPECT_EQ(manSys.LinkParameters(), c.parameters);
        EXPECT_EQ(manSys.AnswerFile(), c.answerFile);
        EXPECT_EQ(manSys.RequestFile(), c.requestFile);
        EXPECT_EQ(manSys.LogFile(), c.logFile);
    }
}

TEST_F(ManSys, LoadSettingsExpandsThePresetsRegistryMacro)
{
    // The registry text has to be in place before LoadSettings, which takes the install folder of
    // the preset from it.
    m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=/srv/delpro\n"));
    // No keys are given for system 1, so its name, program, file names and parameters all come
    // from the preset, and the four options read as off.
    Configure(1, {});
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    EXPECT_EQ(manSys.SystemName(), S("DelPro Link SE"));
    EXPECT_EQ(manSys.LinkProgram(), S("/srv/delpro/DelProLink.exe"));
    // The preset's files carry the link program's view in their names: isoout.dat is what the
    // program writes and so the answer here, isoin.dat is the request.
    EXPECT_EQ(manSys.AnswerFile(), S("/srv/delpro/isoout.dat"));
    EXPECT_EQ(manSys.RequestFile(), S("/srv/delpro/isoin.dat"));
    EXPECT_EQ(manSys.LogFile(), S("/srv/delpro/iso.log"));
    EXPECT_EQ(manSys.LinkParameters(), S("-F /srv/delpro/isoin.dat -O /srv/delpro/isoout.dat -L /srv/delpro/iso.log"));
    EXPECT_FALSE(manSys.ShowProgramWindow());
    EXPECT_FALSE(manSys.LimitDaysBack());
    EXPECT_FALSE(manSys.Import7DaysAverage());
    EXPECT_FALSE(manSys.HerdFilter());
}

TEST_F(ManSys, LoadSettingsMigratesLimitDryOffAndReadsTheOptions)
{
    // LimitDryOff is the old key for LimitDaysBack. The test gives only the old one, so a true
    // LimitDaysBack can only come from the migration.
    Configure(4, {{"LimitDryOff", S("1")}, {"Import7DaysAverage", S("1")}, {"FilterOnHerdId", S("1")}});
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    EXPECT_TRUE(manSys.LimitDaysBack());
    EXPECT_TRUE(manSys.Import7DaysAverage());
    EXPECT_TRUE(manSys.HerdFilter());
    // The settings file is opened anew after loading, to check that the migration was written
    // back: the old key is gone and its value "1" stands under the new one.
    TIniFile ini(m_globals.SettingsFileName());
    EXPECT_FALSE(ini.ValueExists(S("Managementsystem4"), S("LimitDryOff")));
    EXPECT_EQ(ini.ReadString(S("Managementsystem4"), S("LimitDaysBack"), QString()), S("1"));
}

TEST_F(ManSys, WithoutManagementSystemDaysBackAreLimitedAndNoProgramIsNamed)
{
    Configure(3, {}); // the link program of system 3 is loaded first
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    // Makes sure there is something to clear. The same object is then loaded a second time, and
    // the empty values below show that nothing of system 3 survives the change to system 0.
    ASSERT_FALSE(manSys.LinkProgram().isEmpty());
    TIniFile(m_globals.SettingsFileName()).WriteInteger(S("Managementsystem"), S("Id"), 0);
    manSys.LoadSettings();
    EXPECT_EQ(manSys.SystemNumber(), 0);
    EXPECT_TRUE(manSys.LimitDaysBack()); // section Managementsystem0 does not exist
    EXPECT_TRUE(manSys.SystemName().isEmpty());
    EXPECT_TRUE(manSys.LinkProgram().isEmpty());
    EXPECT_TRUE(manSys.LinkParameters().isEmpty());
}

// The dates are counted back from 16 March. A milk test range of 5 days gives 11 March, but only
// with 7-day averages imported; without them the first milking date is 6 March, ten days back,
// whatever the range. A body condition range of 14 days gives 2 March. Zero is a valid range and
// gives the day itself, while 16 and 15 are just above the ranges and -1 below them, so the
// defaults apply.
TEST_F(ManSys, DerivedDates)
{
    struct TCase
    {
        int milkTestDays;
        int bcsDays;
        bool import7;
        QDate firstMilking;
        QDate firstBcs;
    };
    const TCase cases[] = {
        {5, 14, true, QDate(2024, 3, 11), QDate(2024, 3, 2)},  {5, 14, false, QDate(2024, 3, 6), QDate(2024, 3, 2)},
        {16, 15, true, QDate(2024, 3, 11), QDate(2024, 3, 2)}, // out of range: 5 and 14
        {0, 0, true, QDate(2024, 3, 16), QDate(2024, 3, 16)},  {-1, -1, false, QDate(2024, 3, 6), QDate(2024, 3, 2)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.milkTestDays << " / " << c.bcsDays << " / " << c.import7);
        m_globals.MilkTestDays = c.milkTestDays;
        m_globals.BCSDays = c.bcsDays;
        ConfigureInDataFolder(false, c.import7);
        TManSys manSys(m_globals);
        manSys.LoadSettings();
        manSys.SetDates(QDate(2024, 3, 15), 30, QDate(2024, 3, 16));
        // The days back are counted from the first date passed to SetDates, not from the import
        // day: 30 days before 15 March is 14 February, as 2024 has a 29 February.
        EXPECT_EQ(manSys.DaysBackStart(), QDate(2024, 2, 14));
        EXPECT_EQ(manSys.FirstMilkingDate(), c.firstMilking);
        EXPECT_EQ(manSys.FirstBodyConditionDate(), c.firstBcs);
        EXPECT_EQ(manSys.Yesterday(), QDate(2024, 3, 15));
    }
    // Text that is empty or not a number gives the default of 80 days.
    EXPECT_EQ(TManSys::DaysBackFromText(QString()), 80);
    EXPECT_EQ(TManSys::DaysBackFromText(S("abc")), 80);
    EXPECT_EQ(TManSys::DaysBackFromText(S("30")), 30);
}

// --- Request file ----------------------------------------------------------------------------------

TEST_F(ManSys, RequestFileOfTheExampleLineByLine)
{
    ConfigureInDataFolder(false, true);
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    manSys.SetDates(QDate(2024, 3, 15), 80, QDate(2024, 3, 16));
    ASSERT_TRUE(manSys.WriteRequestFile());

    QStringList expected = Lines(DataFile("request_example.ads"));
    // Two lines of the example cannot be fixed in the data file: the header values hold the time
    // of writing, and the ON line holds the path of the answer file, which depends on the test's
    // data folder. Both are replaced before comparing.
    expected.replace(1, S("VH") + TDDHeader::ValueGroups(QDate(2024, 3, 16), QTime(10, 15, 0)));
    expected.replace(2, S("ON") + InData(S("answer.dat")));
    const QStringList written = Lines(InData(S("request.dat")));
    // The sizes are asserted first because the loop indexes both lists by the same number.
    ASSERT_EQ(written.size(), expected.size()) << written.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
    // The header values are built by ValueGroups in the expectation as well, so the total length
    // is checked on its own: "VH" and 100 characters of groups.
    EXPECT_EQ(written[1].size(), 102);

    // Windows-1252 with CR LF, the last line too; the ".bak" copy holds the same request.
    const QByteArray bytes = TTestEnvironment::ReadFile(InData(S("request.dat")));
    EXPECT_TRUE(bytes.endsWith("ZN\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), expected.size());
    EXPECT_EQ(TTestEnvironment::ReadFile(InData(S("request.bak"))), bytes);
}

TEST_F(ManSys, SearchLinesWithDaysBackAndHerdFilter)
{
    struct TCase
    {
        int herd;
        QString herdCriterion;
    };
    // With the herd filter on, herd 12345 becomes "SE" and the number padded to six digits,
    // SE012345, written twice. Herd 0 leaves the same 16 places blank, so the line keeps its
    // length.
    const TCase cases[] = {{12345, S("00050011080SE012345SE012345")},
                           {0, S("00050011080") + QString(16, QLatin1Char(' '))}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.herd);
        m_globals.BesNr = c.herd;
        Configure(4,
                  {{"InFile", S("answer.dat")},
                   {"OutFile", S("request.dat")},
                   {"LimitDaysBack", S("1")},
                   {"FilterOnHerdId", S("1")},
                   {"Import7DaysAverage", S("0")}});
        TManSys manSys(m_globals);
        manSys.LoadSettings();
        manSys.SetDates(QDate(2024, 3, 15), 30, QDate(2024, 3, 16));
        // RequestLines gives the request without writing a file. The start dates are those worked
        // out in DerivedDates: 14 February for the days back, 6 March for milkings without 7-day
        // averages and 2 March for body condition. All four searches end on 15 March.
        QStringList search = manSys.RequestLines().filter(QRegularExpression(S("^SN")));
        EXPECT_EQ(search,
                  QStringList({S("SN05502500900038080") + S("2024021420240315") + c.herdCriterion,
                               S("SN05503400900044080") + S("2024021420240315") + c.herdCriterion,
                               S("SN05504300900054080") + S("2024030620240315") + c.herdCriterion,
                               S("SN05505100050040080") + S("2024030220240315") + c.herdCriterion}));
    }
}

TEST_F(ManSys, RequestFileThatCannotBeWrittenIsReported)
{
    Configure(4, {{"InFile", S("/x/in.dat")}, {"OutFile", m_env.Root() + S("/missing/out.dat")}});
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    // The message names the ".bak" file although OutFile ends in ".dat", which shows that the copy
    // is created first and that its failure already ends the writing.
    m_port.Expect(S("Kan inte skapa filen ") + m_env.Root() + S("/missing/out.bak"), TMsgDlgType::Error, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    EXPECT_FALSE(manSys.WriteRequestFile());
}

// --- Import ----------------------------------------------------------------------------------------

class ManSysImport : public ManSys
{
protected:
    void SetUp() override
    {
        // googletest calls only the most derived SetUp, so the base one is called by hand. It must
        // come first, because it creates the globals whose settings file is written next.
        ManSys::SetUp();
        ConfigureInDataFolder();
        // TManSys is made here and not as a plain member, since the settings have to be written
        // before they are loaded. As a member of the derived class it is destroyed before
        // m_globals, which it was built with.
        m_manSys = std::make_unique<TManSys>(m_globals);
        m_manSys->LoadSettings();
        m_manSys->SetDates(QDate(2024, 3, 15), 80, QDate(2024, 3, 16));
    }

    bool Import(const QString& path) { return m_manSys->ImportAnswerFile(path, m_tables); }
    // An import writes its faulty lines to the path of the request file, so after Import
    // request.dat holds the error file and no longer the request.
    QStringList ErrorFile() const { return Lines(InData(S("request.dat"))); }
    QStringList HeaderLines() const { return {m_manSys->HeaderDefinitionLine(), m_manSys->HeaderValueLine()}; }

    std::unique_ptr<TManSys> m_manSys;
    // The same tables serve each import of a test, which lets the tests check that a new import
    // replaces the rows of the one before.
    TImportTableSet m_tables = TImportTableSet::Create();
};

// An answer file larger than the size limit ("MaxAnswerMB", 64 MB unless set) is not read; the
// tables keep what they held.
TEST_F(ManSysImport, AnAnswerFileLargerThanTheLimitIsNotRead)
{
    TCursor kept(m_tables.impMlk);
    kept.Append();
    kept.Field(S("IDLOPNR")).SetInteger(99);
    kept.Post();
    // A valid answer with a long comment-free tail of blank lines: just over 1 MB.
    QByteArray answer = TTestEnvironment::ReadFile(DataFile("import_store.ads"));
    // Pads with line feeds to 1048577 bytes, one more than the limit of 1 MB set below. The
    // content stays a valid answer, so its size alone can be the reason for refusing it.
    answer += QByteArray(1024 * 1024 + 1 - answer.size(), '\n');
    const QString path = m_env.WriteFile(S("big.ads"), answer);
    m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nMaxAnswerMB=1\n"));
    m_port.Expect(S("Svarsfilen %1 är större än 1 MB och har inte lästs in. Kontakta kundsupport.").arg(path),
                  TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(Import(path));
    // The one row is the one added above: the size is checked before the tables are emptied. An
    // answer that is read and then refused does empty them, see RefusedAndDamagedAnswers.
    EXPECT_EQ(m_tables.impMlk->RecordCount(), 1);

    // One byte less is read; without the setting the limit is 64 MB.
    const QString fits = m_env.WriteFile(S("fits.ads"), answer.chopped(1));
    // This file has exactly 1048576 bytes, so the limit itself is still allowed.
    EXPECT_TRUE(Import(fits));
    // Empties the registry text, so MaxAnswerMB is gone and the default applies. The file refused
    // above is then imported.
    m_env.WriteRegistry(QString());
    EXPECT_EQ(AnswerSizeLimit(), qint64(64) * 1024 * 1024);
    EXPECT_TRUE(Import(path));
}

TEST_F(ManSysImport, DuplicatesReplacementsAndTheirCounts)
{
    ASSERT_TRUE(Import(DataFile("import_store.ads")));

    // Departures: the rejected first line comes before any record was stored; the third line is
    // the second again (the identity in another form) and is left out but counted.
    EXPECT_EQ(Rows(m_tables.impUtg, S("KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAHAND,FELTEXT,KDUTGH,KOPSENR")),
              QStringList({S("3,SE-123456-0789,12,2024-03-16,2024-03-10,,46,")}));
    // The imported count covers stored records and duplicates, here one of each, but not the
    // rejected first line.
    EXPECT_EQ(m_manSys->ImportedCount(kdDeparture), 2);
    EXPECT_EQ(m_manSys->Handlers().ByKind(kdDeparture)->StoredCount(), 1);
    EXPECT_EQ(m_manSys->Handlers().ByKind(kdDeparture)->DuplicateCount(), 1);

    // Dryings-off: equal once the identity is normalised.
    EXPECT_EQ(Rows(m_tables.impSinSj, S("IDFODID,IDLOPNR,DAHAND")), QStringList({S("SE-123456-0790,13,2024-03-01")}));
    EXPECT_EQ(m_manSys->Handlers().ByKind(kdDryOff)->DuplicateCount(), 1);

    // 7-day averages: the newer one replaced the first, the older one was left out. Milkings: the
    // repeated one was left out; vial positions as their racks allow.
    EXPECT_EQ(
        Rows(m_tables.impMlk,
             S("KDHANDTYP,IDFODID,DAMJLKN,TIMJLKN,TIMLKDUR,VIMLK,IDRACKNR,IDPROVKNR,IDPROVKPOS,KDSTMJLKN,FELTEXT")),
        QStringList({S("12,SE-123456-0791,2024-03-15,061500,,26.1,1,6,6,,"),
                     S("13,SE-123456-0792,2024-03-15,060000,000700,12.5,2,75,15,,"),
                     S("13,SE-123456-0792,2024-03-15,140000,000700,11.8,3,75,,,"),
                     S("13,SE-123456-0792,2024-03-14,210000,000700,10.1,2,120,60,1,"),
                     S("13,SE-123456-0792,2024-03-14,093000,000700,9.7,1,60,60,,")}));
    // A rack holds 60 vials, numbered on from rack to rack, so the position is the vial number
    // less 60 for each rack before it. In rack 2, number 75 gives 75 - 60 = 15 and 120 gives 60.
    // In rack 3 the numbers start at 121, so 75 has no place there and the position stays empty.
    // The three averages counted here left one row.
    EXPECT_EQ(m_manSys->ImportedCount(kdAverage7Days), 3);
    EXPECT_EQ(m_manSys->ImportedCount(kdMilking), 5);

    // Body condition: 3.5 replaced 3.0; a record without score neither replaces it nor is stored.
    EXPECT_EQ(Rows(m_tables.impHull, S("kdhandtyp,idfodid,idlopnr,dahand,kdhull,feltext")),
              QStringList({S("22,SE-123456-0793,16,2024-03-10,3.5,")}));
    // Four records were read but one row is left: replaced records and those without a score are
    // counted as well.
    EXPECT_EQ(m_manSys->ImportedCount(kdBodyCondition), 4);

    // The result has a line for each kind that was read, then the faulty lines and identities. A
    // count of one takes the singular, as in "1 felaktig rad".
    EXPECT_EQ(m_manSys->ResultLines(),
              QStringList({S("2 utgångar inlästa"), S("2 sinläggningar inlästa"), S("3 7-dygnsmedelvärden inlästa"),
                           S("5 individuella mjölkningar inlästa"), S("4 hullbedömningar inlästa"), S("1 felaktig rad"),
                           S("1 felaktig identitet")}));
    EXPECT_EQ(m_manSys->IdentityErrors(), QStringList({S("Identitet saknas för löpnummer: 11")}));
}

TEST_F(ManSysImport, SevenDayAverageWithoutDateIsOlderThanAnyDate)
{
    // A cow's 7-day average without a milking date is stored; a dated one of the cow replaces it
    // (an empty date is older than any date), while one without a date after a dated one is a
    // duplicate.
    const QStringList store = Lines(DataFile("import_store.ads"));
    // value(0) gives an empty string when no line matches, which the assertion then catches, so
    // the file built below cannot lack its definition unnoticed.
    const QString definition = store.filter(S("DN055042")).value(0);
    ASSERT_FALSE(definition.isEmpty());
    // Eight question marks stand where the other record has the date 20240315. The two also differ
    // in their yield, 254 against 261, so the stored 25.4 or 26.1 tells which record won.
    const QString undated = S("VN055042SE-123456-0791-2000014????????0600002540001000001000000000000005");
    const QString dated = S("VN055042SE-123456-0791-2000014202403150615002610001000001000000000000006");
    struct Case
    {
        QStringList values;
        QString row;
        int duplicates;
    };
    // A record that replaces another is not a duplicate: undated then dated gives one row and no
    // duplicate, the other order gives the same row and one duplicate. The imported count below is
    // two in both.
    for (const Case& c : {Case{{undated, dated}, S("2024-03-15,26.1"), 0},
                          Case{{dated, undated}, S("2024-03-15,26.1"), 1}, Case{{undated}, S(",25.4"), 0}}) {
        SCOPED_TRACE(c.values.join(QLatin1Char(' ')).toStdString());
        // A minimal answer: the two header lines, the one definition, the values of the case and
        // the closing ZN. The definition has to stand before the values it describes.
        const QString path = m_env.WriteFile(
            S("seven.ads"),
            TCodePage::FromUnicode(
                (QStringList{store[0], store[1], definition} + c.values + QStringList{S("ZN")}).join(S("\r\n"))));
        ASSERT_TRUE(Import(path));
        EXPECT_EQ(Rows(m_tables.impMlk, S("DAMJLKN,VIMLK")), QStringList({c.row}));
        EXPECT_EQ(m_manSys->Handlers().ByKind(kdAverage7Days)->DuplicateCount(), c.duplicates);
        EXPECT_EQ(m_manSys->ImportedCount(kdAverage7Days), c.values.size());
    }
}

TEST_F(ManSysImport, RejectedRecordsGoToTheErrorFileAndTheIdentityList)
{
    // Import returns false when no record was imported, even though the answer itself was
    // readable.
    EXPECT_FALSE(Import(DataFile("import_rejected.ads")));
    const QStringList answer = Lines(DataFile("import_rejected.ads"));
    const QString departureDefinition = answer[2];
    const QString calvingDefinition = answer[8];
    QStringList expected = HeaderLines();
    // In the error file each faulty line follows its own definition, and the second letter of both
    // changes from N to F. Four departures share one definition, so it is written four times.
    for (int line : {3, 4, 5, 6})
        expected << S("DF") + departureDefinition.mid(2) << S("VF") + answer[line].mid(2);
    expected << S("DF") + calvingDefinition.mid(2) << S("VF") + answer[9].mid(2);
    // This line goes into the error file with its first two letters replaced by FN and without a
    // definition. The faulty lines are reported as five: the four departures and the calving.
    expected << S("FN") + answer[12].mid(2);
    expected << S("ZN");
    EXPECT_EQ(ErrorFile(), expected);

    // The first rejected record of each serial number names the identity as read, blanks included.
    EXPECT_EQ(m_manSys->IdentityErrors(),
              QStringList({S("Felaktigt identitet: SE-123-1         för löpnummer: 12"),
                           S("Identitet saknas för löpnummer: 13"), S("Identitet saknas för löpnummer: 21")}));
    EXPECT_EQ(m_manSys->ResultLines(),
              QStringList({S("Inga poster inlästa"), S("5 felaktiga rader"), S("3 felaktiga identiteter")}));

    // A later answer with a calving line but no calving definition: the line is refused, and the
    // values left from the earlier calving (serial number 21) name nobody.
    EXPECT_FALSE(Import(DataFile("import_undefined.ads")));
    const QStringList later = Lines(DataFile("import_undefined.ads"));
    // With no definition known for the calving line, the DF line above it is just the two letters.
    EXPECT_EQ(ErrorFile(), HeaderLines() + QStringList({S("DF"), S("VF") + later[2].mid(2), S("ZN")}));
    EXPECT_TRUE(m_manSys->IdentityErrors().isEmpty());
    EXPECT_EQ(m_manSys->ResultLines(), QStringList({S("Inga poster inlästa"), S("1 felaktig rad")}));
}

TEST_F(ManSysImport, RefusedAndDamagedAnswers)
{
    const QByteArray store = TTestEnvironment::ReadFile(DataFile("import_store.ads"));
    // Everything before the first "CN", that is the header definition and its values. An answer
    // starting with it gets past the header check.
    const QByteArray header = store.left(store.indexOf("CN"));
    // Deterministic bytes of every value, line ends and NULs included.
    QByteArray binary;
    quint32 x = 12345;
    for (int i = 0; i < 65536; ++i) {
        // The unsigned product wraps around by rule, so the sequence is the same on each platform.
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        x = x * 1103515245u + 12345u;
        binary += static_cast<char>(x >> 24);
    }
    // Cuts out the whole definition line; the 2 adds its CR LF.
    const QByteArray milkingDefinition = store.mid(
        store.indexOf("DN055043"), store.indexOf("\r\n", store.indexOf("DN055043")) + 2 - store.indexOf("DN055043"));
    const QByteArray milking =
        QByteArray("VN055043SE-123456-0792-3000015202403150600000007001250001000002000000000000075") + "00\r\n";
    // Starts like the record above but at 14:00 instead of 06:00, so the two are different
    // milkings and neither is left out as a duplicate of the other.
    const QByteArray huge = "VN055043SE-123456-0792-3000015202403140600000007001250001000002"
        + QByteArray(8 * 1024 * 1024, '7') + "\r\n";

    struct TCase
    {
        const char* name;
        QByteArray bytes;
        // Whether the header was accepted, which is not the same as what Import returns: an answer
        // cut inside its milking definition is accepted, yet nothing is imported from it and
        // Import gives false.
        bool accepted;
        QStringList result;
        int milkings; // rows in cdsImpMlk
    };
    const TCase cases[] = {
        {"values before the header definition",
         TTestEnvironment::ReadFile(DataFile("import_not_accepted.ads")),
         false,
         {S("Inga poster inlästa")},
         0},
        {"a line beginning with F",
         header + "FN990001 the peer's own fault\r\n" + milkingDefinition + milking,
         false,
         {S("Inga poster inlästa")},
         0},
        {"binary", binary, false, {S("Inga poster inlästa")}, 0},
        {"empty", QByteArray(), false, {S("Inga poster inlästa")}, 0},
        {"cut inside the milking definition", header + milkingDefinition.left(40), true, {S("Inga poster inlästa")}, 0},
        {"cut inside a value line: the short line is read as far as it goes",
         header + milkingDefinition + milking.left(60),
         true,
         {S("1 individuell mjölkning inläst")},
         1},
        // A value of the 8 MB line does not fit its column: that record is not stored but counted,
        // and its line is listed with the faulty ones.
        {"a line of 8 MB",
         header + milkingDefinition + huge + milking,
         true,
         {S("2 individuella mjölkningar inlästa"), S("1 felaktig rad")},
         1},
        {"a group without a usable width",
         TTestEnvironment::ReadFile(DataFile("import_wrong_width.ads")),
         true,
         {S("Inga poster inlästa"), S("1 felaktig rad")},
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever an earlier fetch left in the tables goes.
        TCursor old(m_tables.impUtg);
        // The row is added anew for each case, as the import before it emptied the table. A
        // refused answer clears it too.
        old.Append();
        old.Field(S("IDLOPNR")).SetInteger(99);
        old.Post();
        const QString path = m_env.WriteFile(S("damaged.ads"), c.bytes);
        EXPECT_EQ(Import(path), c.milkings > 0);
        EXPECT_EQ(m_manSys->AnswerAccepted(), c.accepted);
        EXPECT_EQ(m_manSys->ResultLines(), c.result);
        EXPECT_EQ(m_tables.impUtg->RecordCount(), 0);
        EXPECT_EQ(m_tables.impMlk->RecordCount(), c.milkings);
        // For a refused answer the error file holds only the header and the closing line. The
        // lines that caused the refusal, such as the one beginning with F, are not copied into it.
        if (!c.accepted) {
            EXPECT_EQ(ErrorFile(), HeaderLines() + QStringList({S("ZN")}));
        }
    }
}

TEST_F(ManSysImport, ProgressCountsTheValueLines)
{
    QList<QPair<int, int>> calls;
    // The callback writes to a local list by reference, so it must not be called once this test
    // body has ended.
    m_manSys->SetProgressCallback([&](int position, int maximum) { calls.append({position, maximum}); });
    Import(DataFile("import_store.ads"));
    const int n = 17; // "VN" lines of the file
    ASSERT_EQ(m_manSys->ValueLineCount(), n);
    // One call with 0 before the first line, one for each of the 17 value lines and one with 0 at
    // the end, which sets the display back: 19 calls. The size is asserted because the loop
    // indexes the list.
    ASSERT_EQ(calls.size(), n + 2);
    EXPECT_EQ(calls.first(), qMakePair(0, n));
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(calls[i], qMakePair(i, n));
    EXPECT_EQ(calls.last(), qMakePair(0, n));
}

TEST_F(ManSysImport, ALargeAnswerImportedAgainGivesTheSameImport)
{
    // The records of the store test again and again, each time with other serial numbers but some
    // with the same ones, so that duplicates, replacements, rejected lines and identity errors
    // meet all over the answer.
    QStringList head;
    QStringList definitions;
    QStringList values;
    for (const QString& line : Lines(DataFile("import_store.ads"))) {
        // Lines of other kinds, such as ZN, are dropped here. A single ZN is added once at the
        // end, after all the repeated values.
        if (line.startsWith(S("DH")) || line.startsWith(S("VH")))
            head << line;
        else if (line.startsWith(S("DN")))
            definitions << line;
        else if (line.startsWith(S("VN")))
            values << line;
    }
    // The definitions come once, ahead of all values, as a value line needs its definition to have
    // been read.
    QStringList answer = head + definitions;
    for (int round = 0; round < 300; ++round) {
        for (QString line : values) {
            // The serial number takes six places from position 24, after the line type, the entity
            // number and the 16 places of the identity. In "VN055043SE-123456-0792-3000015" that
            // is "000015".
            const QString serial = line.mid(24, 6);
            bool digits = false;
            const int number = serial.toInt(&digits);
            // Every third round keeps the numbers and so repeats earlier records. In the others
            // the number grows by 100 times the round modulo 97: in round 5, 15 becomes 515 and is
            // written as "000515". Round 98 gives the same numbers as round 1. The width must stay
            // six, or the groups after it would move. A serial that is not a number is left as it
            // is.
            if (digits && round % 3 != 0)
                line.replace(24, 6, QString::number(number + round % 97 * 100).rightJustified(6, QLatin1Char('0')));
            answer << line;
        }
    }
    answer << S("ZN");
    const QString path = InData(S("repeated.ads"));
    ASSERT_TRUE(TAdis::WriteLines(path, answer));

    struct TResult
    {
        QStringList result, errorFile, identities, tables;
        bool operator==(const TResult&) const = default;
    };
    // Runs one import and copies all that can be seen of it. The error file has to be read here,
    // since the next import overwrites it.
    const auto import = [&] {
        Import(path);
        TResult r{m_manSys->ResultLines(), ErrorFile(), m_manSys->IdentityErrors(), {}};
        for (const auto& table : {m_tables.impUtg, m_tables.impSinSj, m_tables.impMlk, m_tables.impHull}) {
            TCursor cursor(table);
            r.tables << Csv::Write(cursor);
        }
        return r;
    };
    const TResult first = import();
    // The second import replaces the rows of the first.
    const TResult second = import();
    // Compared part by part, so that a failure shows where the two imports differ.
    EXPECT_EQ(second.result, first.result);
    EXPECT_EQ(second.errorFile, first.errorFile);
    EXPECT_EQ(second.identities, first.identities);
    EXPECT_EQ(second.tables, first.tables);
    // What the file holds: many rows, faulty lines and identity errors.
    EXPECT_GT(m_tables.impMlk->RecordCount(), 400);
    EXPECT_GT(first.errorFile.size(), 100);
    EXPECT_GT(first.identities.size(), 0);
}

TEST_F(ManSysImport, MissingFileIsReported)
{
    m_port.Expect(S("Filen saknas: ") + InData(S("answer.dat")), TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // An empty path makes the import fall back to the configured answer file, answer.dat in the
    // data folder, which was never written here.
    EXPECT_FALSE(Import(QString())); // the configured answer file
}

TEST_F(ManSysImport, ErrorFileThatCannotBeWrittenIsAReadingError)
{
    // Only the path of the error file is changed, to a folder that does not exist. The answer is
    // the one that imports well in DuplicatesReplacementsAndTheirCounts, so the false result comes
    // from the error file alone.
    Configure(4, {{"InFile", S("answer.dat")}, {"OutFile", m_env.Root() + S("/missing/out.dat")}});
    m_manSys->LoadSettings();
    m_port.Expect(S("Fel vid inläsning av fil"), TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(Import(DataFile("import_store.ads")));
}

TEST_F(ManSysImport, PublicDictionaryFileImportsNothing)
{
    const QString reference = QStringLiteral(DRAVIK_SHARED_REFERENCE_DIR "/adis-lkv-dictionary-2013.ads");
    // The skip leaves the test body at once, so the checks below run only where the file is
    // present.
    if (!QFileInfo::exists(reference))
        GTEST_SKIP() << "reads a file from outside the repository, which is not present: " << reference.toStdString();
    EXPECT_FALSE(Import(reference));
    EXPECT_EQ(m_manSys->ResultLines(), QStringList({S("Inga poster inlästa")}));
    EXPECT_EQ(ErrorFile(), HeaderLines() + QStringList({S("ZN")}));
}

// --- Link program ----------------------------------------------------------------------------------

class ManSysFetch : public ManSys
{
protected:
    // The preset "DelPro Link SE" with its install folder in the registry stand-in.
    void InstallLinkProgram(const QString& program)
    {
        m_install = m_env.ProgramFiles() + S("/DelPro Link SE");
        QDir().mkpath(m_install);
        if (!program.isEmpty()) {
            // A link under the name from the preset lets any program stand in for the real one.
            // With an empty name the folder is made but holds no program. A test must call this
            // helper before LoadSettings, which reads both the registry text and the settings
            // written here.
            ASSERT_TRUE(QFile::link(program, m_install + S("/DelProLink.exe")));
        }
        m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=") + m_install
                            + S("\n"));
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(S("Managementsystem"), S("Id"), 1);
        ini.WriteInteger(S("Managementsystem"), S("Method"), 0);
    }
    QString m_install;
};

TEST_F(ManSysFetch, DemoLinkProgramAnswersEveryRequestedEntity)
{
    InstallLinkProgram(S(DRAVIK_DEMO_LINK_PATH));
    TIniFile ini(m_globals.SettingsFileName());
    // Written after the helper and before LoadSettings, which turns the options into the searches
    // of the request.
    ini.WriteBool(S("Managementsystem1"), S("LimitDaysBack"), true);
    ini.WriteBool(S("Managementsystem1"), S("Import7DaysAverage"), true);
    // An answer of an earlier fetch is moved aside and stays there after a successful fetch.
    m_env.WriteFile(m_install + S("/isoout.dat"), "old answer\r\n");

    TManSys manSys(m_globals);
    manSys.LoadSettings();
    manSys.SetDates(QDate(2024, 3, 15), 60, QDate(2024, 3, 16));
    // The request has to be on disk before the link program is started, as the program answers
    // what it finds there.
    ASSERT_TRUE(manSys.WriteRequestFile());
    TImportTableSet tables;
    ASSERT_TRUE(manSys.FetchViaLinkProgram(tables)) << manSys.ResultLines().join(S(" / ")).toStdString();

    // Each stored kind must have come back at least once, so a search lost from the request shows
    // up with its number.
    for (int kind : TManSys::kStoredKinds)
        EXPECT_GT(manSys.ImportedCount(kind), 0) << "entity kind " << kind;
    EXPECT_TRUE(manSys.IdentityErrors().isEmpty());
    EXPECT_EQ(TTestEnvironment::ReadFile(m_install + S("/~infile.tmp")), QByteArray("old answer\r\n"));
    EXPECT_TRUE(QFileInfo::exists(m_install + S("/iso.log")));
    // With 7-day averages only sampled milkings are asked for, and every one has its rack place.
    TCursor milkings(tables.impMlk);
    // The filter picks the milkings whose vial position is empty or outside 1 to 60. None may be
    // left.
    milkings.SetFilter(S("KDHANDTYP = 13 AND (IDPROVKPOS = NULL OR IDPROVKPOS < 1 OR IDPROVKPOS > 60)"));
    milkings.SetFiltered(true);
    EXPECT_EQ(milkings.RecordCount(), 0);
    EXPECT_GT(tables.impHull->RecordCount(), 0);
}

TEST_F(ManSysFetch, MissingLinkProgramLeavesTheOldAnswer)
{
    InstallLinkProgram(QString());
    m_env.WriteFile(m_install + S("/isoout.dat"), "old answer\r\n");
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    m_port.Expect(S("Hittar ej programmet:\r") + m_install + S("/DelProLink.exe\rÖverföringen avbruten!"),
                  TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    TImportTableSet tables;
    EXPECT_FALSE(manSys.FetchViaLinkProgram(tables));
    EXPECT_EQ(TTestEnvironment::ReadFile(m_install + S("/isoout.dat")), QByteArray("old answer\r\n"));
    // The program is looked for before the old answer is moved aside, so there is no ~infile.tmp
    // to put back.
    EXPECT_FALSE(QFileInfo::exists(m_install + S("/~infile.tmp")));
}

TEST_F(ManSysFetch, LinkProgramThatCannotBeStartedSaysNothing)
{
    InstallLinkProgram(QString());
    // The file exists, so the message about a program that cannot be found does not come. It is
    // the start that fails, and the old answer must be in its place afterwards.
    m_env.WriteFile(m_install + S("/DelProLink.exe"), "not a program\n"); // not executable
    m_env.WriteFile(m_install + S("/isoout.dat"), "old answer\r\n");
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    TImportTableSet tables;
    EXPECT_FALSE(manSys.FetchViaLinkProgram(tables)); // and no message
    EXPECT_TRUE(m_port.Messages().isEmpty());
    EXPECT_EQ(TTestEnvironment::ReadFile(m_install + S("/isoout.dat")), QByteArray("old answer\r\n"));
    EXPECT_FALSE(QFileInfo::exists(m_install + S("/~infile.tmp")));
}

TEST_F(ManSysFetch, LinkProgramThatWritesNoAnswer)
{
    // /bin/true starts and ends well but writes nothing. The message then says that isoout.dat is
    // not there, although an old one was: it had been moved aside, so that it cannot be taken for
    // the new answer. Afterwards it is put back and ~infile.tmp is gone.
    InstallLinkProgram(S("/bin/true"));
    m_env.WriteFile(m_install + S("/isoout.dat"), "old answer\r\n");
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    m_port.Expect(S("Filen saknas: ") + m_install + S("/isoout.dat"), TMsgDlgType::Error, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    TImportTableSet tables;
    EXPECT_FALSE(manSys.FetchViaLinkProgram(tables));
    EXPECT_EQ(TTestEnvironment::ReadFile(m_install + S("/isoout.dat")), QByteArray("old answer\r\n"));
    EXPECT_FALSE(QFileInfo::exists(m_install + S("/~infile.tmp")));
}

// A link program that writes garbage or an empty answer: nothing is imported, the result says so
// without a message, and the answer of the earlier fetch is put back.
TEST_F(ManSysFetch, LinkProgramThatWritesAnUnusableAnswer)
{
    InstallLinkProgram(S(DRAVIK_DEMO_LINK_PATH));
    for (const char* mode : {"garbage", "empty"}) {
        SCOPED_TRACE(mode);
        // The variable tells the demo program which bad answer to write, and it has to be set
        // before the program is started. The object lives for one pass of the loop.
        const TScopedEnv faulty("DRAVIK_DEMO_ANSWER", QByteArray(mode));
        m_env.WriteFile(m_install + S("/isoout.dat"), "old answer\r\n");
        TManSys manSys(m_globals);
        manSys.LoadSettings();
        manSys.SetDates(QDate(2024, 3, 15), 60, QDate(2024, 3, 16));
        ASSERT_TRUE(manSys.WriteRequestFile());
        TImportTableSet tables;
        EXPECT_FALSE(manSys.FetchViaLinkProgram(tables));
        EXPECT_TRUE(m_port.Messages().isEmpty());
        // An unusable answer is reported only in the result lines, unlike an answer file that does
        // not exist, which gives an error message.
        EXPECT_EQ(manSys.ResultLines(), QStringList({S("Inga poster inlästa")}));
        EXPECT_EQ(tables.impMlk->RecordCount(), 0);
        EXPECT_EQ(TTestEnvironment::ReadFile(m_install + S("/isoout.dat")), QByteArray("old answer\r\n"));
        EXPECT_FALSE(QFileInfo::exists(m_install + S("/~infile.tmp")));
    }
}

} // namespace
