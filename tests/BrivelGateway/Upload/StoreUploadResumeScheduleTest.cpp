/*
 * Checks the resume timetable that StoreUploadResumeSchedule keeps after upload runs, using
 * ManualTimers so that no real time passes. Each case reports runs through runStarted and
 * runFinished, with a RunSummary and an optional refusal delay. It then reads the earliest pending
 * timer to see when the schedule will next start a run by itself. Every reason the schedule hands
 * to its callback is collected in `requested`, so a test can also check which timers fired and
 * why.
 */
#include "BrivelGateway/Upload/StoreUploadResumeSchedule.h"

#include "tests/support/ManualTimers.h"

#include <gtest/gtest.h>

using namespace StoreUpload;
using namespace std::chrono_literals;

namespace {

// Only the stop reason and the success count are set; every other field of the summary keeps its
// default.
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
    // The schedule takes its timers from the manual factory, so a wait fires only when the test
    // advances the clock or fires it. Each reason it asks a run for is appended to `requested`.
    StoreUploadResumeSchedule schedule{{}, timers.factory(), [this](const QString& reason) { requested << reason; }};

    // The wait that follows a run that ended so; none when nothing waits.
    std::optional<ManualTimers::Duration> waitAfter(const RunSummary& summary,
                                                    std::optional<std::chrono::milliseconds> refusalDelay = std::nullopt)
    {
        schedule.runStarted();
        schedule.runFinished(summary, refusalDelay);
        // untilNext gives the time left before the earliest pending timer, or nothing when no
        // timer is pending.
        return timers.untilNext();
    }
    // When, on the clock, the next attempt of its own is due; none when nothing waits.
    std::optional<ManualTimers::Duration> nextAttemptAt() const
    {
        const std::optional<ManualTimers::Duration> wait = timers.untilNext();
        if (!wait)
            return std::nullopt;
        // Turns the relative wait into a time on the manual clock, so expectations read as moments
        // since the test began. For example, a failure at 50 s that leaves a 10 s wait gives 1
        // min.
        return timers.now() + *wait;
    }
};

} // namespace

// The expected attempts fall at 1, 3, 7, 15, 30, 45 and 60 min, so the waits are 1, 2, 4, 8, 15,
// 15 and 15 min: they double, stop growing at 15 min, and are counted from the outage's first
// failure. A run that synced something starts a new outage; a success, refused terms or a refused
// token clear the timetable.
TEST_F(StoreUploadResumeScheduleTest, AnOutageIsTriedOnATimetableFromItsFirstFailureThatRunsMeanwhileDoNotMove)
{
    enum class Start { attempt, meanwhile };   // the timetable's own run, or one received images started
    const RunSummary unreachable = stoppedBy(StopReason::cloudUnreachable);
    const struct {
        const char* name;
        Start start;
        ManualTimers::Duration at;   // when a meanwhile run ends; an attempt's run ends when it is due
        RunSummary summary;
        std::optional<ManualTimers::Duration> nextAttempt;
    } runs[] = {
        {"first failure", Start::meanwhile, 0s, unreachable, 1min},
        {"the deferred run behind it", Start::meanwhile, 7s, unreachable, 1min},
        {"received images meanwhile", Start::meanwhile, 50s, unreachable, 1min},
        {"first attempt", Start::attempt, {}, unreachable, 3min},
        {"received images meanwhile", Start::meanwhile, 2min, unreachable, 3min},
        {"second attempt", Start::attempt, {}, unreachable, 7min},
        {"third attempt", Start::attempt, {}, unreachable, 15min},
        {"fourth attempt", Start::attempt, {}, unreachable, 30min},
        {"capped", Start::attempt, {}, unreachable, 45min},
        {"received images meanwhile", Start::meanwhile, 44min, unreachable, 45min},
        {"still capped", Start::attempt, {}, unreachable, 60min},
        {"synced some, then unreachable: a new outage", Start::meanwhile, 59min, stoppedBy(StopReason::cloudUnreachable, 3), 60min},
        {"its first attempt", Start::attempt, {}, unreachable, 62min},
        {"the cloud is back", Start::meanwhile, 61min, stoppedBy(std::nullopt, 5), std::nullopt},
        {"unreachable once more", Start::meanwhile, 65min, unreachable, 66min},
        {"terms to accept end it", Start::meanwhile, 65min, stoppedBy(StopReason::termsRefused), std::nullopt},
        {"unreachable again", Start::meanwhile, 70min, unreachable, 71min},
        {"token refused ends it", Start::meanwhile, 70min, stoppedBy(StopReason::authenticationRefused), std::nullopt},
    };
    qsizetype attempts = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // Firing the next timer moves the clock to the moment it was due, so an attempt's run ends
        // exactly then.
        if (run.start == Start::attempt) {
            ASSERT_TRUE(timers.fireNext());
            ++attempts;
        } else {
            // A meanwhile run moves the clock forward to its own end; a zero step is allowed when
            // two rows share a time.
            timers.advance(run.at - timers.now());
        }
        schedule.runStarted();
        schedule.runFinished(run.summary, std::nullopt);
        EXPECT_EQ(nextAttemptAt(), run.nextAttempt);
    }
    // Only the seven timer-driven attempts ask for a run; meanwhile runs request nothing of their
    // own.
    EXPECT_EQ(requested, QStringList(attempts, StoreUploadResumeSchedule::unreachableReason));
}

TEST_F(StoreUploadResumeScheduleTest, AnAttemptWhoseRunIsStillUnderWayWhenTheNextFallsDueKeepsTheTimetable)
{
    schedule.runFinished(stoppedBy(StopReason::cloudUnreachable), std::nullopt);
    ASSERT_TRUE(timers.fireNext());   // at 1 min; its run takes longer than the next wait
    schedule.runStarted();
    // This moves the clock from 1 min to 3.5 min, past the 3 min attempt, which fires and requests
    // a second run while the first is still under way.
    timers.advance(2min + 30s);   // the attempt at 3 min asked for a run meanwhile
    EXPECT_EQ(requested.size(), 2);
    schedule.runFinished(stoppedBy(StopReason::cloudUnreachable), std::nullopt);
    // Although the run ends at 3.5 min, the next attempt stays at 7 min on the outage's timetable.
    EXPECT_EQ(nextAttemptAt(), std::optional<ManualTimers::Duration>(7min));
}

TEST_F(StoreUploadResumeScheduleTest, TheEndOfARefusalDelayStartsARunAndAnyRunEndsThatWait)
{
    // A run with no stop reason but a refusal delay of 90 s leaves exactly that wait pending.
    EXPECT_EQ(waitAfter(stoppedBy(std::nullopt), 90s), std::optional<ManualTimers::Duration>(90s));
    schedule.runStarted();
    EXPECT_FALSE(timers.untilNext().has_value()) << "a run that starts does what the wait would";
    schedule.runFinished(stoppedBy(std::nullopt), 30s);
    timers.advance(30s);
    // Only the 30 s delay ends in a request, so exactly one refusal-delay reason is recorded.
    EXPECT_EQ(requested, QStringList{StoreUploadResumeSchedule::refusalDelayReason});
}
