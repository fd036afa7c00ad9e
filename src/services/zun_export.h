#pragma once

#include "services/send_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TGlobals;
struct TServiceDialog;
class TTestMilking;

// The widget-free counterpart of the send dialog `TZunExportDlg` ("Sänd till kokontroll"): it
// builds the send file "pcinvit.txt" from the milking list, keeps an archive copy of every file it
// builds (HerdNumber_yyyymmdd_hhmmss.txt in the data folder), warns before a second send on the
// same or the previous day and fills the summary memo. Messages go through the user port.
class TZunExport
{
public:
    // header: the test-milking header as the main window holds it (its herd number included).
    TZunExport(TTestMilking& testMilking, const QString& dataFolder, SendFile::THeader header);

    // The header of the main window's fields kept in the settings, with the management-system
    // code of the settings file.
    static SendFile::THeader HeaderFromSettings(const TGlobals& globals);
    // The management-system code of the settings file's "Managementsystem" section ("Id", "SystemNo").
    static int ManagementSystemCode(const QString& settingsFile);
    // From now on every build reads the management-system code from this settings file, so that a
    // system changed in the communication settings while the dialog is open is the one sent.
    void ReadManagementSystemFrom(const QString& settingsFile) { m_settingsFile = settingsFile; }
    // The month box's text of a stored item index (0 blank, 1..12 "01".."12", -1 none).
    static QString MonthText(int itemIndex);

    // A send file was written during this showing.
    bool FileBuilt() const { return m_fileBuilt; }
    // The dialog closed itself after a confirmed send.
    bool SendConfirmed() const { return m_sendConfirmed; }

    // The lines of the send file.
    QStringList SendLines();
    // Writes the send file to the archive path and to "pcinvit.txt" in the data folder. False with
    // "Det finns inga poster att sända!" for an empty list, with the header's fault for home
    // consumption the window would not hold (SendFile::HeaderFault; nothing is written), and with the file's error when writing
    // failed (no archive copy is left then, so the failed build does not count as a send).
    bool BuildSendFile(const QString& archivePath);
    // An archive copy of this herd exists for the day.
    bool SentOnDay(const QDate& day) const;
    // The archive copy's path for a build at `now`.
    QString ArchivePath(const QDateTime& now) const;
    QString SendFileName() const; // "pcinvit.txt" in the data folder

    // The summary memo `Memo1`; false with "Det finns inga poster att sända!" for an empty list.
    bool ShowSendSummary();
    const QStringList& SummaryLines() const { return m_summary; }

    // The methods of the method box `cboMetod`.
    enum TMethod { MethodNone = -1, MethodDirect = 0, MethodChoosePath = 1 };
    // The start button "St&arta": after the questions about earlier sends, builds the file with an
    // archive copy named after now, then sends it by the method: directly through sendToService
    // (after "Sänd data?..."), or by saving a copy where the user chooses and asking whether that
    // send succeeded. Returns SendConfirmed (the dialog closes then).
    bool Start(int method, const std::function<bool()>& sendToService);

    // Sends "pcinvit.txt" of the data folder to the data service with the settings' address,
    // credentials, send function and method; the receipt is shown. True when the service accepted
    // the file and its receipt passed the checks.
    bool SendToService(const TGlobals& globals, const TServiceDialog& dialog);
    // The receipt of the last SendToService.
    const QString& ReceiptText() const { return m_receipt; }

    // Before a build: asks whether to send again when an archive copy of today or else of
    // yesterday exists. False when the user cancelled.
    bool ConfirmRepeatSend(const QDate& today);
    // How to undo an earlier send, with the support telephone number of the build.
    static QString RepeatSendText();
    // The service operator's web site and the mail link to the support (the link labels' targets).
    static QString WebSiteUrl();
    static QString SupportMailUrl();

    // The method box's item as the dialog stored it in the settings file: "Export" / "Metod" when
    // that key has a value, else the key "Method" of earlier versions; 0 when neither is there.
    static int StoredMethod(const QString& settingsFile);
    // Stores the method box's item (its index, -1 for none) in "Export" / "Metod".
    static bool StoreMethod(const QString& settingsFile, int method);

private:
    bool ListIsEmpty() const;
    void SaveToChosenPath();

    TTestMilking& m_testMilking;
    QString m_dataFolder;
    SendFile::THeader m_header;
    QString m_settingsFile; // ReadManagementSystemFrom
    QStringList m_summary;
    QString m_receipt;
    bool m_fileBuilt = false;
    bool m_sendConfirmed = false;
};
