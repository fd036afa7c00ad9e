// Subcommands on the exchange with the management system: adis-import, adis-request.
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/table.h"
#include "foundation/globals.h"
#include "mansys/man_sys.h"
#include "platform/clock.h"
#include "tool.h"

#include <QFileInfo>

#include <ostream>

namespace {

// Imports an ADIS answer with the settings of the data folder (the error file goes where the
// request file is configured) and prints the result as the fetch dialog shows it, the identity
// errors, and the four import tables as CSV, each after a line with its name.
int AdisImport(const TToolContext& ctx)
{
    if (ctx.args.size() != 1)
        return ctx.Usage(QStringLiteral("adis-import FILE"));
    const QString file = ctx.args.first();
    TGlobals globals;
    if (!globals.Create())
        return ToolFailed; // the message went to stderr
    TManSys manSys(globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    if (!QFileInfo(file).isFile()) {
        manSys.ImportAnswerFile(file, tables); // reports the missing file
        return ToolFailed;
    }
    const bool imported = manSys.ImportAnswerFile(file, tables);
    for (const QString& line : manSys.ResultLines())
        ctx.Print(line);
    for (const QString& line : manSys.IdentityErrors())
        ctx.Print(line);
    for (const std::shared_ptr<TTable>& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull}) {
        ctx.Print(table->Name());
        TCursor cursor(table);
        ctx.out << Csv::Write(cursor).toStdString();
    }
    ctx.out.flush();
    return imported ? ToolOk : ToolFailed;
}

bool ParseDate(const QString& text, QDate* date)
{
    *date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

// Writes the request file of the active management system and prints its path.
int AdisRequest(const TToolContext& ctx)
{
    const QString usage = QStringLiteral("adis-request --test-date YYYY-MM-DD [--days-back N] [--today YYYY-MM-DD]");
    QDate testDate;
    QDate today = TClock::Today();
    int daysBack = 80;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const QString& option = ctx.args[i];
        if (i + 1 >= ctx.args.size())
            return ctx.Usage(usage);
        const QString value = ctx.args[++i];
        bool ok = true;
        if (option == QLatin1String("--test-date"))
            ok = ParseDate(value, &testDate);
        else if (option == QLatin1String("--today"))
            ok = ParseDate(value, &today);
        else if (option == QLatin1String("--days-back"))
            daysBack = value.toInt(&ok);
        else
            ok = false;
        if (!ok || daysBack < 0 || daysBack > TManSys::kMaxDaysBack)
            return ctx.Usage(usage);
    }
    if (!testDate.isValid())
        return ctx.Usage(usage);

    TGlobals globals;
    if (!globals.Create())
        return ToolFailed;
    TManSys manSys(globals);
    manSys.LoadSettings();
    if (manSys.SystemNumber() < 1)
        return ctx.Fail(QStringLiteral("no management system is active (Managementsystem / Id is below 1)"));
    manSys.SetDates(testDate, daysBack, today);
    if (!manSys.WriteRequestFile())
        return ToolFailed; // the message went to stderr
    ctx.Print(manSys.RequestFile());
    return ToolOk;
}

const TToolRegistration kAdisImport({QStringLiteral("adis-import"), QStringLiteral("adis-import FILE"), AdisImport});
const TToolRegistration kAdisRequest(
    {QStringLiteral("adis-request"),
     QStringLiteral("adis-request --test-date YYYY-MM-DD [--days-back N] [--today YYYY-MM-DD]"), AdisRequest});

} // namespace
