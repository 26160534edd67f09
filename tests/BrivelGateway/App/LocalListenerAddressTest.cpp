/*
 * Checks how LocalListenerAddress picks one address from a list of interfaces and how it writes
 * the listener endpoint. The cases fix the preference order: wired and wireless names over bridges
 * and virtual interfaces, an unknown name over veth and tun, a bridge over loopback, and the first
 * listed among equals.
 */
#include "BrivelGateway/App/LocalListenerAddress.h"

#include <gtest/gtest.h>

using LocalListenerAddress::InterfaceAddress;

TEST(LocalListenerAddressTest, WiredAndWirelessInterfacesWinAndLoopbackNever)
{
    const struct {
        const char* name;
        QList<InterfaceAddress> candidates;
        std::optional<QString> expected;
    } cases[] = {
        {"wired over a bridge listed first",
         {{"br0", "10.0.0.1"}, {"enp3s0", "192.168.1.20"}}, QStringLiteral("192.168.1.20")},
        {"wireless over docker", {{"docker0", "172.17.0.1"}, {"wlp2s0", "192.168.1.30"}}, QStringLiteral("192.168.1.30")},
        {"eth over a virtual machine's bridge", {{"virbr0", "192.168.122.1"}, {"eth0", "10.1.2.3"}}, QStringLiteral("10.1.2.3")},
        {"an unknown name over veth and tun",
         {{"veth12ab", "169.254.1.1"}, {"tun0", "10.8.0.2"}, {"ppp0", "100.64.0.5"}}, QStringLiteral("100.64.0.5")},
        {"a bridge when nothing else is there", {{"bridge0", "10.0.0.1"}, {"lo", "127.0.0.1", true}}, QStringLiteral("10.0.0.1")},
        {"the first of equals", {{"eth0", "10.0.0.1"}, {"eth1", "10.0.0.2"}}, QStringLiteral("10.0.0.1")},
        {"only loopback", {{"lo", "127.0.0.1", true}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With only loopback or an empty list there is no address, and the result is nullopt.
        EXPECT_EQ(LocalListenerAddress::bestAddress(c.candidates), c.expected);
    }
}

// The endpoint is "address:port", or the address alone without a port. It is "Unavailable" when
// the address is absent or empty, whatever the port.
TEST(LocalListenerAddressTest, TheEndpointNamesAddressAndPort)
{
    const struct {
        std::optional<QString> address;
        std::optional<qint64> port;
        QString expected;
    } cases[] = {
        {QStringLiteral("192.168.1.20"), 1115, QStringLiteral("192.168.1.20:1115")},
        {QStringLiteral("192.168.1.20"), std::nullopt, QStringLiteral("192.168.1.20")},
        {std::nullopt, 1115, QStringLiteral("Unavailable")},
        {QString(), 1115, QStringLiteral("Unavailable")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(LocalListenerAddress::endpointText(c.address, c.port), c.expected);
    }
}
