// dravik-tool adis-import and adis-request.

#include "foundation/globals.h"
#include "mansys/adis_syntax.h"
#include "platform/ini_file.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Runs the adis-import and adis-request commands of dravik-tool and checks the exit code, the
// printed text and the files left in the data folder. The settings decide which management system
// is active and what its exchange files are called, so a test that needs one calls
// ActivateSystem() before RunTool(). Import is fed stored answer files and also writes an error
// file, while the request written is compared with a stored example. Exit code 0 means done, 1
// that nothing was imported or the work failed, and 2 wrong usage.
QString DataFile(const char* name)
{
    return QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/") + QLatin1String(name);
}

class DravikToolAdis : public testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with globals
    // that were not created.
    void SetUp() override { ASSERT_TRUE(m_globals.Create()); }

    // System 4 with its exchange files in the data folder.
    void ActivateSystem(bool import7)
    {
        // InFile is the answer named in the request's ON line. OutFile is the request that
        // adis-request writes and that an import overwrites with its error file. Names without a
        // folder end up in the data folder.
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(S("Managementsystem"), S("Id"), 4);
        ini.WriteString(S("Managementsystem4"), S("InFile"), S("answer.dat"));
        ini.WriteString(S("Managementsystem4"), S("OutFile"), S("request.dat"));
        ini.WriteBool(S("Managementsystem4"), S("Import7DaysAverage"), import7);
    }
    // Uses the platform's separator because the result is compared as text with the path the tool
    // prints.
    QString InData(const char* name) const { return m_env.DataFolder() + QDir::separator() + QLatin1String(name); }

    // Declared before m_globals, so the environment is set up before the globals are constructed
    // and outlives them.
    TTestEnvironment m_env;
    TGlobals m_globals;
};

