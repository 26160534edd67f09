/*
 * Tests UploadSpeed, which turns samples of bytes sent over seconds into a megabits-per-second
 * figure. The first sample is shown at once, and later ones are blended in only when enough time
 * has passed. Samples without bytes or positive time are ignored, and the figure falls to zero
 * when no sample arrives within the reset interval. The fixture hands UploadSpeed a settable
 * clock, so the time rules are tested by moving the clock rather than by sleeping.
 */
#include "BrivelGateway/App/UploadSpeed.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

namespace {

class UploadSpeedTest : public ::testing::Test {
protected:
    // Test-owned time that the lambda in speed returns; tests move it forward by assigning to it.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    // The lambda reads clock, which is declared before speed and so is built first. The 200 ms
    // reset interval keeps the fall-to-zero test short.
    UploadSpeed speed{[this] { return clock; }, 200ms};
};

} // namespace

TEST_F(UploadSpeedTest, UploadSpeedIsSmoothedAndShownAtMostEveryOnePointTwoSeconds)
{
    const QDateTime start = clock;
    // 10,000,000 bytes is 80,000,000 bits; over 2 s that is 40 Mbps.
    speed.recordUploadThroughput(10'000'000, 2.0);
    EXPECT_DOUBLE_EQ(speed.uploadSpeedMbps(), 40.0) << "the first sample shows at once";
    clock = start.addMSecs(500);
    speed.recordUploadThroughput(1'000'000, 1.0);
    EXPECT_DOUBLE_EQ(speed.uploadSpeedMbps(), 40.0) << "a sample 0.5 s later is not shown";
    clock = start.addSecs(2);
    speed.recordUploadThroughput(2'500'000, 1.0);   // 20 Mbps
    // 0.35 × 20 + 0.65 × 40 = 7 + 26 = 33. The 8 Mbps sample taken at 0.5 s is left out of the
    // expectation, so an unshown sample must not feed the blend either.
    EXPECT_DOUBLE_EQ(speed.uploadSpeedMbps(), 0.35 * 20 + 0.65 * 40);
}

TEST_F(UploadSpeedTest, SamplesWithoutBytesOrTimeChangeNothing)
{
    QSignalSpy changed(&speed, &UploadSpeed::changed);
    // Zero bytes, negative bytes, zero seconds, negative seconds and NaN seconds, each of which
    // must be dropped.
    for (const auto& [bytes, seconds] : {std::pair<qint64, double>{0, 1.0}, {-5, 1.0}, {1000, 0.0}, {1000, -1.0},
                                         {1000, std::numeric_limits<double>::quiet_NaN()}})
        speed.recordUploadThroughput(bytes, seconds);
    EXPECT_EQ(speed.uploadSpeedMbps(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(UploadSpeedTest, FallsToZeroAfterTheResetIntervalWithoutSamples)
{
    speed.recordUploadThroughput(10'000'000, 2.0);
    // The spy starts after the first sample, so the emission from that sample is not counted and
    // the first signal it sees is the reset.
    QSignalSpy changed(&speed, &UploadSpeed::changed);
    // The reset waits for its timer, not for the events already queued; the timer's own precision
    // is Qt's, so the test does not time it.
    QCoreApplication::processEvents();
    EXPECT_EQ(speed.uploadSpeedMbps(), 40.0);
    EXPECT_EQ(speed.resetInterval(), 200ms);
    // The timeout is far longer than the 200 ms interval, so only a missing reset fails the test.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(speed.uploadSpeedMbps(), 0);
}
