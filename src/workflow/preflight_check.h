#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class TGlobals;

// One finding of the check: passed or failed, and the Swedish text (for a failure it says what to
// do).
struct TPreflightLine
{
    bool ok = false;
    QString text;

    // "OK <text>" or "FEL <text>": the form `dravik-tool doctor` prints and the window lists.
    QString Formatted() const;
};

// The check of an installation that support staff run, and the farmer the day before a test
// milking ("Kontrollera installationen", `dravik-tool doctor`): the data folder, the settings file,
// the active management system's link program and last answer, the data service with the stored
// credentials, the web API when it is in use, the certificates of the https addresses and the
// PC's clock against the server's. It only reads: it writes no setting, no exchange file and no
// work file (the probe of the data folder's writability is a temporary file that goes again),
// and asks the data service only its "Validate".
class TPreflightCheck
{
public:
    // The settings as stored: the caller has loaded them and the credentials (the check reads the
    // settings file again for the management system's section).
    explicit TPreflightCheck(const TGlobals& globals);

    // Runs every check in order; one line each.
    QList<TPreflightLine> Run();

    static int Failures(const QList<TPreflightLine>& lines);
    static QStringList Formatted(const QList<TPreflightLine>& lines);

    // The least free space the data folder needs for a test milking's files and backups.
    qint64 MinFreeBytes = 100LL * 1024 * 1024;
    // The PC's clock may differ this much from the server's (the receipt check compares dates).
    int MaxClockSkewSeconds = 5 * 60;
    // Time-out of each network exchange of the check.
    int NetworkTimeoutMs = 20000;
    // How long a started link program may run before the check stops it.
    int LinkProgramWaitMs = 5000;

private:
    void Add(bool ok, const QString& text);
    void CheckDataFolder();
    void CheckSettingsFile();
    void CheckManagementSystem();
    void CheckLinkProgram(const QString& program);
    void CheckLastAnswer(const QString& answerFile);
    void CheckDataService();
    void CheckWebApi();
    void CheckCertificates();
    void CheckCertificate(const QUrl& url);
    void CheckClock();

    const TGlobals& m_globals;
    QList<TPreflightLine> m_lines;
    QDateTime m_serverDate; // from the data service's answer; null when none came
    bool m_webApiInUse = false;
};
