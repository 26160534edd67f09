/*
 * Exercises SingleInstanceChannel, the local-socket link through which a second start of the
 * gateway asks the running one to show its dashboard. The fixture listens as the first start and
 * counts openDashboard notifications. A second start is askToShowDashboard run on another thread,
 * while the test thread keeps serving the first one through eventually. Tests cover the
 * file-backed and abstract addresses that path length selects, stale socket files, absent
 * listeners and malformed input. When run as root, they also cover requests from or to another
 * user on an abstract name.
 */
#include "BrivelGateway/Shell/SingleInstanceChannel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"
#include "tests/support/UnixSocketAddress.h"
#include "tests/support/UnprivilegedUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SingleInstanceChannelTest : public ::testing::Test {
protected:
    TestHome home;
    NotificationCenter notifications;
    // The channel posts into this notification center, which SetUp observes.
    SingleInstanceChannel channel{notifications};
    // Lies in the same folder as path, and the first test checks that this is the file-backed
    // address at that path.
    SingleInstanceAddress address = SingleInstanceAddress::inFolder(home.filePath(QStringLiteral("runtime")));
    QString path = home.filePath(QStringLiteral("runtime/BrivelGateway.socket"));
    // Incremented once per openDashboard notification; tests compare it with the requests sent.
    int dashboardRequests = 0;

    void SetUp() override
    {
        notifications.addObserver(NotificationNames::openDashboard, &m_observer,
                                  [this](const QVariantMap&) { ++dashboardRequests; });
    }
    // Runs the work on a thread of its own while this one runs the first start's event loop.
    template <typename Work>
    static auto whileTheFirstRuns(Work work)
    {
        // launch::async starts the work on a thread of its own at once. The zero-length wait_for
        // below never blocks, so eventually keeps the test thread free for the first start. get()
        // returns the work's result or rethrows what it threw.
        auto done = std::async(std::launch::async, std::move(work));
        EXPECT_TRUE(eventually([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return done.get();
    }
    // A second start.
    bool askAsASecondStart() { return askAsASecondStart(address); }
    static bool askAsASecondStart(const SingleInstanceAddress& at)
    {
        // at is captured by value because the lambda runs on the other thread.
        return whileTheFirstRuns([at] { return SingleInstanceChannel::askToShowDashboard(at, std::chrono::seconds(10)); });
    }
    // A private runtime folder whose socket path is this many bytes long.
    QString runtimeFolderForSocketPathOf(qsizetype bytes, const QString& filler = QStringLiteral("r"))
    {
        QString folder = home.filePath(QStringLiteral("runtime-"));
        const qsizetype fixed = QFile::encodeName(folder + QStringLiteral("/BrivelGateway.socket")).size();
        const qsizetype fillerBytes = QFile::encodeName(filler).size();
        // The filler is repeated to cover the bytes the fixed part leaves, and any remainder
        // smaller than one filler is made up with 'r'. For example, with 110 bytes, a fixed part
        // of 61 and an "é" that encodes to two bytes, 49 bytes are needed: 24 é and one 'r'.
        folder += filler.repeated((bytes - fixed) / fillerBytes) + QString((bytes - fixed) % fillerBytes, QLatin1Char('r'));
        // Counted in encoded bytes, because a socket path's limit counts bytes, not characters.
        EXPECT_EQ(QFile::encodeName(folder + QStringLiteral("/BrivelGateway.socket")).size(), bytes);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }

private:
    // Identity handed to addObserver; it lives as long as the fixture.
    QObject m_observer;
};

// A socket file left by a process that died: bound, never removed.
void leaveStaleSocket(const QString& path)
{
    // bind alone creates the socket file, and closing without listening or unlinking leaves a file
    // on which nobody accepts.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    const UnixSocketAddress address = UnixSocketAddress::of(path, false);
    ASSERT_EQ(::bind(descriptor, address.get(), address.length), 0);
    ::close(descriptor);
}

} // namespace

TEST_F(SingleInstanceChannelTest, ASecondStartReachesTheFirstWhichAsksForItsDashboard)
{
    EXPECT_EQ(SingleInstanceAddress::standard(), address) << "in the user's runtime folder";
    EXPECT_EQ(address, (SingleInstanceAddress{path, false}));
    ASSERT_TRUE(channel.listen(address));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // No group or other permission bit may be set on the socket file.
    EXPECT_FALSE(QFileInfo(path).permissions() & others) << "only the user reaches the socket";

    // Each request brings exactly one notification, and a repeated one is not swallowed.
    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 1);
    EXPECT_TRUE(askAsASecondStart());
    EXPECT_EQ(dashboardRequests, 2);
}

