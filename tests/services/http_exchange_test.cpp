// HttpExchange against a scripted peer on loopback: each case answers the request its own way
// (cut off, never ending, redirecting, exactly at the size limit, dripping, never reading).

#include "services/http_exchange.h"
#include "services/soap_client.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers every connection by script once the request's head is in; a script that does not read
// leaves the request body unread.
class TScriptedPeer
{
public:
    using TScript = std::function<void(QTcpSocket*)>;
    TScriptedPeer(TScript script, bool readHead = true)
        : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, readHead] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                if (!readHead) {
                    socket->setReadBufferSize(1); // the request stays in the kernel's buffers
                    continue;
                }
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    if (head->contains("\r\n\r\n"))
                        return socket->readAll(), void();
                    *head += socket->readAll();
                    if (head->contains("\r\n\r\n"))
                        m_script(socket);
                });
            }
        });
    }
    QNetworkRequest Request() const
    {
        return QNetworkRequest(QUrl(u"http://127.0.0.1:%1/svc"_s.arg(m_server.serverPort())));
    }

private:
    QTcpServer m_server;
    TScript m_script;
};

TSoapTimeouts Limits(int ms, qint64 answerLimit = TSoapTimeouts::kDefaultAnswerLimit)
{
    TSoapTimeouts limits;
    limits.connection = limits.send = limits.receive = ms;
    limits.answerLimit = answerLimit;
    return limits;
}

// Sends one byte of body every step until stopped with the socket.
void Drip(QTcpSocket* socket, int stepMs)
{
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
    timer->start(stepMs);
}

// A gzip member of the data (as a server sends with "Content-Encoding: gzip").
QByteArray Gzip(const QByteArray& data)
{
    QProcess gzip;
    gzip.start(u"gzip"_s, {u"-c"_s});
    gzip.write(data);
    gzip.closeWriteChannel();
    gzip.waitForFinished(10000);
    return gzip.readAllStandardOutput();
}

struct TCase
{
    const char* name;
    TScriptedPeer::TScript script;
    THttpFailure failure;
    qint64 answerLimit = TSoapTimeouts::kDefaultAnswerLimit;
};

} // namespace

TEST(HttpExchange, APeerAtItsWorstIsAFailureWithinTheLimits)
{
    const TCase cases[] = {
        {"header then close",
         [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
             s->disconnectFromHost();
         },
         THttpFailure::CutOff},
        {"chunked that never ends",
         [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
             auto* timer = new QTimer(s);
             QObject::connect(timer, &QTimer::timeout, s, [s] { s->write("1\r\nx\r\n"); });
             timer->start(20);
         },
         THttpFailure::TimedOut},
        {"drip slower than the whole limit",
         [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
             Drip(s, 20);
         },
         THttpFailure::TimedOut},
        {"relative redirect",
         [](QTcpSocket* s) { s->write("HTTP/1.1 302 Found\r\nLocation: /other\r\nContent-Length: 0\r\n\r\n"); },
         THttpFailure::Redirected},
        {"one byte over the limit",
         [](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789A"); },
         THttpFailure::TooLarge, 10},
        {"compressed answer cut off", // though the request asks for none
         [](QTcpSocket* s) {
             const QByteArray gz = Gzip(QByteArray(100000, 'a'));
             s->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gz.size())
                      + "\r\n\r\n" + gz.left(gz.size() / 2));
             s->disconnectFromHost();
         },
         THttpFailure::CutOff},
        {"over the limit without a length",
         [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n0123456789A");
             s->disconnectFromHost();
         },
         THttpFailure::TooLarge, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedPeer peer(c.script);
        QElapsedTimer clock;
        clock.start();
        const THttpAnswer answer = HttpExchange::Run(peer.Request(), "POST", "body", Limits(300, c.answerLimit),
                                                     u"server 'x'"_s);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(answer.failure, c.failure);
        EXPECT_TRUE(answer.body.isEmpty());
        EXPECT_FALSE(answer.failureText.isEmpty());
    }
}

TEST(HttpExchange, AnAnswerOfExactlyTheLimitIsTaken)
{
    TScriptedPeer peer([](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789"); });
    const THttpAnswer answer = HttpExchange::Run(peer.Request(), "POST", "b", Limits(1000, 10), u"server 'x'"_s);
    EXPECT_EQ(answer.failure, THttpFailure::None) << answer.failureText.toStdString();
    EXPECT_EQ(answer.body, "0123456789");
}

TEST(HttpExchange, APeerThatNeverReadsTheRequestBodyEndsAtTheSendLimit)
{
    TScriptedPeer peer([](QTcpSocket*) {}, false);
    TSoapTimeouts limits = Limits(300);
    limits.receive = 60000; // only the send phase may end it
    QElapsedTimer clock;
    clock.start();
    const THttpAnswer answer = HttpExchange::Run(peer.Request(), "POST", QByteArray(64 * 1024 * 1024, 'x'), limits,
                                                 u"server 'x'"_s);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(answer.failure, THttpFailure::TimedOut);
}

// An answer without a length (chunks) cut off in its middle: the network stack does not always
// tell it from a whole answer (it may take the closed connection for the end of the chunks), so the
// reader of the answer is the last guard. A SOAP call never takes such an answer for a result.
TEST(HttpExchange, AChunkedAnswerCutOffIsNeverAResult)
{
    TScriptedPeer peer([](QTcpSocket* s) {
        const QByteArray part = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                                "envelope/\"><soap:Body><GetBawebRetResponse xmlns=\"urn:x\"><GetBawebRetResult>KVITTO";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                 + QByteArray::number(part.size() + 100, 16) + "\r\n" + part);
        s->disconnectFromHost();
    });
    for (int round = 0; round < 20; ++round) { // the stack's two ways of seeing the close alike
        SCOPED_TRACE(round);
        TSoapClient client(peer.Request().url(), u"urn:x"_s, Limits(2000));
        EXPECT_THROW(client.Call(u"GetBawebRet"_s, {}), ESoapError);
    }
}
