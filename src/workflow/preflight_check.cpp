/*
 * Runs a fixed series of checks on the installation and the services it talks to, and collects the
 * findings as Swedish lines marked OK or FEL, where a FEL line also tells the user what to do. Run
 * starts from a clean state and calls the checks in order, and a failed check adds its line
 * without stopping the ones after it. Two members carry results between checks:
 * CheckManagementSystem decides whether the web API is in use, which governs CheckWebApi and the
 * addresses CheckCertificates visits, and CheckDataService obtains the server date that CheckClock
 * compares with. That makes the order in Run part of the logic.
 */
#include "workflow/preflight_check.h"

#include "foundation/globals.h"
#include "foundation/utils.h"
#include "mansys/adis_syntax.h"
#include "mansys/answer_import.h"
#include "mansys/man_sys.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/import_tables.h"
#include "services/soap_client.h"
#include "services/zun_ws.h"
#include "web_api/api_proxy_service.h"
#include "web_api/pyx_web_api.h"
#include "web_api/web_api_fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Serves both as the section with the general choices (Id, Method) and as the prefix of each
// system's own section: Id 3 reads its paths from "Managementsystem3".
const QString kMainSection = u"Managementsystem"_s;
const QString kSettingsDialog = u"\"Kommunikation\""_s;

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A message quoted inside a line of the check, without its final full stop (the line goes on).
QString Quoted(const QString& message)
{
    // Trimmed first, since a trailing space or line break would hide the full stop from endsWith.
    // The loop takes several: "Fel..." becomes "Fel".
    QString text = message.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Why the server was not reached, in Swedish (the toolkit says it in English).
QString SocketErrorText(const QSslSocket& socket)
{
    // Errors without a Swedish text of their own keep the toolkit's wording in the parenthesis, so
    // an unexpected cause is still readable.
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return u"anslutningen nekades"_s;
    case QAbstractSocket::HostNotFoundError: return u"namnet hittades inte"_s;
    case QAbstractSocket::SocketTimeoutError: return u"tidsgränsen överskreds"_s;
    case QAbstractSocket::RemoteHostClosedError: return u"servern stängde förbindelsen"_s;
    case QAbstractSocket::NetworkError: return u"nätverket går inte att nå"_s;
    default: return u"nätverksfel (%1)"_s.arg(socket.errorString());
    }
}

// Why a certificate was refused, in Swedish.
QString SslErrorText(const QSslError& error)
{
    switch (error.error()) {
    // Cases with the same cause for the user share one text: a self-signed certificate at either
    // place in the chain, and below it the four ways an issuer can fail to be trusted.
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain: return u"certifikatet är självsignerat och inte betrott"_s;
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted: return u"certifikatets utfärdare är inte betrodd"_s;
    case QSslError::CertificateExpired: return u"certifikatet har gått ut"_s;
    case QSslError::CertificateNotYetValid: return u"certifikatet gäller inte ännu"_s;
    case QSslError::HostNameMismatch: return u"certifikatet gäller inte för den här adressen"_s;
    case QSslError::CertificateRevoked: return u"certifikatet har återkallats"_s;
    default: return u"certifikatfel (%1)"_s.arg(error.errorString());
    }
}

} // namespace

QString TPreflightLine::Formatted() const
{
    return (ok ? u"OK "_s : u"FEL "_s) + text;
}

TPreflightCheck::TPreflightCheck(const TGlobals& globals)
    : m_globals(globals)
{}

QList<TPreflightLine> TPreflightCheck::Run()
{
    // The members are reset so that the same object can be run again. Without this the old lines
    // would be repeated, and CheckClock could compare with a server date from the previous run.
    m_lines.clear();
    m_serverDate = QDateTime();
    m_webApiInUse = false;
    CheckDataFolder();
    CheckSettingsFile();
    CheckManagementSystem();
    CheckDataService();
    if (m_webApiInUse)
        CheckWebApi();
    // Must come after CheckManagementSystem, because m_webApiInUse decides whether the web API's
    // address is included.
    CheckCertificates();
    CheckClock();
    return m_lines;
}