TEST_F(SingleInstanceChannelTest, ARuntimeFolderOfAnyLengthHasANameBothStartsReach)
{
    // 106 bytes is the longest path still used as a file; 107 and beyond give an abstract name.
    // 150 + 21 is a 150-byte folder plus the 21 bytes of "/BrivelGateway.socket". The 110-byte "é"
    // case has fewer characters than bytes but still goes abstract.
    const struct {
        const char* name;
        qsizetype socketPathBytes;
        QString filler;
        bool isAbstract;
    } cases[] = {
        {"the longest path a socket takes", 106, QStringLiteral("r"), false},
        {"one byte longer", 107, QStringLiteral("r"), true},
        {"a folder of 150 characters", 150 + 21, QStringLiteral("r"), true},
        {"few characters but more bytes", 110, QStringLiteral("\u00e9"), true},
    };
    QStringList abstractNames;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = runtimeFolderForSocketPathOf(c.socketPathBytes, c.filler);
        const SingleInstanceAddress at = SingleInstanceAddress::inFolder(folder);
        EXPECT_EQ(at.isAbstract, c.isAbstract);
        // A channel per case, so each stops listening when its iteration ends.
        SingleInstanceChannel first(notifications);
        ASSERT_TRUE(first.listen(at)) << first.errorString().toStdString();
        // The socket file appears only in the file-backed case.
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/BrivelGateway.socket")), !c.isAbstract);
        const int before = dashboardRequests;
        EXPECT_TRUE(askAsASecondStart(at));
        EXPECT_EQ(dashboardRequests, before + 1);
        if (at.isAbstract)
            abstractNames.append(at.name);
    }
    // Three abstract cases giving three distinct names shows the name follows the folder.
    abstractNames.removeDuplicates();
    EXPECT_EQ(abstractNames.size(), 3) << "each runtime folder has a name of its own";
}

TEST_F(SingleInstanceChannelTest, NobodyListeningIsAnAnswerToo)
{
    // No socket file exists here.
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(address));
    // An abstract name nobody bound.
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(SingleInstanceAddress::inFolder(runtimeFolderForSocketPathOf(150))));
    // A file exists, but nothing listens on it.
    leaveStaleSocket(path);
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(address));
}

