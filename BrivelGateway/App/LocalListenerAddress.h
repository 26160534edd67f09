#pragma once

#include <QList>
#include <QString>

#include <optional>

// Under which address of this computer the listener can be reached, for the user to read. May be
// called from any thread; reads only the system's state.
namespace LocalListenerAddress {

// One IPv4 address of an interface that is up and running.
struct InterfaceAddress {
    QString interfaceName;
    QString address;
    bool isLoopback = false;
};

// Wired and wireless interfaces first, then any other, then bridges, containers, virtual machines'
// and tunnels' interfaces; lower is better; loopback is never chosen.
int rank(const QString& interfaceName);
// The address of the best-ranked candidate; among equals the first one listed.
std::optional<QString> bestAddress(const QList<InterfaceAddress>& candidates);
// "a.b.c.d:port", the address alone without a port, or "Unavailable" without an address.
QString endpointText(const std::optional<QString>& address, std::optional<qint64> port);

} // namespace LocalListenerAddress

// The best IPv4 address of the interfaces that are up and running; none when there is none.
std::optional<QString> localIPv4Address();
// The endpoint text of localIPv4Address().
QString localListenerEndpointText(std::optional<qint64> port);
