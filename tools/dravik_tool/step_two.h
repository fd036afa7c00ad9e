#pragma once

// The step-2 work of a test milking as the subcommands yields, scanlist and build-list run it: an
// ADIS answer imported with the settings of the data folder into the tables of a test milking,
// then the test period and, in 24-hour mode, the individual milkings.

#include "foundation/globals.h"
#include "register/milking_tables.h"
#include "register/yield_calculation.h"

#include <QDate>
#include <QStringList>

#include <memory>

// The options the step-2 subcommands share.
struct TStepTwoOptions
{
    QStringList files; // the remaining arguments
    QDate testDate;
    bool sevenDayMode = false;
    bool withoutAnalysis = false;
    QString typedRows;

    // "--test-date YYYY-MM-DD" and "--seven-day"; with listOptions also "--without-analysis" and
    // "--typed ROWS.csv". False when they are not usable.
    static bool Parse(QStringList args, bool listOptions, TStepTwoOptions* options);
};

class TStepTwo
{
public:
    explicit TStepTwo(const TStepTwoOptions& options);

    // False when the settings or the answer could not be read (the reason went to stderr).
    bool Import(const QString& answer);
    // The test period and, in 24-hour mode, the individual milkings; false after a failed check
    // (its message went to the user port).
    bool Resolve();

    TTestMilking milking;
    std::unique_ptr<TYieldCalculation> yields;

private:
    TStepTwoOptions m_options;
    TGlobals m_globals;
};
