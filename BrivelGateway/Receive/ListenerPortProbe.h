#pragma once

#include <QString>

#include <functional>
#include <optional>

// Whether the DIMSE listener could open a TCP port, asked before anything is saved. Usable from any
// thread.
namespace ListenerPortProbe {

// Opens, binds, listens on and closes an IPv4 socket the way the listener does (the same address and
// socket options, so a port it could take is never reported busy, and the reverse). The address is
// the listener's bind address: empty for every interface. False when no socket can be opened.
bool canBind(qint64 port, const QString& bindAddress);

// The first port from start (held to 1...65535) up to 65535 that is available, then from 1 up to the
// one before start; none when no port is.
std::optional<qint64> findAvailablePort(qint64 start, const std::function<bool(qint64 port)>& isAvailable);

} // namespace ListenerPortProbe
