/*
 * Sends files to and fetches files from the data service, either by SOAP calls made here or
 * through a .NET component, as SendMethod and FetchMethod choose. SendFile and FetchFile first
 * store the panel callback and the password, which ShowError and the redaction of service texts
 * depend on later. Each operation then deletes old work files, makes the transfer, looks for an
 * error report and last for a receipt. That order matters, because the .NET path judges the
 * outcome by which work files exist afterwards. Failures are mostly shown to the user here and
 * returned as false, with the text kept in ErrorText or ReceiptText.
 */
#include "services/zun_ws.h"

#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/reachability.h"
#include "platform/registry.h"
#include "services/dotnet_component.h"
#include "services/zun_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

using ZunService::Credentials;
using ZunService::kErrorFile;
using ZunService::kReceiptFile;
using ZunService::SaveServiceText;
using ZunService::TransferParams;

// The first occurrence of find, ignoring letter case, replaced.
void ReplaceFirstNoCase(QString& text, const QString& find, const QString& replacement)
{
    const qsizetype at = text.indexOf(find, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, find.size(), replacement);
}

// A fetch's failure that may have come from waiting too long.
QString FetchFailureText(const QString& message, qint64 elapsedMilliseconds)
{
    // The mapped message comes first, then the waiting time, so a fetch that failed after 65432 ms
    // ends with "(01:05:432)".
    return TZunWS::MapServiceError(message) + u"\r\rDetta fel kan bero på att åtgärden tog för lång tid ("_s
        + TZunWS::ElapsedText(elapsedMilliseconds) + u")"_s;
}

// The UTF-8 copy beside the send file: the first "." of the name becomes "_utf8.".
QString Utf8CopyPath(const QString& sendFilePath)
{
    const QFileInfo info(sendFilePath);
    QString name = info.fileName();
    // "pcinvit.dat" becomes "pcinvit_utf8.dat", and "a.b.dat" becomes "a_utf8.b.dat".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.replace(dot, 1, u"_utf8."_s);
    return info.dir().filePath(name);
}

// Ends the hourglass when it is shown (busy says so).
void EndBusy(bool& busy)
{
    // The flag makes a second call harmless: SetBusy(false) is sent once for the SetBusy(true)
    // that set it.
    if (busy)
        TUserPort::Current().SetBusy(false);
    busy = false;
}

// The hourglass of one operation, ended before the first message (EndBusy on the same flag) and
// at the latest on return.
class TOperationCursor
{
public:
    explicit TOperationCursor(bool& busy)
        : m_busy(busy)
    {
        TUserPort::Current().SetBusy(true);
        m_busy = true;
    }
    ~TOperationCursor() { EndBusy(m_busy); }
    TOperationCursor(const TOperationCursor&) = delete;
    TOperationCursor& operator=(const TOperationCursor&) = delete;

private:
    // A reference to the m_busy of the TZunWS, not a copy. When ShowError or ShowReceiptFile has
    // already ended the hourglass, the destructor sees the cleared flag and does nothing.
    bool& m_busy;
};

} // namespace

TZunWS::TZunWS(int besNr)
    : BesNr(besNr)
    , Timeouts(ReadTimeouts())
    , ComponentFactory(&TDotNetComponent::Create)
{}

TSoapTimeouts TZunWS::ReadTimeouts()
{
    TSoapTimeouts timeouts;
    // A value that is missing or not a whole number leaves the default of TSoapTimeouts in place.
    // A number is taken as it stands, zero and negative ones included.
    const auto read = [](const QString& name, int* value) {
        QString text;
        bool ok = false;
        if (TRegistry::ReadString(u"HKEY_LOCAL_MACHINE"_s, u"Software\\Zun\\WebService"_s, name, &text)) {
            const int number = text.trimmed().toInt(&ok);
            if (ok)
                *value = number;
        }
    };
    read(u"ConnectionTimeout"_s, &timeouts.connection);
    read(u"SendTimeout"_s, &timeouts.send);
    read(u"ReceiveTimeout"_s, &timeouts.receive);
    timeouts.answerLimit = AnswerSizeLimit();
    return timeouts;
}

