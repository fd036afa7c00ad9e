/*
 * Answers whether the machine seems connected and whether a host name resolves, preferring
 * "connected" when the state is unclear.
 */
#include "platform/reachability.h"

#include <QHostInfo>
#include <QNetworkInformation>

bool TReachability::IsOnline()
{
    // The backend is loaded once, on the first call, and the outcome is kept.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return true;
    const auto r = QNetworkInformation::instance()->reachability();
    // Unknown means the backend cannot tell: treat it as connected.
    return r != QNetworkInformation::Reachability::Disconnected;
}

bool TReachability::ResolveHost(const QString& hostName)
{
    if (hostName.trimmed().isEmpty())
        return false;
    // Blocks the calling thread until the lookup ends.
    const QHostInfo info = QHostInfo::fromName(hostName);
    return info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
}
