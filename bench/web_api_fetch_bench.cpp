// The direct fetch from the test-milking web API of a large herd's answers: authentication,
// departures, dry-offs and individual milkings from a server on loopback, into the import tables.
// The herd is the demo management system's herd of 2 000 cows on 20 units, 20 days of milkings
// (about 107 000 milkings), written as the web API's JSON answers; the same for the herd doubled
// (4 000 cows, 40 units).
//
// Goal: the large herd's fetch in under 1 s and under 200 MB peak memory, the doubled herd in at
// most 2.3 times the large one's time.
//
// Run: build/bench/dravik_web_api_fetch_bench
// The answers are written by this program started again as "--write FOLDER", and the server is
// this program started as "--serve FOLDER" (processes of their own, so that their memory is not
// counted); it answers every request from the files of the folder.
// The counter "peakMB" is the process's peak resident memory during the benchmark (the peak is
// reset before it starts), "baseMB" the resident memory before it.

#include "bench_herd.h"
#include "dataset/cursor.h"
#include "dataset/table.h"
#include "mansys/man_sys.h"
#include "web_api/web_api_fetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QDate kTestDate(2026, 3, 15);

// --- the answers ----------------------------------------------------------------------------------

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString DateTimeText(const QDate& day, const QString& compactTime)
{
    const QString t = compactTime.isEmpty() ? u"000000"_s : compactTime.rightJustified(6, u'0');
    return day.toString(u"yyyy-MM-dd"_s) + u'T' + t.mid(0, 2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 2) + u".000Z"_s;
}

QString Number(const TFieldRef& field)
{
    return field.IsNull() ? u"null"_s : QString::number(field.AsFloat(), 'g', 10);
}

// The records of an import table as the web API sends them.
QByteArray Records(const std::shared_ptr<TTable>& table, int kind)
{
    TCursor c(table);
    QStringList records;
    for (c.First(); !c.Eof(); c.Next()) {
        if (c.Field(u"KDHANDTYP"_s).AsInteger() != kind)
            continue;
        const QString id = Quoted(c.Field(u"IDFODID"_s).AsString());
        const QString serial = Number(c.Field(u"IDLOPNR"_s));
        if (kind == ImportTables::KindDeparture) {
            records << u"{\"animalID\":%1,\"serialNumberInHerd\":%2,\"date\":%3,\"departureCode\":%4,"
                       "\"departureSubCauseCode1\":%5,\"departureSubCauseCode2\":%6}"_s.arg(
                           id, serial, Quoted(DateTimeText(c.Field(u"DAHAND"_s).AsDate(), QString())),
                           Number(c.Field(u"KDUTGH"_s)), Number(c.Field(u"KDUTGB1"_s)), Number(c.Field(u"KDUTGB2"_s)));
        } else if (kind == ImportTables::KindDryOff) {
            records << u"{\"animalID\":%1,\"serialNumberInHerd\":%2,\"dryingOffDate\":%3}"_s.arg(
                id, serial, Quoted(DateTimeText(c.Field(u"DAHAND"_s).AsDate(), QString())));
        } else {
            const QDate day = c.Field(u"DAMJLKN"_s).AsDate();
            const QString start = c.Field(u"TIMJLKN"_s).AsString();
            const QTime startTime = QTime::fromString(start.rightJustified(6, u'0'), u"HHmmss"_s);
            const QTime duration = QTime::fromString(c.Field(u"TIMLKDUR"_s).AsString().rightJustified(6, u'0'),
                                                     u"HHmmss"_s);
            const QDateTime end = QDateTime(day, startTime).addSecs(QTime(0, 0).secsTo(duration));
            records << u"{\"animalId\":%1,\"serialNumberInHerd\":%2,\"milkingStartTime\":%3,\"milkingEndTime\":%4,"
                       "\"milkingBoxNumber\":%5,\"rackNumber\":%6,\"bottlePosition\":%7,\"milkingSuccess\":%8,"
                       "\"milkingMilkWeight\":%9}"_s.arg(
                           id, serial, Quoted(DateTimeText(day, start)),
                           Quoted(DateTimeText(end.date(), end.time().toString(u"HHmmss"_s))),
                           Number(c.Field(u"IDUNITNR"_s)), Number(c.Field(u"IDRACKNR"_s)),
                           Number(c.Field(u"IDPROVKPOS"_s)),
                           c.Field(u"KDSTMJLKN"_s).AsInteger() == 0 ? u"true"_s : u"false"_s,
                           Number(c.Field(u"VIMLK"_s)));
        }
    }
    return (u'[' + records.join(u',') + u']').toUtf8();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        std::exit(1);
    }
}

