/*
 * Tests SerialConcurent, which runs one piece of work at a time and drops any piece scheduled
 * while one is running. After each piece it calls onFinish on the application's main thread, with
 * isWorking already false, and onFinish may schedule the next piece.
 */
#include "KorUtils/Concurrency/SerialConcurent.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace {

// Runs the GUI thread's event loop until the scheduler's onFinish has run `count` times.
void waitForFinishes(const std::atomic<int>& finishes, int count)
{
    // The poll checks the count every millisecond, while the event loop delivers onFinish. The
    // 20-second single shot ends the loop with a failure if the finishes never come.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finishes.load() >= count)
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(std::chrono::seconds(20), &loop, [&] {
        ADD_FAILURE() << "onFinish did not come";
        loop.quit();
    });
    loop.exec();
}

} // namespace

TEST(SerialConcurentTest, WorkHandedInWhileAPieceRunsIsDropped)
{
    SerialConcurent scheduler;
    std::atomic<int> runs = 0;
    std::atomic<int> finishes = 0;
    // Holds the first piece running, so the two schedule calls below surely arrive while the
    // scheduler is working.
    std::latch release(1);
    scheduler.setOnFinish([&] {
        EXPECT_FALSE(scheduler.isWorking());
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++finishes;
    });
    scheduler.schedule([&] {
        release.wait();
        ++runs;
    });
    EXPECT_TRUE(scheduler.isWorking());
    // Both pieces are dropped, so runs ends at 1 rather than 111.
    scheduler.schedule([&] { runs += 10; });
    scheduler.schedule([&] { runs += 100; });
    release.count_down();
    waitForFinishes(finishes, 1);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(finishes.load(), 1);
}

TEST(SerialConcurentTest, OnFinishMayScheduleTheNextPieceButTheRunningPieceMayNot)
{
    SerialConcurent scheduler;
    std::atomic<int> runs = 0;
    std::atomic<int> finishes = 0;
    std::atomic<bool> innerRan = false;
    scheduler.setOnFinish([&] {
        // Only the first finish schedules more work, so exactly two finishes come; scheduling on
        // every finish would never stop.
        if (++finishes == 1)
            scheduler.schedule([&] { ++runs; });
    });
    scheduler.schedule([&] {
        ++runs;
        scheduler.schedule([&] { innerRan = true; });   // still working: dropped
    });
    waitForFinishes(finishes, 2);
    EXPECT_EQ(runs.load(), 2);
    EXPECT_FALSE(innerRan.load());
}
