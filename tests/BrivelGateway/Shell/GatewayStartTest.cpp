#include "BrivelGateway/Shell/SingleInstanceChannel.h"

#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <gtest/gtest.h>

// The gateway program itself, started as a user starts it.
namespace {

class GatewayStartTest : public ::testing::Test {
protected:
    TestHome home;   // the started programs inherit its folders

    static QProcessEnvironment offscreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
};

} // namespace

TEST_F(GatewayStartTest, WithoutADisplayItSaysSoInOneLineAndEnds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    QProcess gateway;
    gateway.setProcessEnvironment(environment);
    gateway.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    ASSERT_TRUE(gateway.waitForFinished(30000));
    EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway.exitCode(), 1);
    EXPECT_EQ(gateway.readAllStandardError(),
              QByteArray("BrivelGateway needs a graphical session: no display was found.\n"));
}

TEST_F(GatewayStartTest, ASecondStartHandsOverToTheRunningOneAndEnds)
{
    QProcess first;
    first.setProcessEnvironment(offscreen());
    first.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(30000));
    const QString socket = SingleInstanceChannel::defaultPath();
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(socket) || first.state() == QProcess::NotRunning; },
                           std::chrono::seconds(30)));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardOutput().toStdString()
                                                << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(offscreen());
    second.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first one goes on";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
}

TEST_F(GatewayStartTest, AStopSignalEndsItAsItsOwnQuitDoes)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess gateway;
        gateway.setProcessEnvironment(offscreen());
        gateway.start(QStringLiteral(BRIVEL_GATEWAY_PROGRAM), {});
        ASSERT_TRUE(gateway.waitForStarted(30000));
        const QString socket = SingleInstanceChannel::defaultPath();
        ASSERT_TRUE(eventually([&] { return QFileInfo::exists(socket) || gateway.state() == QProcess::NotRunning; },
                               std::chrono::seconds(30)));
        ASSERT_EQ(gateway.state(), QProcess::Running);

        ASSERT_EQ(::kill(static_cast<pid_t>(gateway.processId()), signal), 0);
        ASSERT_TRUE(gateway.waitForFinished(30000));
        // A normal end: the exit code of the event loop, and the socket taken down by its owner.
        EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(gateway.exitCode(), 0) << gateway.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}
