#pragma once

#include <QString>

// What this computer's network looks like, for telling an offline computer from an unreachable server.
class NetworkReachability {
public:
    NetworkReachability() = delete;

    // "localhost" or a loopback address.
    static bool isLoopbackHost(const QString& host);
    // An interface other than loopback is up, running and has an address: without one, a connection
    // failure means that this computer is offline, not that the server is.
    static bool hasNetworkConnection();
};
