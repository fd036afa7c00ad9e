// Building the milking list: from the scan list, from the imported milkings of a test without
// analysis (7-day averages and 24-hour yields), the dry-offs and departures, the saves after a
// build and taking the scan rows out again.

#include "dataset/database_error.h"
#include "import_rows.h"
#include "list_rows.h"
#include "platform/folders.h"
#include "register/import_tables.h"
#include "register/milking_list_build.h"
#include "register/milking_tables.h"
#include "register/yield_calculation.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QDate March(int day)
{
    return QDate(2024, 3, day);
}

// A test milking on 20 March whose period has been resolved.
struct TListFixture
{
    TTestMilking milking;
    TYieldSettings settings;
    std::unique_ptr<TYieldCalculation> yields;

    TListFixture(bool sevenDayMode, bool withoutAnalysis)
    {
        settings.testDate = March(20);
        settings.sevenDayMode = sevenDayMode;
        settings.withoutAnalysis = withoutAnalysis;
    }
    void Milking(const TImpMilking& m) { AddImpMilking(milking.cdsImpMlk, m); }
    void Average(int cow, int day, double kilograms) { AddImpAverage(milking.cdsImpMlk, cow, March(day), kilograms); }
    void DryOff(int cow, const QDate& day) { AddImpEvent(milking.cdsImpSinSj, ImportTables::KindDryOff, cow, day); }
    void Departure(int cow, const QDate& day) { AddImpEvent(milking.cdsImpUtg, ImportTables::KindDeparture, cow, day); }
    // The step-2 work before the list: the period and, in 24-hour mode, the milkings.
    void Resolve()
    {
        yields = std::make_unique<TYieldCalculation>(milking, settings);
        ASSERT_TRUE(yields->ResolveTestPeriod());
        if (!settings.sevenDayMode) {
            ASSERT_TRUE(yields->BuildMilkings());
        }
    }
    bool Build() { return BuildMilkingList(milking, *yields, {{}, false}); }
};

