// The scan list of an ordinary test milking built from imported milkings: the samples' fields and
// working order, the averages, the restart duplicates, the cap of 99 samples, the report of cows
// without an average, the position check and the closing message.

#include "import_rows.h"
#include "register/milking_tables.h"
#include "register/scan_list_build.h"
#include "register/yield_calculation.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QDate March(int day)
{
    return QDate(2024, 3, day);
}

// Shown instead of the vial count when no sample up to the test date is found.
const QString kNoData = u"Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!"_s;

// The imported data of a test milking on 20 March and its scan-list build.
struct TScanFixture
{
    TTestMilking milking;
    TYieldSettings settings;
    // Created in Build, once a test has added its milkings, and held here so that it outlives that
    // call.
    std::unique_ptr<TYieldCalculation> yields;

    // The mode decides where a cow's average comes from: the imported average rows in 7-day mode,
    // the milkings themselves in 24-hour mode.
    explicit TScanFixture(bool sevenDayMode)
    {
        settings.testDate = March(20);
        settings.sevenDayMode = sevenDayMode;
    }
    // Milkings and averages go into the same table, cdsImpMlk, so both have to be added before
    // Build runs.
    void Milking(const TImpMilking& m) { AddImpMilking(milking.cdsImpMlk, m); }
    void Average(int cow, int day, double kilograms) { AddImpAverage(milking.cdsImpMlk, cow, March(day), kilograms); }
    // The step-2 work before the scan list: the period and, in 24-hour mode, the milkings.
    TScanListBuild Build(bool testMode = false)
    {
        yields = std::make_unique<TYieldCalculation>(milking, settings);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros work only in functions
        // returning void. A failure is recorded and the build still goes on.
        EXPECT_TRUE(yields->ResolveTestPeriod());
        if (!settings.sevenDayMode) {
            EXPECT_TRUE(yields->BuildMilkings());
        }
        return BuildScanList(milking, *yields, testMode);
    }
    // Dereferences the pointer, so it may be called only after a Build that has left a scan list.
    const TScanList& List() const { return *milking.ScanList(); }
};

// "cow date start-end (duration) unit/rack/position avg yield n=count [status] [too many]".
QStringList Described(const TScanList& list)
{
    QStringList lines;
    for (const TScanSample& s : list) {
        // The five strings fill %1 to %5 in one pass, and each later arg takes the lowest marker
        // left. The yield part is a separate string and therefore starts again at %1.
        QString line = u"%1 %2 %3-%4 (%5) %6/%7/%8 avg %9"_s
                           .arg(s.cowNumber, s.date, s.startTime, s.endTime, s.duration)
                           .arg(s.milkingUnit)
                           .arg(s.rack)
                           .arg(s.position)
                           .arg(s.average)
            + u" yield %1 n=%2"_s.arg(s.yield).arg(s.sampleCount);
        // Status and "too many" appear only when set, so an expected line without them also
        // asserts that the sample has neither.
        if (s.incompleteMilkings)
            line += u" status %1"_s.arg(s.incompleteMilkings);
        if (s.tooMany)
            line += u" too many"_s;
        lines << line;
    }
    return lines;
}

void ExpectInfo(TScriptedUserPort& port, const QString& text)
{
    // Has to be called before the action that shows the message. PendingExpectations() being 0
    // afterwards proves that the message really came.
    port.Expect(text, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
}

} // namespace

