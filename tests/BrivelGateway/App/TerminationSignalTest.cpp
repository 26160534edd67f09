#include "BrivelGateway/App/TerminationSignal.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

// SIGTERM and SIGINT quit the running application from its event loop, as the menu does, instead of
// ending the process where it stands.
TEST(TerminationSignalTest, TerminationQuitsTheRunningApplication)
{
    constexpr int quitByTheSignal = 0;
    constexpr int notQuit = 2;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const TerminationSignal termination;
        QTimer::singleShot(0, qApp, [signal] { std::raise(signal); });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(notQuit); });
        deadline.start(std::chrono::seconds(10));
        EXPECT_EQ(QCoreApplication::exec(), quitByTheSignal);
    }
}
