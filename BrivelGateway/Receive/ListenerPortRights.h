#pragma once

#include <QString>

// Whether this process may open a TCP port at all: on Linux the ports below the system's
// unprivileged start (1024 by default) need root or the CAP_NET_BIND_SERVICE capability, and the
// system refuses them to anyone else whether they are free or not.
struct ListenerPortRights {
    qint64 unprivilegedPortStart = 1024;
    bool mayBindLowPorts = false;

    // Read from /proc for this process.
    static ListenerPortRights ofThisProcess();

    bool mayBind(qint64 port) const { return port <= 0 || port >= unprivilegedPortStart || mayBindLowPorts; }
    // What a user who may not open the port reads: why, and what to do.
    QString notPermittedMessage(qint64 port) const;
    // "Port <port> is already in use by another process.", or, for a port this user may not open,
    // why and what to do.
    QString unavailableMessage(qint64 port) const;
};
