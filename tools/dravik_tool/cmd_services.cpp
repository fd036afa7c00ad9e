// Subcommands of the cow-recording services: sendfile, kk-request, kk-read, reconcile, credentials,
// send, fetch.
#include "dataset/csv.h"
#include "dataset/database_error.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "register/barcode.h"
#include "register/milking_tables.h"
#include "register/reconciliation.h"
#include "services/zun_export.h"
#include "services/zun_import.h"
#include "services/zun_ws.h"
#include "tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <ostream>
#include <string>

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

// A month given on the command line as one digit 1-9 is written as the window's box holds it, "01".."09";
// anything else goes to the header's check as given.
QString CommandLineMonth(const QString& text)
{
    return text.size() == 1 && text.at(0) >= u'1' && text.at(0) <= u'9' ? u"0"_s + text : text;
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
    header.hfMonth1 = CommandLineMonth(hf1.value(0));
    header.hfKg1 = hf1.value(1);
    header.hfMonth2 = CommandLineMonth(hf2.value(0));
    header.hfKg2 = hf2.value(1);

    TTestMilking milking;
    try {
        milking.LoadMilkingListFile(args.first());
        if (!bcs.isEmpty())
            Csv::Append(milking.cdsImpHull, ReadUtf8File(bcs.first()));
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    // A barcode belongs to one vial: the window's check before a send refuses a list that holds one twice.
    if (const TDoubledBarcode doubled = FindDoubledBarcode(milking.cdsData); doubled.row != 0)
        return ctx.Fail(doubled.text);
    TZunExport send(milking, globals.DataFolder(), header);
    const QString archive = send.ArchivePath(TClock::Now());
    if (!send.BuildSendFile(archive))
        return ToolFailed; // the message went to stderr
    ctx.Print(archive);
    return ToolOk;
}

// kk-request: the request record of the herd of the settings.
int KkRequest(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    QStringList today;
    QDate day = TClock::Today();
    if (!TakeOption(args, u"--today"_s, 1, &today) || !args.isEmpty()
        || (!today.isEmpty() && (!ParseDay(today.first(), &day) || !day.isValid())))
        return ctx.Usage(u"kk-request [--today YYYY-MM-DD]"_s);
    TGlobals globals;
    if (!globals.Create())
        return ToolFailed;
    ctx.Print(TZunImport::RequestRecord(globals.ForNr, globals.BesNr, day));
    return ToolOk;
}

// kk-read: an answer file read into cdsImpKk; the counts, then the table as CSV.
int KkRead(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    QStringList testDate;
    QDate day;
    if (!TakeOption(args, u"--test-date"_s, 1, &testDate) || args.size() != 1
        || (!testDate.isEmpty() && !ParseDay(testDate.first(), &day)))
        return ctx.Usage(u"kk-read FILE [--test-date YYYY-MM-DD]"_s);
    if (!QFileInfo(args.first()).isFile())
        return ctx.Fail(u"Det finns ingen data att hämta!"_s);
    TTestMilking milking;
    TZunImport import(milking);
    const bool fetched = import.ReadAnswerFile(args.first()); // a reading error went to stderr
    for (const QString& line : import.ImportCountLines(day))
        ctx.Print(line);
    milking.cdsImpKk.SetIndexFieldNames(u"IDBONR"_s);
    ctx.out << Csv::Write(milking.cdsImpKk).toStdString();
    if (fetched)
        return ToolOk;
    // A reading error has been told; a file without any record of the service tells nothing.
    return import.ReadingFailed() ? ToolFailed : ctx.Fail(u"Det finns ingen data att hämta!"_s);
}

// reconcile: the list checked against a cow-recording answer; the missing cows added.
int Reconcile(const TToolContext& ctx)
{
    const QString usage = u"reconcile LIST.xml KK.dat --test-date YYYY-MM-DD|none OUT.xml"_s;
    QStringList args = ctx.args;
    QStringList testDate;
    QDate day;
    if (!TakeOption(args, u"--test-date"_s, 1, &testDate) || args.size() != 3 || testDate.isEmpty()
        || !ParseDay(testDate.first(), &day))
        return ctx.Usage(usage);
    TTestMilking milking;
    try {
        milking.LoadMilkingListFile(args[0]);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    if (!QFileInfo(args[1]).isFile())
        return ctx.Fail(u"Det finns ingen data att hämta!"_s);
    TZunImport import(milking);
    if (!import.ReadAnswerFile(args[1]))
        return import.ReadingFailed() ? ToolFailed : ctx.Fail(u"Det finns ingen data att hämta!"_s);

    TReconciliation check(milking, day);
    if (check.Collect()) {
        const QStringList lines = check.ShowLines();
        if (lines.isEmpty())
            check.Show(); // the message that every cow is in the list
        for (const QString& line : lines)
            ctx.Print(line);
        check.Apply();
    }
    try {
        milking.SaveMilkingListFile(args[2]);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    return ToolOk;
}

// credentials: the user identity and the password (first line of standard input) stored protected.
int CredentialsCommand(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    QStringList user;
    if (!TakeOption(args, u"--user"_s, 1, &user) || !args.isEmpty() || user.isEmpty() || IsBlank(user.first()))
        return ctx.Usage(u"credentials --user ID  (the password on the first line of standard input)"_s);
    std::string line;
    std::getline(std::cin, line);
    QString password = QString::fromUtf8(line);
    if (password.endsWith(u'\r'))
        password.chop(1);
    if (password.isEmpty())
        return ctx.Fail(u"Inget lösenord på standard input."_s);
    TGlobals globals;
    if (!globals.Create())
        return ToolFailed;
    globals.UserId = user.first();
    globals.Password = password;
    globals.SaveCredentials();
    globals.LoadCredentials();
    // Read back: a value that could not be protected was not written.
    if (globals.UserId != user.first() || globals.Password != password)
        return ctx.Fail(u"Inloggningsuppgifterna kunde inte sparas."_s);
    return ToolOk;
}

// The settings with the stored credentials; false after telling.
bool LoadServiceSettings(TGlobals& globals)
{
    if (!globals.Create())
        return false;
    globals.LoadCredentials();
    return true;
}

// send: "pcinvit.txt" of the data folder to the data service; the receipt to stdout.
int SendCommand(const TToolContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.Usage(u"send"_s);
    TGlobals globals;
    if (!LoadServiceSettings(globals))
        return ToolFailed;
    TTestMilking milking;
    TZunExport send(milking, globals.DataFolder(), TZunExport::HeaderFromSettings(globals));
    const bool sent = send.SendToService(globals, {});
    if (!IsBlank(send.ReceiptText()))
        ctx.Print(send.ReceiptText());
    return sent ? ToolOk : ToolFailed; // the messages went to stderr
}

// fetch: the herd's cow-recording answer "b86ca2.dat" into the data folder.
int FetchCommand(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    QStringList today;
    QDate day = TClock::Today();
    if (!TakeOption(args, u"--today"_s, 1, &today) || !args.isEmpty()
        || (!today.isEmpty() && (!ParseDay(today.first(), &day) || !day.isValid())))
        return ctx.Usage(u"fetch [--today YYYY-MM-DD]"_s);
    TGlobals globals;
    if (!LoadServiceSettings(globals))
        return ToolFailed;
    if (!TZunImport::FetchFromService(globals, day, {}))
        return ToolFailed;
    const QString answer = QDir(globals.DataFolder()).filePath(TZunImport::AnswerFileName());
    if (!QFileInfo(answer).isFile()) // the service answered with nothing
        return ctx.Fail(u"Det finns ingen data att hämta!"_s);
    ctx.Print(QDir::toNativeSeparators(answer));
    return ToolOk;
}

const TToolRegistration kCredentials({u"credentials"_s, u"credentials --user ID  (password on standard input)"_s,
                                      CredentialsCommand});
const TToolRegistration kSend({u"send"_s, u"send"_s, SendCommand});
const TToolRegistration kFetch({u"fetch"_s, u"fetch [--today YYYY-MM-DD]"_s, FetchCommand});
const TToolRegistration kReconcile({u"reconcile"_s, u"reconcile LIST.xml KK.dat --test-date YYYY-MM-DD|none OUT.xml"_s,
                                    Reconcile});
const TToolRegistration kKkRequest({u"kk-request"_s, u"kk-request [--today YYYY-MM-DD]"_s, KkRequest});
const TToolRegistration kKkRead({u"kk-read"_s, u"kk-read FILE [--test-date YYYY-MM-DD]"_s, KkRead});
const TToolRegistration kSendFile({u"sendfile"_s, kSendFileUsage, SendFileCommand});

} // namespace
