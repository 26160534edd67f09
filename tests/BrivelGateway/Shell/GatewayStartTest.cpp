/*
 * Starts the real gateway program as a child process and checks what a user sees when it starts.
 * It covers the one-line refusal without a display, a second start handing over to a running one
 * through its single-instance address, the warning and refusal when another process already holds
 * that address, and a normal exit on stop signals. The fixture's TestHome gives each test folders
 * of its own, which the children inherit. offscreen() lets a child run without a real display.
 * Before a second start, each test waits until the first one listens or ends, because the
 * hand-over needs the address in place.
 */
#include "BrivelGateway/Shell/SingleInstanceAddress.h"

#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"
#include "tests/support/UnixSocketAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

// The gateway program itself, started as a user starts it.
namespace {

class GatewayStartTest : public ::testing::Test {
protected:
    TestHome home;   // the started programs inherit its folders

    // Copies the whole environment, so the child keeps the test home's folders, and adds only Qt's
    // offscreen platform.
    static QProcessEnvironment offscreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
    // Runtime folders as deep as a clone's build folder may put them.
    QProcessEnvironment offscreenWithRuntimeFolderOf(qsizetype length) const
    {
        QString folder = home.filePath(QStringLiteral("runtime-"));
        // Pads with 'r' up to exactly length characters. For example, a prefix "/tmp/x/runtime-"
        // of 15 characters and a length of 150 add 135 of them.
        folder += QString(length - folder.size(), QLatin1Char('r'));
        EXPECT_EQ(folder.size(), length);
        EXPECT_TRUE(QDir().mkpath(folder));
        // Owner-only modes, as a runtime folder has.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = offscreen();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        return environment;
    }
};

// Builds the address from the same runtime folder the child gets, so the test looks where the
// child listens.
SingleInstanceAddress addressOf(const QProcessEnvironment& environment)
{
    return SingleInstanceAddress::inFolder(environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
}

// Whether a running gateway listens at the address for a second start: its socket file is there, or
// the system lists the abstract name among the Unix sockets that take connections.
bool isListening(const SingleInstanceAddress& address)
{
    // A file-backed address listens once its socket file exists.
    if (!address.isAbstract)
        return QFileInfo::exists(address.name);
    // An abstract name has no file, so the kernel's table of Unix sockets is read instead.
    QFile sockets(QStringLiteral("/proc/net/unix"));   // "Num RefCount Protocol Flags Type St Inode Path"
    if (!sockets.open(QIODevice::ReadOnly))
        return false;
    constexpr uint acceptsConnections = 0x10000;
    const QByteArray listed = '@' + QFile::encodeName(address.name);
    // Abstract names appear in the Path column with a leading '@', and Flags is hex. Lines without
    // eight fields, such as unnamed sockets, are skipped. The header line has eight fields, but
    // its "Path" never equals an '@' name.
    for (const QByteArray& line : sockets.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields[7] == listed && (fields[3].toUInt(nullptr, 16) & acceptsConnections) != 0)
            return true;
    }
    return false;
}

} // namespace

TEST_F(GatewayStartTest, WithoutADisplayItSaysSoInOneLineAndEnds)
{
    // Every display variable is removed, QT_QPA_PLATFORM too, so the child finds nothing to show
    // on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    QProcess gateway;
    gateway.setProcessEnvironment(environment);
    gateway.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    ASSERT_TRUE(gateway.waitForFinished(30000));
    EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1 means the program ended itself rather than crashing.
    EXPECT_EQ(gateway.exitCode(), 1);
    EXPECT_EQ(gateway.readAllStandardError(),
              QByteArray("BrivelGateway needs a graphical session: no display was found.\n"));
}

