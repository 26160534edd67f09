/*
 * Checks the retry schedule for received files that could not be stored. Each kept file waits, and
 * the wait doubles after every failed round up to a cap. A file stored meanwhile brings the
 * waiting ones forward at once, and a file set aside or gone stops waiting. Manual timers drive
 * the time, so no test sleeps.
 */
#include "BrivelGateway/Receive/ReceivedFileRetry.h"

#include "tests/support/ManualTimers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Reason = ReceivedFileRetry::Reason;

namespace {

// The retry with the imports it starts recorded; the test reports their outcomes itself.
class ReceivedFileRetryTest : public ::testing::Test {
protected:
    ManualTimers timers;
    QStringList started;
    // Each path the retry starts is only recorded, not imported, so the test itself reports every
    // outcome through fileKept, fileStored or fileGone.
    ReceivedFileRetry retry{[this](const QString& path) { started << path; }, timers.factory()};

    // Every file of the retry under way fails again.
    void failAgain(Reason reason = Reason::diskFull)
    {
        // Emptied before the files are reported again, so the next look at started sees only what
        // the following round begins.
        const QStringList files = std::exchange(started, {});
        for (const QString& file : files)
            retry.fileKept(file, reason);
    }
};

} // namespace

TEST_F(ReceivedFileRetryTest, KeptFilesAreTriedAfterADoublingWaitOfAtMostHalfAnHour)
{
    retry.fileKept(QStringLiteral("/in/a.dcm"), Reason::diskFull);
    retry.fileKept(QStringLiteral("/in/b.dcm"), Reason::diskFull);
    EXPECT_EQ(retry.waitingMessage(), QStringLiteral("2 received images could not be stored: the disk is full"));
    // Doubling from one minute: after 16 the next would be 32, which the cap holds at 30, and the
    // wait stays at 30 from then on.
    const QList<std::chrono::minutes> waits{1min, 2min, 4min, 8min, 16min, 30min, 30min};
    for (const std::chrono::minutes wait : waits) {
        SCOPED_TRACE(wait.count());
        EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(wait));
        // One millisecond short of the wait starts nothing, and the last millisecond starts both
        // files together in one round.
        timers.advance(wait - 1ms);
        EXPECT_TRUE(started.isEmpty());
        timers.advance(1ms);
        EXPECT_EQ(started.size(), 2);
        EXPECT_FALSE(timers.untilNext().has_value()) << "no second retry while one is under way";
        failAgain();
    }
    EXPECT_EQ(retry.waitingCount(), 2);
}

TEST_F(ReceivedFileRetryTest, AStoredFileBringsTheOthersAtOnceAndTheWaitsStartShortAgain)
{
    retry.fileKept(QStringLiteral("/in/a.dcm"), Reason::databaseUnavailable);
    timers.fireNext();
    failAgain(Reason::databaseUnavailable);
    // This is the second failure in a row, so the wait has doubled from one minute.
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(2min));
    EXPECT_EQ(retry.waitingMessage(),
              QStringLiteral("1 received image could not be stored: the local database cannot be written"));

    retry.fileStored(QStringLiteral("/in/new.dcm"));   // a new file got through
    EXPECT_EQ(started, QStringList{QStringLiteral("/in/a.dcm")});
    retry.fileStored(QStringLiteral("/in/new2.dcm"));
    EXPECT_EQ(started.size(), 1) << "the retry under way is not doubled";
    failAgain(Reason::diskFull);
    // The early retry reset the doubling: after its failure the wait is one minute again instead
    // of four.
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(1min));

    QSignalSpy changed(&retry, &ReceivedFileRetry::waitingChanged);
    timers.fireNext();
    retry.fileStored(QStringLiteral("/in/a.dcm"));
    // The file leaving the list emits waitingChanged exactly once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(retry.waitingCount(), 0);
    EXPECT_FALSE(retry.waitingMessage().has_value()) << "the notice clears itself";
    EXPECT_FALSE(timers.untilNext().has_value());
}

TEST_F(ReceivedFileRetryTest, AFileSetAsideOrGoneNoLongerWaits)
{
    retry.fileKept(QStringLiteral("/in/a.dcm"), Reason::storageFolderUnwritable);
    retry.fileKept(QStringLiteral("/in/b.dcm"), Reason::storageFolderUnwritable);
    timers.fireNext();
    retry.fileGone(QStringLiteral("/in/a.dcm"));
    // a stops waiting even though its retry was still under way.
    EXPECT_EQ(retry.waitingCount(), 2 - 1);
    EXPECT_FALSE(timers.untilNext().has_value()) << "b's retry is still under way";
    retry.fileKept(QStringLiteral("/in/b.dcm"), Reason::storageFolderUnwritable);
    // b has now failed twice, so its wait is two minutes.
    EXPECT_EQ(timers.untilNext(), std::optional<ManualTimers::Duration>(2min));
    retry.fileGone(QStringLiteral("/in/b.dcm"));
    EXPECT_FALSE(retry.waitingMessage().has_value());
    EXPECT_FALSE(timers.untilNext().has_value());
}
