#include "BrivelGateway/Shell/SingleInstanceChannel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SingleInstanceChannelTest : public ::testing::Test {
protected:
    TestHome home;
    NotificationCenter notifications;
    SingleInstanceChannel channel{notifications};
    QString path = home.filePath(QStringLiteral("runtime/BrivelGateway.socket"));
    int dashboardRequests = 0;

    void SetUp() override
    {
        notifications.addObserver(NotificationNames::openDashboard, &m_observer,
                                  [this](const QVariantMap&) { ++dashboardRequests; });
    }
    // A second start, asking from a thread of its own while this one runs the first's event loop.
    bool askAsASecondStart()
    {
        std::future<bool> asked = std::async(std::launch::async, [this] {
            return SingleInstanceChannel::askToShowDashboard(path, std::chrono::seconds(10));
        });
        EXPECT_TRUE(eventually([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return asked.get();
    }

private:
    QObject m_observer;
};

// A socket file left by a process that died: bound, never removed.
void leaveStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(descriptor);
}

} // namespace

TEST_F(SingleInstanceChannelTest, ASecondStartReachesTheFirstWhichAsksForItsDashboard)
{
    EXPECT_EQ(SingleInstanceChannel::defaultPath(), path) << "in the user's runtime folder";
    ASSERT_TRUE(channel.listen(path));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others) << "only the user reaches the socket";

    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 1);
    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 2);
}

TEST_F(SingleInstanceChannelTest, NobodyListeningIsAnAnswerToo)
{
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(path));
    leaveStaleSocket(path);
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(path));
}

TEST_F(SingleInstanceChannelTest, TheSocketOfADeadInstanceIsTakenOver)
{
    leaveStaleSocket(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_TRUE(channel.listen(path));
    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 1);
}

TEST_F(SingleInstanceChannelTest, AnythingButTheRequestIsIgnored)
{
    const struct {
        const char* name;
        QByteArray sent;
        bool cutOff;   // the instance ends the connection; otherwise the peer gives up
    } cases[] = {
        {"another request", "open-preferences\n", true},
        {"the request's start with something else", "show-dashboardX", true},
        {"a long stream", QByteArray(1 << 20, 'x'), true},
        {"half a request", "show-dash", false},
        {"nothing", "", false},
    };
    ASSERT_TRUE(channel.listen(path));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(eventually([&] { return peer.state() == QLocalSocket::ConnectedState; }));
        peer.write(c.sent);
        if (c.cutOff)
            EXPECT_TRUE(eventually([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        else
            peer.disconnectFromServer();
        EXPECT_EQ(peer.bytesAvailable(), 0) << "no answer";
    }
    // The instance still answers the one request, and only it was taken.
    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 1);
}
