/*
 * Checks NetworkUtils' port probe against a port held by a QTcpServer, counting open descriptors
 * around each probe, then checks interface address lookups and the naming rules that mark
 * interfaces as usual or map them to networks.
 */
#include "KorUtils/Network/NetworkUtils.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

// Counts the entries of /proc/self/fd, which include the directory's own handle and the dot
// entries; only differences between counts are used, so those constants cancel.
int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

} // namespace

TEST(NetworkUtilsTest, APortIsOpenOnlyWhileNoOneListensOnItAndTheProbeLeavesNothingOpen)
{
    QTcpServer holder;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    const quint16 taken = holder.serverPort();
    const int before = openDescriptors();
    // The probe reports true only for a port that is free to take.
    EXPECT_FALSE(NetworkUtils::isPortOpen(taken));
    EXPECT_EQ(openDescriptors(), before);

    holder.close();
    const int afterClose = openDescriptors();
    EXPECT_TRUE(NetworkUtils::isPortOpen(taken));
    EXPECT_TRUE(NetworkUtils::isPortOpen(taken));   // the probe itself leaves the port free
    EXPECT_EQ(openDescriptors(), afterClose);
}

TEST(NetworkUtilsTest, AddressesOfInterfaces)
{
    // Only loopback exists here: it is up, but never listed, and no usual interface is there.
    EXPECT_EQ(NetworkUtils::getIFAddresses(), QStringList());
    EXPECT_EQ(NetworkUtils::address(), QString());
    EXPECT_EQ(NetworkUtils::getAddress(NetworkUtils::Network::cellular), std::nullopt);
    const std::optional<QString> loopback = NetworkUtils::getAddress(QStringLiteral("lo"));
    ASSERT_TRUE(loopback.has_value());
    EXPECT_TRUE(*loopback == QStringLiteral("127.0.0.1") || *loopback == QStringLiteral("::1")) << loopback->toStdString();

    const struct { const char* name; bool usual; } cases[] = {
        {"eth0", true}, {"enp3s0", true}, {"wlan0", true}, {"wlp2s0", true}, {"wwan0", true},
        {"lo", false}, {"docker0", false}, {"virbr0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkUtils::isUsualInterface(QString::fromLatin1(c.name)), c.usual);
    }
    // en0 maps to wifi and pdp_ip0 to cellular, but en1 maps to nothing.
    EXPECT_EQ(NetworkUtils::networkFromRawValue(QStringLiteral("en0")), NetworkUtils::Network::wifi);
    EXPECT_EQ(NetworkUtils::networkFromRawValue(QStringLiteral("en1")), std::nullopt);
    EXPECT_EQ(NetworkUtils::networkFromRawValue(QStringLiteral("pdp_ip0")), NetworkUtils::Network::cellular);
}