QString TZunWS::Validate(const QString& url, const QString& userId, const QString& password,
                         const TSoapTimeouts& timeouts, QDateTime* serverDate)
{
    const TSoapClient client(QUrl(url), ZunService::Namespace(), timeouts);
    try {
        const QString answer = client.Call(u"Validate"_s, Credentials(userId, password));
        if (serverDate)
            *serverDate = client.ServerDate();
        return answer;
    } catch (const ESoapError&) {
        // The server's date is handed over on failure too, before the exception goes on to the
        // caller.
        if (serverDate)
            *serverDate = client.ServerDate();
        throw;
    }
}

QString TZunWS::MapServiceError(const QString& text)
{
    const QString checkSettings = u"Kontrollera inställningar och försök igen!"_s;
    const QString badCredentials = u"Ogiltigt användarnamn eller felaktigt lösenord för"_s;
    // The replacements run one after another on the same text, so each sees what the earlier ones
    // left. "Server was unable to process request. --> XML document must have a top level
    // element." loses its first sentence, has the second replaced by checkSettings and then loses
    // the arrow. Blanks around removed parts stay, as nothing is trimmed.
    QString s = text;
    if (s.contains(u"A string literal was expected, but no opening quote character was found"_s, Qt::CaseInsensitive))
        s = checkSettings;
    else
        ReplaceFirstNoCase(s, u"Error - baweb.err Not found"_s, QString());
    ReplaceFirstNoCase(s, u"Error - baweb.err saknas."_s, QString());
    ReplaceFirstNoCase(s, u"Server was unable to process request."_s, QString());
    ReplaceFirstNoCase(s, u"Error - DB: Felaktiga användaruppgifter angivna för"_s, badCredentials);
    ReplaceFirstNoCase(s, u"Error - DB: Invalid user credentials for"_s, badCredentials);
    ReplaceFirstNoCase(s, u"XML document must have a top level element."_s, checkSettings);
    ReplaceFirstNoCase(s, u"line"_s, u"rad"_s);
    ReplaceFirstNoCase(s, u"-->"_s, QString());
    ReplaceFirstNoCase(s, u"Fel Dubbettfil"_s, u"Filen har sänts tidigare!"_s);
    // The corrected text keeps its "Error -"; the last replacement removes only "Error:" with the
    // colon.
    ReplaceFirstNoCase(s, u"Error - Filäsning:"_s, u"Error - Filläsning:"_s);
    ReplaceFirstNoCase(s, u"Error:"_s, QString());
    return s;
}

bool TZunWS::IsErrorReport(const QString& report)
{
    // A text that says no more than that baweb.err is missing means that there was no error to
    // report. Anything left after removing those phrases, apart from white space, counts as an
    // error.
    QString s = report;
    ReplaceFirstNoCase(s, u"Error - baweb.err Not found"_s, QString());
    ReplaceFirstNoCase(s, u"Error - baweb.err saknas."_s, QString());
    return !s.trimmed().isEmpty();
}

bool TZunWS::ReceiptValid(const QString& receipt, int besNr, const QString& userId, const QDate& today)
{
    // mid counts from 0, so these are positions 10-15, 28-35 and 50-57 of the receipt. The number
    // is compared as text: "  1234" matches 1234 but "001234" does not. A user name longer than 8
    // characters cannot match, and neither can a receipt dated on another day than today.
    return receipt.mid(9, 6).trimmed() == QString::number(besNr) && receipt.mid(27, 8).trimmed() == userId
        && receipt.mid(49, 8) == today.toString(u"yyyyMMdd"_s);
}

