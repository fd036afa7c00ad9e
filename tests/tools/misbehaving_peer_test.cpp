// send, fetch and webapi-fetch against a data service and a web API at their worst (dravik-sim
// --misbehave): an answer cut off, dripping, without end, redirected to another port, a fault that
// quotes the request, no receipt. Each run fails with its Swedish message and exit code 1, within
// the time-outs of the registry, without the password in anything it prints or writes, and with
// its memory bounded by the size limit.

#include "sim_process.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Hemligt-<&>730"_s; // as it stands, XML-escaped and percent-encoded in a request

// A send file of herd 07012345: header, "A811", one cow.
const QByteArray kSendFile = "111Dravik 1.00\r\n"
                             "A81107012345202401311999902 0N201000150000000090PPS000000JJ000000000000\r\n"
                             "B004500000000000001234567285000000000000001000000000000\r\n";

// The limits of the registry below: 1 s to connect, 1 s to send, 0.5 s to receive, 8 MB.
constexpr qint64 kWholeLimitMs = 2500;

const QString kRetry = u"Försök igen senare; kvarstår felet, kontakta kundsupport."_s;

QString CutOff(const QString& peer)
{
    return u"Svaret från %1 bröts av innan det var komplett och har inte använts. "_s.arg(peer) + kRetry;
}

QString TimedOut(const QString& peer)
{
    return u"Ingen förbindelse med %1: tidsgränsen överskreds. "_s.arg(peer) + kRetry;
}

QString TooLarge(const QString& peer)
{
    return u"Svaret från %1 är större än 8 MB och har inte tagits emot. Kontakta kundsupport."_s.arg(peer);
}

QString Redirected(const QString& peer)
{
    return u"Svaret från %1 hänvisade vidare till en annan adress ('127.0.0.1:"_s.arg(peer);
}

class MisbehavingPeer : public ::testing::Test
{
protected:
    // The simulator misbehaving in one way, the settings pointing at it with the given method and
    // the credentials stored.
    void Start(const QString& misbehave, int method = 0, const QStringList& more = {})
    {
        env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=1000\n"
                          "SendTimeout=1000\nReceiveTimeout=500\nMaxAnswerMB=8\n"_s);
        QStringList args{u"--user"_s, u"anna:"_s + kPassword, u"--herd"_s, u"12345"_s, u"--today"_s, u"2024-03-15"_s};
        if (!misbehave.isEmpty())
            args << u"--misbehave"_s << misbehave;
        m_sim = std::make_unique<TSimulator>(args + more);
        ASSERT_FALSE(m_sim->WebApiUrl().isEmpty());
        const QByteArray m = QByteArray::number(method);
        env.WriteFile(DataPath(u"Dravik.ini"_s),
                      "[Settings]\r\nForNr=7\r\nBesNr=12345\r\n[Managementsystem]\r\nId=0\r\nSystemNo=1\r\n"
                      "[WebService]\r\nURL="
                          + m_sim->Url().toUtf8() + "\r\nSendMethod=" + m + "\r\nFetchMethod=" + m
                          + "\r\n[WebApiTestMilking]\r\nBaseURI=" + m_sim->WebApiUrl().toUtf8() + "\r\n");
        const TToolResult r = RunTool({u"credentials"_s, u"--user"_s, u"anna"_s}, kPassword.toUtf8() + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile);
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }

    // Runs the tool; it fails with the message (its start), within the whole limit of a call or two
    // and with the password nowhere.
    TToolResult ExpectFailure(const QStringList& args, const QString& message) const
    {
        QElapsedTimer clock;
        clock.start();
        const TToolResult r = RunTool(args);
        EXPECT_LT(clock.elapsed(), 4 * kWholeLimitMs) << args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString() << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(message)) << r.err.toStdString() << "\nexpected: " << message.toStdString();
        ExpectNoPassword(r);
        return r;
    }
    void ExpectNoPassword(const TToolResult& r) const
    {
        for (const QString& form : {kPassword, u"Hemligt-&lt;&amp;&gt;730"_s, u"Hemligt-%3C%26%3E730"_s}) {
            EXPECT_FALSE(r.out.contains(form)) << r.out.toStdString();
            EXPECT_FALSE(r.err.contains(form)) << r.err.toStdString();
        }
        QDirIterator files(env.Root(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_FALSE(QString::fromLatin1(TTestEnvironment::ReadFile(path)).contains(u"Hemligt"_s))
                << path.toStdString();
        }
    }

    TTestEnvironment env;
    std::unique_ptr<TSimulator> m_sim;
};

const QString kServer = u"server '127.0.0.1'"_s;

// The data service at its worst, through both methods: send and fetch fail with the message, a
// fetch leaves no answer behind that a later step could read as the herd's data.
TEST_F(MisbehavingPeer, DataServiceSendAndFetchFail)
{
    struct TCase
    {
        const char* mode;
        QString message;
    };
    const TCase cases[] = {
        {"cut", CutOff(kServer)},
        {"cut:GetBawebErr", CutOff(kServer)}, // a cut-off error report is no "no error"
        {"drip", TimedOut(kServer)},
        {"slow", TimedOut(kServer)},
        {"huge", TooLarge(kServer)},
        {"redirect", Redirected(kServer)},
        {"echo", u"  Kan inte tolka begäran: <?xml"_s}, // the request quoted, its password masked
    };
    for (const TCase& c : cases) {
        for (int method : {0, 1}) {
            SCOPED_TRACE(std::string(c.mode) + (method == 0 ? " SOAP" : " .NET"));
            Start(QString::fromLatin1(c.mode), method);
            ExpectFailure({u"send"_s}, c.message);
            const TToolResult fetch = ExpectFailure({u"fetch"_s, u"--today"_s, u"2024-03-15"_s}, c.message);
            EXPECT_FALSE(fetch.out.contains(u"b86ca2.dat"_s)) << fetch.out.toStdString();
        }
    }
}

