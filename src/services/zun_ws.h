#pragma once

#include "services/soap_client.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TDotNetComponent;

// What a dialog lends a service call: its information panel and its communication settings.
struct TServiceDialog
{
    std::function<void()> showPanel;
    std::function<void()> hidePanel;
    std::function<void()> openSettings; // as the dialog's button "&Inställning..." does
};

// The client of the cow-recording data service that the send and fetch dialogs use for one
// operation. Method 0 "SOAP" calls the service's SOAP endpoint itself; method 1 ".NET" calls the
// component TDotNetComponent, which writes the work files itself. The work files "baweb.ret"
// (receipt) and "baweb.err" (error report) are written in the data folder. Messages go through the
// user port.
class TZunWS
{
public:
    // The caller's information panel: hidden before any message or the receipt is shown.
    using THidePanel = std::function<void()>;

    // Reads the time-outs; both methods start as ".NET" until the caller sets them. besNr: the herd
    // whose receipts are checked (the settings' BesNr).
    explicit TZunWS(int besNr);

    // The time-outs of the registry key "Software\Zun\WebService" (machine-wide) and the size limit
    // of an answer, "MaxAnswerMB" there (megabytes); an absent value leaves the default.
    static TSoapTimeouts ReadTimeouts();

    // Sends the send file's text (each line followed by LF). True when the service accepted it and
    // the receipt passed the checks.
    bool SendFile(const QString& url, const QString& userId, const QString& password, const QString& sendFilePath,
                  const QString& receiptPath, const QString& fileText, int function, const THidePanel& hidePanel,
                  bool showReceipt);
    // Fetches into resultFileName in directory.
    bool FetchFile(const QString& url, const QString& userId, const QString& password, const QString& requestFileName,
                   const QString& resultFileName, const QString& directory, const QString& requestText, int function,
                   const THidePanel& hidePanel, bool showReceipt, bool getReceipt);

    // The service's "Validate": asks whether it knows the user with this password and changes
    // nothing. Returns the service's answer; raises ESoapError as a call does. serverDate, when
    // given, receives the server's clock from the answer's "Date" header (null without one), also
    // when the call raises.
    static QString Validate(const QString& url, const QString& userId, const QString& password,
                            const TSoapTimeouts& timeouts, QDateTime* serverDate);

    // The Swedish text the user is shown for a service's or transport's error text.
    static QString MapServiceError(const QString& text);
    // A send that came back without receipt and without error report.
    static QString NoReceiptText();
    // A report of "baweb.err" that is an error (not just the service's "not found").
    static bool IsErrorReport(const QString& report);
    // Characters 10-15 hold the herd number (decimal, blanks around it), 28-35 the user identity
    // and 50-57 today's date "yyyymmdd".
    static bool ReceiptValid(const QString& receipt, int besNr, const QString& userId, const QDate& today);
    // Before a dialog calls the service: "Inställningar saknas!" (and the settings opened) when the
    // address, the credentials or the function is missing; "Ingen anslutning till Internet" when
    // there is no connection. False after telling.
    static bool ReadyToCall(const QString& url, const QString& userId, const QString& password, int function,
                            const TServiceDialog& dialog);
    // No internet connection: the system reports no network at all. A service on this machine is
    // always reachable.
    static bool NoConnectionTo(const QString& url);
    // "nn:ss:zzz": minutes, seconds, milliseconds.
    static QString ElapsedText(qint64 milliseconds);

    int FetchMethod = 1; // 0 "SOAP", 1 ".NET"
    int SendMethod = 1;
    // The herd whose receipts are checked.
    int BesNr = 0;
    TSoapTimeouts Timeouts;
    QString ReceiptText;
    QString ErrorText;
    // Creates the ".NET" component; when it gives none, the operation raises EDravikError
    // "Komponenten för metoden .NET finns inte installerad." for the general error display.
    std::function<std::unique_ptr<TDotNetComponent>(const QString& url)> ComponentFactory;

private:
    bool SoapSend(const QString& url, const QString& userId, const QString& password, const QString& receiptPath,
                  const QString& fileText, int function, bool showReceipt);
    bool SoapFetch(const QString& url, const QString& userId, const QString& password, const QString& requestFileName,
                   const QString& resultFileName, const QString& directory, const QString& requestText, int function,
                   bool showReceipt, bool getReceipt);
    bool DotNetSend(const QString& url, const QString& userId, const QString& password, const QString& sendFilePath,
                    const QString& receiptPath, int function, bool showReceipt);
    bool DotNetFetch(const QString& url, const QString& userId, const QString& password, const QString& requestFileName,
                     const QString& resultFileName, const QString& directory, const QString& requestText, int function,
                     bool showReceipt, bool getReceipt);
    std::unique_ptr<TDotNetComponent> CreateComponent(const QString& url) const;
    // The component's output as error report (when "baweb.err" exists) or receipt; false after
    // showing a failure, and when receiptNeeded and neither file exists.
    bool DotNetOutcome(const QString& directory, const QString& output, bool getReceipt, bool receiptNeeded);
    // The receipt of a send passes ReceiptValid (else "Felaktigt kvitto mottaget..."); it is shown
    // when showReceipt. Both methods.
    bool ReceiptAccepted(const QString& directory, const QString& userId, bool showReceipt);
    // Shows the text, the password masked, as an error (panel hidden, normal cursor).
    void ShowError(const QString& text);
    void ShowReceiptFile(const QString& directory);
    // The host of the address answers to a name lookup; otherwise the user is told.
    bool Reachable(const QString& host);
    // Deletes the work files (and the result file when given); false after telling which is locked.
    bool DeleteWorkFiles(const QString& directory, const QString& resultFileName);
    // GetBawebErr; true when it reported an error (saved and shown).
    bool ErrorReported(const TSoapClient& client, const QList<Soap::TParam>& credentials, const QString& directory);
    // GetBawebRet into ReceiptText; false after a failure was shown.
    bool ReceiptReceived(const TSoapClient& client, const QList<Soap::TParam>& credentials, const QString& directory);

    THidePanel m_hidePanel;
    QString m_password;  // of the running operation: masked in every text shown or written
    bool m_busy = false; // the running operation's hourglass is shown
};