bool TZunWS::ReadyToCall(const QString& url, const QString& userId, const QString& password, int function,
                         const TServiceDialog& dialog)
{
    if (IsBlank(url) || IsBlank(userId) || IsBlank(password) || function <= 0) {
        ShowMessageDialog(u"Inställningar saknas!"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::OK);
        // Even when the user fills in the settings now, the answer is false; the operation has to
        // be started again.
        if (dialog.openSettings)
            dialog.openSettings();
        return false;
    }
    if (NoConnectionTo(url)) {
        ShowMessageDialog(u"Ingen anslutning till Internet"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    return true;
}

bool TZunWS::NoConnectionTo(const QString& url)
{
    const QString host = QUrl(url).host();
    // A service on this computer needs no network, so the online check is passed over for
    // "localhost" and for loopback addresses such as 127.0.0.1. A host name that is not an address
    // gives a null QHostAddress, which is not loopback.
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
        return false;
    return !TReachability::IsOnline();
}

QString TZunWS::ElapsedText(qint64 milliseconds)
{
    // 65432 ms gives 1 minute, 65 % 60 = 5 seconds and 432 ms, thus "01:05:432". Minutes are not
    // carried into hours: 100 minutes show as "100:00:000".
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = milliseconds / 1000 % 60;
    return u"%1:%2:%3"_s.arg(minutes, 2, 10, QChar(u'0'))
        .arg(seconds, 2, 10, QChar(u'0'))
        .arg(milliseconds % 1000, 3, 10, QChar(u'0'));
}

bool TZunWS::SendFile(const QString& url, const QString& userId, const QString& password, const QString& sendFilePath,
                      const QString& receiptPath, const QString& fileText, int function, const THidePanel& hidePanel,
                      bool showReceipt)
{
    m_hidePanel = hidePanel;
    m_password = password;
    // SOAP sends fileText and has no use for sendFilePath, while .NET reads the file and gets no
    // fileText. The caller must give both the same content, or the outcome depends on the chosen
    // method.
    switch (SendMethod) {
    case 0: return SoapSend(url, userId, password, receiptPath, fileText, function, showReceipt);
    case 1: return DotNetSend(url, userId, password, sendFilePath, receiptPath, function, showReceipt);
    default: // a value written by hand: its failure is told, as every other
        ShowError(u"Okänd metod för sändning (%1). Välj metod under Inställning (Kommunikation)."_s.arg(SendMethod));
        return false;
    }
}

bool TZunWS::FetchFile(const QString& url, const QString& userId, const QString& password,
                       const QString& requestFileName, const QString& resultFileName, const QString& directory,
                       const QString& requestText, int function, const THidePanel& hidePanel, bool showReceipt,
                       bool getReceipt)
{
    // These must be set before the switch, since the default branch too shows its message through
    // ShowError.
    m_hidePanel = hidePanel;
    m_password = password;
    switch (FetchMethod) {
    case 0:
        return SoapFetch(url, userId, password, requestFileName, resultFileName, directory, requestText, function,
                         showReceipt, getReceipt);
    case 1:
        return DotNetFetch(url, userId, password, requestFileName, resultFileName, directory, requestText, function,
                           showReceipt, getReceipt);
    default: // a value written by hand: its failure is told, as every other
        ShowError(u"Okänd metod för hämtning (%1). Välj metod under Inställning (Kommunikation)."_s.arg(FetchMethod));
        return false;
    }
}

std::unique_ptr<TDotNetComponent> TZunWS::CreateComponent(const QString& url) const
{
    std::unique_ptr<TDotNetComponent> component = ComponentFactory ? ComponentFactory(url) : nullptr;
    // An empty factory and a factory that returns null are treated alike. DotNetSend and
    // DotNetFetch call this outside their error handling, so the exception reaches their caller.
    if (!component)
        throw EDravikError(u"Komponenten för metoden .NET finns inte installerad."_s);
    return component;
}

bool TZunWS::DotNetOutcome(const QString& directory, const QString& output, bool getReceipt, bool receiptNeeded)
{
    const QString text = Soap::Redacted(output, m_password);
    // What output means depends on the file found: with an error file it is the error text, with a
    // receipt file the receipt. This holds only because DeleteWorkFiles removed the files of
    // earlier runs. A blank text beside an error file passes as no error but leaves ReceiptText
    // empty, which ReceiptAccepted then refuses for a send.
    if (QFileInfo::exists(QDir(directory).filePath(kErrorFile))) {
        ErrorText = text;
        if (!IsBlank(text)) {
            ShowError(MapServiceError(text));
            return false;
        }
    } else if (getReceipt && QFileInfo::exists(QDir(directory).filePath(kReceiptFile))) {
        ReceiptText = text;
        // The comparison heeds letter case, as in ReceiptReceived.
        if (text.contains(u"Error"_s)) {
            ShowError(MapServiceError(text));
            return false;
        }
    } else if (receiptNeeded) {
        ShowError(NoReceiptText());
        return false;
    }
    return true;
}

QString TZunWS::NoReceiptText()
{
    return u"Inget kvitto mottaget från servern: sändningen är inte bekräftad. Försök igen; kvarstår felet, "
           "kontakta kundsupport."_s;
}

bool TZunWS::ReceiptAccepted(const QString& directory, const QString& userId, bool showReceipt)
{
    const bool valid = ReceiptValid(ReceiptText, BesNr, userId, TClock::Today());
    // With showReceipt off, a wrong receipt gives no message here; the caller learns of it only
    // from the result.
    if (!valid && showReceipt)
        ShowError(u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s);
    if (showReceipt)
        ShowReceiptFile(directory);
    return valid;
}

void TZunWS::ShowError(const QString& shown)
{
    // The password is taken out before anything is displayed. The panel and the hourglass go first
    // and pending events are handled, so the message does not open over a panel or under a waiting
    // cursor.
    const QString text = Soap::Redacted(shown, m_password);
    if (m_hidePanel)
        m_hidePanel();
    EndBusy(m_busy);
    TUserPort::Current().ProcessEvents();
    ShowMessageDialog(text, TMsgDlgType::Error, TMsgDlgBtn::OK);
}

void TZunWS::ShowReceiptFile(const QString& directory)
{
    if (m_hidePanel)
        m_hidePanel();
    EndBusy(m_busy);
    const QString path = QDir(directory).filePath(kReceiptFile);
    QFile file(path);
    // This is also reached when a blank receipt was received by SOAP, because ReceiptReceived then
    // writes no file.
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QDir::toNativeSeparators(path) + u" saknas!"_s);
        return;
    }
    QString text = TCodePage::ToUnicode(file.readAll());
    // SaveServiceText ends the file with CR LF. Left in place, it would give an empty last line
    // after the split: "A\r\nB\r\n" must become two lines, not three.
    if (text.endsWith(u"\r\n"_s))
        text.chop(2);
    TListWindowContent content;
    content.caption = u"Meddelande"_s;
    content.lines = text.split(u"\r\n"_s);
    content.fontFamily = u"Courier New"_s;
    content.fontPointSize = 8;
    content.width = 823;
    content.height = 495;
    content.bothScrollBars = true;
    TUserPort::Current().ShowListWindow(content);
}