// Writes the herd's three answers into folder/HERD/ (HERD: the number of cows, also the herd
// number the fetch asks for); returns the number of milkings.
qsizetype WriteHerdAnswers(const TGlobals& globals, int cows, int units, const QString& folder)
{
    const QString adis = folder + u"/herd.ads"_s;
    WriteDemoAnswer(cows, units, kTestDate, false, adis);
    TManSys manSys(globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    if (!manSys.ImportAnswerFile(adis, tables)) {
        std::cerr << "the demo answer does not import\n";
        std::exit(1);
    }
    QFile::remove(adis);
    const QString dir = folder + u'/' + QString::number(cows);
    QDir().mkpath(dir);
    const QByteArray milkings = Records(tables.impMlk, ImportTables::KindMilking);
    WriteFile(dir + u"/Departure"_s, Records(tables.impUtg, ImportTables::KindDeparture));
    WriteFile(dir + u"/DryOff"_s, Records(tables.impSinSj, ImportTables::KindDryOff));
    WriteFile(dir + u"/Milking"_s, milkings);
    qsizetype count = 0;
    TCursor c(tables.impMlk);
    for (c.First(); !c.Eof(); c.Next())
        count += c.Field(u"KDHANDTYP"_s).AsInteger() == ImportTables::KindMilking ? 1 : 0;
    std::cout << "herd of " << cows << " cows: " << count << " milkings, milking answer " << milkings.size()
              << " bytes\n";
    return count;
}

// --- the server -----------------------------------------------------------------------------------

// Answers "POST .../v1/Authenticate" with a token and "GET .../v1/KIND/HERD?..." with the file
// folder/HERD/KIND; the connection closes after each answer.
int Serve(const QString& folder)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, folder] {
                QByteArray data = socket->property("data").toByteArray() + socket->readAll();
                socket->setProperty("data", data);
                const qsizetype end = data.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray target = data.left(data.indexOf('\r')).split(' ').value(1).split('?').first();
                QByteArray body = R"({"token":"bench"})";
                if (!target.endsWith("Authenticate")) {
                    const QList<QByteArray> parts = target.split('/');
                    QFile file(folder + u'/' + QString::fromLatin1(parts.value(parts.size() - 1)) + u'/'
                               + QString::fromLatin1(parts.value(parts.size() - 2)));
                    body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("[]");
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
    std::cout << server.serverPort() << std::endl;
    return QCoreApplication::exec();
}

// --- memory ---------------------------------------------------------------------------------------

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double StatusMB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ':', 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// --- the benchmark --------------------------------------------------------------------------------

std::unique_ptr<TGlobals> g_globals;
QString g_baseUri;

void Fetch(benchmark::State& state, int cows)
{
    g_globals->BaseURI = g_baseUri;
    g_globals->UserId = u"bench"_s;
    g_globals->Password = u"bench"_s;
    g_globals->ForNr = 1;
    g_globals->BesNr = cows;
    g_globals->MilkTestDays = 20;
    TWebApiFetch fetch(*g_globals);
    TWebApiFetchResult result;
    const double base = StatusMB("VmRSS");
    ResetPeak();
    for (auto _ : state) {
        TImportTableSet tables = TImportTableSet::Create();
        result = fetch.FetchDirect({kTestDate, 80, false}, tables);
        if (!result.filled) {
            state.SkipWithError("the fetch failed");
            return;
        }
    }
    state.counters["milkings"] = result.milkings;
    state.counters["baseMB"] = base;
    state.counters["peakMB"] = StatusMB("VmHWM");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--serve")
        return Serve(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--write") {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const std::unique_ptr<TGlobals> globals = CreateBenchGlobals(folder);
        WriteHerdAnswers(*globals, 2000, 20, folder);
        WriteHerdAnswers(*globals, 4000, 40, folder);
        return 0;
    }

    // The answers are made by a process of their own, so that what it takes is not counted either.
    QTemporaryDir dir;
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {u"--write"_s, dir.path()}) != 0)
        return 1;
    g_globals = CreateBenchGlobals(dir.path());

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {u"--serve"_s, dir.path()});
    if (!server.waitForReadyRead(10000)) {
        std::cerr << "the server does not start\n";
        return 1;
    }
    g_baseUri = u"http://127.0.0.1:"_s + QString::fromLatin1(server.readLine().trimmed()) + u"/api/"_s;

    benchmark::RegisterBenchmark("FetchLargeHerd", Fetch, 2000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FetchDoubledHerd", Fetch, 4000)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.kill();
    server.waitForFinished();
    return 0;
}
