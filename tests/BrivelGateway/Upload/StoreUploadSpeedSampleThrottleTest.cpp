/*
 * Checks that the throttle lets through at most one speed sample per second of the times it is
 * given, including from several threads at once.
 */
#include "BrivelGateway/Upload/StoreUploadSpeedSampleThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(StoreUploadSpeedSampleThrottleTest, AtMostOneSampleAPerSecond)
{
    StoreUpload::SpeedSampleThrottle throttle;
    EXPECT_TRUE(throttle.shouldEmit(100.0));
    EXPECT_FALSE(throttle.shouldEmit(100.5));
    EXPECT_FALSE(throttle.shouldEmit(100.99));
    // 101.0 is exactly one second after the sample emitted at 100.0, so the boundary counts as
    // due, while 100.99 did not.
    EXPECT_TRUE(throttle.shouldEmit(101.0));
    EXPECT_FALSE(throttle.shouldEmit(101.2));
}

TEST(StoreUploadSpeedSampleThrottleTest, CallersOnSeveralThreadsGetOneSample)
{
    StoreUpload::SpeedSampleThrottle throttle;
    std::atomic<int> emitted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Times run from 50.0 to 50.0999, all within one second of each other, so exactly one
            // of the 8000 calls may return true.
            for (int j = 0; j < 1000; ++j)
                emitted += throttle.shouldEmit(50.0 + j * 1e-4) ? 1 : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(emitted, 1);
}
