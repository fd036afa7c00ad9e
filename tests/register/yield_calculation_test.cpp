// The test period, the individual milkings with their intervals, the 24-hour yield and its formula,
// the average of a sample and the list of calculations.

#include "dataset/table.h"
#include "list_rows.h"
#include "platform/clock.h"
#include "register/milking_tables.h"
#include "register/yield_calculation.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QDate March(int day)
{
    return QDate(2024, 3, day);
}

// One imported individual milking. An unset status is what the import leaves for the code 00, a
// complete milking.
struct TImpMilking
{
    int cow;
    QDate day;
    const char* time; // compact "hhmmss"
    double kilograms;
    std::optional<int> status = std::nullopt;
    int rack = 0;
    int sampleNumber = 0;
    int position = 0;
};

void AddMilking(TCursor& imp, const TImpMilking& m)
{
    imp.Append();
    imp.Field(u"KDHANDTYP"_s).SetInteger(13);
    imp.Field(u"IDLOPNR"_s).SetFloat(m.cow);
    imp.Field(u"DAMJLKN"_s).SetDate(m.day);
    if (m.time)
        imp.Field(u"TIMJLKN"_s).SetString(QString::fromLatin1(m.time));
    imp.Field(u"TIMLKDUR"_s).SetString(u"000700"_s);
    imp.Field(u"VIMLK"_s).SetFloat(m.kilograms);
    imp.Field(u"IDUNITNR"_s).SetInteger(1);
    if (m.status)
        imp.Field(u"KDSTMJLKN"_s).SetInteger(*m.status);
    if (m.rack)
        imp.Field(u"IDRACKNR"_s).SetInteger(m.rack);
    if (m.sampleNumber)
        imp.Field(u"IDPROVKNR"_s).SetInteger(m.sampleNumber);
    if (m.position)
        imp.Field(u"IDPROVKPOS"_s).SetInteger(m.position);
    imp.Post();
}

void AddAverage(TCursor& imp, int cow, const QDate& day, double kilograms)
{
    imp.Append();
    imp.Field(u"KDHANDTYP"_s).SetInteger(12);
    imp.Field(u"IDLOPNR"_s).SetFloat(cow);
    imp.Field(u"DAMJLKN"_s).SetDate(day);
    imp.Field(u"TIMJLKN"_s).SetString(u"060000"_s);
    imp.Field(u"VIMLK"_s).SetFloat(kilograms);
    imp.Post();
}

TYieldSettings Settings(const QDate& testDate, bool sevenDayMode = false, bool withoutAnalysis = false)
{
    TYieldSettings s;
    s.testDate = testDate;
    s.sevenDayMode = sevenDayMode;
    s.withoutAnalysis = withoutAnalysis;
    return s;
}

// The milkings of cdsMilkings as "cow date time status yield | prev | between | hours | position".
QStringList MilkingLines(TTestMilking& milking)
{
    TCursor rows(milking.cdsMilkings.TablePtr());
    QStringList lines;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        lines << u"%1 %2 %3 %4 %5 | %6 | %7 | %8 | %9"_s.arg(
            rows.Field(u"CowId"_s).AsString(), rows.Field(u"StartDate"_s).AsString(),
            rows.Field(u"StartTime"_s).AsString(), rows.Field(u"MilkingStatus"_s).AsString(),
            rows.Field(u"Yield"_s).AsString(), rows.Field(u"PrevMilkingDateTime"_s).AsString(),
            rows.Field(u"YieldBetweenMilkings"_s).AsString(), rows.Field(u"TimeBetweenMilkings"_s).AsString(),
            rows.Field(u"Position"_s).AsString());
    }
    return lines;
}

} // namespace

// --- Test period -------------------------------------------------------------------------------

