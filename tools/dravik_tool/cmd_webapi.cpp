// Subcommands of the JSON model and the test-milking web API: json, webapi-fetch.
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/table.h"
#include "foundation/globals.h"
#include "json/json.h"
#include "platform/code_page.h"
#include "tool.h"
#include "web_api/web_api_fetch.h"

#include <QFile>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Parses a JSON text (UTF-8) and prints it written back compactly; a parse error is printed to
// stderr with exit code 1.
int JsonCommand(const TToolContext& ctx)
{
    if (ctx.args.size() != 1)
        return ctx.Usage(u"json FILE"_s);
    QFile file(ctx.args.first());
    if (!file.open(QIODevice::ReadOnly))
        return ctx.Fail(u"cannot read %1: %2"_s.arg(ctx.args.first(), file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The model holds Windows-1252 text.
    const QString text = TCodePage::ToUnicode(TCodePage::FromUnicode(QString::fromUtf8(bytes)));
    TJson json;
    try {
        json.ParseText(text);
    } catch (const EDravikError& e) {
        return ctx.Fail(e.Message());
    }
    ctx.Print(json.WriteText());
    return ToolOk;
}

// Runs the direct fetch with the settings of the data folder and prints the result memo's lines,
// then each import table it fills as CSV after a line with its name.
int WebApiFetchCommand(const TToolContext& ctx)
{
    const QString usage = u"webapi-fetch --test-date YYYY-MM-DD [--days-back N]"_s;
    TWebApiFetchRequest request;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const QString& option = ctx.args[i];
        if (i + 1 >= ctx.args.size())
            return ctx.Usage(usage);
        const QString value = ctx.args[++i];
        bool ok = true;
        if (option == u"--test-date"_s) {
            request.testDate = QDate::fromString(value, u"yyyy-MM-dd"_s);
            ok = request.testDate.isValid();
        } else if (option == u"--days-back"_s) {
            request.daysBack = value.toInt(&ok);
            ok = ok && request.daysBack >= 0 && request.daysBack <= 999;
        } else {
            ok = false;
        }
        if (!ok)
            return ctx.Usage(usage);
    }
    if (!request.testDate.isValid())
        return ctx.Usage(usage);

    TGlobals globals;
    if (!globals.Create())
        return ToolFailed; // the message went to stderr
    globals.LoadCredentials();
    TImportTableSet tables = TImportTableSet::Create();
    TWebApiFetch fetch(globals);
    const TWebApiFetchResult result = fetch.FetchDirect(request, tables);
    if (!result.filled)
        return ToolFailed; // the message went to stderr
    for (const QString& line : result.memoLines)
        ctx.Print(line);
    // The records left out (the list "Fellista"), one line each on stderr.
    for (const QString& line : result.faultLines)
        ctx.err << "Fellista: " << line.toStdString() << '\n';
    for (const std::shared_ptr<TTable>& table : {tables.impUtg, tables.impSinSj, tables.impMlk}) {
        ctx.Print(table->Name());
        TCursor cursor(table);
        ctx.out << Csv::Write(cursor).toStdString();
    }
    ctx.out.flush();
    return ToolOk;
}

const TToolRegistration kJson({u"json"_s, u"json FILE"_s, JsonCommand});
const TToolRegistration kWebApiFetch({u"webapi-fetch"_s, u"webapi-fetch --test-date YYYY-MM-DD [--days-back N]"_s,
                                      WebApiFetchCommand});

} // namespace
