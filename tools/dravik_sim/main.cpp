// dravik-sim: the cow-recording data service on this machine, for tests and for trying the
// program out. Listens on loopback only; the port is chosen free unless given, and printed as the
// service address on the first line of standard output.
#include "sim_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] = "usage: dravik-sim --user ID:PASSWORD [--user ...] [--port N] [--answer FILE]\n"
                      "                  [--receipt-date YYYY-MM-DD] [--idle-exit SECONDS]\n";

// Answers one HTTP POST once its headers and body have come; the connection closes after it.
void Serve(QTcpSocket* socket, TSimService& service)
{
    QByteArray data = socket->property("data").toByteArray() + socket->readAll();
    socket->setProperty("data", data);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    qsizetype length = 0;
    QByteArray action;
    for (const QByteArray& line : data.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
        else if (name == "soapaction")
            action = line.mid(colon + 1).trimmed();
    }
    if (data.size() < end + 4 + length)
        return;
    socket->setProperty("data", QByteArray());
    const TSimService::TReply reply = service.Handle(action, data.mid(end + 4, length));
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                  + (reply.status == 200 ? " OK" : " Internal Server Error")
                  + "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
    socket->disconnectFromHost();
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
        else {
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
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        touch();
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &service] { Serve(socket, service); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::cout << "http://127.0.0.1:" << server.serverPort() << "/dorvoservice.asmx" << std::endl;
    return QCoreApplication::exec();
}