int TPreflightCheck::Failures(const QList<TPreflightLine>& lines)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const TPreflightLine& l) { return !l.ok; }));
}

QStringList TPreflightCheck::Formatted(const QList<TPreflightLine>& lines)
{
    QStringList texts;
    for (const TPreflightLine& line : lines)
        texts << line.Formatted();
    return texts;
}

void TPreflightCheck::Add(bool ok, const QString& text)
{
    m_lines.append({ok, text});
}

void TPreflightCheck::CheckDataFolder()
{
    const QString folder = m_globals.DataFolder();
    // isDir is also false when a plain file has the folder's name, so that case ends here too.
    if (!QFileInfo(folder).isDir()) {
        Add(false,
            u"Datamappen %1 finns inte. Starta Dravik en gång (programmet skapar den) eller skapa mappen."_s.arg(
                Native(folder)));
        return; // nothing to write in, no room to measure
    }
    Add(true, u"Datamappen finns: %1"_s.arg(Native(folder)));

    // Writability is tested by really creating a file, which also catches what permission flags do
    // not show. QTemporaryFile replaces the XXXXXX with a unique ending and removes the file when
    // probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(u"dravik-kontroll-XXXXXX"_s));
    if (probe.open())
        Add(true, u"Datamappen går att skriva i"_s);
    else
        Add(false, u"Datamappen %1 går inte att skriva i. Ge användaren skrivrätt till mappen."_s.arg(Native(folder)));

    // bytesAvailable counts what the current user may use and is -1 when the volume cannot be
    // queried; that value falls into the failure branch and is shown as 0 MB. The division rounds
    // down to whole megabytes.
    const qint64 freeBytes = QStorageInfo(folder).bytesAvailable();
    const qint64 mb = 1024 * 1024;
    if (freeBytes >= MinFreeBytes)
        Add(true, u"Ledigt utrymme för datamappen: %1 MB"_s.arg(freeBytes / mb));
    else
        Add(false,
            u"Bara %1 MB ledigt för datamappen. Frigör minst %2 MB på disken."_s
                .arg(std::max<qint64>(freeBytes, 0) / mb)
                .arg(MinFreeBytes / mb));
}

void TPreflightCheck::CheckSettingsFile()
{
    const QString file = m_globals.SettingsFileName();
    // Existence is tested before damage because the remedies differ: a missing file is created at
    // the next start, a damaged one is put aside and the settings must be entered again.
    if (!QFileInfo(file).isFile())
        Add(false,
            u"Inställningsfilen %1 finns inte. Starta Dravik en gång, så skapas den, och gör inställningarna i %2."_s
                .arg(Native(file), kSettingsDialog));
    else if (SettingsFileDamaged(file))
        Add(false,
            u"Inställningsfilen %1 går inte att läsa. Dravik lägger den åt sidan vid nästa start; gör sedan "
            u"inställningarna i %2 på nytt."_s.arg(Native(file), kSettingsDialog));
    else
        Add(true, u"Inställningsfilen går att läsa: %1"_s.arg(Native(file)));
}

