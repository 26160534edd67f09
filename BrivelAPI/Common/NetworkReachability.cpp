/*
 * Answers both questions from the host text and Qt's interface list alone, with no lookup or probe
 * sent over the network.
 */
#include "BrivelAPI/Common/NetworkReachability.h"

#include <QHostAddress>
#include <QNetworkInterface>

bool NetworkReachability::isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool NetworkReachability::hasNetworkConnection()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}