TEST_F(GatewayStartTest, ASecondStartHandsOverToTheRunningOneAndEnds)
{
    // A Unix socket's name holds little more than 100 bytes; a runtime folder may be longer.
    const struct {
        const char* name;
        qsizetype runtimeFolderLength;   // 0: the test home's own
    } cases[] = {
        {"the user's runtime folder", 0},
        {"a runtime folder of 150 characters", 150},
    };
    // Case 0 keeps the test home's runtime folder. 150 makes the socket path too long for a Unix
    // socket name, so the address becomes abstract.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QProcessEnvironment environment =
            c.runtimeFolderLength > 0 ? offscreenWithRuntimeFolderOf(c.runtimeFolderLength) : offscreen();
        const SingleInstanceAddress address = addressOf(environment);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
        ASSERT_TRUE(first.waitForStarted(30000));
        // Waiting stops as soon as the first one listens or ends, so an early failure shows its
        // output at once instead of after 30 seconds.
        ASSERT_TRUE(eventually([&] { return isListening(address) || first.state() == QProcess::NotRunning; },
                               std::chrono::seconds(30)))
            << first.readAllStandardOutput().toStdString();
        ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardOutput().toStdString()
                                                    << first.readAllStandardError().toStdString();

        // It ends with 0 only once the first one took the request.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        // Exit code 0 is only reached after the running one took the request, so this checks the
        // hand-over itself.
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running) << "the first one goes on";

        // Each case stops its first instance, so the next case starts with no listener.
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));
    }
}

TEST_F(GatewayStartTest, WithoutAChannelTheFirstStartSaysWhyAndTheSecondCannotHandOver)
{
    // Another process holds the name and never answers.
    const QProcessEnvironment environment = offscreenWithRuntimeFolderOf(150);
    const SingleInstanceAddress address = addressOf(environment);
    // A folder of 150 characters yields an abstract name, which another process can bind with no
    // file in the way.
    ASSERT_TRUE(address.isAbstract);
    // Binds and listens on the gateway's abstract name, but never accepts, so connections get no
    // answer.
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    const UnixSocketAddress name = UnixSocketAddress::of(address.name, true);
    ASSERT_EQ(::bind(holder, name.get(), name.length), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    QByteArray firstOutput;
    const QByteArray warning = "Warning: a second start cannot reach this one: its socket cannot be made: ";
    // Output is gathered across polls because each readAllStandardOutput call drains what has
    // arrived so far.
    ASSERT_TRUE(eventually([&] {
        firstOutput += first.readAllStandardOutput();
        return firstOutput.contains(warning) || first.state() == QProcess::NotRunning;
    }, std::chrono::seconds(30)));
    // The warning must end with Qt's own listen error.
    EXPECT_TRUE(firstOutput.contains(warning + "QLocalServer::listen: Address in use")) << firstOutput.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << "it runs on without the channel";

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Exit code 1, where the hand-over test expects 0: the name is taken but nothing usable
    // answers there.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardOutput().contains(
        "BrivelGateway is already running for this user, but it could not be reached."));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    ::close(holder);
}

TEST_F(GatewayStartTest, AStopSignalEndsItAsItsOwnQuitDoes)
{
    // Each signal gets a fresh program.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess gateway;
        gateway.setProcessEnvironment(offscreen());
        gateway.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
        ASSERT_TRUE(gateway.waitForStarted(30000));
        // standard() matches the child's address because the child inherits the test home's
        // folders.
        const SingleInstanceAddress address = SingleInstanceAddress::standard();
        ASSERT_TRUE(eventually([&] { return isListening(address) || gateway.state() == QProcess::NotRunning; },
                               std::chrono::seconds(30)));
        ASSERT_EQ(gateway.state(), QProcess::Running);

        ASSERT_EQ(::kill(static_cast<pid_t>(gateway.processId()), signal), 0);
        ASSERT_TRUE(gateway.waitForFinished(30000));
        // A normal end: the exit code of the event loop, and the socket taken down by its owner.
        EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
        // Exit code 0 from the event loop means the signal led to a quit. Being killed by it would
        // give CrashExit instead.
        EXPECT_EQ(gateway.exitCode(), 0) << gateway.readAllStandardError().toStdString();
        // The name or socket file is gone because its owner closed it while ending.
        EXPECT_FALSE(isListening(address));
    }
}
