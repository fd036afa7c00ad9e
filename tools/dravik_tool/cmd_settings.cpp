// Subcommands on the settings and the program's version: version, settings, set, expand-path.
#include "foundation/globals.h"
#include "platform/ini_file.h"
#include "tool.h"

namespace {

QString Bool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int Version(const TToolContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.Usage(QStringLiteral("version"));
    ctx.Print(QStringLiteral("Dravik ") + TGlobals::GetProductVersion() + QStringLiteral(" (")
              + GetVersionNumber(QString(), QStringLiteral("%d.%d.%d.%d")) + QLatin1Char(')'));
    return ToolOk;
}

// Create() has to succeed before anything is listed. A credentials problem, by contrast, is only
// reported on stderr: the listing still follows and the exit code stays ToolOk.
int Settings(const TToolContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.Usage(QStringLiteral("settings"));
    TGlobals g;
    if (!g.Create())
        return ToolFailed; // the message went to stderr
    g.LoadCredentials();
    // The text is copied into a new QString because replace() changes the string it is called on.
    // Carriage returns become spaces, since on a terminal they would send the cursor back over
    // text already shown.
    if (!g.CredentialsProblem().isEmpty())
        ctx.err << QString(g.CredentialsProblem()).replace(QLatin1Char('\r'), QLatin1Char(' ')).toStdString() << '\n';
    // The order here is the order of the output. A test date that is not valid gives an empty
    // value, so the line reads "TestDate=". The password itself must not be printed; only "(set)"
    // or "(empty)" tells whether there is one.
    const QList<QPair<const char*, QString>> fields = {
        {"ForNr", QString::number(g.ForNr)},
        {"BesNr", QString::number(g.BesNr)},
        {"TestMilkingMode", QString::number(g.TestMilkingMode)},
        {"ScanOrder", QString::number(g.ScanOrder)},
        {"TestDate", g.TestDate.isValid() ? g.TestDate.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
        {"NoAnalyzesLastMonth", Bool(g.NoAnalyzesLastMonth)},
        {"HfMan1", QString::number(g.HfMan1)},
        {"HfKg1", g.HfKg1},
        {"HfMan2", QString::number(g.HfMan2)},
        {"HfKg2", g.HfKg2},
        {"ScanningDone", Bool(g.ScanningDone)},
        {"HighlightEditColumns", Bool(g.HighlightEditColumns)},
        {"MilkTestDays", QString::number(g.MilkTestDays)},
        {"BCSDays", QString::number(g.BCSDays)},
        {"URL", g.URL},
        {"FetchFunction", QString::number(g.FetchFunction)},
        {"SendFunction", QString::number(g.SendFunction)},
        {"FetchMethod", QString::number(g.FetchMethod)},
        {"SendMethod", QString::number(g.SendMethod)},
        {"BaseURI", g.BaseURI},
        {"UserId", g.UserId},
        {"Password", g.Password.isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("(set)")},
        {"UseFake", Bool(g.UseFake)},
        {"ShowAvgYieldCalcDlg", Bool(g.ShowAvgYieldCalcDlg)},
        {"ShowAvgYieldCalcHint", Bool(g.ShowAvgYieldCalcHint)},
        {"ShowAvgYieldCalcGrid", Bool(g.ShowAvgYieldCalcGrid)},
    };
    for (const auto& [name, value] : fields)
        ctx.Print(QLatin1String(name) + QLatin1Char('=') + value);
    return ToolOk;
}

// One key of the settings file, as scripts prepare a data folder (the demo farm). The credentials
// have their own subcommand, which stores them protected.
int Set(const TToolContext& ctx)
{
    // Only the number of arguments is checked, so a VALUE with spaces has to arrive as one quoted
    // argument, and an empty one is accepted.
    if (ctx.args.size() != 3)
        return ctx.Usage(QStringLiteral("set SECTION KEY VALUE"));
    TGlobals g;
    if (!g.Create())
        return ToolFailed; // the message went to stderr
    if (!TIniFile(g.SettingsFileName()).WriteString(ctx.args[0], ctx.args[1], ctx.args[2]))
        return ctx.Fail(QStringLiteral("Kan inte skriva till filen: ") + g.SettingsFileName());
    return ToolOk;
}

int ExpandPath(const TToolContext& ctx)
{
    if (ctx.args.size() != 1)
        return ctx.Usage(QStringLiteral("expand-path TEXT"));
    QString error;
    // The result counts only when error stays empty; otherwise the error text is reported and
    // nothing is printed as a path.
    const QString expanded = ExpandPathMacro(ctx.args.first(), &error);
    if (!error.isEmpty())
        return ctx.Fail(error);
    ctx.Print(expanded);
    return ToolOk;
}

// Constructing these objects at program start registers the subcommands: name, usage text,
// function. The usage text is repeated in the function's own Usage() call, so change both
// together.
const TToolRegistration kVersion({QStringLiteral("version"), QStringLiteral("version"), Version});
const TToolRegistration kSettings({QStringLiteral("settings"), QStringLiteral("settings"), Settings});
const TToolRegistration kSet({QStringLiteral("set"), QStringLiteral("set SECTION KEY VALUE"), Set});
const TToolRegistration kExpandPath({QStringLiteral("expand-path"), QStringLiteral("expand-path TEXT"), ExpandPath});

} // namespace

namespace {

// Unlike the subcommands above that use TGlobals, this one does not call Create(), so a settings
// file that cannot be written does not keep the folder from being printed.
int DataFolder(const TToolContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.Usage(QStringLiteral("data-folder"));
    TGlobals g;
    ctx.Print(g.DataFolder());
    return ToolOk;
}

const TToolRegistration kDataFolder({QStringLiteral("data-folder"), QStringLiteral("data-folder"), DataFolder});

} // namespace
