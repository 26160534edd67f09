#include "BrivelGateway/Receive/ListenerPortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr qint64 lowestPort = 1;
constexpr qint64 highestPort = 65535;

} // namespace

namespace ListenerPortProbe {

bool canBind(qint64 port, const QString& bindAddress)
{
    if (port < 0 || port > highestPort)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<quint16>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.isEmpty() && ::inet_pton(AF_INET, bindAddress.toLatin1().constData(), &local.sin_addr) != 1)
        return false;   // the listener cannot listen there either
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // As the listener opens its port: address reuse on, so a port left in TIME_WAIT counts as free,
    // and listening, which is where a port another socket merely bound is refused.
    const int reuse = 1;
    const bool opened = ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) == 0
        && ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 && ::listen(socket, 1) == 0;
    ::close(socket);
    return opened;
}

std::optional<qint64> findAvailablePort(qint64 start, const std::function<bool(qint64 port)>& isAvailable)
{
    const qint64 first = std::clamp(start, lowestPort, highestPort);
    for (qint64 port = first; port <= highestPort; ++port) {
        if (isAvailable(port))
            return port;
    }
    for (qint64 port = lowestPort; port < first; ++port) {
        if (isAvailable(port))
            return port;
    }
    return std::nullopt;
}

} // namespace ListenerPortProbe
