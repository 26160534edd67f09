// Runs in a network namespace of its own: DCMTK's storescp listens on every interface.
#include "BrivelGateway/Receive/ListenerPortProbe.h"

#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ListenerPortProbe;

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

// A port the system hands out, free again when this returns.
quint16 freePort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

// True only if something accepts a connection on loopback within 200 milliseconds; abort drops the
// connection at once so it holds nothing afterwards.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

} // namespace

TEST(ListenerPortProbeTest, APortAnotherProgramListensOnIsNotAvailableOnAnyAddress)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // An empty address means every interface, which includes loopback, so it is busy too.
    EXPECT_FALSE(canBind(holder.serverPort(), loopback));
    EXPECT_FALSE(canBind(holder.serverPort(), QString())) << "every interface includes loopback";
    holder.close();
    // Once the holder closes, the same port is available again.
    EXPECT_TRUE(canBind(holder.serverPort(), loopback));
    // An address that cannot be parsed, or a port above 65535, is reported as unavailable rather
    // than probed.
    EXPECT_FALSE(canBind(freePort(), QStringLiteral("not an address")));
    EXPECT_FALSE(canBind(70000, loopback));
}

TEST(ListenerPortProbeTest, APortMerelyBoundByAnotherSocketIsNotAvailable)
{
    // A raw socket is bound to loopback port 0 and never listens; getsockname reads back the port
    // the system picked. canBind must still report it as taken, so connecting alone would not be
    // enough to detect it.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_FALSE(canBind(ntohs(address.sin_port), loopback));
    ::close(other);
}

TEST(ListenerPortProbeTest, APortLeftWaitingAfterAConnectionIsAvailableAsTheListenerCouldTakeIt)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_TRUE(client.waitForConnected(5000));
    // The server side closes first, which leaves the port in TIME_WAIT after the connection ends.
    accepted->close();   // this side closes first and keeps the port in TIME_WAIT
    server.close();
    // Waits until the client has seen the close, so the connection has really ended before the
    // probe runs.
    ASSERT_TRUE(eventually([&client] {
        client.waitForReadyRead(10);
        return client.state() == QAbstractSocket::UnconnectedState;
    }));
    // A port in TIME_WAIT counts as available, since the listener could still bind it.
    EXPECT_TRUE(canBind(port, loopback));
}

TEST(ListenerPortProbeTest, APortDcmtksStorescpListensOnIsNotAvailable)
{
    // Gives storescp a directory of its own to work in.
    TestHome home;
    const quint16 port = freePort();
    QProcess storescp;
    storescp.setWorkingDirectory(home.path());
    storescp.start(QStringLiteral("storescp"), {QStringLiteral("--aetitle"), QStringLiteral("PEER"), QString::number(port)});
    ASSERT_TRUE(storescp.waitForStarted()) << storescp.errorString().toStdString();
    // storescp starts asynchronously, so the probe waits until it actually accepts connections.
    ASSERT_TRUE(eventually([port] { return accepts(port); })) << "storescp never listened";
    EXPECT_FALSE(canBind(port, loopback));
    EXPECT_FALSE(canBind(port, QString()));
    storescp.kill();
    storescp.waitForFinished();
    // Once storescp is killed and has exited, its port is free on every interface.
    EXPECT_TRUE(canBind(port, QString()));
}

TEST(ListenerPortProbeTest, TheSearchStartsWithinTheRangeAndWrapsAroundOnce)
{
    const struct {
        const char* name;
        qint64 start;
        QList<qint64> free;
        std::optional<qint64> found;
        QList<qint64> firstTried;
        qint64 tries;
    } cases[] = {
        {"from the start", 104, {105}, 105, {104, 105}, 2},
        {"0 searches from 1, without wrapping", 0, {}, std::nullopt, {1, 2}, 65535},
        {"1 searches once", 1, {}, std::nullopt, {1, 2}, 65535},
        {"above the range starts at its top, then from 1", 70000, {3}, 3, {65535, 1, 2, 3}, 4},
        {"wraps to the ports below the start", 65000, {64999}, 64999, {65000, 65001}, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> tried;
        const std::optional<qint64> found = findAvailablePort(c.start, [&](qint64 port) {
            tried << port;
            return c.free.contains(port);
        });
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(tried.mid(0, c.firstTried.size()), c.firstTried);
        EXPECT_EQ(tried.size(), c.tries);
        // Every port in 1 to 65535 is tried at most once per search.
        EXPECT_EQ(QSet<qint64>(tried.begin(), tried.end()).size(), tried.size()) << "no port is tried twice";
    }
}
