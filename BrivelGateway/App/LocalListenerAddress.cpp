/*
 * Picks an address for showing where the listener can be reached. localIPv4Address gathers the
 * IPv4 addresses of interfaces that are up and running, bestAddress chooses one by the rank of its
 * interface name, and endpointText formats it with the port. rank, bestAddress and endpointText
 * work on plain values, so they can be tested without real interfaces.
 */
#include "BrivelGateway/App/LocalListenerAddress.h"

#include <QNetworkInterface>

#include <climits>

namespace LocalListenerAddress {

int rank(const QString& interfaceName)
{
    // Names are matched by prefix, so "enp3s0", "eth0" and "wlan0" all rank 0.
    for (const char* prefix : {"en", "eth", "wl"}) {
        if (interfaceName.startsWith(QLatin1String(prefix)))
            return 0;
    }
    // "docker0" ranks 9, while "utun0" ranks 5, because "tun" is not its prefix.
    for (const char* prefix : {"br", "docker", "virbr", "veth", "tun"}) {
        if (interfaceName.startsWith(QLatin1String(prefix)))
            return 9;
    }
    return 5;
}

std::optional<QString> bestAddress(const QList<InterfaceAddress>& candidates)
{
    std::optional<QString> best;
    // Starting at INT_MAX lets the first usable candidate win whatever its rank.
    int bestRank = INT_MAX;
    for (const InterfaceAddress& candidate : candidates) {
        if (candidate.isLoopback || candidate.address.isEmpty())
            continue;
        const int candidateRank = rank(candidate.interfaceName);
        // The strict less-than keeps the first of equally ranked candidates: of eth0 and then
        // wlan0, both rank 0, so eth0 wins.
        if (candidateRank < bestRank) {
            best = candidate.address;
            bestRank = candidateRank;
        }
    }
    return best;
}

QString endpointText(const std::optional<QString>& address, std::optional<qint64> port)
{
    // An empty string counts as no address.
    if (!address || address->isEmpty())
        return QStringLiteral("Unavailable");
    if (!port)
        return *address;
    return *address + QLatin1Char(':') + QString::number(*port);
}

} // namespace LocalListenerAddress

std::optional<QString> localIPv4Address()
{
    QList<LocalListenerAddress::InterfaceAddress> candidates;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // Interfaces that are down or not running are skipped before their addresses are read.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        const bool loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                candidates.append({interface.name(), address.toString(), loopback || address.isLoopback()});
        }
    }
    return LocalListenerAddress::bestAddress(candidates);
}

QString localListenerEndpointText(std::optional<qint64> port)
{
    return LocalListenerAddress::endpointText(localIPv4Address(), port);
}
