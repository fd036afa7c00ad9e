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
{
}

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

bool TSingleInstance::AnotherInstanceRunning()
{
    if (m_server)
        return false;
    const QString name = ServerName();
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
    // Nobody answers: a name left by a crashed copy is stale.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains("activate"))
                    emit activationRequested();
            });
        }
    });
    return false;
}
