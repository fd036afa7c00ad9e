#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy of the program: the first start listens on a local socket named after the
// program; a later start finds it, asks it to come to the front and is told to end.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit TSingleInstance(QString name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when another instance runs (it has been asked to come to the front); false when this
    // process now holds the name until it ends.
    bool AnotherInstanceRunning();

    // The local socket's name: the program's name, the user and $DRAVIK_INSTANCE_SCOPE.
    QString ServerName() const;

signals:
    // Another start asked this instance to bring its window to the front.
    void activationRequested();

private:
    bool Listen(const QString& name);

    QString m_name;
    QLocalServer* m_server = nullptr;
};
