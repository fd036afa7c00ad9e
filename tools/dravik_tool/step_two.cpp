/*
 * Reads the shared options, then prepares a test milking in two steps. Import must succeed before
 * Resolve is called, because it fills both the import cursors and the settings that Resolve hands
 * to the yield calculation.
 */
#include "step_two.h"

#include "dataset/cursor.h"
#include "mansys/man_sys.h"

using namespace Qt::StringLiterals;

// Works on its own copy of the arguments and takes out what it recognises.
bool TStepTwoOptions::Parse(QStringList args, bool listOptions, TStepTwoOptions* options)
{
    options->sevenDayMode = args.removeAll(u"--seven-day"_s) > 0;
    if (listOptions) {
        options->withoutAnalysis = args.removeAll(u"--without-analysis"_s) > 0;
        const qsizetype typed = args.indexOf(u"--typed"_s);
        if (typed >= 0) {
            if (typed + 1 >= args.size())
                return false;
            options->typedRows = args[typed + 1];
            args.remove(typed, 2);
        }
    }
    const qsizetype at = args.indexOf(u"--test-date"_s);
    if (at < 0 || at + 1 >= args.size())
        return false;
    options->testDate = QDate::fromString(args[at + 1], u"yyyy-MM-dd"_s);
    // What is left counts as files, unknown options included, so callers check the number: "a.dat
    // --test-date 2026-12-13" leaves just "a.dat".
    args.remove(at, 2);
    options->files = args;
    return options->testDate.isValid();
}

TStepTwo::TStepTwo(const TStepTwoOptions& options)
    : m_options(options)
{}

bool TStepTwo::Import(const QString& answer)
{
    if (!m_globals.Create())
        return false;
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    if (!manSys.ImportAnswerFile(answer, tables))
        return false;
    // The cursors are set only after a successful import, so a failed one leaves those of milking
    // as they were.
    milking.cdsImpMlk.CloneCursor(TCursor(tables.impMlk), true);
    milking.cdsImpSinSj.CloneCursor(TCursor(tables.impSinSj), true);
    milking.cdsImpUtg.CloneCursor(TCursor(tables.impUtg), true);
    milking.cdsImpHull.CloneCursor(TCursor(tables.impHull), true);
    return true;
}

bool TStepTwo::Resolve()
{
    TYieldSettings settings;
    settings.testDate = m_options.testDate;
    settings.withoutAnalysis = m_options.withoutAnalysis;
    settings.sevenDayMode = m_options.sevenDayMode;
    settings.milkTestDays = m_globals.MilkTestDays;
    settings.showAvgYieldCalcDlg = m_globals.ShowAvgYieldCalcDlg;
    settings.showAvgYieldCalcHint = m_globals.ShowAvgYieldCalcHint;
    settings.showAvgYieldCalcGrid = m_globals.ShowAvgYieldCalcGrid;
    // Set before the check below, so yields is not null even when Resolve returns false.
    yields = std::make_unique<TYieldCalculation>(milking, settings);
    if (!yields->ResolveTestPeriod())
        return false;
    // The milkings are built only once the test period is resolved.
    if (!m_options.sevenDayMode)
        yields->BuildMilkings();
    return true;
}
