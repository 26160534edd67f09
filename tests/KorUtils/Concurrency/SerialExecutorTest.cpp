#include "KorUtils/Concurrency/SerialExecutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(SerialExecutorTest, JobsRunOneAtATimeInTheOrderGiven)
{
    SerialExecutor executor(QStringLiteral("test.serial"));
    std::vector<int> order;   // touched only by the executor's thread
    int running = 0;
    int overlaps = 0;
    for (int i = 0; i < 100; ++i) {
        executor.post([&, i] {
            overlaps += ++running > 1;
            order.push_back(i);
            --running;
        });
    }
    executor.runAndWait([] {});
    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialExecutorTest, WaitingCallsReturnResultsRethrowAndMayNest)
{
    SerialExecutor executor(QStringLiteral("test.serial"));
    EXPECT_EQ(executor.runAndWait([] { return 42; }), 42);
    EXPECT_THROW(executor.runAndWait([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    // A job that waits on its own executor runs the inner job inline instead of deadlocking.
    EXPECT_EQ(executor.runAndWait([&executor] { return executor.runAndWait([] { return 7; }) + 1; }), 8);
    EXPECT_FALSE(executor.isCurrentThread());
}

TEST(SerialExecutorTest, CallersOnManyThreadsAreServedOneAtATime)
{
    SerialExecutor executor(QStringLiteral("test.serial"));
    int counter = 0;   // unguarded on purpose: only the executor touches it
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                executor.runAndWait([&counter] { ++counter; });
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(executor.runAndWait([&counter] { return counter; }), 8000);
}

TEST(SerialExecutorTest, JobsGivenAheadRunBeforeWaitingOnesInTheirOwnOrder)
{
    SerialExecutor executor(QStringLiteral("test.serial"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> order;   // touched only by the executor's thread
    executor.post([released] { released.wait(); });   // holds the queue while the others are given
    for (const char* name : {"a", "b"})
        executor.post([&order, name] { order.push_back(name); });
    for (const char* name : {"first ahead", "second ahead"})
        executor.postAhead([&order, name] { order.push_back(name); });
    executor.post([&order] { order.push_back("c"); });
    release.set_value();
    executor.runAndWait([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"first ahead", "second ahead", "a", "b", "c"}));
    // Once those ran, a job given ahead goes first again, and one waited for returns its result.
    EXPECT_EQ(executor.runAheadAndWait([] { return 5; }), 5);
}

TEST(SerialExecutorTest, ATimedJobWaitsForItsTimeWithoutHoldingOthersAndRunsAtOnceWhenTheExecutorStops)
{
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> order;   // touched only by the executor's thread
    Clock::time_point ranAt;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(200);
    {
        SerialExecutor executor(QStringLiteral("test.serial"));
        executor.postAt(due, [&] {
            ranAt = Clock::now();
            order.push_back("timed");
        });
        executor.postAt(Clock::now() + std::chrono::hours(1), [&order] { order.push_back("due in an hour"); });
        // The jobs given meanwhile do not wait for it.
        EXPECT_EQ(executor.runAndWait([&order] {
            order.push_back("meanwhile");
            return order.size();
        }),
                  1u);
        std::promise<void> after;
        executor.postAt(due, [&after] { after.set_value(); });   // the same time: after the first
        after.get_future().wait();
        EXPECT_GE(ranAt, due);
        EXPECT_EQ(order, (std::vector<std::string>{"meanwhile", "timed"}));
    }
    // Stopping runs the job due in an hour instead of dropping it or waiting for it.
    EXPECT_EQ(order.back(), "due in an hour");
}
