/*
 * Checks the text listings of the register: the usable samples of a scan list, and the dump of the
 * milking list to lines and to a file. Each test builds its data by hand and compares whole lines,
 * so column widths, decimal commas and blanks for empty values are all part of what is checked.
 * The line builders return their result directly, while the show and save functions are checked
 * through the scripted port and the written file.
 */
#include "list_rows.h"
#include "platform/code_page.h"
#include "register/listings.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Listings, UsableSamples)
{
    TScanSample a;
    a.cowNumber = u"12"_s;
    a.date = u"2024-03-15"_s;
    a.startTime = u"06:30:00"_s;
    a.milkingUnit = 1;
    a.rack = 2;
    a.position = 5;
    a.yield = 12.34;
    a.average = 24.85;
    a.incompleteMilkings = 1;
    // Leaves the start time, average and incomplete milkings unset, which must print as a blank
    // time, 0,00 and 0 without shifting the columns.
    TScanSample b;
    b.cowNumber = u"1234"_s;
    b.date = u"2024-03-15"_s;
    b.milkingUnit = 10;
    b.rack = 12;
    b.position = 60;
    b.yield = 9.5;
    const TScanList list = {a, b};

    const QStringList expected = {
        u"Löpnr:    Datum:     Tid:     Mjölkningsenhet: Kassett: Position: Avkastning: Avk 24 tim: Status"_s,
        u"    12    2024-03-15 06:30:00     1    2   5  12,34  24,85    1"_s,
        u"  1234    2024-03-15             10   12  60   9,50   0,00    0"_s,
    };
    EXPECT_EQ(UsableSampleLines(list), expected);

    TScriptedUserPort port;
    // The window must show the same lines as the builder returned, under a caption that also
    // serves as the suggested file name.
    ShowUsableSamples(list);
    ASSERT_EQ(port.TextWindows().size(), 1);
    EXPECT_EQ(port.TextWindows().front().caption, u"Användbara prov"_s);
    EXPECT_EQ(port.TextWindows().front().saveFileName, u"Användbara prov"_s);
    EXPECT_EQ(port.TextWindows().front().lines, expected);
}

TEST(Listings, ListDumpHasBothPartsInEntryOrder)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TTestMilking tm;
    // Values that need rounding: 12.25 prints as 12,3 and 24.85 as 24,9 with one decimal. The
    // duration 0:07:30 prints as 07:30.
    AddRow(tm.cdsData,
           {{"CowId", Int(12)},
            {"StartDate", Day(2024, 3, 15)},
            {"StartTime", Clock(6, 30)},
            {"Duration", Clock(0, 7, 30)},
            {"MilkingUnit", Num(1)},
            {"Rack", Int(2)},
            {"Position", Int(5)},
            {"Yield", Num(12.25)},
            {"AverageYield", Num(24.85)},
            {"MilkingStatus", Int(1)},
            {"BarCode", Int(1234567)}});
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"BarCode", Int(2345678)}, {"Code1", Int(44)}});
    AddRow(tm.cdsData, {{"CowId", Int(15)}, {"StartDate", Day(2024, 3, 15)}}); // a date without a time: not listed
    AddRow(tm.cdsData,
           {{"CowId", Int(16)},
            {"StartDate", Day(2024, 3, 14)},
            {"StartTime", Clock(18, 0)},
            {"Yield", Num(9.9)},
            {"Code1", Int(73)},
            {"Code1Date", Day(2024, 3, 10)},
            {"Code2", Int(6)}});
    AddRow(tm.cdsData, {{"CowId", Int(10002)}});
    AddRow(tm.cdsData, {{"CowId", Int(20)}, {"StartTime", Clock(5, 0)}}); // a time without a date: not listed
    AddRow(tm.cdsData, {{"CowId", Int(21)}, {"Code1", Int(2)}, {"Code1Date", Day(2024, 3, 1)}, {"Notes", Txt("+")}});
    tm.cdsData.First();
    tm.cdsData.Next(); // the list's own position stays where it is

    // Rows with both a start date and a start time come first, here 12 and 16. Those with neither
    // follow, here T1, T2 and 21. Each part keeps the order of entry, so T1 comes after 16
    // although it was added before it. Null numbers print as 0, null dates and times as blanks.
    const QStringList expected = {
        u"Löpnr Startdatum Starttid Tid   Enhet Kassett Position  Avk Avk 24 t Status Streckkod Div kod 1      Datum Div kod 2"_s,
        u"   12 2024-03-15 06:30:00 07:30     1       2        5 12,3    24,9      1   1234567         0            "
        "        0"_s,
        u"   16 2024-03-14 18:00:00           0       0        0  9,9     0,0      0         0        73 2024-03-10 "
        "        6"_s,
        u"   T1                               0       0        0  0,0     0,0      0   2345678        44            "
        "        0"_s,
        u"   T2                               0       0        0  0,0     0,0      0         0         0            "
        "        0"_s,
        u"   21                               0       0        0  0,0     0,0      0         0         2 2024-03-01 "
        "        0"_s,
    };
    EXPECT_EQ(ListDumpLines(tm), expected);
    // The cursor stood on the second row before the dump and must still stand there, since the
    // user's place in the list would otherwise jump.
    EXPECT_EQ(tm.cdsData.Value(u"LastId"_s), Int(2));

    ASSERT_TRUE(SaveListDump(tm));
    // The busy indication has to be closed again once the save is done.
    EXPECT_EQ(port.BusyDepth(), 0);
    const QByteArray bytes = TTestEnvironment::ReadFile(ListDumpFileName());
    // A single byte F6 for the letter ö shows that the file is written in the code page and not in
    // UTF-8, where it would take two bytes.
    EXPECT_TRUE(bytes.startsWith("L\xF6pnr Startdatum"));
    // Every line ends in a carriage return and line feed, the last one included.
    EXPECT_EQ(bytes, TCodePage::FromUnicode(expected.join(u"\r\n"_s) + u"\r\n"_s));
}

TEST(Listings, DumpOfTankSamplesOnlyAndInSevenDayMode)
{
    TTestEnvironment env;
    TTestMilking tm;
    // Switches the average column's heading from 24 hours to 7 days, which the dump's header must
    // follow.
    tm.SetAverageYieldLabel(true);
    // T2 is added before T1 so that a listing sorted by number would fail the checks below.
    AddRow(tm.cdsData, {{"CowId", Int(10002)}, {"BarCode", Int(1)}});
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"BarCode", Int(2)}});
    const QStringList lines = ListDumpLines(tm);
    // The heading plus two rows; this must hold before the lines are indexed, so it stops the test
    // on failure.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(u"Position  Avk Avk 7 d Status"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"   T2 "_s));
    EXPECT_TRUE(lines[2].startsWith(u"   T1 "_s));
}
