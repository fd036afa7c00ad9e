/*
 * Runs the tool's doctor command against a temporary farm and checks its report line by line. Each
 * test builds a TFarm and, in most cases, starts a simulator whose addresses go into the farm's
 * settings; the test then puts in a fault, runs the tool and passes the result to Failed. The tool
 * finds the farm through the files in the test environment, so settings and faults have to be
 * written before the run. Failed ties the "FEL " lines to the exit code, and the tests compare how
 * those lines begin.
 */
#include "platform/ini_file.h"
#include "sim_process.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A farm set up as support staff would leave it: the demo link program as "DelPro Link SE" with an
// answer of its last fetch, the simulator as the data service (and web API), the credentials stored.
class TFarm
{
public:
    // The member env is built before this body runs, so the data and program folders can be used
    // here. EXPECT is used throughout because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    TFarm()
    {
        EXPECT_TRUE(env.InstallDemoLink(QStringLiteral(DRAVIK_DEMO_LINK_PATH)));
        // The simulators started with "anna:ratt-losen" accept just this pair, so a login failure
        // in a test comes from a simulator given another password.
        EXPECT_EQ(RunTool({u"credentials"_s, u"--user"_s, u"anna"_s}, "ratt-losen\n").exitCode, 0);
        // Id 1 makes the doctor check the paths, program and last answer of DelPro Link SE.
        // TheWebApiIsCheckedWhenItIsInUse overwrites it with 0 to bring in the web API check.
        Settings().WriteInteger(u"Managementsystem"_s, u"Id"_s, 1);
        Settings().WriteInteger(u"Managementsystem"_s, u"Method"_s, 0);
        EXPECT_TRUE(QFile::copy(QStringLiteral(DRAVIK_TEST_DATA_DIR) + u"/adis/import_store.ads"_s, AnswerFile()));
    }
    // Opens the file anew on each call, so a test holds no settings object while the tool reads
    // the same file.
    TIniFile Settings() const { return TIniFile(env.DataFolder() + u"/Dravik.ini"_s); }
    QString AnswerFile() const { return env.ProgramFiles() + u"/DelPro Link SE/isoout.dat"_s; }
    // Only the addresses are stored. The caller owns the simulator and must keep it alive until
    // the doctor has run.
    void UseSimulator(const TSimulator& sim) const
    {
        Settings().WriteString(u"WebService"_s, u"URL"_s, sim.Url());
        Settings().WriteString(u"WebApiTestMilking"_s, u"BaseURI"_s, sim.WebApiUrl());
    }
    // The data folder cannot be written in. root writes anywhere, so then the check runs as the
    // user "nobody", owner of the test's world, with the folder read-only.
    TToolResult DoctorInReadOnlyFolder() const
    {
        const QString folder = env.DataFolder();
        // Without root, taking the owner's write permission away is enough. Read and execute stay,
        // so the folder can still be listed and entered and writing is the one thing that fails.
        if (geteuid() != 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            TToolResult r = RunTool({u"doctor"_s});
            // Write permission comes back before the return, so that later steps can change or
            // remove files in the folder again.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return r;
        }
        // "nobody" may not reach the build folder (a clone below a private folder): the link
        // program lies in the test's world as a copy instead of a link into the build.
        const QString linkProgram = env.ProgramFiles() + u"/DelPro Link SE/DelProLink.exe"_s;
        // QFile::copy does not overwrite an existing file, so the link has to go first.
        EXPECT_TRUE(QFile::remove(linkProgram));
        EXPECT_TRUE(QFile::copy(QStringLiteral(DRAVIK_DEMO_LINK_PATH), linkProgram));
        // The numeric ids need no user or group of a certain name on the machine.
        EXPECT_EQ(QProcess::execute(u"chown"_s, {u"-R"_s, u"65534:65534"_s, env.Root()}), 0);
        // 0555 takes write permission from the owner too. This is needed because "nobody" has just
        // become the owner of the folder.
        EXPECT_EQ(QProcess::execute(u"chmod"_s, {u"0555"_s, folder}), 0);
        QProcess p;
        // --clear-groups drops root's supplementary groups, which could otherwise still give
        // access to files after the user and group have changed.
        p.start(u"setpriv"_s,
                {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, QStringLiteral(DRAVIK_TOOL_PATH),
                 u"doctor"_s});
        TToolResult r;
        if (p.waitForFinished(60000)) {
            // A crash becomes -1, a value no count of "FEL " lines can equal, so Failed reports it
            // even if the output looks right.
            r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            r.out = QString::fromUtf8(p.readAllStandardOutput());
            r.err = QString::fromUtf8(p.readAllStandardError());
        }
        // Mode and ownership are put back whether or not the run finished in time, since the test
        // environment still belongs to the calling test.
        QProcess::execute(u"chmod"_s, {u"0755"_s, folder});
        QProcess::execute(u"chown"_s, {u"-R"_s, u"0:0"_s, env.Root()});
        return r;
    }