// A redirected request never reaches the other port (which would take the send and receipt it).
TEST_F(MisbehavingPeer, ARedirectIsNotFollowed)
{
    Start(u"redirect"_s);
    const TToolResult r = ExpectFailure({u"send"_s}, Redirected(kServer));
    EXPECT_FALSE(QFileInfo::exists(DataPath(u"baweb.ret"_s)));
    EXPECT_EQ(r.out, QString());
}

// A send without receipt, or with a receipt of yesterday, is a failure by either method.
TEST_F(MisbehavingPeer, ASendWithoutAValidReceiptFails)
{
    const QString wrong = u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s;
    Start(u"noreceipt"_s, 1);
    ExpectFailure({u"send"_s}, u"Inget kvitto mottaget från servern: sändningen är inte bekräftad."_s);
    Start(u"noreceipt"_s, 0);
    ExpectFailure({u"send"_s}, wrong);
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Start(QString(), method, {u"--receipt-date"_s, QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
        ExpectFailure({u"send"_s}, wrong);
    }
}

// The request record goes out as 133 characters and CR LF: the simulator refuses it otherwise.
TEST_F(MisbehavingPeer, TheFetchRequestEndsWithCrLf)
{
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Start(QString(), method);
        const TToolResult r = RunTool({u"fetch"_s, u"--today"_s, u"2024-03-15"_s});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(DataPath(u"b86ca2.dat"_s)));
    }
}

// The web API at its worst: the dry-offs cut off, a dripping or endless answer, a redirected
// authentication or query, an answer quoting the request. The fetch fails; nothing is imported.
TEST_F(MisbehavingPeer, WebApiFetchFails)
{
    const QString base = u"webb-service 'http://127.0.0.1:%1/webapi/v1/"_s;
    struct TCase
    {
        const char* mode;
        QString path; // of the failing exchange
        QString (*message)(const QString&);
    };
    const TCase cases[] = {
        {"cut:DryOff", u"DryOff/12345'"_s, CutOff},
        {"drip:Milking", u"Milking/12345'"_s, TimedOut},
        {"huge:Departure", u"Departure/12345'"_s, TooLarge},
        {"redirect:Authenticate", u"Authenticate'"_s, Redirected},
        {"redirect:Departure", u"Departure/12345'"_s, Redirected}, // the token stays here
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(QString::fromLatin1(c.mode));
        const QString peer = base.arg(QUrl(m_sim->WebApiUrl()).port()) + c.path;
        const TToolResult r = ExpectFailure(
            {u"webapi-fetch"_s, u"--test-date"_s, u"2024-03-15"_s, u"--days-back"_s, u"30"_s}, c.message(peer));
        EXPECT_EQ(r.out, QString());
    }
    Start(u"echo:Authenticate"_s);
    ExpectFailure({u"webapi-fetch"_s, u"--test-date"_s, u"2024-03-15"_s}, u"Felaktig fråga till webb-service!"_s);
}

// An answer without end is refused at the size limit: the tool's memory stays far below the 256 MB
// the simulator would send.
TEST_F(MisbehavingPeer, AHugeAnswerKeepsTheMemoryBounded)
{
    Start(u"huge"_s);
    ExpectFailure({u"fetch"_s, u"--today"_s, u"2024-03-15"_s}, TooLarge(kServer));
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 120 * 1024) << "kB"; // the largest child that ended so far
}

} // namespace

// Each time-out bounds its own phase: a receive time-out of 0.3 s ends the wait for a silent
// service after 0.3 s, not after the 4 s of the other two.
TEST_F(MisbehavingPeer, TheReceiveTimeOutBoundsTheWaitForTheAnswer)
{
    Start(u"slow"_s);
    env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=4000\n"
                      "SendTimeout=4000\nReceiveTimeout=300\n"_s);
    QElapsedTimer clock;
    clock.start();
    ExpectFailure({u"send"_s}, TimedOut(kServer));
    EXPECT_LT(clock.elapsed(), 3000);
}

// Nobody listening: the refused connection in Swedish, by send and by webapi-fetch.
TEST_F(MisbehavingPeer, ARefusedConnectionIsToldInSwedish)
{
    Start(QString());
    const QString webApi = m_sim->WebApiUrl();
    m_sim.reset(); // the port is closed now
    const QString refused = u": anslutningen nekades. Kontrollera adressen under Inställning (Kommunikation). "_s
        + kRetry;
    ExpectFailure({u"send"_s}, u"Ingen förbindelse med "_s + kServer + refused);
    ExpectFailure({u"webapi-fetch"_s, u"--test-date"_s, u"2024-03-15"_s},
                  u"Ingen förbindelse med webb-service '%1/v1/Authenticate'"_s.arg(webApi) + refused);
}
