// dravik-tool scanlist and build-list: a fixture answer with a restarted sampling, and an answer of
// the demo link program through build-list and list-export.

#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString ScanFixture()
{
    return QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/scanlist.ads");
}

} // namespace

// Cow 32's vial of the 19th was left in place 2 of rack 1 by a restart; cow 33 has no average;
// cow 34's vial 75 is place 15 of rack 2; cow 35 gave no sample.
TEST(DravikToolScanList, TheScanListInWorkingOrderAndItsWindows)
{
    TTestEnvironment env;
    struct TCase
    {
        QStringList options;
        QStringList out;
    };
    const QString header = S("cow,date,start,end,duration,unit,rack,position,average,yield,incomplete,count,toomany");
    const QString removed = S("Löpnr:  32 Datum:2024-03-19 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 2");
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
        EXPECT_EQ(r.err, S("4  lästa provkoppar\n"));
    }
}

TEST(DravikToolScanList, AFailedBuildExitsWithOne)
{
    TTestEnvironment env;
    const TToolResult r = RunTool({S("scanlist"), ScanFixture(), S("--test-date"), S("2024-03-21"), S("--seven-day")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, S("Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!\n"));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(DravikToolScanList, Usage)
{
    TTestEnvironment env;
    EXPECT_EQ(RunTool({S("scanlist"), ScanFixture()}).exitCode, 2);
    EXPECT_EQ(RunTool({S("scanlist"), ScanFixture(), S("--test-date"), S("20.3.2024")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("scanlist"), S("--test-date"), S("2024-03-20")}).exitCode, 2);
}
