/*
 * Tests a factory of DCMTK transport connections that sets options on each accepted socket and
 * counts the connections that are open. LoopbackPair makes a real TCP connection over loopback, so
 * the socket options can be read on the server end and a shutdown can be seen from the client end.
 * The tests check TCP_NODELAY, the receive timeout given to the constructor, and that a secure
 * connection is refused. They also check that closeAll cuts open connections and any made
 * afterwards.
 */
#include "KorDCMNetwork/Internal/ListenerConnections.h"

#include "dcmtk/dcmnet/dcmtrans.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A connected pair of TCP sockets over loopback: the server end is what the listener accepts.
class LoopbackPair {
public:
    LoopbackPair()
    {
        // The zeroed address leaves the port at 0, so bind picks a free one. getsockname writes it
        // back into address for connect.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // A backlog of 1 is enough: connect completes against the queue before accept takes it.
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        server = ::accept(listener, nullptr, nullptr);
        EXPECT_GE(server, 0);
        ::close(listener);
    }
    // Only the client end is closed here; the server end belongs to the connection made of it, or
    // to the test when none is made.
    ~LoopbackPair() { ::close(client); }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    // True when the server end was shut down: the client reads the end of the stream at once.
    bool clientSeesEnd() const
    {
        pollfd ready{client, POLLIN, 0};
        // Waits up to five seconds; a timeout or an error counts as no end seen.
        if (::poll(&ready, 1, 5000) != 1)
            return false;
        char byte = 0;
        // recv returns 0 only at an orderly end of stream; a byte of data or an error returns
        // false.
        return ::recv(client, &byte, 1, 0) == 0;
    }

    int client = -1;
    int server = -1;   // owned by the connection made of it
};

int noDelayOf(int socket)
{
    int value = 0;
    socklen_t length = sizeof(value);
    EXPECT_EQ(::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
    return value;
}

} // namespace

TEST(ListenerConnectionsTest, AcceptedConnectionHasNaglesAlgorithmOffAndTheReceiveTimeout)
{
    // The 7 given here is the receive timeout in seconds that is checked below.
    const auto connections = std::make_shared<ListenerConnections>(7);
    LoopbackPair pair;
    ASSERT_EQ(noDelayOf(pair.server), 0);   // the system's default, which DCMTK keeps
    std::unique_ptr<DcmTransportConnection> connection(connections->createConnection(pair.server, OFFalse));
    ASSERT_TRUE(connection);
    EXPECT_NE(noDelayOf(pair.server), 0);
    timeval timeout{};
    socklen_t length = sizeof(timeout);
    ASSERT_EQ(::getsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, &timeout, &length), 0);
    EXPECT_EQ(timeout.tv_sec, 7);
    EXPECT_EQ(connections->openCount(), 1u);

    // Destroying the connection lowers the count and closes the socket, which the client sees as
    // the end of the stream.
    connection.reset();
    EXPECT_EQ(connections->openCount(), 0u);
    EXPECT_TRUE(pair.clientSeesEnd());
}

TEST(ListenerConnectionsTest, SecureConnectionsAreNotOffered)
{
    const auto connections = std::make_shared<ListenerConnections>();
    LoopbackPair pair;
    // No connection is made for a secure request, so the test still owns pair.server and closes
    // it.
    EXPECT_EQ(connections->createConnection(pair.server, OFTrue), nullptr);
    EXPECT_EQ(connections->openCount(), 0u);
    ::close(pair.server);
}

TEST(ListenerConnectionsTest, CloseAllCutsOpenConnectionsAndEveryLaterOne)
{
    const auto connections = std::make_shared<ListenerConnections>();
    LoopbackPair first;
    LoopbackPair second;
    std::unique_ptr<DcmTransportConnection> open(connections->createConnection(first.server, OFFalse));
    std::unique_ptr<DcmTransportConnection> closedBefore(connections->createConnection(second.server, OFFalse));
    // A connection closed by hand no longer counts as open, even though its object still exists.
    closedBefore->close();
    EXPECT_EQ(connections->openCount(), 1u);

    connections->closeAll();
    EXPECT_TRUE(first.clientSeesEnd());

    LoopbackPair late;
    // A connection made after closeAll is shut down at once but still counts as open until it is
    // destroyed, hence the count of 2.
    std::unique_ptr<DcmTransportConnection> lateConnection(connections->createConnection(late.server, OFFalse));
    EXPECT_TRUE(late.clientSeesEnd());
    EXPECT_EQ(connections->openCount(), 2u);
    open.reset();
    lateConnection.reset();
    EXPECT_EQ(connections->openCount(), 0u);
}