bool TZunWS::Reachable(const QString& host)
{
    // Only the SOAP operations ask this; the .NET ones go straight to the component.
    if (TReachability::ResolveHost(host))
        return true;
    ShowError(u"Server '"_s + host + u"' svarar inte. Kontakta kundsupport!"_s);
    return false;
}

bool TZunWS::DeleteWorkFiles(const QString& directory, const QString& resultFileName)
{
    QStringList names{kReceiptFile, kErrorFile};
    // An old answer must go as well, or a fetch that brings nothing would leave it to be imported
    // as if it were new.
    if (!resultFileName.isEmpty())
        names << resultFileName;
    for (const QString& name : names) {
        const QString path = QDir(directory).filePath(name);
        QFile::remove(path);
        // The result of remove is ignored because it is also false for a file that was never
        // there. What counts is whether the file still exists. The first locked file ends the
        // loop, with the ones before it already deleted.
        if (QFileInfo::exists(path)) {
            ShowError(QDir::toNativeSeparators(path) + u" är låst!"_s);
            return false;
        }
    }
    return true;
}

// True means stop: either the service reported an error or the report could not be fetched. In
// both cases the user has been told, so the callers return false without a message of their own.
bool TZunWS::ErrorReported(const TSoapClient& client, const QList<Soap::TParam>& credentials, const QString& directory)
{
    QString report;
    try {
        report = Soap::Redacted(client.Call(u"GetBawebErr"_s, credentials), m_password);
    } catch (const ESoapError& e) {
        if (!e.IsFault()) { // a report that did not come whole is not "no error"
            ErrorText = e.Message();
            ShowError(MapServiceError(e.Message()));
            return true;
        }
        report.clear(); // the service's refusal to give a report counts as no error
    }
    // An answer saying only that baweb.err is missing ends here as no error.
    if (!IsErrorReport(report))
        return false;
    ErrorText = report;
    // A failed write raises ESoapError outside the try above and is handled by SoapSend or
    // SoapFetch.
    if (!IsBlank(report))
        SaveServiceText(report, QDir(directory).filePath(kErrorFile));
    ShowError(MapServiceError(report));
    return true;
}