TEST_F(DravikToolAdis, ImportPrintsTheResultTheIdentityErrorsAndTheTables)
{
    // The setting for 7-day averages is off, yet the averages in the answer are still counted in
    // the result.
    ActivateSystem(false);
    const TToolResult r = RunTool({S("adis-import"), DataFile("import_store.ads")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString today = QDate::currentDate().toString(S("yyyy-MM-dd"));
    // The counts can exceed the rows: 2 "utgångar" are read but one row is listed. In the milkings
    // a rack holds 60 vials, so vial 75 in rack 2 has position 75 - 60 = 15 and vial 120 has 60.
    // Vial 75 with rack 3, which would start at 121, has an empty position.
    const QStringList expected = {
        S("2 utgångar inlästa"),
        S("2 sinläggningar inlästa"),
        S("3 7-dygnsmedelvärden inlästa"),
        S("5 individuella mjölkningar inlästa"),
        S("4 hullbedömningar inlästa"),
        S("1 felaktig rad"),
        S("1 felaktig identitet"),
        S("Identitet saknas för löpnummer: 11"),
        S("cdsImpUtg"),
        S("IDNUMMER,KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAHAND,DAOVERF,FELTEXT,KDFELSTAT,KDUTGH,KDUTGB1,KDUTGB2,"
          "KOPSENR"),
        S(",3,SE-123456-0789,12,") + today + S(",2024-03-10,,,,46,,,"),
        S("cdsImpSinSj"),
        S("IDNUMMER,KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAHAND,DAOVERF,FELTEXT,KDFELSTAT,KDDIAGN,BETJM"),
        S(",9,SE-123456-0790,13,") + today + S(",2024-03-01,,,,,"),
        S("cdsImpMlk"),
        S("DAIMPORT,DAMJLKN,DAOVERF,FELTEXT,IDFODID,IDLOPNR,IDNUMMER,IDPROVKNR,IDUNITNR,IDRACKNR,IDPROVKPOS,KDHANDTYP,"
          "KDSTMJLKN,TIMJLKN,TIMLKDUR,VIMLK"),
        today + S(",2024-03-15,,,SE-123456-0791,14,,6,1,1,6,12,,061500,,26.1"),
        today + S(",2024-03-15,,,SE-123456-0792,15,,75,1,2,15,13,,060000,000700,12.5"),
        today + S(",2024-03-15,,,SE-123456-0792,15,,75,1,3,,13,,140000,000700,11.8"),
        today + S(",2024-03-14,,,SE-123456-0792,15,,120,1,2,60,13,1,210000,000700,10.1"),
        today + S(",2024-03-14,,,SE-123456-0792,15,,60,1,1,60,13,,093000,000700,9.7"),
        S("cdsImpHull"),
        S("idnummer,kdhandtyp,idfodid,idlopnr,daimport,dahand,daoverf,feltext,kdfelstat,kdhull"),
        S(",22,SE-123456-0793,16,") + today + S(",2024-03-10,,,,3.5"),
    };
    EXPECT_EQ(r.OutLines(), expected);

    // The error file takes the place of the configured request file.
    QStringList errorFile;
    // One pair of header lines, one definition, one returned record and the end line. The record
    // is the one reported above: number 11, its identity filled with '?'.
    ASSERT_TRUE(TAdis::ReadLines(InData("request.dat"), &errorFile));
    ASSERT_EQ(errorFile.size(), 5);
    EXPECT_TRUE(errorFile[0].startsWith(S("DH990001")));
    EXPECT_TRUE(errorFile[1].startsWith(S("VH990001")));
    EXPECT_TRUE(errorFile[2].startsWith(S("DF055025")));
    EXPECT_TRUE(errorFile[3].startsWith(S("VF055025????????????????000011")));
    EXPECT_EQ(errorFile[4], S("ZN"));
}

TEST_F(DravikToolAdis, ImportOfNothingExitsWithOne)
{
    // Without a management system the error file goes to the data folder.
    const TToolResult r = RunTool({S("adis-import"), DataFile("import_not_accepted.ads")});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.OutLines();
    // One result line and two lines for each of four tables: 1 + 4 * 2 = 9. The assertion also
    // guards the indexing below.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], S("Inga poster inlästa"));
    EXPECT_EQ(lines[1], S("cdsImpUtg"));
    EXPECT_EQ(lines.size(), 9); // a name and a header line per table
    QStringList errorFile;
    ASSERT_TRUE(TAdis::ReadLines(InData("isoout.dat"), &errorFile));
    // With no faulty record only the two header lines and the end line remain.
    EXPECT_EQ(errorFile.size(), 3);
    EXPECT_EQ(errorFile.last(), S("ZN"));
}

TEST_F(DravikToolAdis, ImportFailuresAndUsage)
{
    // The message goes to standard error alone, so standard output stays empty for a caller that
    // reads the tables.
    const TToolResult missing = RunTool({S("adis-import"), m_env.Root() + S("/none.ads")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, S("Filen saknas: ") + m_env.Root() + S("/none.ads\n"));
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(RunTool({S("adis-import")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("adis-import"), S("a"), S("b")}).exitCode, 2);

    // An answer larger than the size limit is not read.
    m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nMaxAnswerMB=1\n"));
    // One byte over the limit: 1 MB is 1024 * 1024 = 1048576 bytes.
    const QString big = m_env.WriteFile(S("big.ads"), QByteArray(1024 * 1024 + 1, '\n'));
    const TToolResult large = RunTool({S("adis-import"), big});
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_EQ(large.err, S("Svarsfilen %1 är större än 1 MB och har inte lästs in. Kontakta kundsupport.\n").arg(big));
}

TEST_F(DravikToolAdis, RequestWritesTheActiveSystemsRequest)
{
    // The stored example asks for the 7-day averages, so they must be switched on for the two
    // requests to be equal.
    ActivateSystem(true);
    const TToolResult r = RunTool(
        {S("adis-request"), S("--test-date"), S("2024-03-15"), S("--today"), S("2024-03-16")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(), QStringList({InData("request.dat")}));
    QStringList written;
    QStringList expected;
    ASSERT_TRUE(TAdis::ReadLines(InData("request.dat"), &written));
    ASSERT_TRUE(TAdis::ReadLines(DataFile("request_example.ads"), &expected));
    ASSERT_EQ(written.size(), expected.size());
    expected[1] = written[1]; // the header values hold the moment the request was made
    expected[2] = S("ON") + InData("answer.dat");
    EXPECT_EQ(written, expected);

    // Days back only matter when they are limited.
    TIniFile(m_globals.SettingsFileName()).WriteBool(S("Managementsystem4"), S("LimitDaysBack"), true);
    // 30 days back from 2024-03-15 is 2024-02-14, as February has 29 days that year. The expected
    // lines end with these two dates as lower and upper bound.
    ASSERT_EQ(RunTool({S("adis-request"), S("--test-date"), S("2024-03-15"), S("--days-back"), S("30")}).exitCode, 0);
    ASSERT_TRUE(TAdis::ReadLines(InData("request.dat"), &written));
    EXPECT_TRUE(written.contains(S("SN055025009000380802024021420240315")));
    EXPECT_TRUE(written.contains(S("SN055034009000440802024021420240315")));
    // The most the dialog takes: 999 days back from 2024-03-15 is 2021-06-20.
    ASSERT_EQ(RunTool({S("adis-request"), S("--test-date"), S("2024-03-15"), S("--days-back"), S("999")}).exitCode, 0);
    ASSERT_TRUE(TAdis::ReadLines(InData("request.dat"), &written));
    EXPECT_TRUE(written.contains(S("SN055025009000380802021062020240315")));
}

TEST_F(DravikToolAdis, RequestUsageAndNoSystem)
{
    // The test date is required and must exist in the calendar, which 2024-02-30 does not. Days
    // back must be a number from 0 to 999, so -1 and 1000 lie just outside.
    for (const QStringList& args :
         {QStringList{S("adis-request")}, QStringList{S("adis-request"), S("--test-date")},
          QStringList{S("adis-request"), S("--test-date"), S("2024-02-30")},
          QStringList{S("adis-request"), S("--test-date"), S("2024-03-15"), S("--days-back"), S("x")},
          QStringList{S("adis-request"), S("--test-date"), S("2024-03-15"), S("--days-back"), S("1000")},
          QStringList{S("adis-request"), S("--test-date"), S("2024-03-15"), S("--days-back"), S("-1")},
          QStringList{S("adis-request"), S("--today"), S("2024-03-15")},
          QStringList{S("adis-request"), S("--test-date"), S("2024-03-15"), S("--what"), S("1")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(S("usage: "))) << r.err.toStdString();
    }
    // The arguments are right but no system has been activated, so this is a failure (1) and not
    // wrong usage (2).
    const TToolResult r = RunTool({S("adis-request"), S("--test-date"), S("2024-03-15")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(S("no management system"))) << r.err.toStdString();
}

} // namespace