TEST(ResolveTestPeriod, PeriodEndsOnTheTestDateAndTheChecksReportWhatIsMissing)
{
    struct TCase
    {
        const char* name;
        int firstImportedDay; // a milking without vial on this day starts the data
        int firstUsableDay;   // milkings with a vial from this day to the 20th
        QDate testDate;       // the date box
        bool sevenDayMode;
        int sevenDayRowDay; // 0: none
        QString message;    // empty: the period resolves
        QDate from;
        QDate to;
    };
    const QString noData = u"Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!"_s;
    const TCase cases[] = {
        // MilkTestDays 5 and the 20th: the period is the 16th to the 20th, and the 24-hour mode
        // needs data from the 11th.
        {"five days", 10, 10, March(20), false, 0, {}, March(16), March(20)},
        {"data from the 11th", 11, 12, March(20), false, 0, {}, March(16), March(20)},
        {"data from the 12th", 12, 12, March(20), false, 0,
         u"Det saknas nödvändig data för att beräkna 24 tim avkastning!\r\r"
         "Det måste finnas mjölkningar fr o m 2024-03-11 t o m 2024-03-20"_s,
         March(16), March(20)},
        {"usable from the 18th", 10, 18, March(20), false, 0, {}, March(18), March(20)},
        {"test date after the data", 10, 10, March(21), false, 0, noData, March(17), March(21)},
        {"no date box: the last usable day", 10, 10, QDate(), false, 0, {}, March(16), March(20)},
        {"7-day row of the test date", 15, 15, March(20), true, 20, {}, March(16), March(20)},
        {"7-day row of another day", 15, 15, March(20), true, 19, u"Data för medelavkastning 7 dygn saknas!"_s,
         March(16), March(20)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserPort port;
        if (!c.message.isEmpty())
            port.Expect(c.message, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TTestMilking milking;
        AddMilking(milking.cdsImpMlk, {1, March(c.firstImportedDay), "060000", 10.0});
        for (int day = c.firstUsableDay; day <= 20; ++day)
            AddMilking(milking.cdsImpMlk, {1, March(day), "070000", 10.0, std::nullopt, 1, day, day});
        if (c.sevenDayRowDay)
            AddAverage(milking.cdsImpMlk, 1, March(c.sevenDayRowDay), 25.0);
        // A later milking without a vial is no usable milking of an ordinary test.
        AddMilking(milking.cdsImpMlk, {1, March(20), "230000", 10.0});

        TYieldCalculation yields(milking, Settings(c.testDate, c.sevenDayMode));
        EXPECT_EQ(yields.ResolveTestPeriod(), c.message.isEmpty());
        EXPECT_EQ(yields.TestPeriodFrom(), c.from);
        EXPECT_EQ(yields.TestPeriodTo(), c.to);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

// A milking whose date could not be read is neither the earliest imported day nor a usable one:
// the 24-hour mode still finds the data before the period missing.
TEST(ResolveTestPeriod, AMilkingWithoutADateIsNeverTheEarliest)
{
    for (const QDate& testDate : {March(20), QDate()}) {
        SCOPED_TRACE(testDate.isValid() ? "test date" : "no test date");
        TScriptedUserPort port;
        port.Expect(u"Det saknas nödvändig data för att beräkna 24 tim avkastning!\r\r"
                    "Det måste finnas mjölkningar fr o m 2024-03-11 t o m 2024-03-20"_s,
                    TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TTestMilking milking;
        for (int day = 14; day <= 20; ++day)
            AddMilking(milking.cdsImpMlk, {1, March(day), "070000", 10.0, std::nullopt, 1, day, day});
        AddMilking(milking.cdsImpMlk, {2, QDate(), "070000", 10.0, std::nullopt, 1, 30, 30}); // the date unread
        TYieldCalculation yields(milking, Settings(testDate));
        EXPECT_FALSE(yields.ResolveTestPeriod());
        EXPECT_EQ(yields.TestPeriodFrom(), March(16));
        EXPECT_EQ(yields.TestPeriodTo(), March(20));
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

TEST(ResolveTestPeriod, WithoutAnalysisAndNoDateTheTestDayIsYesterday)
{
    TClock::SetFixed(March(21));
    TScriptedUserPort port;
    TTestMilking milking;
    for (int day = 10; day <= 21; ++day)
        AddMilking(milking.cdsImpMlk, {3, March(day), "060000", 11.0});
    TYieldCalculation yields(milking, Settings(QDate(), false, true));
    EXPECT_TRUE(yields.ResolveTestPeriod());
    EXPECT_EQ(yields.TestPeriodFrom(), March(20));
    EXPECT_EQ(yields.TestPeriodTo(), March(20));
    TClock::Reset();
}

// --- Milkings ----------------------------------------------------------------------------------

TEST(BuildMilkings, MilkIsBookedBetweenCompleteMilkings)
{
    TScriptedUserPort port;
    TTestMilking milking;
    TCursor& imp = milking.cdsImpMlk;
    // Cow 4: an incomplete milking before the first complete one belongs to no interval; the
    // incomplete one at 12:00 counts in the interval that ends at 16:21.
    AddMilking(imp, {4, March(15), "030000", 2.0, 1});
    AddMilking(imp, {4, March(15), "060000", 10.0, 0, 2, 75});
    AddMilking(imp, {4, March(15), "120000", 3.0, 2, 1, 0, 7});
    AddMilking(imp, {4, March(15), "162100", 8.0});
    AddMilking(imp, {4, March(15), "225100", 120.0}); // beyond 99.9 kg: no yield
    AddMilking(imp, {4, March(15), nullptr, 9.0});    // without a start time: left out
    // Cow 5 starts anew; its milking before the period's data is not read.
    AddMilking(imp, {5, March(9), "060000", 9.0});
    AddMilking(imp, {5, March(16), "050000", 9.0});
    AddMilking(imp, {5, March(16), "0500", 8.0}); // a time that does not convert
    AddMilking(imp, {5, March(16), "170000", 7.0});
    AddMilking(imp, {5, March(21), "060000", 7.0}); // after the test date
    AddAverage(imp, 5, March(16), 30.0);

    TYieldCalculation yields(milking, Settings(March(20)));
    ASSERT_TRUE(yields.ResolveTestPeriod());
    ASSERT_TRUE(yields.BuildMilkings());

    const QStringList expected = {
        u"4 2024-03-15 03:00:00 1 2 |  |  |  | "_s,
        u"4 2024-03-15 06:00:00 0 10 |  |  |  | 15"_s,
        u"4 2024-03-15 12:00:00 2 3 |  |  |  | 7"_s,
        u"4 2024-03-15 16:21:00 0 8 | 2024-03-15 06:00:00 | 11 | 10,3 | "_s,
        u"4 2024-03-15 22:51:00 0 0 | 2024-03-15 16:21:00 | 0 | 6,5 | "_s,
        // "0500" sorts before "050000"; it has no start, so the milk after it is timed from 05:00.
        u"5 2024-03-16  0 8 |  |  |  | "_s,
        u"5 2024-03-16 05:00:00 0 9 |  |  |  | "_s,
        u"5 2024-03-16 17:00:00 0 7 | 2024-03-16 05:00:00 | 7 | 12 | "_s,
    };
    EXPECT_EQ(MilkingLines(milking), expected);
}

// --- 24-hour yield -----------------------------------------------------------------------------

namespace {

struct TYieldCase
{
    const char* name;
    std::vector<TImpMilking> milkings; // of cow 7
    const char* lastTime;              // the cow's last milking on the 20th
    std::optional<double> yield;
    QString formula;
    int incomplete;
};

class CalcYield24h : public testing::TestWithParam<TYieldCase>
{};

TEST_P(CalcYield24h, EdgeCases)
{
    const TYieldCase& c = GetParam();
    TScriptedUserPort port;
    TTestMilking milking;
    AddMilking(milking.cdsImpMlk, {1, March(10), "060000", 10.0}); // the data reach back far enough
    for (const TImpMilking& m : c.milkings)
        AddMilking(milking.cdsImpMlk, m);
    TYieldCalculation yields(milking, Settings(March(20)));
    ASSERT_TRUE(yields.ResolveTestPeriod());
    ASSERT_TRUE(yields.BuildMilkings());

    const TYield24h r = yields.CalcYield24h(7, QString::fromLatin1(c.lastTime), March(20));
    EXPECT_EQ(r.yield, c.yield);
    EXPECT_EQ(r.formula, c.formula);
    EXPECT_EQ(r.incompleteMilkings, c.incomplete);
}

const TYieldCase kYieldCases[] = {
    {"only incomplete milkings",
     {{7, March(19), "060000", 10.0, 1}, {7, March(19), "180000", 9.0, 1}, {7, March(20), "060000", 9.5, 3}},
     "060000",
     std::nullopt,
     {},
     0},
    {"complete milkings more than a day apart",
     {{7, March(18), "050000", 10.0}, {7, March(19), "060000", 11.0}, {7, March(20), "070000", 12.0}},
     "070000",
     std::nullopt,
     {},
     0},
    {"23.9 hours",
     {{7, March(20), "000000", 10.0}, {7, March(20), "120000", 10.0}, {7, March(20), "235400", 12.0}},
     "235400",
     std::nullopt,
     {},
     0},
    {"24.0 hours",
     {{7, March(19), "120000", 10.0}, {7, March(20), "000000", 10.0}, {7, March(20), "120000", 12.0}},
     "120000",
     22.0,
     u"(10+12)/(12,0+12,0)*24=22,0"_s,
     0},
    // 10.5, 11.2 and 2.3 hours with 12.3, 10.1 and 2.5 kg; the incomplete milking in the second
    // interval adds its 4 kg to it and shows as a term of its own.
    {"an incomplete milking between two complete ones",
     {{7, March(19), "060000", 10.0},
      {7, March(19), "163000", 12.3},
      {7, March(19), "220000", 4.0, 1},
      {7, March(20), "034200", 6.1},
      {7, March(20), "060000", 2.5}},
     "060000",
     24.9,
     u"(12,3+0,0+10,1+2,5)/(10,5+0,0+11,2+2,3)*24=24,9"_s,
     1},
    {"a time that does not convert",
     {{7, March(19), "060000", 10.0}, {7, March(20), "060000", 12.0}},
     "0600",
     std::nullopt,
     {},
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CalcYield24h, testing::ValuesIn(kYieldCases),
                         [](const testing::TestParamInfo<TYieldCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

} // namespace

TEST(CalcYield24hWindow, StartsNinetyFiveHoursBeforeTheMilking)
{
    TScriptedUserPort port;
    TTestMilking milking;
    AddMilking(milking.cdsImpMlk, {1, March(10), "060000", 10.0});
    // Intervals: 12 h ending 16th 07:00, 1 h ending 08:00, 24 h ending 17th 08:00, 48 h ending
    // 19th 08:00 (a day without milkings), 23 h ending 20th 07:00.
    for (const TImpMilking& m : std::vector<TImpMilking>{{7, March(15), "190000", 10.0},
                                                         {7, March(16), "070000", 50.0},
                                                         {7, March(16), "080000", 1.0},
                                                         {7, March(17), "080000", 24.0},
                                                         {7, March(19), "080000", 30.0},
                                                         {7, March(20), "070000", 23.0}})
        AddMilking(milking.cdsImpMlk, m);
    TYieldCalculation yields(milking, Settings(March(20)));
    ASSERT_TRUE(yields.ResolveTestPeriod());
    ASSERT_TRUE(yields.BuildMilkings());

    // From 16th 08:00 (95 hours before 20th 07:00) on: the milking at 08:00 starts it.
    const TYield24h r = yields.CalcYield24h(7, u"070000"_s, March(20));
    EXPECT_EQ(r.formula, u"(1+24+30+23)/(1,0+24,0+48,0+23,0)*24=19,5"_s);
    ASSERT_TRUE(r.yield);
    EXPECT_DOUBLE_EQ(*r.yield, 19.5);
    // A minute later the milking at 08:00 on the 16th has left the window, and the interval of
    // exactly a day that ends at 08:00 on the 17th starts the calculation.
    const TYield24h later = yields.CalcYield24h(7, u"070100"_s, March(20));
    EXPECT_EQ(later.formula, u"(24+30+23)/(24,0+48,0+23,0)*24=19,5"_s);
}

// --- Average of a sample -------------------------------------------------------------------------

TEST(AverageOfSample, SevenDayModeTakesTheRowOfTheCowAndTheDay)
{
    TScriptedUserPort port;
    TTestMilking milking;
    TCursor& imp = milking.cdsImpMlk;
    // Sampled milkings from the 15th: the period runs from the 16th to the 20th.
    AddMilking(imp, {8, March(15), "060000", 12.0, std::nullopt, 1, 2, 2});
    AddMilking(imp, {8, March(20), "060000", 12.0, std::nullopt, 1, 3, 3});
    // Two 7-day rows of cow 8, one of cow 9 before the period.
    AddAverage(imp, 8, March(19), 25.5);
    AddAverage(imp, 8, March(20), 27.0);
    AddAverage(imp, 9, March(15), 30.0);
    AddAverage(imp, 9, March(20), 0.0);
    TYieldCalculation yields(milking, Settings(March(20), true));
    ASSERT_TRUE(yields.ResolveTestPeriod());
    ASSERT_EQ(yields.TestPeriodFrom(), March(16));

    struct TCase
    {
        int cow;
        QDate day;
        double average;
    };
    const TCase cases[] = {{8, March(20), 27.0}, {8, March(19), 25.5}, {9, March(15), 0.0}, {10, March(20), 0.0}};
    for (const TCase& c : cases) {
        const TSampleAverage a = yields.AverageOfSample(c.cow, c.day, u"060000"_s);
        EXPECT_EQ(a.average, c.average) << c.cow << " " << c.day.toString().toStdString();
        EXPECT_EQ(a.incompleteMilkings, 0);
        EXPECT_TRUE(a.info.isEmpty());
    }
}

TEST(AverageOfSample, TwentyFourHourModeKeepsTheFormulaWhenItIsShown)
{
    TScriptedUserPort port;
    TTestMilking milking;
    TCursor& imp = milking.cdsImpMlk;
    AddMilking(imp, {1, March(10), "060000", 10.0});
    for (const TImpMilking& m : std::vector<TImpMilking>{{7, March(19), "060000", 10.0},
                                                         {7, March(19), "180000", 11.0, 1},
                                                         {7, March(20), "060000", 12.0, std::nullopt, 1, 5, 5},
                                                         {6, March(20), "060000", 12.0, 1, 1, 6, 6}})
        AddMilking(imp, m);

    TYieldSettings shown = Settings(March(20));
    shown.showAvgYieldCalcHint = false;
    shown.showAvgYieldCalcGrid = false;
    shown.showAvgYieldCalcDlg = true;
    TYieldSettings hidden = shown;
    hidden.showAvgYieldCalcDlg = false;
    for (const TYieldSettings& settings : {shown, hidden}) {
        TYieldCalculation yields(milking, settings);
        ASSERT_TRUE(yields.ResolveTestPeriod());
        ASSERT_TRUE(yields.BuildMilkings());
        const TSampleAverage a = yields.AverageOfSample(7, March(20), u"060000"_s);
        EXPECT_EQ(a.average, 23.0);
        EXPECT_EQ(a.incompleteMilkings, 0); // the incomplete milking lies before the start
        EXPECT_EQ(a.info, settings.KeepsFormula() ? u"(23)/(24,0)*24=23,0"_s : QString());
        // A cow without a yield gets 0.
        const TSampleAverage none = yields.AverageOfSample(6, March(20), u"060000"_s);
        EXPECT_EQ(none.average, 0.0);
        EXPECT_TRUE(none.info.isEmpty());
    }
}

TEST(UseLatestAverage, EverySampleOfACowGetsTheAverageOfItsLatest)
{
    const auto sample = [](const char* cow, const char* date, const char* time, double average) {
        TScanSample s;
        s.cowNumber = QString::fromLatin1(cow);
        s.date = QString::fromLatin1(date);
        s.startTime = QString::fromLatin1(time);
        s.average = average;
        return s;
    };
    TScanList list = {
        sample("5", "2024-03-15", "08:00:00", 20.0),
        sample("5", "2024-03-16", "05:00:00", 30.0),
        sample("6", "2024-03-16", "05:00:00", 18.0),
        sample("5", "2024-03-16", "06:00:00", 0.0), // the latest: every sample of cow 5 gets 0
        sample("7", "2024-03-15", "23:00:00", 22.0),
        sample("7", "2024-03-16", "01:00:00", 21.0),
        sample("8", "1979-12-31", "06:00:00", 12.0), // before 1980: never the latest
        sample("8", "1979-12-30", "06:00:00", 13.0),
    };
    UseLatestAverage(list);
    QList<double> averages;
    for (const TScanSample& s : list)
        averages << s.average;
    EXPECT_EQ(averages, (QList<double>{0.0, 0.0, 18.0, 0.0, 21.0, 21.0, 12.0, 13.0}));

    // The average goes with its formula and its incomplete milkings.
    TScanList pair = {sample("9", "2024-03-15", "08:00:00", 20.0), sample("9", "2024-03-16", "08:00:00", 25.0)};
    pair[0].info = u"(10)/(12,0)*24=20,0"_s;
    pair[1].info = u"(12,5+0,0)/(12,0+0,0)*24=25,0"_s;
    pair[1].incompleteMilkings = 1;
    UseLatestAverage(pair);
    EXPECT_EQ(pair[0].average, 25.0);
    EXPECT_EQ(pair[0].info, pair[1].info);
    EXPECT_EQ(pair[0].incompleteMilkings, 1);
}

TEST(ShowYieldCalculations, ListsTheFormulaOfEveryRowWithAStart)
{
    TScriptedUserPort port;
    TTestMilking milking;
    AddRow(milking.cdsData,
           {{"CowId", Int(12)},
            {"StartDate", Day(2024, 3, 20)},
            {"StartTime", Clock(6, 0)},
            {"Info", Txt("(23)/(24,0)*24=23,0")}});
    AddRow(milking.cdsData, {{"CowId", Int(3)}, {"StartDate", Day(2024, 3, 20)}, {"StartTime", Clock(6, 0)}});
    AddRow(milking.cdsData,
           {{"CowId", Int(1234)},
            {"StartDate", Day(2024, 3, 19)},
            {"StartTime", Clock(22, 5)},
            {"Info", Txt("(10+12)/(12,0+12,0)*24=22,0")}});
    AddRow(milking.cdsData, {{"CowId", Int(4)}, {"StartDate", Day(2024, 3, 20)}});

    ShowYieldCalculations(milking.cdsData);

    ASSERT_EQ(port.TextWindows().size(), 1);
    const TTextWindowContent& w = port.TextWindows().front();
    EXPECT_EQ(w.caption, u"Beräkning av 24 tim avkastning"_s);
    EXPECT_EQ(w.saveFileName, u"AverageYieldCalculation"_s);
    EXPECT_EQ(w.lines,
              (QStringList{u"Ko: 1234 2024-03-19 22:05:00 (10+12)/(12,0+12,0)*24=22,0"_s,
                           u"Ko:    3 2024-03-20 06:00:00 "_s, u"Ko:   12 2024-03-20 06:00:00 (23)/(24,0)*24=23,0"_s}));
    EXPECT_EQ(port.BusyDepth(), 0);
}

TEST(ShowYieldCalculations, NothingIsShownWithoutRows)
{
    TScriptedUserPort port;
    TTestMilking milking;
    AddRow(milking.cdsData, {{"CowId", Int(4)}, {"StartDate", Day(2024, 3, 20)}});
    ShowYieldCalculations(milking.cdsData);
    EXPECT_TRUE(port.TextWindows().isEmpty());
}