    TTestEnvironment env;
};

// Every line begins "OK " or "FEL "; the exit code is the number of "FEL " lines.
QStringList Failed(const TToolResult& r)
{
    // Collects the failed lines in the order printed, which lets callers compare them by index.
    // The checks in here are EXPECTs, so one malformed line does not hide the others.
    QStringList failed;
    for (const QString& line : r.OutLines()) {
        EXPECT_TRUE(line.startsWith(u"OK "_s) || line.startsWith(u"FEL "_s)) << line.toStdString();
        // A finding quoted inside a line keeps its sentence whole: no ".." where two sentences meet.
        EXPECT_FALSE(line.contains(u".."_s)) << line.toStdString();
        if (line.startsWith(u"FEL "_s))
            failed << line;
    }
    // Two "FEL " lines require exit code 2 and a clean report requires 0. A tool that stops with
    // an error code but prints no failure is therefore caught here as well.
    EXPECT_EQ(r.exitCode, failed.size()) << r.out.toStdString();
    return failed;
}

} // namespace

TEST(DravikToolDoctor, AGoodSetUpPassesEveryCheck)
{
    TFarm farm;
    TSimulator sim({u"--user"_s, u"anna:ratt-losen"_s});
    farm.UseSimulator(sim);
    const TToolResult r = RunTool({u"doctor"_s});
    EXPECT_TRUE(Failed(r).isEmpty()) << r.out.toStdString();
    // These are beginnings of lines, in the order of the checks. Those ending in a colon and a
    // space stop where text that depends on the machine or the temporary folder follows.
    const QStringList expected{
        u"OK Datamappen finns: "_s,
        u"OK Datamappen går att skriva i"_s,
        u"OK Ledigt utrymme för datamappen: "_s,
        u"OK Inställningsfilen går att läsa: "_s,
        u"OK Sökvägarna för managementsystemet DelPro Link SE går att tolka"_s,
        u"OK Kommunikationsprogrammet startar: "_s,
        u"OK Senaste svaret från managementsystemet går att läsa in: "_s,
        u"OK Datatjänsten '127.0.0.1' svarar och godtar inloggningen för anna"_s,
        u"OK Certifikat: ingen https-adress att kontrollera"_s,
        u"OK Datorns klocka stämmer med serverns"_s,
    };
    const QStringList lines = r.OutLines();
    // Must be an ASSERT: the loop below indexes both lists with the same i and would read past the
    // end of the shorter one.
    ASSERT_EQ(lines.size(), expected.size()) << r.out.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expected[i])) << lines[i].toStdString();
    // The check changed nothing of the exchange: no request written, the answer as it was.
    EXPECT_FALSE(QFile::exists(farm.env.ProgramFiles() + u"/DelPro Link SE/isoin.dat"_s));
    EXPECT_EQ(TTestEnvironment::ReadFile(farm.AnswerFile()),
              TTestEnvironment::ReadFile(QStringLiteral(DRAVIK_TEST_DATA_DIR) + u"/adis/import_store.ads"_s));
}

