#pragma once

#include "dataset/cursor.h"
#include "register/scan_list.h"

#include <QDate>
#include <QString>

#include <optional>

class TTestMilking;

// The header values of a test milking that the yield work reads.
struct TYieldSettings
{
    QDate testDate;                   // the date box; invalid while it is empty
    bool withoutAnalysis = false;     // a test milking without analysis
    bool sevenDayMode = false;        // the management system delivers 7-day averages
    int milkTestDays = 5;             // "MilkTestDays": the longest test period in days
    bool showAvgYieldCalcDlg = false; // "ShowAvgYieldCalcDlg"
    bool showAvgYieldCalcHint = true; // "ShowAvgYieldCalcHint"
    bool showAvgYieldCalcGrid = true; // "ShowAvgYieldCalcGrid"

    // Whether any of the three ways of showing a calculation is on (the formula is then kept).
    bool KeepsFormula() const { return showAvgYieldCalcDlg || showAvgYieldCalcHint || showAvgYieldCalcGrid; }
};

// A cow's 24-hour yield: the yield (none when the milkings do not span a day), the formula as the
// program shows it, and the incomplete milkings counted in it.
struct TYield24h
{
    std::optional<double> yield;
    QString formula;
    int incompleteMilkings = 0;
};

// The average a sampled milking carries into the list.
struct TSampleAverage
{
    double average = 0; // 0 when there is none
    int incompleteMilkings = 0;
    QString info; // the formula, when it is kept
};

// The yield of one day for every cow of a test milking, from the imported milkings (cdsImpMlk):
// the test period, the individual milkings with the milk and time between complete milkings
// (cdsMilkings), and the 24-hour yield of a cow at its last milking or the 7-day average of the
// day. Messages go through the user port.
class TYieldCalculation
{
public:
    TYieldCalculation(TTestMilking& milking, const TYieldSettings& settings);

    const TYieldSettings& Settings() const { return m_settings; }

    // Fixes TestPeriodFrom and TestPeriodTo (at most MilkTestDays days ending on the test date)
    // and checks that the imported data cover what the yields need; a failed check is reported in
    // an information box and gives false.
    bool ResolveTestPeriod();
    QDate TestPeriodFrom() const { return m_from; } // invalid: none
    QDate TestPeriodTo() const { return m_to; }     // invalid: none

    // Fills cdsMilkings with the individual milkings from 5 days before the period to its end, in
    // the order cow, date, time, each complete milking after another one with the milk milked
    // since that one and its start.
    bool BuildMilkings();

    // The 24-hour yield of a cow at its milking at `date` and the compact time text "hhmmss":
    // the milk between complete milkings divided by the time they span, over the 95 hours up to
    // that milking, starting at the first interval of at most a day.
    TYield24h CalcYield24h(int cowId, const QString& timeText, const QDate& date);

    // The average of a sampled milking of the cow: in 7-day mode the 7-day average of the cow and
    // the day in the period, otherwise the 24-hour yield at the milking.
    TSampleAverage AverageOfSample(int cowId, const QDate& date, const QString& timeText);
    // The 7-day rows of the period ordered by cow and day, for AverageOfSample in 7-day mode.
    void PrepareSevenDayLookup();

private:
    // The checks of the period against the earliest and the latest imported day.
    bool CheckPeriodData(const QDate& earliest, const QDate& latest);

    TTestMilking& m_milking;
    TYieldSettings m_settings;
    QDate m_from;
    QDate m_to;
    TCursor m_window;   // cdsMilkings by "CowId;MilkingDateTime", ranged per cow and window
    TCursor m_sevenDay; // the period's 7-day rows by "IDLOPNR;DAMJLKN"
    bool m_sevenDayReady = false;
};

// Every sample of a cow with more than one sample gets the average of the cow's latest sample (by
// date, then start time; samples before 1980 are never the latest), with that average's formula
// (info) and its count of incomplete milkings.
void UseLatestAverage(TScanList& scanList);

// Lists the formula of every list row with a start date and time, in the order date, time, cow,
// in the log window "Beräkning av 24 tim avkastning". Nothing is shown without such rows.
void ShowYieldCalculations(const TCursor& list);
