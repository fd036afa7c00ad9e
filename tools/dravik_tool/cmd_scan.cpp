// Subcommands on the register work of step 2: scanlist, build-list.
#include "console_user_port.h"
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "list_csv.h"
#include "platform/locale_formats.h"
#include "register/milking_list_build.h"
#include "register/milking_tables.h"
#include "register/scan_list_build.h"
#include "register/yield_calculation.h"
#include "step_two.h"
#include "tool.h"

#include <QDate>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kScanListUsage = u"scanlist ANSWER.dat --test-date YYYY-MM-DD [--seven-day]"_s;
const QString kBuildListUsage =
    u"build-list ANSWER.dat OUT.xml --test-date YYYY-MM-DD [--without-analysis] [--seven-day] [--typed ROWS.csv]"_s;

// The console's port, except that the text windows are kept to be printed after the list.
class TWindowCollector final : public TQuietUserPort
{
public:
    TWindowCollector()
        : m_previous(TUserPort::Current())
    {
        TUserPort::SetCurrent(this);
    }
    ~TWindowCollector() override { TUserPort::SetCurrent(&m_previous); }
    TWindowCollector(const TWindowCollector&) = delete;
    TWindowCollector& operator=(const TWindowCollector&) = delete;

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override
    {
        return m_console.ShowMessage(text, kind, buttons);
    }
    void ShowTextWindow(const TTextWindowContent& content) override { m_windows.append(content); }
    void ShowListWindow(const TListWindowContent& content) override { m_console.ShowListWindow(content); }
    void ProcessEvents() override { m_console.ProcessEvents(); }

    // "# " and the title, then the lines the window shows.
    void Print(const TToolContext& ctx) const
    {
        for (const TTextWindowContent& w : m_windows) {
            ctx.Print(u"# "_s + w.caption);
            for (const QString& line : w.erasedShown ? w.erasedLines : w.lines)
                ctx.Print(line);
        }
    }

private:
    TUserPort& m_previous;
    TConsoleUserPort m_console;
    QList<TTextWindowContent> m_windows;
};

QString Number(double value)
{
    return Csv::FormatValue(TValue::FromFloat(value));
}

QString IsoTime(const QString& localeTime)
{
    const QTime time = TLocaleFormats::ParseTime(localeTime);
    return time.isValid() ? time.toString(u"HH:mm:ss"_s) : QString();
}

void PrintSample(const TToolContext& ctx, const TScanSample& s)
{
    const QDate date = TLocaleFormats::ParseDate(s.date);
    ctx.Print(Csv::Line({s.cowNumber, date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString(), IsoTime(s.startTime),
                         IsoTime(s.endTime), IsoTime(s.duration), QString::number(s.milkingUnit),
                         QString::number(s.rack), QString::number(s.position), Number(s.average), Number(s.yield),
                         QString::number(s.incompleteMilkings), QString::number(s.sampleCount),
                         s.tooMany ? u"1"_s : u"0"_s}));
}

// Imports an ADIS answer with the settings of the data folder and builds the scan list of an
// ordinary test milking on the test date.
int ScanList(const TToolContext& ctx)
{
    TStepTwoOptions options;
    if (!TStepTwoOptions::Parse(ctx.args, false, &options) || options.files.size() != 1)
        return ctx.Usage(kScanListUsage);
    TStepTwo step(options);
    if (!step.Import(options.files.first()))
        return ToolFailed;
    TWindowCollector windows;
    if (!step.Resolve())
        return ToolFailed; // the message went to stderr
    const TScanListBuild build = BuildScanList(step.milking, *step.yields, false);
    if (build.ok) {
        ctx.Print(u"cow,date,start,end,duration,unit,rack,position,average,yield,incomplete,count,toomany"_s);
        for (const TScanSample& s : *step.milking.ScanList())
            PrintSample(ctx, s);
    }
    windows.Print(ctx);
    ctx.out.flush();
    return build.ok ? ToolOk : ToolFailed;
}

// The step-2 work of a test milking on an ADIS answer and the list build, after the rows typed in
// before the fetch; the list goes to OUT.xml (the data folder's list files are left alone).
int BuildList(const TToolContext& ctx)
{
    TStepTwoOptions options;
    if (!TStepTwoOptions::Parse(ctx.args, true, &options) || options.files.size() != 2)
        return ctx.Usage(kBuildListUsage);
    TStepTwo step(options);
    try {
        if (!options.typedRows.isEmpty())
            AppendListRows(step.milking, options.typedRows);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    if (!step.Import(options.files.first()) || !step.Resolve())
        return ToolFailed; // the reason went to stderr
    if (!options.withoutAnalysis && !BuildScanList(step.milking, *step.yields, false).ok)
        return ToolFailed;
    BuildMilkingList(step.milking, *step.yields, {{}, false});
    try {
        step.milking.SaveMilkingListFile(options.files[1]);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    return ToolOk;
}

const TToolRegistration kScanList({u"scanlist"_s, kScanListUsage, ScanList});
const TToolRegistration kBuildList({u"build-list"_s, kBuildListUsage, BuildList});

} // namespace