void TPreflightCheck::CheckManagementSystem()
{
    const TIniFile ini(m_globals.SettingsFileName());
    const int id = ini.ReadInteger(kMainSection, u"Id"_s, 0);
    // No numbered system is chosen, so there are no paths, program or answer file to examine. The
    // flag makes Run include the web API instead.
    if (id < 1) {
        m_webApiInUse = true;
        Add(true, u"Managementsystem: inget (\"Anslutet till TRVX\"), händelserna hämtas via webb-API:t"_s);
        return;
    }
    const QString section = kMainSection + QString::number(id);
    const QString name = ini.ReadString(section, u"Name"_s, u"nr %1"_s.arg(id));
    // Method is read from the general section, not the numbered one. The value 0, which is also
    // the default, means that the link program is started.
    const bool viaLinkProgram = ini.ReadInteger(kMainSection, u"Method"_s, 0) == 0;

    // The paths as "Kommunikation" takes them: the program (when it is used) and the two files.
    QStringList keys{u"OutFile"_s, u"InFile"_s};
    // The program path is required only when the program is used; put first, it is also reported
    // first.
    if (viaLinkProgram)
        keys.prepend(u"Path"_s);
    // Problems are gathered over all the keys, so that one line names everything to correct
    // instead of one fault per run.
    QStringList problems;
    for (const QString& key : keys) {
        const QString raw = ini.ReadString(section, key, QString());
        QString error;
        if (IsBlank(raw)) {
            problems << u"%1 saknas"_s.arg(key);
            continue;
        }
        const QString expanded = ExpandPathMacro(raw, &error);
        // A macro the program does not know stays in the path as it was typed.
        const QRegularExpressionMatch unknown = QRegularExpression(u"%[A-Za-z_]+%"_s).match(expanded);
        if (!error.isEmpty())
            problems << error;
        else if (unknown.hasMatch())
            problems << u"%1: okänt makro %2"_s.arg(key, unknown.captured());
    }
    if (!problems.isEmpty()) {
        Add(false,
            u"Sökvägarna för managementsystemet %1 går inte att tolka: %2. Rätta dem i %3."_s.arg(
                name, problems.join(u"; "_s), kSettingsDialog));
        return;
    }
    Add(true, u"Sökvägarna för managementsystemet %1 går att tolka"_s.arg(name));

    // The program and the answer file are taken from TManSys, as loaded from the settings, and not
    // from the strings examined above. This point is reached only when those could be interpreted.
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    if (viaLinkProgram)
        CheckLinkProgram(manSys.LinkProgram());
    CheckLastAnswer(manSys.AnswerFile());
}

void TPreflightCheck::CheckLinkProgram(const QString& program)
{
    if (!QFileInfo(program).isFile()) {
        Add(false,
            u"Kommunikationsprogrammet %1 hittas inte. Installera det eller rätta programsökvägen i %2."_s.arg(
                Native(program), kSettingsDialog));
        return;
    }
    // Started without parameters it has no request to answer: it starts and ends, or is stopped.
    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Fails both when the program cannot be executed and when it has not started within the time
    // limit; errorString gives the reason.
    if (!process.waitForStarted(LinkProgramWaitMs)) {
        Add(false,
            u"Kommunikationsprogrammet %1 startar inte (%2). Kontrollera att det är installerat och får köras."_s.arg(
                Native(program), process.errorString()));
        return;
    }
    // Only the start is tested, so neither the exit code nor a forced stop affects the result. The
    // wait after kill lets the process end before the QProcess object is destroyed.
    if (!process.waitForFinished(LinkProgramWaitMs)) {
        process.kill();
        process.waitForFinished(LinkProgramWaitMs);
    }
    Add(true, u"Kommunikationsprogrammet startar: %1"_s.arg(Native(program)));
}

void TPreflightCheck::CheckLastAnswer(const QString& answerFile)
{
    // A missing answer counts as OK: before the first fetch there is nothing to read.
    if (!QFileInfo(answerFile).isFile()) {
        Add(true, u"Inget tidigare svar från managementsystemet att läsa in (%1)"_s.arg(Native(answerFile)));
        return;
    }
    // Read into tables of its own: the test milking's tables and the request file stay as they are.
    QStringList lines;
    bool accepted = false;
    int records = 0;
    QString reason; // why the file could not be read, when that is known
    // An exception from the reading or the import becomes a FEL line with its text as the reason,
    // so the checks after this one still run.
    try {
        if (TAdis::ReadLines(answerFile, &lines, &reason)) {
            TManSys manSys(m_globals);
            manSys.LoadSettings();
            TImportTableSet tables = TImportTableSet::Create();
            TAnswerImport import(manSys.Handlers(), TClock::Today(), {});
            import.Import(lines, tables);
            accepted = import.Result().accepted;
            const auto& counts = import.Result().importedCounts;
            // The counts are added into one total for the message: 12, 30 and 3 give 45 records.
            records = std::accumulate(counts.begin(), counts.end(), 0);
        }
    } catch (const std::exception& e) {
        accepted = false;
        reason = QString::fromUtf8(e.what());
    }
    if (accepted)
        Add(true,
            u"Senaste svaret från managementsystemet går att läsa in: %1 poster (%2)"_s.arg(records).arg(
                Native(answerFile)));
    else
        Add(false,
            u"Senaste svaret från managementsystemet %1 går inte att läsa in (ingen giltig ADIS-fil%2). Hämta på "
            u"nytt; kontakta managementsystemets support om felet står kvar."_s.arg(
                Native(answerFile), reason.isEmpty() ? QString() : u": "_s + reason));
}

