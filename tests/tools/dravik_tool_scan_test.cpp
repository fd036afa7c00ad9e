// dravik-tool scanlist and build-list: a fixture answer with a restarted sampling, and an answer of
// the demo link program through build-list and list-export.

#include "dataset/csv.h"
#include "mansys/adis_syntax.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString ScanFixture()
{
    return QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/scanlist.ads");
}

} // namespace

// Cow 32's vial of the 19th was left in place 2 of rack 1 by a restart; cow 33 has no average;
// cow 34's vial 75 is place 15 of rack 2; cow 35 gave no sample.
TEST(DravikToolScanList, TheScanListInWorkingOrderAndItsWindows)
{
    // Not used by name later in this test; it is here for what its constructor and destructor do
    // around the tool runs.
    TTestEnvironment env;
    struct TCase
    {
        QStringList options;
        QStringList out;
    };
    const QString header = S("cow,date,start,end,duration,unit,rack,position,average,yield,incomplete,count,toomany");
    const QString removed = S("Löpnr:  32 Datum:2024-03-19 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 2");
    // Rows go by unit, rack and position and not by cow number, so cow 33 in place 2 comes before
    // cow 32 in place 3, and unit 2 comes last. Lines with # open the windows: first the removed
    // double sample of the 19th, then the cows without an average, which show 0 in that column.
    // With --seven-day that is cow 33 alone; without it the yield is calculated from the milkings,
    // and three cows lack it.
    const TCase cases[] = {
        {{S("--seven-day")},
         {header, S("31,2024-03-20,06:00:00,06:07:00,00:07:00,1,1,1,25.5,12.5,0,1,0"),
          S("33,2024-03-20,07:00:00,07:07:00,00:07:00,1,1,2,0,10,0,1,0"),
          S("32,2024-03-20,08:00:00,08:07:00,00:07:00,1,1,3,26,11,0,1,0"),
          S("34,2024-03-20,05:00:00,05:07:00,00:07:00,2,2,15,30,9,0,1,0"),
          S("# Dubbelprov som tagits bort efter omstartad provning"), removed, S("# Information"),
          S("Ko:   33 saknar medelavkastning 7 dygn")}},
        // Only cow 31 was milked often enough for a 24-hour yield: (10 + 12.5) kg in 24 hours.
        {{},
         {header, S("31,2024-03-20,06:00:00,06:07:00,00:07:00,1,1,1,22.5,12.5,0,1,0"),
          S("33,2024-03-20,07:00:00,07:07:00,00:07:00,1,1,2,0,10,0,1,0"),
          S("32,2024-03-20,08:00:00,08:07:00,00:07:00,1,1,3,0,11,0,1,0"),
          S("34,2024-03-20,05:00:00,05:07:00,00:07:00,2,2,15,0,9,0,1,0"),
          S("# Dubbelprov som tagits bort efter omstartad provning"), removed, S("# Information"),
          S("Ko:   33 saknar beräknad 24 tim avkastning"), S("Ko:   32 saknar beräknad 24 tim avkastning"),
          S("Ko:   34 saknar beräknad 24 tim avkastning")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const TToolResult r = RunTool(QStringList{S("scanlist"), ScanFixture(), S("--test-date"), S("2024-03-20")}
                                      + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.OutLines(), c.out);
        // The count of vials goes to the error output even on success, so the normal output keeps
        // only the list and its windows. It is 4, as many as the rows shown, without the removed
        // vial of cow 32.
        EXPECT_EQ(r.err, S("4  lästa provkoppar\n"));
    }
}

// Cow 34's vial 75 said to be in rack 3, where it does not fit: the import gives it no position,
// and the scan list reports it as the web API's positions are reported, never dropping it silently.
TEST(DravikToolScanList, AVialThatDoesNotFitItsRackIsReported)
{
    TTestEnvironment env;
    QByteArray answer = TTestEnvironment::ReadFile(ScanFixture());
    const QByteArray rack2 = "VN055043SE-123456-0934  00003420240320050000000700090000200000200000000000007500";
    ASSERT_TRUE(answer.contains(rack2));
    answer.replace(rack2, "VN055043SE-123456-0934  00003420240320050000000700090000200000300000000000007500");
    const QString path = env.WriteFile(S("rack3.ads"), answer);
    const TToolResult r = RunTool({S("scanlist"), path, S("--test-date"), S("2024-03-20"), S("--seven-day")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.OutLines(),
              QStringList({S("# Allvarliga fel"),
                           S("Enhet:     2 Kassett: 3 Position: 75 är större än max position i kassett (60)")}));
}

TEST(DravikToolScanList, AFailedBuildExitsWithOne)
{
    TTestEnvironment env;
    // The date is well formed but gives no test milking data, so this is a failure with code 1 and
    // not a usage error. Not even the header is printed.
    const TToolResult r = RunTool({S("scanlist"), ScanFixture(), S("--test-date"), S("2024-03-21"), S("--seven-day")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, S("Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!\n"));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(DravikToolScanList, Usage)
{
    TTestEnvironment env;
    EXPECT_EQ(RunTool({S("scanlist"), ScanFixture()}).exitCode, 2);
    // 20.3.2024 is not in the ISO form and is refused with code 2, just like a missing date or a
    // missing answer file.
    EXPECT_EQ(RunTool({S("scanlist"), ScanFixture(), S("--test-date"), S("20.3.2024")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("scanlist"), S("--test-date"), S("2024-03-20")}).exitCode, 2);
}

namespace {

// The rows of a list-export as maps of field to text.
QList<QMap<QString, QString>> ExportedRows(const QString& listFile)
{
    const TToolResult r = RunTool({S("list-export"), listFile});
    // EXPECT and not ASSERT, because GoogleTest's fatal macros return without a value and cannot
    // stand in a function that returns one. After a failed export the function still returns what
    // could be parsed.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QMap<QString, QString>> rows;
    // Parses the whole text and not line by line, since a quoted cell may hold a comma or a line
    // break.
    const QList<QStringList> lines = Csv::Parse(r.out);
    if (lines.isEmpty())
        return rows;
    const QStringList& header = lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QMap<QString, QString> row;
        // Stops at the shorter of header and row. A cell that is absent from the map reads as an
        // empty text through value(), the same as an empty cell.
        for (qsizetype c = 0; c < header.size() && c < lines[i].size(); ++c)
            row.insert(header[c], lines[i][c]);
        rows << row;
    }
    return rows;
}

} // namespace

TEST(DravikToolBuildList, TypedRowsFirstThenTheScanList)
{
    TTestEnvironment env;
    const QString typed = env.WriteFile(S("typed.csv"), "CowId,AverageYield\n100,20\n10001,\n");
    const QString list = env.Root() + S("/list.xml");
    const TToolResult r = RunTool({S("build-list"), ScanFixture(), list, S("--test-date"), S("2024-03-20"),
                                   S("--seven-day"), S("--typed"), typed});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const TToolResult exported = RunTool({S("list-export"), list});
    ASSERT_EQ(exported.exitCode, 0);
    // The typed rows get LastId 1 and 2 and Imported 0; the scan rows follow as 3 to 6 with
    // Imported 1, in the order scanlist gives: 31, 33, 32, 34. Cow 33, which scanlist shows with
    // average 0, has a blank AverageYield here and a note instead.
    EXPECT_EQ(exported.OutLines(),
              (QStringList{
                  S("CowId,StartDate,StartTime,Duration,MilkingUnit,Rack,Position,Yield,AverageYield,MilkingStatus,"
                    "Milkings,BarCode,Code1,Code1Date,Code2,Notes,LastId,Info,EndTime,TooManyMilkings,Reclamed,Empty,"
                    "Imported"),
                  S("100,,,,,,,,20,,,,,,,,1,,,0,0,0,0"),
                  S("10001,,,,,,,,,,,,,,,,2,,,0,0,0,0"),
                  S("31,2024-03-20,06:00:00,00:07:00,1,1,1,12.5,25.5,,1,,,,,,3,,06:07:00,0,0,0,1"),
                  S("33,2024-03-20,07:00:00,00:07:00,1,1,2,10,,,1,,,,,Saknar 24 tim avkastning,4,,07:07:00,0,0,0,1"),
                  S("32,2024-03-20,08:00:00,00:07:00,1,1,3,11,26,,1,,,,,,5,,08:07:00,0,0,0,1"),
                  S("34,2024-03-20,05:00:00,00:07:00,2,2,15,9,30,,1,,,,,,6,,05:07:00,0,0,0,1"),
              }));
    // The data folder's list is not touched by the tool.
    EXPECT_FALSE(QFileInfo::exists(env.DataFolder() + S("/data.xml")));
}

TEST(DravikToolBuildList, WithoutAnalysisEveryCowMilkedOnTheTestDate)
{
    TTestEnvironment env;
    const QString list = env.Root() + S("/list.xml");
    const TToolResult r = RunTool(
        {S("build-list"), ScanFixture(), list, S("--test-date"), S("2024-03-20"), S("--without-analysis")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const TToolResult exported = RunTool({S("list-export"), list});
    ASSERT_EQ(exported.exitCode, 0);
    const QStringList lines = exported.OutLines();
    // One row per cow in cow order and without vial places, so cow 35 appears though it gave no
    // sample. The note of cow 31 shows its calculation: 10 + 12.5 kg over 12 + 12 hours, times 24,
    // is 22.5. It is written with decimal commas and is therefore quoted in the CSV.
    EXPECT_EQ(lines.mid(1),
              (QStringList{
                  S("31,2024-03-20,06:00:00,,,,,,22.5,,,,,,,,1,\"(10+12,5)/(12,0+12,0)*24=22,5\",,0,0,0,1"),
                  S("32,2024-03-20,08:00:00,,,,,,,,,,,,,Saknar 24 tim avkastning,2,,,0,0,0,1"),
                  S("33,2024-03-20,07:00:00,,,,,,,,,,,,,Saknar 24 tim avkastning,3,,,0,0,0,1"),
                  S("34,2024-03-20,05:00:00,,,,,,,,,,,,,Saknar 24 tim avkastning,4,,,0,0,0,1"),
                  S("35,2024-03-20,09:00:00,,,,,,,,,,,,,Saknar 24 tim avkastning,5,,,0,0,0,1"),
              }));
}

TEST(DravikToolBuildList, FailuresAndUsage)
{
    TTestEnvironment env;
    const QString list = env.Root() + S("/list.xml");
    const TToolResult late = RunTool({S("build-list"), ScanFixture(), list, S("--test-date"), S("2024-03-21")});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_EQ(late.err, S("Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!\n"));
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_EQ(RunTool({S("build-list"), ScanFixture(), S("--test-date"), S("2024-03-20")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("build-list"), ScanFixture(), list, S("--test-date"), S("2024-03-20"), S("--typed")}).exitCode,
              2);
    // A typed file that does not exist is a failure with code 1, whereas --typed without a value
    // above is a usage error.
    EXPECT_EQ(RunTool({S("build-list"), ScanFixture(), list, S("--test-date"), S("2024-03-20"), S("--typed"),
                       env.Root() + S("/none.csv")})
                  .exitCode,
              1);
}

// All milkings of the 9th to the 15th of the demo herd (60 cows on 2 units), its dry-offs and
// 7-day averages: an ordinary test with 24-hour yields and one without analysis in 7-day mode.
TEST(DravikToolBuildList, AnswerOfTheDemoHerd)
{
    TTestEnvironment env;
    const QString root = env.Root() + QLatin1Char('/');
    QStringList request;
    ASSERT_TRUE(TAdis::ReadLines(QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/request_example.ads"), &request));
    // Entries 1 and 2 of the example hold the time of its making and the path of the answer file,
    // so both are replaced: the header gets a fixed time and the ON line the path in this test's
    // folder.
    request[1] = S(
        "VH990001DD      2000    20240316101500Dravik                  1.0.0.0                         ZUNPM22 ");
    request[2] = S("ON") + root + S("answer.dat");
    for (QString& line : request) {
        // The range 20240309 to 20240315 covers seven days and ends on the test date used below.
        if (line.startsWith(S("SN055043"))) // every milking, not only the sampled ones, from the 9th
            line = S("SN05504300900054080") + S("2024030920240315");
    }
    ASSERT_TRUE(TAdis::WriteLines(root + S("request.dat"), request));
    QProcess demo;
    demo.start(QStringLiteral(DRAVIK_DEMO_LINK_PATH),
               {S("-f"), root + S("request.dat"), S("-o"), root + S("answer.dat"), S("-l"), root + S("iso.log")});
    // Gives false when the program cannot start or runs longer than 60 seconds; exitCode() has a
    // meaning only after the program has finished.
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    // The ordinary test: one row per vial of the scan list, then the dry cows.
    const TToolResult scan = RunTool({S("scanlist"), root + S("answer.dat"), S("--test-date"), S("2024-03-15")});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    qsizetype vials = 0;
    for (const QString& line : scan.OutLines().mid(1))
        vials += line.startsWith(QLatin1Char('#')) ? 0 : 1;
    const TToolResult built = RunTool(
        {S("build-list"), root + S("answer.dat"), root + S("list.xml"), S("--test-date"), S("2024-03-15")});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    const QList<QMap<QString, QString>> rows = ExportedRows(root + S("list.xml"));
    // Without a lower limit an empty scan list could pass unnoticed.
    ASSERT_GE(vials, 50);
    ASSERT_GT(rows.size(), vials); // the demo herd has dry cows
    // Rows are judged by their index, so this also fixes the order: the vials first, the dry cows
    // after them, and LastId running from 1 without a gap.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].value(S("LastId")), QString::number(i + 1));
        EXPECT_EQ(rows[i].value(S("Imported")), S("1"));
        if (i < vials) { // a vial: its place and date
            EXPECT_FALSE(rows[i].value(S("Position")).isEmpty());
            EXPECT_EQ(rows[i].value(S("StartDate")), S("2024-03-15"));
        } else { // a dry cow not milked on the test date
            // 2 is the Code1 that the summary test counts as Sinlagda.
            EXPECT_EQ(rows[i].value(S("Code1")), S("2"));
            EXPECT_TRUE(rows[i].value(S("Position")).isEmpty());
        }
    }

    // Without analysis: one row per cow with its 7-day average of the test date.
    const TToolResult plain = RunTool({S("build-list"), root + S("answer.dat"), root + S("plain.xml"), S("--test-date"),
                                       S("2024-03-15"), S("--without-analysis"), S("--seven-day")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QList<QMap<QString, QString>> cows = ExportedRows(root + S("plain.xml"));
    ASSERT_GE(cows.size(), 50);
    QSet<QString> seen;
    for (const QMap<QString, QString>& cow : cows) {
        // A cow may come only once, however many milkings the seven days hold for it.
        EXPECT_FALSE(seen.contains(cow.value(S("CowId")))) << cow.value(S("CowId")).toStdString();
        seen.insert(cow.value(S("CowId")));
        // A missing yield is accepted only for a row with Code1 2.
        EXPECT_TRUE(!cow.value(S("AverageYield")).isEmpty() || cow.value(S("Code1")) == S("2"));
    }
}
