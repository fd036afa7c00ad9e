/*
 * Carries out a whole send or fetch against the data service in one blocking call and turns the
 * outcome into a status code. Send and Fetch hand their work to Run as a lambda; each makes the
 * transfer call first and then lets Report ask, with the same client, how it went. Errors travel
 * as exceptions up to Run, which keeps the text in m_error, the one state that changes from call
 * to call.
 */
#include "services/dotnet_component.h"

#include "foundation/utils.h"
#include "services/soap_client.h"
#include "services/zun_service.h"
#include "services/zun_ws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

std::unique_ptr<TDotNetComponent> TDotNetComponent::Create(const QString& url)
{
    return std::make_unique<TDotNetComponent>(url);
}

TDotNetComponent::TDotNetComponent(const QString& url)
    : m_url(url)
{}

// Runs the work at once, before returning, so the lambdas may capture their caller's arguments by
// reference. Exceptions of other kinds than the two caught here pass on to the caller.
template <typename TWork>
int TDotNetComponent::Run(TWork work)
{
    // Emptied first, so that ErrorDescription() never tells of an earlier call's failure.
    m_error.clear();
    try {
        work();
        return kOk;
    } catch (const ESoapError& e) {
        m_error = e.Message();
    } catch (const EDravikError& e) {
        m_error = e.Message();
    }
    return kFailed;
}

int TDotNetComponent::Send(const QString& userId, const QString& password, const QString& utf8FilePath,
                           const QString& receiptPath, int function, QString* output)
{
    return Run([&] {
        QFile file(utf8FilePath);
        // Opened without text mode, so the line ends arrive as stored: "a\r\nb\n" becomes "a\nb\n"
        // below.
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(u"Kan inte öppna filen %1"_s.arg(QDir::toNativeSeparators(utf8FilePath)));
        // The service takes the lines each followed by LF, as the "SOAP" method sends them.
        const QString text = QString::fromUtf8(file.readAll()).replace(u"\r\n"_s, u"\n"_s);
        const TSoapClient client(QUrl(m_url), ZunService::Namespace(), TZunWS::ReadTimeouts());
        client.Call(u"badbwebstp004"_s,
                    ZunService::TransferParams(userId, password, u"pcinvit.dat"_s, receiptPath, text, function));
        // "C:/w/x.ret" gives "C:/w"; the error check below must look in the same directory that
        // Report writes to.
        const QString directory = QFileInfo(receiptPath).absolutePath();
        Report(client, userId, password, directory, true, output);
        // A send without receipt is not done.
        if (!QFileInfo::exists(QDir(directory).filePath(ZunService::kErrorFile)) && IsBlank(*output))
            throw ESoapError(TZunWS::NoReceiptText());
    });
}

int TDotNetComponent::Fetch(const QString& userId, const QString& password, const QString& requestText,
                            const QString& requestFileName, const QString& resultFileName, int function, int getReceipt,
                            const QString& directory, QString* output)
{
    return Run([&] {
        const TSoapClient client(QUrl(m_url), ZunService::Namespace(), TZunWS::ReadTimeouts());
        const QString result = client.Call(
            u"badbwebstp004"_s,
            ZunService::TransferParams(userId, password, requestFileName, resultFileName, requestText, function));
        if (result.contains(u"Error -"_s)) { // the service's own failure is this call's error report
            *output = Soap::Redacted(result, password);
            ZunService::SaveServiceText(*output, QDir(directory).filePath(ZunService::kErrorFile));
            // Leaves only the lambda: Run still gives kOk, and the caller learns of the failure
            // from output or the error file. Report is not asked.
            return;
        }
        if (!IsBlank(result))
            ZunService::SaveServiceText(result, QDir(directory).filePath(resultFileName));
        Report(client, userId, password, directory, getReceipt != 0, output);
    });
}

void TDotNetComponent::Report(const TSoapClient& client, const QString& userId, const QString& password,
                              const QString& directory, bool getReceipt, QString* output) const
{
    const QList<Soap::TParam> credentials = ZunService::Credentials(userId, password);
    QString report;
    try {
        report = Soap::Redacted(client.Call(u"GetBawebErr"_s, credentials), password);
    } catch (const ESoapError& e) {
        if (!e.IsFault())
            throw;      // a report that did not come whole is not "no error"
        report.clear(); // the service's refusal to give a report counts as no error
    }
    if (TZunWS::IsErrorReport(report)) {
        ZunService::SaveServiceText(report, QDir(directory).filePath(ZunService::kErrorFile));
        *output = report;
        return;
    }
    // Without a receipt the caller must not find old text here; Send also tests output for blank.
    output->clear();
    if (!getReceipt)
        return;
    *output = Soap::Redacted(client.Call(u"GetBawebRet"_s, credentials), password);
    if (!IsBlank(*output))
        ZunService::SaveServiceText(*output, QDir(directory).filePath(ZunService::kReceiptFile));
}
