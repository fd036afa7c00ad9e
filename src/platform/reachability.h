#pragma once

#include <QString>

// Connection state and host-name resolution, used before a service call.
class TReachability
{
public:
    // QNetworkInformation's reachability where a backend exists; otherwise "connected".
    static bool IsOnline();
    // True when the host name resolves to at least one address.
    static bool ResolveHost(const QString& hostName);
};
