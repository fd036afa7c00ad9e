#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// dravik-sim on loopback for one test: started with a free port, stopped when the object goes (and
// ending by itself after two idle minutes should a test die first). It prints the data service's
// address and then the web API's base address.
class TSimulator
{
public:
    explicit TSimulator(const QStringList& args)
    {
        m_process.start(QStringLiteral(DRAVIK_SIM_PATH),
                        args + QStringList{QStringLiteral("--idle-exit"), QStringLiteral("120")});
        while (m_webApiUrl.isEmpty() && m_process.waitForReadyRead(20000)) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                (m_url.isEmpty() ? m_url : m_webApiUrl) = line;
            }
        }
    }
    ~TSimulator()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    TSimulator(const TSimulator&) = delete;
    TSimulator& operator=(const TSimulator&) = delete;

    const QString& Url() const { return m_url; }
    const QString& WebApiUrl() const { return m_webApiUrl; }

private:
    QProcess m_process;
    QString m_url;
    QString m_webApiUrl;
};