// A fault can bring more than one line when later checks depend on the same thing: without a
// service there is no server time to compare the clock with. Each case therefore lists every line
// it expects, and an extra one fails the case.
TEST(DravikToolDoctor, EachFaultIsOneFailedLineSayingWhatToDo)
{
    struct TCase
    {
        const char* name;
        QStringList simArgs;
        // Runs after UseSimulator, so an address written here replaces the simulator's. An empty
        // function means that the simulator's arguments alone make the fault.
        std::function<void(TFarm&)> fault;
        QStringList failedStarts; // the "FEL " lines, in order
    };
    const QStringList good{u"--user"_s, u"anna:ratt-losen"_s};
    const QList<TCase> cases{
        {"wrong password",
         {u"--user"_s, u"anna:annat-losen"_s},
         {},
         {u"FEL Datatjänsten godtar inte inloggningen: Ogiltigt användarnamn eller felaktigt lösenord för anna. Rätta "
          u"användaridentitet och lösenord"_s}},
        {"service down",
         good,
         [](TFarm& t) {
             QTcpServer closed; // a port that was free a moment ago and now has nobody listening
             // An ASSERT in a lambda leaves only the lambda. The case would still run the doctor
             // afterwards and fail on its lines, too.
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             const quint16 port = closed.serverPort();
             closed.close();
             t.Settings().WriteString(u"WebService"_s, u"URL"_s, u"http://127.0.0.1:%1/dorvoservice.asmx"_s.arg(port));
         },
         {u"FEL Datatjänsten svarar inte: Ingen förbindelse med server '127.0.0.1'"_s,
          u"FEL Datorns klocka kunde inte jämföras med serverns"_s}},
        {"https service down",
         good,
         [](TFarm& t) {
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             const quint16 port = closed.serverPort();
             closed.close();
             // The same dead port as in the case before, but https adds a certificate line between
             // the service and the clock: three failures instead of two.
             t.Settings().WriteString(u"WebService"_s, u"URL"_s, u"https://127.0.0.1:%1/dorvoservice.asmx"_s.arg(port));
         },
         {u"FEL Datatjänsten svarar inte: "_s,
          u"FEL Certifikatet för '127.0.0.1' kunde inte kontrolleras: anslutningen nekades. Kontrollera adressen"_s,
          u"FEL Datorns klocka kunde inte jämföras med serverns"_s}},
        {"link program missing",
         good,
         [](TFarm& t) { ASSERT_TRUE(QFile::remove(t.env.ProgramFiles() + u"/DelPro Link SE/DelProLink.exe"_s)); },
         {u"FEL Kommunikationsprogrammet "_s}},
        {"clock off",
         good + QStringList{u"--clock-offset"_s, u"30"_s},
         {},
         {u"FEL Datorns klocka går 30 minuter efter serverns. Ställ in rätt datum, tid och tidszon"_s}},
        {"clock ahead",
         good + QStringList{u"--clock-offset"_s, u"-90"_s},
         {},
         {u"FEL Datorns klocka går 90 minuter före serverns."_s}},
        {"last answer not ADIS",
         good,
         [](TFarm& t) { t.env.WriteFile(t.AnswerFile(), "<html>no answer</html>\r\n"); },
         {u"FEL Senaste svaret från managementsystemet "_s}},
        {"unknown macro in the link program's path",
         good,
         [](TFarm& t) {
             // The section name ends in the Id set by TFarm, 1. The unknown macro gives one
             // failure in all, so the check of the program must not add a second line for the same
             // path.
             t.Settings().WriteString(u"Managementsystem1"_s, u"Path"_s,
                                      u"%PROGRAMFILES_X%\\DelPro Link SE\\DelProLink.exe"_s);
         },
         {u"FEL Sökvägarna för managementsystemet DelPro Link SE går inte att tolka: Path: okänt makro "
          u"%PROGRAMFILES_X%. Rätta dem i \"Kommunikation\"."_s}},
        {"path macro's registry key missing",
         good,
         [](TFarm& t) { t.env.WriteRegistry(QString()); },
         {u"FEL Sökvägarna för managementsystemet DelPro Link SE går inte att tolka: Registernyckeln: "_s}},
    };
    // Every case gets its own farm and simulator, so no fault carries over to the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFarm farm;
        TSimulator sim(c.simArgs);
        farm.UseSimulator(sim);
        if (c.fault)
            c.fault(farm);
        const TToolResult r = RunTool({u"doctor"_s});
        const QStringList failed = Failed(r);
        // Guards the indexing below. As an ASSERT in the test body it also ends the whole test, so
        // the cases after a wrong count are not run.
        ASSERT_EQ(failed.size(), c.failedStarts.size()) << r.out.toStdString();
        for (qsizetype i = 0; i < failed.size(); ++i)
            EXPECT_TRUE(failed[i].startsWith(c.failedStarts[i])) << failed[i].toStdString();
    }
}