bool TZunWS::ReceiptReceived(const TSoapClient& client, const QList<Soap::TParam>& credentials,
                             const QString& directory)
{
    try {
        ReceiptText = Soap::Redacted(client.Call(u"GetBawebRet"_s, credentials), m_password);
    } catch (const ESoapError& e) {
        ErrorText = e.Message();
        ShowError(MapServiceError(e.Message()));
        return false;
    }
    // The receipt is saved before it is searched for "Error", so a refused one also stays in the
    // data folder. A blank one still returns true: SoapSend refuses it later in ReceiptAccepted,
    // while SoapFetch lets it pass.
    if (!IsBlank(ReceiptText))
        SaveServiceText(ReceiptText, QDir(directory).filePath(kReceiptFile));
    if (ReceiptText.contains(u"Error"_s)) {
        ShowError(MapServiceError(ReceiptText));
        return false;
    }
    return true;
}

bool TZunWS::SoapSend(const QString& url, const QString& userId, const QString& password, const QString& receiptPath,
                      const QString& fileText, int function, bool showReceipt)
{
    ReceiptText.clear();
    ErrorText.clear();
    // Declared before the first check, so the early returns end the hourglass as well.
    const TOperationCursor cursor(m_busy);
    const QString host = QUrl(url).host();
    const QString directory = QFileInfo(receiptPath).absolutePath();
    if (!Reachable(host) || !DeleteWorkFiles(directory, QString()))
        return false;
    // Read again for each operation, so a change in the registry takes effect at the next call;
    // values put into Timeouts beforehand are overwritten.
    Timeouts = ReadTimeouts();
    const TSoapClient client(QUrl(url), ZunService::Namespace(), Timeouts);
    const QList<Soap::TParam> credentials = Credentials(userId, password);
    try {
        client.Call(u"badbwebstp004"_s,
                    TransferParams(userId, password, u"pcinvit.dat"_s, receiptPath, fileText,
                                   function)); // its result tells nothing
        // The receipt is asked for only when no error was reported, since || stops at the first
        // true.
        if (ErrorReported(client, credentials, directory) || !ReceiptReceived(client, credentials, directory))
            return false;
    } catch (const ESoapError& e) {
        ErrorText = e.Message();
        ShowError(MapServiceError(e.Message()));
        return false;
    }
    return ReceiptAccepted(directory, userId, showReceipt);
}

