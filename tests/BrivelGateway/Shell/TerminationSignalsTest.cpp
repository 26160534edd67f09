/*
 * Checks that a TerminationSignals object delivers each of SIGTERM, SIGINT and SIGHUP to its
 * callback exactly once through the Qt event loop. It also checks that destroying the object puts
 * each signal back to its default disposition, and that a second live instance is refused with
 * std::logic_error.
 */
#include "BrivelGateway/Shell/TerminationSignals.h"

#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {

bool hasDefaultHandler(int signal)
{
    // A null new action makes sigaction only read the current disposition, so the check changes
    // nothing.
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

} // namespace

TEST(TerminationSignalsTest, EachStopSignalReachesTheGuiThreadOnceAndTheDefaultsComeBack)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int calls = 0;
        {
            const TerminationSignals termination([&calls] { ++calls; });
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_TRUE(eventually([&] { return calls > 0; }));
            // The extra event pass lets a second delivery of the same signal arrive before the
            // count is compared with one.
            QCoreApplication::processEvents();
            EXPECT_EQ(calls, 1);
        }
        EXPECT_TRUE(hasDefaultHandler(signal));
    }
}

TEST(TerminationSignalsTest, ASecondOneIsRefused)
{
    const TerminationSignals first([] {});
    EXPECT_THROW(TerminationSignals([] {}), std::logic_error);
}