void TPreflightCheck::CheckDataService()
{
    const QString host = QUrl(m_globals.URL).host();
    // All three values are needed for the login. Returning here leaves m_serverDate invalid, so
    // CheckClock will also report that it has nothing to compare with.
    if (IsBlank(m_globals.URL) || IsBlank(m_globals.UserId) || IsBlank(m_globals.Password)) {
        Add(false,
            u"Datatjänstens adress, användaridentitet eller lösenord saknas. Fyll i dem på sidan "
            u"\"Direktkommunikation\" i %1."_s.arg(kSettingsDialog));
        return;
    }
    const TSoapTimeouts timeouts{NetworkTimeoutMs, NetworkTimeoutMs, NetworkTimeoutMs};
    try {
        // One call serves two checks: the answer tells whether the login is accepted, and the
        // server's date goes to m_serverDate for CheckClock.
        const QString answer = TZunWS::Validate(m_globals.URL, m_globals.UserId, m_globals.Password, timeouts,
                                                &m_serverDate);
        // A refusal can arrive in two ways, as an answer containing "Error" or as an ESoapError.
        // Both go through MapServiceError to get the text for the user.
        if (answer.contains(u"Error"_s))
            Add(false,
                u"Datatjänsten godtar inte inloggningen: %1. Rätta användaridentitet och lösenord på sidan "
                u"\"Direktkommunikation\" i %2."_s.arg(Quoted(TZunWS::MapServiceError(answer)), kSettingsDialog));
        else
            Add(true, u"Datatjänsten '%1' svarar och godtar inloggningen för %2"_s.arg(host, m_globals.UserId));
    } catch (const ESoapError& e) {
        const QString text = Quoted(TZunWS::MapServiceError(e.Message()));
        // The cause is recognised by the Swedish text that MapServiceError returns, so the two
        // must be changed together. If they differ, a wrong password is reported as a service that
        // does not answer.
        if (text.contains(u"Ogiltigt användarnamn eller felaktigt lösenord"_s))
            Add(false,
                u"Datatjänsten godtar inte inloggningen: %1. Rätta användaridentitet och lösenord på sidan "
                u"\"Direktkommunikation\" i %2."_s.arg(text, kSettingsDialog));
        else
            Add(false,
                u"Datatjänsten svarar inte: %1. Kontrollera adressen i %2 och nätverket; kontakta kundsupport om "
                u"felet står kvar."_s.arg(text, kSettingsDialog));
    }
}

void TPreflightCheck::CheckWebApi()
{
    TPyxWebApiTestMilking client;
    client.BaseURI = m_globals.BaseURI;
    try {
        const int status = client.Authenticate(m_globals.UserId, m_globals.Password);
        // Status 200 alone is not enough: an answer without a token is treated as a refused login.
        if (status == 200 && !client.Token.isEmpty()) {
            Add(true, u"Webb-API:t godtar inloggningen för %1"_s.arg(m_globals.UserId));
            return;
        }
        const QString address = CoApiProxyService::JoinAddress(client.BaseURI, client.Path);
        const QString why = TWebApiFetch::StatusMessage(status, m_globals.ForNr, m_globals.BesNr, address);
        // The text is inserted without Quoted and without a full stop after %1, unlike in the
        // catch below, so the status message has to bring its own. A status for which
        // StatusMessage returns nothing gets the general message.
        Add(false,
            u"Webb-API:t godtar inte inloggningen: %1 Kontrollera adressen, användaridentiteten och lösenordet "
            u"i %2."_s.arg(why.isEmpty() ? TWebApiFetch::OtherStatusMessage(status) : why, kSettingsDialog));
    } catch (const std::exception& e) {
        Add(false,
            u"Webb-API:t svarar inte: %1. Kontrollera adressen i %2 och nätverket."_s.arg(
                Quoted(QString::fromUtf8(e.what())), kSettingsDialog));
    }
}

