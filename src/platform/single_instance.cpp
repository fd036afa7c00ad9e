#include "platform/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray kActivate("activate\n");
}

TSingleInstance::TSingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName() const
{
    // One name per user, as a per-session mutex would be.
    QString name = m_name + QStringLiteral("-single-instance");
#ifndef Q_OS_WIN
    name += QLatin1Char('-') + QString::number(::getuid());
#endif
    const QString scope = qEnvironmentVariable("DRAVIK_INSTANCE_SCOPE");
    if (!scope.isEmpty())
        name += QLatin1Char('-') + scope;
    return name;
}

bool TSingleInstance::Listen(const QString& name)
{
    // No socket options: with them Qt binds in a temporary folder and renames the socket into
    // place, which would silently take the name from a running copy. The socket file gets the
    // user's umask, so only the user can connect to it.
    auto* server = new QLocalServer(this);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            const auto readRequest = [this, client] {
                if (client->bytesAvailable() > 0 && client->readAll().contains("activate"))
                    emit activationRequested();
            };
            connect(client, &QLocalSocket::readyRead, this, readRequest);
            readRequest(); // what arrived before the connection was made
        }
    });
    return true;
}

bool TSingleInstance::AnotherInstanceRunning()
{
    if (m_server)
        return false;
    const QString name = ServerName();
    // Taking the name first keeps two starts at the same moment from both believing they are first
    // (a local socket name on Unix can be listened on only once).
    if (Listen(name))
        return false;
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
    }
    // The name is taken but nobody answers: it was left by a copy that crashed.
    QLocalServer::removeServer(name);
    Listen(name);
    return false;
}
