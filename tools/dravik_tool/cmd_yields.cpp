// Subcommand on the yields of a test milking: yields.
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/filter_expression.h"
#include "register/milking_tables.h"
#include "register/yield_calculation.h"
#include "step_two.h"
#include "tool.h"

#include <QDate>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = u"yields ANSWER.dat --test-date YYYY-MM-DD [--seven-day]"_s;

// One output line: cow, yield (empty for none), incomplete milkings, formula.
void PrintCow(const TToolContext& ctx, const TValue& cow, const TValue& yield, int incomplete, const QString& formula)
{
    ctx.Print(Csv::Line({Csv::FormatValue(TValue::FromInteger(cow.AsInteger())), Csv::FormatValue(yield),
                         QString::number(incomplete), formula}));
}

// What the list takes from a cow's last row.
struct TLastRow
{
    TValue cow;
    TValue day;
    TValue time;
    TValue kilograms;
};

// The last row of every cow among the cursor's rows (ordered by cow first), as the milking list
// takes a cow's last milking or 7-day row.
QList<TLastRow> LastRowOfEachCow(TCursor& rows)
{
    const int cow = rows.FindField(u"IDLOPNR"_s);
    const int day = rows.FindField(u"DAMJLKN"_s);
    const int time = rows.FindField(u"TIMJLKN"_s);
    const int kilograms = rows.FindField(u"VIMLK"_s);
    QList<TLastRow> last;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TLastRow row{rows.Value(cow), rows.Value(day), rows.Value(time), rows.Value(kilograms)};
        if (!last.isEmpty() && last.back().cow == row.cow)
            last.back() = row;
        else
            last.append(row);
    }
    return last;
}

// 24-hour mode: the yield of every cow at its last milking with milk on the test date.
void PrintYields24h(const TToolContext& ctx, TTestMilking& milking, TYieldCalculation& yields)
{
    TCursor rows;
    rows.CloneCursor(milking.cdsImpMlk, true);
    rows.SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
    rows.SetFilter(u"KDHANDTYP = 13 AND DAMJLKN = "_s + FilterLiteral::Of(yields.TestPeriodTo()) + u" AND VIMLK > 0"_s);
    rows.SetFiltered(true);
    for (const TLastRow& last : LastRowOfEachCow(rows)) {
        const TYield24h r = yields.CalcYield24h(static_cast<int>(last.cow.AsInteger()), last.time.AsText(),
                                                last.day.AsDate());
        PrintCow(ctx, last.cow, r.yield ? TValue::FromFloat(*r.yield) : TValue(), r.incompleteMilkings, r.formula);
    }
}

// 7-day mode: the 7-day average of every cow of the test date.
void PrintSevenDayAverages(const TToolContext& ctx, TTestMilking& milking, const TYieldCalculation& yields)
{
    TCursor rows;
    rows.CloneCursor(milking.cdsImpMlk, true);
    rows.SetIndexFieldNames(u"IDLOPNR;DAMJLKN"_s);
    rows.SetFilter(u"KDHANDTYP = 12 AND DAMJLKN >= "_s + FilterLiteral::Of(yields.TestPeriodFrom())
                   + u" AND DAMJLKN <= "_s + FilterLiteral::Of(yields.TestPeriodTo()));
    rows.SetFiltered(true);
    for (const TLastRow& last : LastRowOfEachCow(rows)) {
        const TValue& average = last.kilograms;
        PrintCow(ctx, last.cow, average.IsNull() ? TValue() : TValue::FromFloat(average.AsFloat()), 0, QString());
    }
}

// Imports an ADIS answer with the settings of the data folder, resolves the period of a test
// without analysis on the test date and prints every cow's yield as CSV.
int Yields(const TToolContext& ctx)
{
    TStepTwoOptions options;
    if (!TStepTwoOptions::Parse(ctx.args, false, &options) || options.files.size() != 1)
        return ctx.Usage(kUsage);
    options.withoutAnalysis = true;
    TStepTwo step(options);
    if (!step.Import(options.files.first()))
        return ToolFailed; // the reason went to stderr
    if (!step.Resolve())
        return ToolFailed; // the message went to stderr
    ctx.Print(u"cow,yield,incomplete,formula"_s);
    if (options.sevenDayMode)
        PrintSevenDayAverages(ctx, step.milking, *step.yields);
    else
        PrintYields24h(ctx, step.milking, *step.yields);
    ctx.out.flush();
    return ToolOk;
}

const TToolRegistration kYields({u"yields"_s, kUsage, Yields});

} // namespace
