// dravik-sim: the cow-recording data service and the test-milking web API on this machine, for
// tests and for trying the program out. Listens on loopback only; the port is chosen free unless
// given. The first line of standard output is the data service's address, the second the web
// API's base address. Both serve the same demo herd, dated from today (or --today).
//
// For tests of a failing service, --misbehave MODE[:ONLY] makes every request (or only those whose
// SOAP action or path contains ONLY) go wrong the same way: "html" answers an HTML error page with
// status 200, "500" the same page with status 500, "slow" reads the request and never answers,
// "cut" announces the whole answer and closes the connection after 60 % of it, "drip" sends the
// answer one byte every 100 ms, "huge" streams an answer without announced length (closing after 256 MB), "redirect"
// answers 307 to the same path on a second port of this simulator (which serves normally), "echo"
// answers a SOAP fault (or a web API status 400) that quotes the whole request, and "noreceipt"
// answers GetBawebRet with an empty receipt. "records" answers as usual, but with malformed records
// among the web API's milkings (TSimWebApi::SetMalformedRecords).
//
// Every answer carries the server's clock in its "Date" header; --clock-offset MINUTES sets that
// clock ahead (or behind, negative) of this machine's, for tests of a PC whose clock is wrong.
#include "sim_service.h"
#include "sim_web_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <iostream>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] =
    "usage: dravik-sim --user ID:PASSWORD [--user ...] [--port N] [--answer FILE]\n"
    "                  [--receipt-date YYYY-MM-DD] [--idle-exit SECONDS]\n"
    "                  [--herd N [--herd ...]] [--today YYYY-MM-DD]\n"
    "                  [--misbehave html|500|slow|cut|drip|huge|redirect|echo|noreceipt|records[:ONLY]]\n"
    "                  [--clock-offset MINUTES]\n";

const QByteArray kErrorPage = "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head>\n"
                              "<body><h1>Service Unavailable</h1><p>The server is busy.</p></body></html>\n";

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Internal Server Error";
    }
}

struct TMisbehaviour
{
    QString mode; // empty: none
    QString only; // empty: every request
    quint16 redirectPort = 0;
    int clockOffsetMinutes = 0; // the server's clock ahead of this machine's

    bool Applies(const QByteArray& soapAction, const QString& path) const
    {
        return !mode.isEmpty()
            && (only.isEmpty() || QString::fromUtf8(soapAction).contains(only) || path.contains(only));
    }
};

// Writes the answer one byte every 100 ms while the connection lasts.
void Drip(QTcpSocket* socket, const QByteArray& bytes)
{
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent] {
        if (*sent >= bytes.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(bytes.mid((*sent)++, 1));
    });
    timer->start(100);
}

