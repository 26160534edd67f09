#include "BrivelGateway/Upload/StoreUploadResumeSchedule.h"

#include "tests/support/ManualTimers.h"

#include <gtest/gtest.h>

using namespace StoreUpload;
using namespace std::chrono_literals;

namespace {

RunSummary stoppedBy(std::optional<StopReason> reason, qint64 synced = 0)
{
    RunSummary summary;
    summary.stopReason = reason;
    summary.successfulUploads = synced;
    return summary;
}

class StoreUploadResumeScheduleTest : public ::testing::Test {
protected:
    ManualTimers timers;
    QStringList requested;
    StoreUploadResumeSchedule schedule{{}, timers.factory(), [this](const QString& reason) { requested << reason; }};

    // The wait that follows a run that ended so; none when nothing waits.
    std::optional<ManualTimers::Duration> waitAfter(const RunSummary& summary,
                                                    std::optional<std::chrono::milliseconds> refusalDelay = std::nullopt)
    {
        schedule.runStarted();
        schedule.runFinished(summary, refusalDelay);
        return timers.untilNext();
    }
};

} // namespace

TEST_F(StoreUploadResumeScheduleTest, WaitsAfterAnUnreachableCloudGrowAndStartShortAgainAfterASync)
{
    const struct {
        const char* name;
        RunSummary summary;
        std::optional<ManualTimers::Duration> wait;
    } runs[] = {
        {"unreachable", stoppedBy(StopReason::cloudUnreachable), 1min},
        {"unreachable again", stoppedBy(StopReason::cloudUnreachable), 2min},
        {"and again", stoppedBy(StopReason::cloudUnreachable), 4min},
        {"and again", stoppedBy(StopReason::cloudUnreachable), 8min},
        {"capped", stoppedBy(StopReason::cloudUnreachable), 15min},
        {"still capped", stoppedBy(StopReason::cloudUnreachable), 15min},
        {"synced some, then unreachable", stoppedBy(StopReason::cloudUnreachable, 3), 1min},
        {"unreachable after that", stoppedBy(StopReason::cloudUnreachable), 2min},
        {"no refusal", stoppedBy(std::nullopt, 5), std::nullopt},
        {"terms to accept", stoppedBy(StopReason::termsRefused), std::nullopt},
        {"token refused", stoppedBy(StopReason::authenticationRefused), std::nullopt},
        {"unreachable once more", stoppedBy(StopReason::cloudUnreachable), 1min},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(waitAfter(run.summary), run.wait);
    }
    ASSERT_TRUE(timers.fireNext());
    EXPECT_EQ(requested, QStringList{StoreUploadResumeSchedule::unreachableReason});
}

TEST_F(StoreUploadResumeScheduleTest, TheEndOfARefusalDelayStartsARunAndAnyRunEndsTheWaits)
{
    EXPECT_EQ(waitAfter(stoppedBy(std::nullopt), 90s), std::optional<ManualTimers::Duration>(90s));
    schedule.runStarted();
    EXPECT_FALSE(timers.untilNext().has_value()) << "a run that starts does what the wait would";
    schedule.runFinished(stoppedBy(std::nullopt), 30s);
    timers.advance(30s);
    EXPECT_EQ(requested, QStringList{StoreUploadResumeSchedule::refusalDelayReason});
}