TEST(DravikToolDoctor, ADamagedSettingsFileIsFoundAndLeftWhereItIs)
{
    TFarm farm;
    // The length is given because the content is binary: 10 characters for "[Settings]", 2 for the
    // line break and 3 control bytes make 15.
    const QByteArray damaged("[Settings]\r\n\x01\x02\x03", 15);
    const QString file = farm.env.WriteFile(farm.env.DataFolder() + u"/Dravik.ini"_s, damaged);
    const TToolResult r = RunTool({u"doctor"_s});
    const QStringList failed = Failed(r); // the checks of the services follow with the program's defaults
    // Just the first failure is checked. How many follow depends on what the default service
    // addresses lead to, as no simulator is set up here.
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_TRUE(failed[0].startsWith(u"FEL Inställningsfilen "_s) && failed[0].contains(u"går inte att läsa"_s))
        << failed[0].toStdString();
    EXPECT_EQ(TTestEnvironment::ReadFile(file), damaged); // the start, not the check, sets it aside
    // The wildcard would also find a copy renamed with a suffix after "Dravik.ini", so this shows
    // that nothing was set aside.
    EXPECT_EQ(QDir(farm.env.DataFolder()).entryList({u"Dravik.ini*"_s}), QStringList{u"Dravik.ini"_s});
}

// Settings an earlier version left: the program converts them when it starts; the check reads
// them as they are and leaves the file byte for byte.
TEST(DravikToolDoctor, SettingsOfAnEarlierVersionAreLeftAsTheyAre)
{
    TFarm farm;
    TSimulator sim({u"--user"_s, u"anna:ratt-losen"_s});
    farm.UseSimulator(sim);
    farm.Settings().WriteString(u"Settings"_s, u"KommProg"_s, u"old.exe"_s);
    farm.Settings().WriteInteger(u"ImportIso"_s, u"DaysBack"_s, 60);
    farm.Settings().WriteInteger(u"Export"_s, u"Metod"_s, 2);
    farm.Settings().DeleteKey(u"Export"_s, u"MetodConverted"_s);
    const QString file = farm.env.DataFolder() + u"/Dravik.ini"_s;
    // Read after the last write above, so a difference below can only come from the doctor run.
    const QByteArray before = TTestEnvironment::ReadFile(file);
    const TToolResult r = RunTool({u"doctor"_s});
    EXPECT_TRUE(Failed(r).isEmpty()) << r.out.toStdString();
    EXPECT_EQ(TTestEnvironment::ReadFile(file), before);
}

TEST(DravikToolDoctor, AReadOnlyDataFolderIsFound)
{
    TFarm farm;
    TSimulator sim({u"--user"_s, u"anna:ratt-losen"_s});
    farm.UseSimulator(sim);
    const TToolResult r = farm.DoctorInReadOnlyFolder();
    const QStringList failed = Failed(r);
    // Exactly one failure: the other checks must still pass when nothing can be written. The error
    // output is shown because a failed start through setpriv would explain itself there.
    ASSERT_EQ(failed.size(), 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"FEL Datamappen "_s)
                && failed[0].contains(u"går inte att skriva i. Ge användaren "
                                      u"skrivrätt till mappen."_s))
        << failed[0].toStdString();
}

