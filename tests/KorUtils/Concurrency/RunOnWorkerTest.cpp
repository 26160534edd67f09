/*
 * Tests runOnWorker, which runs a callable on a QThreadPool and gives its result or exception back
 * through a coroutine task. It also tests that awaitTask rethrows from a task that throws after it
 * has suspended.
 */
#include "KorUtils/Concurrency/RunOnWorker.h"

#include "tests/support/AwaitTask.h"

#include <QCoro/QCoroTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class DiskFull : public std::runtime_error {
public:
    DiskFull() : std::runtime_error("disk full") {}
};

} // namespace

TEST(RunOnWorkerTest, WorkRunsOffTheCallingThreadAndReturnsItsResult)
{
    QThreadPool pool;
    QThread* const caller = QThread::currentThread();
    // The callable compares its own thread with the test's thread, captured before the call.
    const bool ranElsewhere = awaitTask(runOnWorker(pool, [caller] { return QThread::currentThread() != caller; }));
    EXPECT_TRUE(ranElsewhere);
}

TEST(RunOnWorkerTest, TheWorksOwnExceptionReachesTheCaller)
{
    QThreadPool pool;
    // The explicit int return type gives the lambda a result type, since its body only throws.
    EXPECT_THROW(awaitTask(runOnWorker(pool, []() -> int { throw DiskFull(); })), DiskFull);
}

TEST(RunOnWorkerTest, AwaitingATaskThatThrowsRethrowsInsteadOfHanging)
{
    auto failing = []() -> QCoro::Task<> {
        // The sleep makes the throw happen after a real suspension, in the resumed coroutine,
        // rather than before the task first returns.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        throw DiskFull();
    };
    EXPECT_THROW(awaitTask(failing()), DiskFull);
    auto value = []() -> QCoro::Task<QString> { co_return QStringLiteral("done"); };
    EXPECT_EQ(awaitTask(value()), QStringLiteral("done"));
}
