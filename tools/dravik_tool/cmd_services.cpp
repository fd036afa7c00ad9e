// Subcommands of the cow-recording services: sendfile.
#include "app/globals.h"
#include "dataset/csv.h"
#include "dataset/database_error.h"
#include "platform/clock.h"
#include "register/test_milking.h"
#include "services/zun_export.h"
#include "tool.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString kSendFileUsage = u"sendfile LIST.xml --test-date YYYY-MM-DD|none [--without-analysis] "
                               "[--no-test-last-month] [--hf1 MM KG] [--hf2 MM KG] [--bcs BCS.csv]"_s;

// Removes "NAME VALUE..." (count values) from args; false when the option lacks its values.
bool TakeOption(QStringList& args, const QString& name, int count, QStringList* values)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + count >= args.size())
        return false;
    *values = args.mid(at + 1, count);
    args.remove(at, count + 1);
    return true;
}

// "YYYY-MM-DD", or "none" for no date; false for anything else.
bool ParseDay(const QString& text, QDate* date)
{
    if (text == u"none"_s) {
        *date = QDate();
        return true;
    }
    *date = QDate::fromString(text, Qt::ISODate);
    return date->isValid();
}

QString ReadUtf8File(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(u"Cannot read \"%1\": %2"_s.arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// sendfile: "pcinvit.txt" and its archive copy from a saved list, with the herd of the settings.
int SendFileCommand(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    QStringList testDate, hf1, hf2, bcs;
    const bool withoutAnalysis = args.removeAll(u"--without-analysis"_s) > 0;
    const bool testFree = args.removeAll(u"--no-test-last-month"_s) > 0;
    if (!TakeOption(args, u"--test-date"_s, 1, &testDate) || !TakeOption(args, u"--hf1"_s, 2, &hf1)
        || !TakeOption(args, u"--hf2"_s, 2, &hf2) || !TakeOption(args, u"--bcs"_s, 1, &bcs) || args.size() != 1
        || testDate.isEmpty())
        return ctx.Usage(kSendFileUsage);
    SendFile::THeader header;
    TGlobals globals;
    if (!globals.Create())
        return ToolFailed; // the message went to stderr
    header = TZunExport::HeaderFromSettings(globals);
    if (!ParseDay(testDate.first(), &header.testDate))
        return ctx.Usage(kSendFileUsage);
    header.ordinary = !withoutAnalysis;
    header.previousMonthTestFree = testFree;
    header.hfMonth1 = hf1.value(0);
    header.hfKg1 = hf1.value(1);
    header.hfMonth2 = hf2.value(0);
    header.hfKg2 = hf2.value(1);

    TTestMilking milking;
    try {
        milking.LoadMilkingListFile(args.first());
        if (!bcs.isEmpty())
            Csv::Append(milking.cdsImpHull, ReadUtf8File(bcs.first()));
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    TZunExport send(milking, globals.DataFolder(), header);
    const QString archive = send.ArchivePath(TClock::Now());
    if (!send.BuildSendFile(archive))
        return ToolFailed; // the message went to stderr
    ctx.Print(archive);
    return ToolOk;
}

const TToolRegistration kSendFile({u"sendfile"_s, kSendFileUsage, SendFileCommand});

} // namespace