TEST(DravikToolDoctor, TheWebApiIsCheckedWhenItIsInUse)
{
    TFarm farm;
    TSimulator sim({u"--user"_s, u"anna:ratt-losen"_s});
    farm.UseSimulator(sim);
    // With Id 0 the report gains a line for the web API login, which the good set-up with Id 1
    // does not have.
    farm.Settings().WriteInteger(u"Managementsystem"_s, u"Id"_s, 0);
    TToolResult r = RunTool({u"doctor"_s});
    EXPECT_TRUE(Failed(r).isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"OK Webb-API:t godtar inloggningen för anna"_s)) << r.out.toStdString();

    // A second simulator knows another password, and only the web API address moves to it. The
    // data service stays on the first one, so its login still passes and a single failure remains.
    TSimulator other({u"--user"_s, u"anna:annat-losen"_s});
    farm.Settings().WriteString(u"WebApiTestMilking"_s, u"BaseURI"_s, other.WebApiUrl());
    r = RunTool({u"doctor"_s});
    const QStringList failed = Failed(r);
    ASSERT_EQ(failed.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"FEL Webb-API:t godtar inte inloggningen: Felaktig användaridentitet eller "
                                     u"felaktigt lösenord!"_s))
        << failed[0].toStdString();
}

// A data service on https whose certificate nobody signed (openssl's test server on loopback).
TEST(DravikToolDoctor, AnUntrustedCertificateIsFound)
{
    if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
        GTEST_SKIP() << "no openssl to make a certificate with";
    TFarm farm;
    const QString key = farm.env.Root() + u"/key.pem"_s;
    const QString cert = farm.env.Root() + u"/cert.pem"_s;
    // -x509 makes a self-signed certificate, the condition under test. -nodes leaves the key
    // without a passphrase, so the server can start without asking for one.
    ASSERT_EQ(QProcess::execute(u"openssl"_s,
                                {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                 u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, cert,
                                 u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=127.0.0.1"_s}),
              0);
    // The server needs a port number on its command line. The system picks a free one for the
    // probe, which must be closed again before openssl can bind to it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.start(u"openssl"_s,
                 {u"s_server"_s, u"-accept"_s, u"127.0.0.1:%1"_s.arg(port), u"-cert"_s, cert, u"-key"_s, key, u"-www"_s,
                  u"-quiet"_s});
    ASSERT_TRUE(server.waitForStarted(10000));
    bool listening = false;
    // waitForStarted tells that the process runs, not that it accepts connections. Each attempt
    // waits up to 100 ms and then sleeps 50 ms, so 100 attempts give it about 15 seconds.
    for (int i = 0; i < 100 && !listening; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        listening = socket.waitForConnected(100);
        if (!listening)
            QThread::msleep(50);
    }
    ASSERT_TRUE(listening);
    farm.Settings().WriteString(u"WebService"_s, u"URL"_s, u"https://127.0.0.1:%1/dorvoservice.asmx"_s.arg(port));

    const TToolResult r = RunTool({u"doctor"_s});
    // The report is already held in r, so the server can stop before an ASSERT below gets the
    // chance to leave the test early.
    server.kill();
    server.waitForFinished(5000);
    const QStringList failed = Failed(r);
    ASSERT_EQ(failed.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"FEL Datatjänsten svarar inte: "_s)) << failed[0].toStdString();
    EXPECT_TRUE(failed[1].startsWith(u"FEL Certifikatet för '127.0.0.1' godtas inte: "_s)) << failed[1].toStdString();
    EXPECT_TRUE(failed[1].contains(u"Kontrollera datorns datum och tid"_s));
    // The toolkit's English reason is said in Swedish.
    EXPECT_TRUE(failed[1].contains(u"självsignerat"_s)) << failed[1].toStdString();
    // The Swedish "Certifikatet" is spelled with a k and does not match, so a hit means that
    // untranslated text got through.
    EXPECT_FALSE(failed[1].contains(u"certificate"_s, Qt::CaseInsensitive)) << failed[1].toStdString();
    EXPECT_TRUE(failed[2].startsWith(u"FEL Datorns klocka kunde inte jämföras"_s)) << failed[2].toStdString();
}
