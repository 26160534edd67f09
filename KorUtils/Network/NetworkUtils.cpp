/*
 * Queries network interfaces and ports through the POSIX socket API. The interface list from
 * getifaddrs is owned by a unique_ptr that frees it with freeifaddrs. `lastAddress` scans every
 * IPv4 and IPv6 entry and keeps the last one whose name passes the filter, which both `getAddress`
 * and `address` use. `networkFromRawValue` inverts `rawValue` across the enumeration's meta cases.
 * `isPortOpen` tests whether a listening socket can be bound to the port.
 */
#include "KorUtils/Network/NetworkUtils.h"

#include "KorUtils/MetaEnumCases.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

InterfaceList interfaces()
{
    ifaddrs* list = nullptr;
    // On failure the list is null, so every loop over it runs zero times.
    if (getifaddrs(&list) != 0)
        list = nullptr;
    return InterfaceList(list, &freeifaddrs);
}

bool isInternet(const ifaddrs* entry)
{
    return entry->ifa_addr && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
}

// The numeric host text of the entry's address; none when the system cannot write it.
std::optional<QString> hostText(const sockaddr* address)
{
    // getnameinfo needs the exact address length for the family.
    const socklen_t length = address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    // The extra zeroed byte keeps the text terminated even at full length.
    char host[NI_MAXHOST + 1] = {};
    if (getnameinfo(address, length, host, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST) != 0)
        return std::nullopt;
    return QString::fromUtf8(host);
}

std::optional<QString> lastAddress(const std::function<bool(const QString&)>& wanted)
{
    std::optional<QString> found;
    const InterfaceList list = interfaces();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (isInternet(entry) && wanted(QString::fromUtf8(entry->ifa_name)))
            found = hostText(entry->ifa_addr).value_or(QString());
    }
    return found;
}

} // namespace

QString NetworkUtils::rawValue(Network network)
{
    switch (network) {
    case Network::wifi: return QStringLiteral("en0");
    case Network::cellular: return QStringLiteral("pdp_ip0");
    }
    // Reached only for a value outside the named cases.
    return {};
}

std::optional<NetworkUtils::Network> NetworkUtils::networkFromRawValue(const QString& raw)
{
    // Requires Network to be declared with Q_ENUM, or metaEnumCases has no keys to read.
    for (const Network network : metaEnumCases<Network>()) {
        if (rawValue(network) == raw)
            return network;
    }
    return std::nullopt;
}

std::optional<QString> NetworkUtils::getAddress(const QString& interfaceName)
{
    return lastAddress([&](const QString& name) { return name == interfaceName; });
}

bool NetworkUtils::isUsualInterface(const QString& interfaceName)
{
    // Any name starting with one of these texts counts, so both "en0" and "eth1" match.
    for (const char* prefix : {"en", "eth", "wl", "ww"}) {
        if (interfaceName.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString NetworkUtils::address()
{
    return lastAddress(&NetworkUtils::isUsualInterface).value_or(QString());
}

QStringList NetworkUtils::getIFAddresses()
{
    QStringList addresses;
    const InterfaceList list = interfaces();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // Only IPv4 entries are listed.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // Interfaces that are down, not running or loopback are skipped.
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        if (const std::optional<QString> host = hostText(entry->ifa_addr))
            addresses << *host;
    }
    return addresses;
}

bool NetworkUtils::isPortOpen(quint16 port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The wildcard address tests the port on every interface at once.
    inet_pton(AF_INET, "0.0.0.0", &address.sin_addr);
    // Both bind and listen must succeed; a port already in use fails here and the socket is
    // closed.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(descriptor, 128) != 0) {
        ::close(descriptor);
        return false;
    }
    ::shutdown(descriptor, SHUT_RDWR);
    ::close(descriptor);
    // True means the port could be bound just now; the socket is already closed, so the port is
    // not held.
    return true;
}