void TPreflightCheck::CheckCertificates()
{
    QList<QUrl> https;
    for (const QString& address :
         m_webApiInUse ? QStringList{m_globals.URL, m_globals.BaseURI} : QStringList{m_globals.URL}) {
        const QUrl url(address.trimmed());
        // Addresses are compared by host, so when the data service and the web API share a server
        // its certificate is checked once, through the address listed first.
        const bool sameHost = std::any_of(https.begin(), https.end(),
                                          [&url](const QUrl& u) { return u.host() == url.host(); });
        if (url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && !url.host().isEmpty() && !sameHost)
            https << url;
    }
    // Without an https address there is no certificate to examine. This counts as OK, and the loop
    // below then does nothing.
    if (https.isEmpty())
        Add(true, u"Certifikat: ingen https-adress att kontrollera"_s);
    for (const QUrl& url : https)
        CheckCertificate(url);
}

void TPreflightCheck::CheckCertificate(const QUrl& url)
{
    if (!QSslSocket::supportsSsl()) {
        Add(false,
            u"Certifikatet för '%1' kan inte kontrolleras: datorn saknar stöd för TLS (OpenSSL). Installera "
            u"det."_s.arg(url.host()));
        return;
    }
    QSslSocket socket;
    // The port given in the address is used, otherwise 443, the standard one for https.
    socket.connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    // True only when the handshake is complete. A client socket verifies the peer by default and
    // no errors are ignored here, so success means that the certificate was accepted for this
    // host.
    if (socket.waitForEncrypted(NetworkTimeoutMs)) {
        Add(true, u"Certifikatet för '%1' godtas"_s.arg(url.host()));
        return;
    }
    QStringList errors;
    for (const QSslError& error : socket.sslHandshakeErrors())
        errors << SslErrorText(error);
    if (errors.isEmpty()) // no certificate came: the server was not reached
        Add(false,
            u"Certifikatet för '%1' kunde inte kontrolleras: %2. Kontrollera adressen och nätverket."_s.arg(
                url.host(), SocketErrorText(socket)));
    else
        Add(false,
            u"Certifikatet för '%1' godtas inte: %2. Kontrollera datorns datum och tid; kontakta kundsupport "
            u"om felet står kvar."_s.arg(url.host(), errors.join(u"; "_s)));
}

void TPreflightCheck::CheckClock()
{
    // An invalid date means that CheckDataService got none, so the user is sent to that fault
    // first.
    if (!m_serverDate.isValid()) {
        Add(false,
            u"Datorns klocka kunde inte jämföras med serverns: datatjänsten gav inget svar med datum. Rätta "
            u"först felet med datatjänsten."_s);
        return;
    }
    // The real time of both sides, not the farm's wall-clock reading of TClock.
    const qint64 skew = QDateTime::currentDateTimeUtc().secsTo(m_serverDate.toUTC());
    // The skew is positive when the server's time is later than the computer's. Its absolute value
    // is compared, so the limit is the same in both directions and a skew of exactly the limit
    // passes.
    if (std::abs(skew) <= MaxClockSkewSeconds) {
        Add(true, u"Datorns klocka stämmer med serverns (skillnad %1 s)"_s.arg(std::abs(skew)));
        return;
    }
    // Adding 30 before the division rounds to the nearest minute. A skew of -400 s gives 430 / 60
    // = 7 minutes and "före", since the computer is ahead; 380 s gives 410 / 60 = 6 and "efter".
    const qint64 minutes = (std::abs(skew) + 30) / 60;
    Add(false,
        u"Datorns klocka går %1 minuter %2 serverns. Ställ in rätt datum, tid och tidszon i datorn (annars "
        u"godtas inte kvittot efter en sändning)."_s.arg(minutes)
            .arg(skew > 0 ? u"efter"_s : u"före"_s));
}