TEST_F(SingleInstanceChannelTest, TheSocketOfADeadInstanceIsTakenOver)
{
    leaveStaleSocket(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    // listen must replace the stale file, which would otherwise block binding.
    ASSERT_TRUE(channel.listen(address));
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
    ASSERT_TRUE(channel.listen(address));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket peer;
        // Connects by the file path directly, as a client that is not the gateway would.
        peer.connectToServer(path);
        ASSERT_TRUE(eventually([&] { return peer.state() == QLocalSocket::ConnectedState; }));
        peer.write(c.sent);
        // In cutOff cases the instance closes the connection itself; otherwise the peer
        // disconnects after writing its partial data.
        if (c.cutOff)
            EXPECT_TRUE(eventually([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        else
            peer.disconnectFromServer();
        EXPECT_EQ(peer.bytesAvailable(), 0) << "no answer";
    }
    // The instance still answers the one request, and only it was taken.
    EXPECT_TRUE(askAsASecondStart());
    // Only the final proper request counted; none of the five cases did.
    EXPECT_EQ(dashboardRequests, 1);
}

// An abstract name has no file modes: any user may connect to it, or take it before the gateway does.
TEST_F(SingleInstanceChannelTest, AnotherUsersRequestIsDroppedUnanswered)
{
    // Acting as another user needs root, so other runs skip.
    if (::getuid() != 0)
        GTEST_SKIP() << "Only root can act as another user here.";
    const SingleInstanceAddress at = SingleInstanceAddress::inFolder(runtimeFolderForSocketPathOf(150));
    ASSERT_TRUE(at.isAbstract);
    ASSERT_TRUE(channel.listen(at));
    struct Outcome {
        bool connected = false;
        QByteArray answer;
    };
    const Outcome outcome = whileTheFirstRuns([at] {
        Outcome seen;
        asUnprivilegedUser([&] {
            QLocalSocket peer;
            // QLocalSocket needs this option to reach an abstract name.
            peer.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            peer.connectToServer(at.name);
            // The connect succeeds, as an abstract name has no file modes to refuse it.
            seen.connected = peer.waitForConnected(10000);
            peer.write(SingleInstanceChannel::showDashboardRequest);
            peer.waitForBytesWritten(10000);
            // Collects anything sent back until 10 seconds pass with nothing new or the connection
            // ends.
            while (peer.waitForReadyRead(10000))
                seen.answer += peer.readAll();
        });
        return seen;
    });
    EXPECT_TRUE(outcome.connected);
    // An empty answer and zero requests mean the connection was accepted but the request was
    // neither acted on nor replied to.
    EXPECT_EQ(outcome.answer, QByteArray());
    EXPECT_EQ(dashboardRequests, 0);
    EXPECT_TRUE(askAsASecondStart(at)) << "the user's own start still gets through";
}

TEST_F(SingleInstanceChannelTest, ASecondStartDoesNotAskAnotherUsersListener)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "Only root can act as another user here.";
    const SingleInstanceAddress at = SingleInstanceAddress::inFolder(runtimeFolderForSocketPathOf(150));
    ASSERT_TRUE(at.isAbstract);
    // It took the name first and answers whatever comes as the gateway would.
    std::promise<void> listening;
    std::atomic<bool> asked = false;
    std::thread impostor([&] {
        asUnprivilegedUser([&] {
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const UnixSocketAddress name = UnixSocketAddress::of(at.name, true);
            const bool bound = server >= 0 && ::bind(server, name.get(), name.length) == 0 && ::listen(server, 1) == 0;
            // Set whether or not the bind worked, so the main thread's wait always ends.
            listening.set_value();
            pollfd waiting{server, POLLIN, 0};
            // Waits up to 10 seconds for a connection; a failed bind goes straight to closing.
            if (bound && ::poll(&waiting, 1, 10000) == 1) {
                const int connection = ::accept(server, nullptr, nullptr);
                pollfd reading{connection, POLLIN, 0};
                char request[64];
                // The request counts as asked only if bytes arrive within 10 seconds. A read of 0
                // means the client closed without sending.
                if (::poll(&reading, 1, 10000) == 1 && ::read(connection, request, sizeof(request)) > 0) {
                    asked = true;
                    // Replies as the gateway would, so a client that did send its request here
                    // would see it accepted.
                    const QByteArray& reply = SingleInstanceChannel::acceptedReply;
                    EXPECT_EQ(::send(connection, reply.constData(), reply.size(), MSG_NOSIGNAL), reply.size());
                }
                ::close(connection);
            }
            ::close(server);
        });
    });
    // The second start begins only once the name is bound, so it meets the other user's listener,
    // not an empty name.
    listening.get_future().wait();
    EXPECT_FALSE(SingleInstanceChannel::askToShowDashboard(at, std::chrono::seconds(10)));
    impostor.join();
    EXPECT_FALSE(asked) << "the request went to another user";
}