TEST(BuildScanList, SamplesOfTheTestPeriodInWorkingOrder)
{
    TScriptedUserPort port;
    // Six milkings are added but four count: cow 30's on the 21st lies after the test date and cow
    // 40's has no vial.
    ExpectInfo(port, u"4  lästa provkoppar"_s);
    TScanFixture f(true);
    f.Milking({.cow = 12,
               .day = March(20),
               .time = "061500",
               .kilograms = 11.5,
               .unit = 2,
               .rack = 1,
               .position = 1,
               .duration = "000730"});
    // Sample number 75 counts on across racks: position 15 of rack 2.
    f.Milking({.cow = 7,
               .day = March(20),
               .time = "055000",
               .kilograms = 9.0,
               .rack = 2,
               .sampleNumber = 75,
               .position = 15});
    // Added third but listed first: the order is unit, rack, position (1/1/3, 1/1/4, 1/2/15,
    // 2/1/1), whatever the date or the order of import.
    f.Milking({.cow = 7, .day = March(19), .time = "175000", .kilograms = 8.0, .rack = 1, .position = 3});
    // A milking just before midnight ends on the next day.
    f.Milking({.cow = 30,
               .day = March(20),
               .time = "235500",
               .kilograms = 12.0,
               .rack = 1,
               .position = 4,
               .duration = "000730"});
    f.Milking({.cow = 30, .day = March(21), .time = "060000", .kilograms = 12.0, .rack = 1, .position = 5});
    f.Milking({.cow = 40, .day = March(20), .time = "060000", .kilograms = 10.0}); // no vial
    f.Average(12, 20, 25.0);
    // Cow 7 has an average for each of its sample days. The one of the 20th, 31.5, replaces 30 on
    // the sample of the 19th as well.
    f.Average(7, 19, 30.0);
    f.Average(7, 20, 31.5);
    f.Average(30, 20, 28.0);

    const TScanListBuild build = f.Build();

    EXPECT_TRUE(build.ok);
    EXPECT_FALSE(build.seriousError);
    // Cow 7's samples both carry the average of its latest sample.
    EXPECT_EQ(Described(f.List()),
              (QStringList{
                  u"7 2024-03-19 17:50:00-17:57:00 (00:07:00) 1/1/3 avg 31.5 yield 8 n=2"_s,
                  u"30 2024-03-20 23:55:00-00:02:30 (00:07:30) 1/1/4 avg 28 yield 12 n=1"_s,
                  u"7 2024-03-20 05:50:00-05:57:00 (00:07:00) 1/2/15 avg 31.5 yield 9 n=2"_s,
                  u"12 2024-03-20 06:15:00-06:22:30 (00:07:30) 2/1/1 avg 25 yield 11.5 n=1"_s,
              }));
    // Each pair is unit and rack, listed once although rack 1 of unit 1 holds two samples. The
    // first pair is also the rack shown.
    EXPECT_EQ(f.milking.RackList(), (TRackList{{1, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(build.shownRack, (TRackId{1, 1}));
    EXPECT_EQ(build.cap.tooMany, 0);
    EXPECT_EQ(build.cap.withinLimit, 4);
    // No report of missing averages: cow 40 has none, but without a vial it is not in the list
    // either.
    EXPECT_TRUE(port.TextWindows().isEmpty());
    EXPECT_EQ(port.PendingExpectations(), 0);
}

TEST(BuildScanList, ACowNumberIsNeverCut)
{
    // A running number longer than a cow number stays whole: cut to four characters, the vial of
    // 12345 would become one of cow 1234.
    TScriptedUserPort port;
    ExpectInfo(port, u"1  lästa provkoppar"_s);
    TScanFixture f(true);
    f.Milking({.cow = 12345, .day = March(20), .time = "061500", .kilograms = 11.5, .rack = 1, .position = 1});
    f.Average(12345, 20, 25.0);
    ASSERT_TRUE(f.Build().ok);
    ASSERT_EQ(f.List().size(), 1);
    EXPECT_EQ(f.List()[0].cowNumber, u"12345"_s);
}

TEST(BuildScanList, TwentyFourHourYieldOfTheLatestSampleForAllSamplesOfTheCow)
{
    TScriptedUserPort port;
    ExpectInfo(port, u"2  lästa provkoppar"_s);
    TScanFixture f(false);
    // Complete milkings every 12 hours from the 14th; the last one, on the 20th, gives 14 kg.
    for (int day = 14; day <= 20; ++day) {
        // Rack and position 0 mean a milking without a vial. Only the evening of the 19th
        // (position 2) and the morning of the 20th (position 1) have one, so 13 milkings give two
        // samples.
        f.Milking({.cow = 3,
                   .day = March(day),
                   .time = "060000",
                   .kilograms = day == 20 ? 14.0 : 10.0,
                   .rack = day == 20 ? 1 : 0,
                   .position = day == 20 ? 1 : 0});
        if (day < 20)
            f.Milking({.cow = 3,
                       .day = March(day),
                       .time = "180000",
                       .kilograms = 10.0,
                       .rack = day == 19 ? 1 : 0,
                       .position = day == 19 ? 2 : 0});
    }

    ASSERT_TRUE(f.Build().ok);

    ASSERT_EQ(f.List().size(), 2);
    // The formula takes the last eight milkings: 7 * 10 + 14 = 84 kg over 8 * 12 = 96 hours, and
    // 84 / 96 * 24 = 21.0. List()[0] is the latest sample, as it stands at position 1.
    const QString hours = u"(12,0+12,0+12,0+12,0+12,0+12,0+12,0+12,0)*24="_s;
    EXPECT_EQ(f.List()[0].info, u"(10+10+10+10+10+10+10+14)/"_s + hours + u"21,0"_s);
    EXPECT_EQ(f.List()[0].average, 21.0);
    // By the same formula the sample of the 19th would come to 80 / 96 * 24 = 20.0 on its own, so
    // 21.0 shows that the value was taken over.
    EXPECT_EQ(f.List()[1].average, 21.0); // the latest sample's, with its formula
    EXPECT_EQ(f.List()[1].info, f.List()[0].info);
    EXPECT_TRUE(port.TextWindows().isEmpty());
}

// A cow misses a yield only when its latest sample has none: an earlier sample without one takes
// the latest's average and formula, and the cow is not reported.
TEST(BuildScanList, ACowIsReportedWithoutYieldOnlyAfterItsLatestSampleHadItsChance)
{
    TScriptedUserPort port;
    ExpectInfo(port, u"4  lästa provkoppar"_s);
    TScanFixture f(false);
    for (int day = 11; day <= 20; ++day) {
        for (const char* time : {"060000", "180000"}) {
            // The first character of the time tells morning from evening. Cow 3 gets one vial at
            // its very first milking, position 1, and one on the morning of the 20th, position 2.
            const bool first = day == 11 && time[0] == '0'; // no interval yet: no yield
            const bool last = day == 20 && time[0] == '0';
            f.Milking({.cow = 3,
                       .day = March(day),
                       .time = time,
                       .kilograms = 10.0,
                       .rack = first || last ? 1 : 0,
                       .position = first ? 1 : (last ? 2 : 0)});
        }
    }
    // Cow 4: a yield early, none at its latest sample (the first milking after a gap of four days).
    for (int day = 11; day <= 14; ++day) {
        // Only the evening milking of the 14th carries a vial, at position 3. By then cow 4 has
        // been milked every 12 hours for four days.
        f.Milking({.cow = 4, .day = March(day), .time = "070000", .kilograms = 20.0});
        f.Milking({.cow = 4,
                   .day = March(day),
                   .time = "190000",
                   .kilograms = 20.0,
                   .rack = day == 14 ? 1 : 0,
                   .position = day == 14 ? 3 : 0});
    }
    f.Milking({.cow = 4, .day = March(19), .time = "070000", .kilograms = 20.0, .rack = 1, .position = 4});

    ASSERT_TRUE(f.Build().ok);

    // An ASSERT, since the lines below index four elements. The list is printed on failure to show
    // which sample is missing or extra.
    ASSERT_EQ(f.List().size(), 4) << Described(f.List()).join(u'\n').toStdString();
    // Position 1, cow 3's first milking, has no yield of its own and takes over that of position
    // 2: 10 kg every 12 hours makes 20 kg in 24.
    EXPECT_EQ(f.List()[0].average, 20.0) << Described(f.List()).join(u'\n').toStdString();
    EXPECT_EQ(f.List()[0].info, f.List()[1].info);
    EXPECT_FALSE(f.List()[0].info.isEmpty());
    // The latest sample decides in this direction too: cow 4's earlier sample also ends up with 0,
    // and its two samples give one line in the report.
    EXPECT_EQ(f.List()[2].average, 0.0);
    EXPECT_EQ(f.List()[3].average, 0.0);
    ASSERT_EQ(port.TextWindows().size(), 1);
    EXPECT_EQ(port.TextWindows().front().lines, QStringList{u"Ko:    4 saknar beräknad 24 tim avkastning"_s});
}

TEST(BuildScanList, RestartDuplicatesAtPositionsOneTwoTwoThree)
{
    TScriptedUserPort port;
    // Four vials go in and three are counted, so the message gives the number left after the
    // duplicate is removed.
    ExpectInfo(port, u"3  lästa provkoppar"_s);
    TScanFixture f(true);
    f.Milking({.cow = 1, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
    // Position 2 occurs twice, with cow 2 on the 19th and cow 3 on the 20th, and cow 2 turns up
    // again at position 3. That pattern marks the older vial of cow 2 as the duplicate, and its n
    // drops to 1.
    f.Milking({.cow = 2, .day = March(19), .time = "060000", .kilograms = 10, .rack = 1, .position = 2});
    f.Milking({.cow = 3, .day = March(20), .time = "070000", .kilograms = 10, .rack = 1, .position = 2});
    f.Milking({.cow = 2, .day = March(20), .time = "080000", .kilograms = 10, .rack = 1, .position = 3});
    for (int cow : {1, 2, 3})
        f.Average(cow, 20, 20.0);
    f.Average(2, 19, 20.0);

    ASSERT_TRUE(f.Build().ok);

    EXPECT_EQ(Described(f.List()),
              (QStringList{
                  u"1 2024-03-20 06:00:00-06:07:00 (00:07:00) 1/1/1 avg 20 yield 10 n=1"_s,
                  u"3 2024-03-20 07:00:00-07:07:00 (00:07:00) 1/1/2 avg 20 yield 10 n=1"_s,
                  u"2 2024-03-20 08:00:00-08:07:00 (00:07:00) 1/1/3 avg 20 yield 10 n=1"_s,
              }));
    ASSERT_EQ(port.TextWindows().size(), 1);
    const TTextWindowContent& w = port.TextWindows().front();
    EXPECT_EQ(w.caption, u"Dubbelprov som tagits bort efter omstartad provning"_s);
    EXPECT_EQ(w.saveFileName, u"Borttagna prov"_s);
    // The removed sample is named in full, with its own date and time, so it can still be traced
    // once it has left the list.
    EXPECT_EQ(w.erasedLines,
              QStringList{u"Löpnr:   2 Datum:2024-03-19 Tid:06:00:00 Enhet:    1 Kassett:1 Position: 2"_s});
}

TEST(BuildScanList, ACowWith101SamplesKeeps99)
{
    TScriptedUserPort port;
    // The message counts all 101 vials, including the two beyond the cap.
    ExpectInfo(port, u"101  lästa provkoppar"_s);
    TScanFixture f(true);
    // 60 vials in rack 1 and 41 in rack 2, one every 10 minutes from midnight.
    for (int i = 0; i < 101; ++i) {
        // i / 6 gives the hour and i % 6 * 10 the minutes: i = 100 is 16 and 40. The named array
        // keeps the bytes alive for the pointer that constData() hands to the milking.
        const QByteArray time = QStringLiteral("%1%200")
                                    .arg(i / 6, 2, 10, QLatin1Char('0'))
                                    .arg(i % 6 * 10, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        // Position starts again at 1 in the second rack: i = 59 is 1/60, i = 60 is 2/1 and i = 100
        // is 2/41.
        f.Milking({.cow = 5,
                   .day = March(20),
                   .time = time.constData(),
                   .kilograms = 3.0,
                   .rack = i < 60 ? 1 : 2,
                   .position = i % 60 + 1});
    }
    f.Average(5, 20, 30.0);

    const TScanListBuild build = f.Build();

    ASSERT_TRUE(build.ok);
    ASSERT_EQ(f.List().size(), 101);
    QList<int> flagged;
    for (const TScanSample& s : f.List()) {
        // The cap flags samples and removes none. All 101 stay in the list, and the count reads 99
        // on the flagged ones too.
        EXPECT_EQ(s.sampleCount, 99);
        // Packs rack and position into one number; 241 is rack 2, position 41. Positions end at
        // 60, so two vials cannot collide.
        if (s.tooMany)
            flagged << s.rack * 100 + s.position;
    }
    EXPECT_EQ(flagged, (QList<int>{240, 241})); // the last two in cow order
    EXPECT_EQ(build.cap.tooMany, 2);
    EXPECT_EQ(build.cap.withinLimit, 99);
}

TEST(BuildScanList, CowsWithoutAnAverageAreReportedOnce)
{
    struct TCase
    {
        bool sevenDayMode;
        QStringList log;
    };
    const TCase cases[] = {
        {true, {u"Ko:    7 saknar medelavkastning 7 dygn"_s, u"Ko:    9 saknar medelavkastning 7 dygn"_s}},
        // Without milkings before the samples no cow has a 24-hour yield.
        {false,
         {u"Ko:    7 saknar beräknad 24 tim avkastning"_s, u"Ko:    8 saknar beräknad 24 tim avkastning"_s,
          u"Ko:    9 saknar beräknad 24 tim avkastning"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sevenDayMode ? "7-day" : "24-hour");
        // A new port per case, so the window count below starts from zero in both modes.
        TScriptedUserPort port;
        ExpectInfo(port, u"5  lästa provkoppar"_s);
        TScanFixture f(c.sevenDayMode);
        // Three vials of one cow, to show that the report has one line per cow and not per sample.
        for (int position = 1; position <= 3; ++position)
            f.Milking({.cow = 7, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = position});
        f.Milking({.cow = 8, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 4});
        f.Milking({.cow = 9, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 5});
        // Without a vial this milking is neither counted among the five nor reported, although cow
        // 99 has no average.
        f.Milking({.cow = 99, .day = March(15), .time = "060000", .kilograms = 10}); // the data reach the 15th
        // Spares cow 8 in 7-day mode only. In 24-hour mode imported averages are not used, so cow
        // 8 is reported as well.
        f.Average(8, 20, 22.0);

        ASSERT_TRUE(f.Build().ok);

        ASSERT_EQ(port.TextWindows().size(), 1);
        const TTextWindowContent& w = port.TextWindows().front();
        EXPECT_EQ(w.caption, u"Information"_s);
        EXPECT_EQ(w.saveFileName, u"Loggfil"_s);
        EXPECT_EQ(w.lines, c.log);
        EXPECT_FALSE(w.erasedShown);
    }
}

TEST(BuildScanList, APositionBeyondTheRackIsASeriousError)
{
    struct TCase
    {
        int rack;
        int sampleNumber;
        QString line;
        int position = 7; // the web API's bottle position; none from an ADIS answer whose vial does not fit
    };
    // With 60 positions per rack counted on across racks, rack 1 ends at 60 and rack 3 starts at
    // 121. So 75 is too high for the first and 75 and 120 too low for the third. The report names
    // the sample number, not the bottle position.
    const TCase cases[] = {
        {1, 75, u"Enhet:     1 Kassett: 1 Position: 75 är större än max position i kassett (60)"_s},
        {3, 120, u"Enhet:     1 Kassett: 3 Position: 120 är större än max position i kassett (60)"_s},
        {3, 75, u"Enhet:     1 Kassett: 3 Position: 75 är större än max position i kassett (60)"_s, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TScriptedUserPort port; // no closing message
        TScanFixture f(true);
        // A sample that fits: one bad position is enough to fail the whole build.
        f.Milking({.cow = 1, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
        f.Milking({.cow = 2,
                   .day = March(20),
                   .time = "070000",
                   .kilograms = 10,
                   .rack = c.rack,
                   .sampleNumber = c.sampleNumber,
                   .position = c.position});
        f.Average(1, 20, 20.0);

        const TScanListBuild build = f.Build();

        EXPECT_FALSE(build.ok);
        EXPECT_TRUE(build.seriousError);
        // Cow 2 has no average either, yet the position error is the one window shown.
        ASSERT_EQ(port.TextWindows().size(), 1);
        EXPECT_EQ(port.TextWindows().front().caption, u"Allvarliga fel"_s);
        EXPECT_EQ(port.TextWindows().front().saveFileName, u"Loggfil"_s);
        EXPECT_EQ(port.TextWindows().front().lines, QStringList{c.line});
        EXPECT_TRUE(f.milking.RackList().isEmpty());
        EXPECT_TRUE(port.Messages().isEmpty());
    }
}

TEST(BuildScanList, NoSampleUpToTheTestDate)
{
    TScriptedUserPort port;
    ExpectInfo(port, kNoData);
    TScanFixture f(true);
    // One vial, but a day after the test date; the milking on the test date itself has none.
    // Neither gives a sample.
    f.Milking({.cow = 1, .day = March(21), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
    f.Milking({.cow = 1, .day = March(20), .time = "060000", .kilograms = 10});
    f.Average(1, 20, 20.0);

    const TScanListBuild build = f.Build();

    EXPECT_FALSE(build.ok);
    // Finding nothing fails the build without counting as a serious error, unlike a position
    // beyond the rack.
    EXPECT_FALSE(build.seriousError);
    ASSERT_NE(f.milking.ScanList(), nullptr); // a scan list exists, empty
    EXPECT_TRUE(f.List().isEmpty());
    EXPECT_EQ(port.PendingExpectations(), 0);
}

TEST(BuildScanList, TestModeListsTheUsableSamplesAfterTheLog)
{
    TScriptedUserPort port;
    ExpectInfo(port, u"2  lästa provkoppar"_s);
    TScanFixture f(true);
    f.Milking({.cow = 7, .day = March(20), .time = "060000", .kilograms = 10, .rack = 1, .position = 1});
    f.Milking({.cow = 8, .day = March(20), .time = "070000", .kilograms = 12.25, .rack = 1, .position = 2});
    f.Average(8, 20, 22.5);

    ASSERT_TRUE(f.Build(true).ok);

    ASSERT_EQ(port.TextWindows().size(), 2);
    EXPECT_EQ(port.TextWindows()[0].caption, u"Information"_s);
    EXPECT_EQ(port.TextWindows()[0].lines, QStringList{u"Ko:    7 saknar medelavkastning 7 dygn"_s});
    // Test mode adds this second window; cow 7, just reported as lacking an average, is still
    // listed in it, with 0,00.
    const TTextWindowContent& usable = port.TextWindows()[1];
    EXPECT_EQ(usable.caption, u"Användbara prov"_s);
    EXPECT_EQ(usable.saveFileName, u"Användbara prov"_s);
    ASSERT_EQ(usable.lines.size(), 3);
    // Kilograms and average have two decimals and the locale's comma, and the columns are padded
    // with blanks, so the spacing is part of the expected text.
    EXPECT_EQ(usable.lines[1], u"     7    2024-03-20 06:00:00     1    1   1  10,00   0,00    0"_s);
    EXPECT_EQ(usable.lines[2], u"     8    2024-03-20 07:00:00     1    1   2  12,25  22,50    0"_s);
}