// The list's rows in LastId order: "LastId cow date time-end (duration) unit/rack/position yield
// avg status milkings barcode code1 code1date notes info flags".
QStringList Rows(TTestMilking& milking)
{
    TCursor rows(milking.cdsData.TablePtr());
    rows.SetIndexFieldNames(u"LastId"_s);
    QStringList lines;
    const auto text = [&rows](const char* field) { return rows.Field(QString::fromLatin1(field)).AsString(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString line = u"%1 %2 %3 %4-%5 (%6) %7/%8/%9"_s.arg(
                           text("LastId"), TTestMilking::CowLabel(rows.Value(u"CowId"_s)), text("StartDate"),
                           text("StartTime"), text("EndTime"), text("Duration"), text("MilkingUnit"), text("Rack"),
                           text("Position"))
            + u" y%1 a%2 s%3 m%4 b%5 c%6 %7 \"%8\" \"%9\""_s.arg(
                text("Yield"), text("AverageYield"), text("MilkingStatus"), text("Milkings"), text("BarCode"),
                text("Code1"), text("Code1Date"), text("Notes"), text("Info"));
        for (const char* flag : {"Empty", "TooManyMilkings", "Reclamed", "Imported"}) {
            if (rows.Value(QString::fromLatin1(flag)).AsBoolean())
                line += u' ' + QString::fromLatin1(flag);
        }
        lines << line;
    }
    return lines;
}

TScanSample Sample(const char* cow, int position, double average)
{
    TScanSample s;
    s.cowNumber = QString::fromLatin1(cow);
    s.date = u"2024-03-20"_s;
    s.startTime = u"06:00:00"_s;
    s.endTime = u"06:07:00"_s;
    s.duration = u"00:07:00"_s;
    s.milkingUnit = 1;
    s.rack = 1;
    s.position = position;
    s.yield = 12.5;
    s.average = average;
    s.sampleCount = 1;
    return s;
}

// An ordinary test on the 20th in 7-day mode whose scan list is about to be filled by hand.
void ResolveOrdinary(TListFixture& f)
{
    f.Milking({.cow = 1, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
    f.Average(1, 20, 20.0);
    f.Resolve();
}

} // namespace

TEST(BuildMilkingList, RowsFromTheScanListAfterTheTypedInRowsAndTheSameRowsWhenBuiltAgain)
{
    TScriptedUserPort port;
    TListFixture f(true, false);
    ResolveOrdinary(f);
    AddRow(f.milking.cdsData, {{"CowId", Int(100)}, {"AverageYield", Num(20)}});
    AddRow(f.milking.cdsData, {{"CowId", Int(TTestMilking::TankSample1)}, {"BarCode", Int(7654321)}});
    TScanList& scanList = f.milking.NewScanList();
    TScanSample first = Sample("7", 1, 25.5);
    first.incompleteMilkings = 2;
    first.sampleCount = 2;
    first.barCode = 1234567;
    first.info = u"(12,3+10,1)/(10,5+11,2)*24=24,8"_s;
    TScanSample second = Sample("7", 2, 0); // no average
    second.empty = true;
    second.tooMany = true;
    second.yield = 0;
    second.sampleCount = 2;
    TScanSample third = Sample("12", 3, 31.0);
    third.startTime.clear(); // unreadable in the management system
    third.endTime.clear();
    scanList << first << second << third;

    ASSERT_TRUE(f.Build());

    const QStringList expected = {
        u"1 100  - () // y a20 s m b c  \"\" \"\""_s,
        u"2 T1  - () // y a s m b7654321 c  \"\" \"\""_s,
        u"3 7 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/1 y12,5 a25,5 s2 m2 b1234567 c  \"\" "
        "\"(12,3+10,1)/(10,5+11,2)*24=24,8\" Imported"_s,
        // An empty vial gets the code "Konstruerade halter"; no average, the note instead.
        u"4 7 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/2 y a s m2 b c20  \"Saknar 24 tim avkastning\" \"\" "
        "Empty TooManyMilkings Imported"_s,
        u"5 12 2024-03-20 - (00:07:00) 1/1/3 y12,5 a31 s m1 b c  \"\" \"\" Imported"_s,
    };
    EXPECT_EQ(Rows(f.milking), expected);
    EXPECT_EQ(f.milking.FirstScanLastId(), 3);
    TCursor fourth(f.milking.cdsData.TablePtr());
    fourth.SetIndexFieldNames(u"LastId"_s);
    ASSERT_TRUE(fourth.FindKey({Int(4)}));
    EXPECT_TRUE(fourth.Value(u"Info"_s).IsNull()); // no formula, no text
    EXPECT_TRUE(f.milking.ListBuilt());
    EXPECT_FALSE(f.milking.ListBuilding());
    EXPECT_EQ(f.milking.cdsData.IndexFieldNames(), u"LastId"_s);
    EXPECT_EQ(f.milking.cdsData.Table().FieldByName(u"AverageYield"_s).DisplayLabel(), u"Avk 7 d"_s);

    // Back to the barcodes and on again: the typed-in rows stay, the scan rows come back alike.
    RemoveScanRows(f.milking);
    EXPECT_EQ(Rows(f.milking), expected.mid(0, 2));
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(Rows(f.milking), expected);

    // A row typed in after the build (as the cow-recording check's rows, not imported) stays too.
    AddRow(f.milking.cdsData, {{"CowId", Int(300)}, {"AverageYield", Num(18)}});
    RemoveScanRows(f.milking);
    EXPECT_EQ(Rows(f.milking), QStringList(expected.mid(0, 2)) << u"6 300  - () // y a18 s m b c  \"\" \"\""_s);
}

TEST(BuildMilkingList, DryOffsAndDeparturesUpToTheTestDate)
{
    TScriptedUserPort port;
    TListFixture f(true, false);
    ResolveOrdinary(f);
    TScanList& scanList = f.milking.NewScanList();
    TScanSample sampled = Sample("1", 1, 20.0);
    sampled.barCode = 1111111;
    TScanSample noBarCode = Sample("3", 3, 22.0);
    scanList << sampled << Sample("2", 2, 0) << noBarCode;
    f.DryOff(2, March(21)); // after the test date: nothing
    f.DryOff(2, March(20)); // on it: the cow without yield is dry
    f.DryOff(1, March(18)); // yield and barcode: milked, not dry
    f.DryOff(3, March(18)); // yield without a read barcode: dry
    f.DryOff(50, March(10));
    f.Departure(50, March(15)); // left before the test date: not added
    f.DryOff(51, March(10));
    f.Departure(51, March(20)); // left on the test date: not added
    f.DryOff(52, March(10));
    f.Departure(52, QDate()); // a departure without date: added
    f.DryOff(53, March(10));
    f.Departure(53, March(25)); // left after the test date: added
    f.DryOff(54, March(10));
    f.DryOff(55, March(22)); // dried off after the test date: not added
    // A dry-off of no cow is passed over.
    f.milking.cdsImpSinSj.Append();
    f.milking.cdsImpSinSj.Field(u"DAHAND"_s).SetDate(March(12));
    f.milking.cdsImpSinSj.Post();

    ASSERT_TRUE(f.Build());

    EXPECT_EQ(
        Rows(f.milking),
        (QStringList{
            u"1 1 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/1 y12,5 a20 s m1 b1111111 c  \"\" \"\" Imported"_s,
            u"2 2 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/2 y12,5 a s m1 b c2 2024-03-20 \"\" \"\" Imported"_s,
            u"3 3 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/3 y12,5 a22 s m1 b c2 2024-03-18 \"\" \"\" Imported"_s,
            u"4 52  - () // y a s m b c2 2024-03-10 \"\" \"\" Imported"_s,
            u"5 53  - () // y a s m b c2 2024-03-10 \"\" \"\" Imported"_s,
            u"6 54  - () // y a s m b c2 2024-03-10 \"\" \"\" Imported"_s,
        }));

    // The dry cows appended after the scan rows go with them.
    RemoveScanRows(f.milking);
    EXPECT_TRUE(Rows(f.milking).isEmpty());
}

TEST(BuildMilkingList, SevenDayRowsOfACowGiveItsLatestAverageOfThePeriod)
{
    struct TCase
    {
        const char* name;
        bool withoutAnalysis; // else an ordinary test without a scan list, period from the 16th
        QStringList rows;
    };
    // Cow 8 was typed in and takes the 7-day values; cow 9's latest row of the period counts.
    const QString cow8 = u"1 8 2024-03-20 06:00:00-07:00:00 () // y a19 s m b c  \"\" \"\" Imported"_s;
    const QString cow9 = u"2 9 2024-03-20 06:00:00- () // y a26 s m b c  \"\" \"\" Imported"_s;
    const TCase cases[] = {
        // Without analysis the period is the test date alone, and a cow with an average is milked.
        {"without analysis",
         true,
         {cow8, cow9, u"3 10 2024-03-20 06:00:00- () // y a18,5 s m b c  \"\" \"\" Imported"_s}},
        // An ordinary test milking also needs a barcode, which a list without scan list never has.
        {"no scan list",
         false,
         {cow8, cow9, u"3 10 2024-03-20 06:00:00- () // y a18,5 s m b c2 2024-03-19 \"\" \"\" Imported"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserPort port;
        TListFixture f(true, c.withoutAnalysis);
        f.Milking({.cow = 9, .day = March(16), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
        f.Milking({.cow = 9, .day = March(20), .time = "060000", .kilograms = 10});
        AddRow(f.milking.cdsData, {{"CowId", Int(8)}, {"StartTime", Clock(7, 0)}, {"EndTime", Clock(7, 0)}});
        f.Average(8, 20, 19.0);
        f.Average(9, 19, 24.0);
        f.Average(9, 20, 26.0);
        f.Average(9, 21, 28.0); // after the test date
        f.Average(10, 20, 18.5);
        f.DryOff(10, March(19));
        f.Resolve();

        ASSERT_TRUE(f.Build());

        EXPECT_EQ(Rows(f.milking), c.rows);
        EXPECT_FALSE(f.milking.FirstScanLastId().has_value());
    }
}

TEST(BuildMilkingList, TwentyFourHourYieldsOfTheCowsMilkedOnTheTestDate)
{
    TScriptedUserPort port;
    TListFixture f(false, true);
    // Cow 3: every 12 hours from the 14th, the milking of the evening of the 19th incomplete.
    for (int day = 14; day <= 20; ++day) {
        f.Milking({.cow = 3, .day = March(day), .time = "060000", .kilograms = day == 20 ? 14.0 : 10.0});
        if (day < 20)
            f.Milking({.cow = 3, .day = March(day), .time = "180000", .kilograms = 10.0, .status = day == 19 ? 1 : 0});
    }
    f.Milking({.cow = 4, .day = March(20), .time = "070000", .kilograms = 9.0}); // too few milkings
    f.Milking({.cow = 5, .day = March(20), .time = "080000", .kilograms = 9.0}); // typed in before
    f.Milking({.cow = 6, .day = March(20), .time = "090000", .kilograms = 0});   // no milk
    AddRow(f.milking.cdsData, {{"CowId", Int(5)}, {"Notes", Txt("typed")}});
    f.Resolve();

    ASSERT_TRUE(f.Build());

    EXPECT_EQ(Rows(f.milking),
              (QStringList{
                  u"1 5  - () // y a s m b c  \"typed\" \"\""_s,
                  u"2 3 2024-03-20 06:00:00- () // y a21 s1 m b c  \"\" "
                  "\"(10+10+10+10+10+10+0,0+24)/(12,0+12,0+12,0+12,0+12,0+12,0+0,0+24,0)*24=21,0\" Imported"_s,
                  u"3 4 2024-03-20 07:00:00- () // y a s m b c  \"Saknar 24 tim avkastning\" \"\" Imported"_s,
              }));
    EXPECT_EQ(f.milking.cdsData.Table().FieldByName(u"AverageYield"_s).DisplayLabel(), u"Avk 24 t"_s);
}

TEST(BuildMilkingList, ABuildWithRowsIsSaved)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TListFixture f(true, true);
    f.Milking({.cow = 9, .day = March(20), .time = "060000", .kilograms = 10});
    f.Average(9, 20, 26.0);
    f.milking.cdsImpHull.Append();
    f.milking.cdsImpHull.Field(u"idlopnr"_s).SetFloat(9);
    f.milking.cdsImpHull.Field(u"kdhull"_s).SetFloat(3.5);
    f.milking.cdsImpHull.Post();
    f.Resolve();
    int headerSaves = 0;
    const TListBuildSaves saves{[&headerSaves] { ++headerSaves; }, true};

    ASSERT_TRUE(BuildMilkingList(f.milking, *f.yields, saves));

    EXPECT_EQ(headerSaves, 1);
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    EXPECT_EQ(Rows(saved), Rows(f.milking));
    EXPECT_TRUE(QFileInfo::exists(TTestMilking::BcsDataFileName()));
}

TEST(BuildMilkingList, ABuildWithoutRowsSavesNothing)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TListFixture f(true, true);
    f.Milking({.cow = 9, .day = March(20), .time = "060000", .kilograms = 10});
    f.Average(9, 21, 26.0); // only after the test date
    f.Average(9, 20, 0);    // replaced below: the period check needs a row of the test date
    f.Resolve();
    TCursor averages(f.milking.cdsImpMlk.TablePtr());
    averages.SetFilter(u"KDHANDTYP = 12 AND DAMJLKN = '2024-03-20'"_s);
    averages.SetFiltered(true);
    averages.First();
    averages.Delete();
    int headerSaves = 0;

    EXPECT_FALSE(BuildMilkingList(f.milking, *f.yields, {[&headerSaves] { ++headerSaves; }, true}));

    EXPECT_EQ(headerSaves, 0);
    EXPECT_FALSE(f.milking.ListBuilt());
    EXPECT_FALSE(QFileInfo::exists(TTestMilking::MilkingListFileName()));
}

TEST(BuildMilkingList, ValuesBeyondTheFieldsRangeLeaveTheFieldEmpty)
{
    struct TCase
    {
        const char* name;
        bool withoutAnalysis;
        QStringList rows;
    };
    const TCase cases[] = {
        // Below 100 but above the fields' 99.9: no value rather than a build that stops, and an
        // average that does not fit is noted as missing.
        {"scan list",
         false,
         {u"1 7 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/1 y a s m1 b c  \"Saknar 24 tim avkastning\" \"\" Imported"_s}},
        {"7-day average of 120 kg",
         true,
         {u"1 9 2024-03-20 06:00:00- () // y a s m b c  \"Saknar 24 tim avkastning\" \"\" Imported"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserPort port;
        TListFixture f(true, c.withoutAnalysis);
        f.Milking({.cow = 9, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
        f.Average(9, 20, 120.0);
        f.Resolve();
        if (!c.withoutAnalysis) {
            TScanSample s = Sample("7", 1, 99.95);
            s.yield = 99.95;
            f.milking.NewScanList() << s;
        }

        ASSERT_TRUE(f.Build());

        EXPECT_EQ(Rows(f.milking), c.rows);
    }
}

// A running number outside 1-9999, or none, names no cow the list can hold: its rows are left out
// with a line in the build's listing, and the rest of the list is built.
TEST(BuildMilkingList, RowsOfNoCowAreLeftOutWithALine)
{
    const QString leftOut = u" har inget giltigt löpnummer (1-9999) och är inte med i listan"_s;
    const auto noCow = [](TCursor& imp, int kind, const QDate& day, double kilograms) {
        // A row without a running number, as the web API gives a milking without "serialNumberInHerd".
        imp.Append();
        imp.Field(u"KDHANDTYP"_s).SetInteger(kind);
        imp.Field(u"DAMJLKN"_s).SetDate(day);
        imp.Field(u"TIMJLKN"_s).SetString(u"050000"_s);
        imp.Field(u"VIMLK"_s).SetFloat(kilograms);
        imp.Post();
    };
    {
        SCOPED_TRACE("scan list");
        TScriptedUserPort port;
        TListFixture f(true, false);
        ResolveOrdinary(f);
        f.milking.NewScanList() << Sample("7", 1, 20.0) << Sample("12345", 2, 20.0) << Sample("", 3, 20.0)
                                << Sample("0", 4, 20.0) << Sample("9", 5, 21.0);
        f.DryOff(0, March(12));

        ASSERT_TRUE(f.Build());

        EXPECT_EQ(Rows(f.milking),
                  (QStringList{
                      u"1 7 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/1 y12,5 a20 s m1 b c  \"\" \"\" Imported"_s,
                      u"2 9 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/5 y12,5 a21 s m1 b c  \"\" \"\" Imported"_s,
                  }));
        ASSERT_EQ(port.TextWindows().size(), 1);
        EXPECT_EQ(port.TextWindows().front().caption, u"Information"_s);
        EXPECT_EQ(port.TextWindows().front().saveFileName, u"Loggfil"_s);
        EXPECT_EQ(port.TextWindows().front().lines,
                  (QStringList{
                      u"Löpnr:12345 Datum:2024-03-20 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 2"_s + leftOut,
                      u"Löpnr:     Datum:2024-03-20 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 3"_s + leftOut,
                      u"Löpnr:   0 Datum:2024-03-20 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 4"_s + leftOut,
                      u"Sinläggning Löpnr:   0 Datum:2024-03-12"_s + leftOut,
                  }));
        EXPECT_TRUE(f.milking.ListBuilt());
    }
    for (const bool sevenDayMode : {true, false}) {
        SCOPED_TRACE(sevenDayMode ? "without analysis, 7-day averages" : "without analysis, 24-hour yields");
        TScriptedUserPort port;
        TListFixture f(sevenDayMode, true);
        for (int day = 14; day <= 20; ++day) {
            for (int cow : {3, 12345, 0})
                f.Milking({.cow = cow, .day = March(day), .time = "060000", .kilograms = 10.0});
            noCow(f.milking.cdsImpMlk, 13, March(day), 10.0);
        }
        for (int cow : {3, 12345, 0})
            f.Average(cow, 20, 25.0);
        noCow(f.milking.cdsImpMlk, 12, March(20), 25.0);
        f.Resolve();

        ASSERT_TRUE(f.Build());

        ASSERT_EQ(f.milking.cdsData.RecordCount(), 1);
        f.milking.cdsData.First();
        EXPECT_EQ(f.milking.cdsData.Value(u"CowId"_s).AsInteger(), 3);
        ASSERT_EQ(port.TextWindows().size(), 1);
        EXPECT_EQ(port.TextWindows().front().lines,
                  (QStringList{u"Löpnr:     Datum:2024-03-20"_s + leftOut, u"Löpnr:   0 Datum:2024-03-20"_s + leftOut,
                               u"Löpnr:12345 Datum:2024-03-20"_s + leftOut}));
    }
}

// A 24-hour yield above what the field holds is noted as missing, never an empty cell alone.
TEST(BuildMilkingList, AYieldTheFieldCannotHoldIsNoted)
{
    TScriptedUserPort port;
    TListFixture f(false, true);
    for (int day = 14; day <= 20; ++day) {
        f.Milking({.cow = 3, .day = March(day), .time = "060000", .kilograms = 60.0});
        if (day < 20)
            f.Milking({.cow = 3, .day = March(day), .time = "180000", .kilograms = 60.0});
    }
    f.Resolve();

    ASSERT_TRUE(f.Build());

    f.milking.cdsData.First();
    EXPECT_TRUE(f.milking.cdsData.Value(u"AverageYield"_s).IsNull());
    EXPECT_EQ(f.milking.cdsData.Value(u"Notes"_s).AsText(), u"Saknar 24 tim avkastning"_s);
    EXPECT_TRUE(f.milking.cdsData.Value(u"Info"_s).AsText().endsWith(u"*24=120,0"_s))
        << f.milking.cdsData.Value(u"Info"_s).AsText().toStdString();
}

TEST(BuildMilkingList, AnErrorLeavesTheListNeitherMarkedNorFrozen)
{
    TScriptedUserPort port;
    TListFixture f(true, false);
    ResolveOrdinary(f);
    TScanSample unreadable = Sample("8", 2, 20.0);
    unreadable.date = u"inget datum"_s; // a date the list refuses
    f.milking.NewScanList() << Sample("7", 1, 20.0) << unreadable;

    EXPECT_THROW(f.Build(), EDatabaseError);

    EXPECT_FALSE(f.milking.ListBuilding());
    EXPECT_FALSE(f.milking.cdsData.ControlsDisabled());
    EXPECT_EQ(f.milking.cdsData.State(), TDataSetState::Browse);
    EXPECT_EQ(f.milking.cdsData.Table().RecordCount(), 1); // the row refused was not kept
}
