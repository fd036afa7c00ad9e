// Subcommands on the register work of step 2: scanlist.
#include "app/globals.h"
#include "console_user_port.h"
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "mansys/man_sys.h"
#include "platform/locale_formats.h"
#include "register/scan_list_build.h"
#include "register/test_milking.h"
#include "register/yield_calculation.h"
#include "tool.h"

#include <QDate>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kScanListUsage = u"scanlist ANSWER.dat --test-date YYYY-MM-DD [--seven-day]"_s;

// The console's port, except that the text windows are kept to be printed after the list.
class TWindowCollector final : public TUserPort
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
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    void ShowTextWindow(const TTextWindowContent& content) override { m_windows.append(content); }
    void ShowListWindow(const TListWindowContent& content) override { m_console.ShowListWindow(content); }
    void SetBusy(bool) override {}
    void Beep() override {}
    void ProcessEvents() override { m_console.ProcessEvents(); }
    bool OpenWithDesktop(const QString&) override { return false; }
    void RequestQuit() override {}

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
    QStringList args = ctx.args;
    const bool sevenDayMode = args.removeAll(u"--seven-day"_s) > 0;
    const qsizetype at = args.indexOf(u"--test-date"_s);
    if (at < 0 || at + 1 >= args.size())
        return ctx.Usage(kScanListUsage);
    const QDate testDate = QDate::fromString(args[at + 1], u"yyyy-MM-dd"_s);
    args.remove(at, 2);
    if (!testDate.isValid() || args.size() != 1)
        return ctx.Usage(kScanListUsage);

    TGlobals globals;
    if (!globals.Create())
        return ToolFailed; // the message went to stderr
    TManSys manSys(globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    if (!manSys.ImportAnswerFile(args.first(), tables))
        return ToolFailed; // the reason went to stderr
    TTestMilking milking;
    milking.cdsImpMlk.CloneCursor(TCursor(tables.impMlk), true);

    TYieldSettings settings;
    settings.testDate = testDate;
    settings.sevenDayMode = sevenDayMode;
    settings.milkTestDays = globals.MilkTestDays;
    settings.showAvgYieldCalcDlg = globals.ShowAvgYieldCalcDlg;
    settings.showAvgYieldCalcHint = globals.ShowAvgYieldCalcHint;
    settings.showAvgYieldCalcGrid = globals.ShowAvgYieldCalcGrid;
    TYieldCalculation yields(milking, settings);
    TWindowCollector windows;
    if (!yields.ResolveTestPeriod())
        return ToolFailed; // the message went to stderr
    if (!sevenDayMode)
        yields.BuildMilkings();
    const TScanListBuild build = BuildScanList(milking, yields, false);
    if (build.ok) {
        ctx.Print(u"cow,date,start,end,duration,unit,rack,position,average,yield,incomplete,count,toomany"_s);
        for (const TScanSample& s : *milking.ScanList())
            PrintSample(ctx, s);
    }
    windows.Print(ctx);
    ctx.out.flush();
    return build.ok ? ToolOk : ToolFailed;
}

const TToolRegistration kScanList({u"scanlist"_s, kScanListUsage, ScanList});

} // namespace
