#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Addresses of this computer's network interfaces and a probe of whether a TCP port is free.
class NetworkUtils {
    Q_GADGET
public:
    NetworkUtils() = delete;

    // The interfaces the family's applications ask for by name, with the other platform's names kept
    // as raw values; on Linux usualInterface() answers the same question.
    enum class Network { wifi, cellular };
    Q_ENUM(Network)
    static QString rawValue(Network network);   // "en0", "pdp_ip0"
    static std::optional<Network> networkFromRawValue(const QString& raw);

    // The numeric address (IPv4 or IPv6) of the named interface; the last one the system lists wins.
    static std::optional<QString> getAddress(const QString& interfaceName);
    static std::optional<QString> getAddress(Network network) { return getAddress(rawValue(network)); }
    // The address of this computer on one of its usual interfaces: wired ("en…", "eth…"), Wi-Fi
    // ("wl…") or mobile broadband ("ww…"); the last match wins; empty when there is none.
    static QString address();
    static bool isUsualInterface(const QString& interfaceName);
    // The IPv4 addresses of all interfaces that are up and running and not loopback, in list order.
    static QStringList getIFAddresses();

    // True when a TCP listener could be opened on the port on all IPv4 addresses. No address reuse:
    // a port still in the waiting state of a closed connection counts as taken.
    static bool isPortOpen(quint16 port);
};