bool TZunWS::SoapFetch(const QString& url, const QString& userId, const QString& password,
                       const QString& requestFileName, const QString& resultFileName, const QString& directory,
                       const QString& requestText, int function, bool showReceipt, bool getReceipt)
{
    ReceiptText.clear();
    ErrorText.clear();
    const TOperationCursor cursor(m_busy);
    const QString host = QUrl(url).host();
    // Unlike a send, a fetch also clears the old result file.
    if (!Reachable(host) || !DeleteWorkFiles(directory, resultFileName))
        return false;
    Timeouts = ReadTimeouts();
    const TSoapClient client(QUrl(url), ZunService::Namespace(), Timeouts);
    const QList<Soap::TParam> credentials = Credentials(userId, password);
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        QString result;
        try {
            result = client.Call(
                u"badbwebstp004"_s,
                TransferParams(userId, password, requestFileName, resultFileName, requestText, function));
        } catch (const ESoapError& e) {
            // A failed transfer ends the fetch here, before the error report or the receipt is
            // asked for.
            ErrorText = e.Message();
            ShowError(MapServiceError(e.Message()));
            return false;
        }
        if (result.contains(u"Error -"_s)) {
            ShowError(u"Fel vid kommunikation med server '"_s + host + u"'. Kontakta kundsupport!"_s);
            return false;
        }
        // A blank answer writes no file, so the result file stays absent. The answer is saved
        // before the error report is read, which means that a file can exist although the fetch
        // returns false; rely on the result, not on the file.
        if (!IsBlank(result))
            SaveServiceText(result, QDir(directory).filePath(resultFileName));
        if (ErrorReported(client, credentials, directory))
            return false;
        if (getReceipt && !ReceiptReceived(client, credentials, directory))
            return false;
    } catch (const ESoapError& e) {
        ErrorText = e.Message();
        ShowError(FetchFailureText(e.Message(), elapsed.elapsed()));
        return false;
    }
    // A fetch does not check the receipt's contents with ReceiptValid as a send does; it is only
    // shown.
    if (getReceipt && showReceipt)
        ShowReceiptFile(directory);
    return true;
}

bool TZunWS::DotNetSend(const QString& url, const QString& userId, const QString& password, const QString& sendFilePath,
                        const QString& receiptPath, int function, bool showReceipt)
{
    ReceiptText.clear();
    ErrorText.clear();
    const TOperationCursor cursor(m_busy);
    const QString directory = QFileInfo(receiptPath).absolutePath();
    if (!DeleteWorkFiles(directory, QString()))
        return false;
    const std::unique_ptr<TDotNetComponent> component = CreateComponent(url);
    const QString copy = Utf8CopyPath(sendFilePath);
    // Set up before the conversion, so a copy that was only partly written is removed too,
    // whichever way the function ends.
    const auto removeCopy = qScopeGuard([&copy] { QFile::remove(copy); });
    QString output;
    try {
        ConvertFileToUtf8(sendFilePath, copy);
        // A failure code is turned into an exception so that it shares the handling of a failed
        // conversion.
        if (component->Send(userId, password, copy, receiptPath, function, &output) != TDotNetComponent::kOk)
            throw EDravikError(component->ErrorDescription());
    } catch (const EDravikError& e) {
        ErrorText = e.Message();
        ShowError(MapServiceError(e.Message()));
        return false;
    }
    // A send needs proof: with neither an error file nor a receipt file it counts as unconfirmed
    // and fails.
    if (!DotNetOutcome(directory, output, true, true))
        return false;
    return ReceiptAccepted(directory, userId, showReceipt);
}

bool TZunWS::DotNetFetch(const QString& url, const QString& userId, const QString& password,
                         const QString& requestFileName, const QString& resultFileName, const QString& directory,
                         const QString& requestText, int function, bool showReceipt, bool getReceipt)
{
    ReceiptText.clear();
    ErrorText.clear();
    const TOperationCursor cursor(m_busy);
    if (!DeleteWorkFiles(directory, resultFileName))
        return false;
    const std::unique_ptr<TDotNetComponent> component = CreateComponent(url);
    QElapsedTimer elapsed;
    elapsed.start();
    QString output;
    // The component takes the receipt wish as -1 or 0, and the directory as an absolute path with
    // native separators and one at the end.
    if (component->Fetch(userId, password, requestText, requestFileName, resultFileName, function, getReceipt ? -1 : 0,
                         QDir::toNativeSeparators(QDir(directory).absolutePath() + u'/'), &output)
        != TDotNetComponent::kOk) {
        ErrorText = component->ErrorDescription();
        ShowError(FetchFailureText(ErrorText, elapsed.elapsed()));
        return false;
    }
    // No receipt is required here, so a fetch that leaves neither work file still succeeds.
    if (!DotNetOutcome(directory, output, getReceipt, false))
        return false;
    if (getReceipt && showReceipt)
        ShowReceiptFile(directory);
    return true;
}