// Streams the head, then filler as fast as the peer takes it, closing after 256 MB.
void Flood(QTcpSocket* socket, const QByteArray& head, const QByteArray& filler)
{
    constexpr qint64 kChunk = 1 << 20;
    constexpr qint64 kEnd = qint64(256) << 20;
    const QByteArray chunk = filler.repeated(kChunk / filler.size());
    auto written = std::make_shared<qint64>(0);
    const auto more = [socket, chunk, written] {
        while (socket->bytesToWrite() < 4 * kChunk && *written < kEnd) {
            socket->write(chunk);
            *written += chunk.size();
        }
        if (*written >= kEnd)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    socket->write(head);
    more();
}

// Answers one HTTP request once its headers and body have come; the connection closes after it.
// Requests below "/webapi/" go to the web API, all others to the SOAP service.
void Serve(QTcpSocket* socket, TSimService& service, TSimWebApi& webApi, const TMisbehaviour& misbehaviour)
{
    QByteArray data = socket->property("data").toByteArray() + socket->readAll();
    socket->setProperty("data", data);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QHash<QByteArray, QByteArray> headers;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = headers.value("content-length").toLongLong();
    if (data.size() < end + 4 + length)
        return;
    socket->setProperty("data", QByteArray());
    const QByteArray body = data.mid(end + 4, length);

    const QUrl url(QString::fromLatin1(requestLine.value(1)));
    const bool webApiRequest = url.path().startsWith(u"/webapi/"_s);
    const QString misbehave = misbehaviour.Applies(headers.value("soapaction"), url.path()) ? misbehaviour.mode
                                                                                            : QString();
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray answer;
    service.SetMisbehaviour(misbehave);
    if (misbehave == u"slow"_s) {
        return; // the request was read; no answer comes
    } else if (misbehave == u"huge"_s) {
        const QByteArray start = webApiRequest ? "{\"token\":\""
                                               : "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://"
                                                 "schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r>";
        Flood(socket, "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n\r\n" + start,
              webApiRequest ? "{}," : "A");
        return;
    } else if (misbehave == u"redirect"_s) {
        status = 307;
    } else if (misbehave == u"html"_s || misbehave == u"500"_s) {
        status = misbehave == u"500"_s ? 500 : 200;
        contentType = "text/html; charset=utf-8";
        answer = kErrorPage;
    } else if (webApiRequest && misbehave == u"echo"_s) {
        status = 400;
        contentType = "text/plain; charset=utf-8";
        answer = "Bad request: " + data;
    } else if (webApiRequest) {
        QHash<QString, QString> query;
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            query.insert(name, value);
        const TSimWebApi::TReply reply = webApi.Handle(requestLine.value(0), url.path(), query,
                                                       QString::fromUtf8(headers.value("pyxsectoken")), body);
        status = reply.status;
        contentType = reply.contentType;
        answer = reply.body;
    } else {
        const TSimService::TReply reply = service.Handle(headers.value("soapaction"), body);
        status = reply.status;
        answer = reply.body;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    if (status == 307)
        head += "Location: http://127.0.0.1:" + QByteArray::number(misbehaviour.redirectPort) + requestLine.value(1)
            + "\r\n";
    if (status != 204)
        head += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(answer.size()) + "\r\n";
    const QDateTime serverClock = QDateTime::currentDateTimeUtc().addSecs(qint64(misbehaviour.clockOffsetMinutes) * 60);
    head += "Date: " + QLocale::c().toString(serverClock, u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1() + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (misbehave == u"drip"_s) {
        Drip(socket, head + answer);
        return;
    }
    socket->write(head + (misbehave == u"cut"_s ? answer.left(answer.size() * 6 / 10) : answer));
    socket->disconnectFromHost();
}

// Serves the connections of a server.
void Listen(QTcpServer& server, TSimService& service, TSimWebApi& webApi, const TMisbehaviour& misbehaviour,
            const std::function<void()>& touch)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &service, &webApi, &misbehaviour, touch] {
        touch();
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &service, &webApi, &misbehaviour] {
                Serve(socket, service, webApi, misbehaviour);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QHash<QString, QString> users;
    quint16 port = 0;
    QString answerFile; // empty: the demo herd
    QDate receiptDate;
    int idleExit = 0;
    QSet<int> herds; // served by the web API; empty: every herd
    QDate today = QDate::currentDate();
    TMisbehaviour misbehaviour;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        const qsizetype colon = value.indexOf(u':');
        if (args[i] == u"--user"_s && colon > 0)
            users.insert(value.left(colon), value.mid(colon + 1));
        else if (args[i] == u"--port"_s)
            port = static_cast<quint16>(value.toUInt());
        else if (args[i] == u"--answer"_s)
            answerFile = value;
        else if (args[i] == u"--receipt-date"_s && QDate::fromString(value, Qt::ISODate).isValid())
            receiptDate = QDate::fromString(value, Qt::ISODate);
        else if (args[i] == u"--idle-exit"_s && value.toInt() > 0)
            idleExit = value.toInt();
        else if (args[i] == u"--herd"_s && value.toInt() > 0)
            herds.insert(value.toInt());
        else if (args[i] == u"--today"_s && QDate::fromString(value, Qt::ISODate).isValid())
            today = QDate::fromString(value, Qt::ISODate);
        else if (args[i] == u"--misbehave"_s
                 && QStringList({u"html"_s, u"500"_s, u"slow"_s, u"cut"_s, u"drip"_s, u"huge"_s, u"redirect"_s,
                                 u"echo"_s, u"noreceipt"_s, u"records"_s})
                        .contains(value.section(u':', 0, 0))) {
            misbehaviour.mode = value.section(u':', 0, 0);
            misbehaviour.only = value.section(u':', 1);
        } else if (args[i] == u"--clock-offset"_s && !value.isEmpty() && (value.toInt() != 0 || value == u"0"_s)) {
            misbehaviour.clockOffsetMinutes = value.toInt();
        } else {
            std::cerr << kUsage;
            return 2;
        }
        ++i;
    }
    if (users.isEmpty()) {
        std::cerr << kUsage;
        return 2;
    }
    QByteArray answer;
    if (!answerFile.isEmpty()) {
        QFile file(answerFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::cerr << "dravik-sim: cannot read " << answerFile.toStdString() << '\n';
            return 1;
        }
        answer = file.readAll();
    }
    TSimService service(users, answer);
    service.SetReceiptDate(receiptDate);
    service.SetToday(today);
    TSimWebApi webApi(users, herds, today);
    if (misbehaviour.mode == u"records"_s) {
        webApi.SetMalformedRecords(true);
        misbehaviour.mode.clear();
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::cerr << "dravik-sim: " << server.errorString().toStdString() << '\n';
        return 1;
    }
    // Ends by itself after a time without requests, so that a test's server never outlives it.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);
    const auto touch = [&idle, idleExit] {
        if (idleExit > 0)
            idle.start(idleExit * 1000);
    };
    touch();
    // The other port a redirect points to: the same service, behaving.
    QTcpServer other;
    const TMisbehaviour none;
    if (misbehaviour.mode == u"redirect"_s) {
        if (!other.listen(QHostAddress::LocalHost)) {
            std::cerr << "dravik-sim: " << other.errorString().toStdString() << '\n';
            return 1;
        }
        misbehaviour.redirectPort = other.serverPort();
        Listen(other, service, webApi, none, touch);
    }
    Listen(server, service, webApi, misbehaviour, touch);
    // The SOAP service's address, then the web API's base address.
    std::cout << "http://127.0.0.1:" << server.serverPort() << "/dorvoservice.asmx\n"
              << "http://127.0.0.1:" << server.serverPort() << "/webapi" << std::endl;
    return QCoreApplication::exec();
}
