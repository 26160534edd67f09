/*
 * Tests that parallelFor calls the body exactly once for each index below the count, and that an
 * exception from a body reaches the caller only after all running bodies have returned.
 */
#include "KorUtils/Concurrency/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(ParallelForTest, CallsTheBodyOnceForEveryIndex)
{
    // Counts of 0, 1, 3 and 10000 are tried. Each index has its own counter, so a skipped index
    // shows 0 and a repeated one shows 2.
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(10'000)}) {
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        parallelFor(count, [&](qsizetype index) { ++calls[static_cast<size_t>(index)]; });
        for (qsizetype i = 0; i < count; ++i)
            ASSERT_EQ(calls[static_cast<size_t>(i)], 1) << "index " << i << " of " << count;
    }
}

TEST(ParallelForTest, RethrowsTheBodysErrorAfterEveryThreadHasStopped)
{
    std::atomic<int> running{0};
    std::atomic<int> runningAtThrow{-1};
    // `running` counts the bodies in progress. The throwing body decrements it before it throws,
    // so it does not count itself.
    const auto body = [&](qsizetype index) {
        ++running;
        if (index == 5) {
            --running;
            throw std::runtime_error("index 5 failed");
        }
        --running;
    };
    try {
        parallelFor(1'000, body);
        FAIL() << "no error reached the caller";
    } catch (const std::runtime_error& error) {
        // Read the moment the error is caught: anything above 0 would mean parallelFor let the
        // error out while bodies still ran.
        runningAtThrow = running.load();
        EXPECT_STREQ(error.what(), "index 5 failed");
    }
    EXPECT_EQ(runningAtThrow, 0);   // no body is still running once the caller sees the error
}
