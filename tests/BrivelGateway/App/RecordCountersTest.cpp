/*
 * Runs RecordCounters over a test database and a thread pool of its own. Each refresh is awaited
 * as a coroutine. The tests check the study, series and image counts derived from stored files.
 * They check that refresh requests arriving during a run fold into a single further run. They
 * check that a failed read keeps the last counts and marks them as failed.
 */
#include "BrivelGateway/App/RecordCounters.h"

#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>
#include <QThreadPool>

namespace {

class RecordCountersTest : public DicomDBFixture {
protected:
    QThreadPool pool;
    RecordCounters counters{*db, pool};

    // Waits for every read queued on the pool before the test ends.
    void TearDown() override { pool.waitForDone(); }
};

} // namespace

TEST_F(RecordCountersTest, CountersComeFromTheLocalDatabase)
{
    storeFile(QStringLiteral("A"), QStringLiteral("S1"));
    storeFile(QStringLiteral("B"), QStringLiteral("S1"));
    storeFile(QStringLiteral("C"), QStringLiteral("S2"));
    // Three images in two studies; one is set to sync state 1 and one to 2. The expectations count
    // one synced, one failed and two not synced, so the failed image also counts as not synced,
    // and 2 + 1 = 3 received.
    exec("UPDATE DicomImage SET syncState = 1 WHERE sopInstanceUID = 'A0'");
    exec("UPDATE DicomImage SET syncState = 2 WHERE sopInstanceUID = 'B0'");
    awaitTask(counters.refreshCounts());
    EXPECT_EQ(counters.receivedStudiesCount(), 2);
    EXPECT_EQ(counters.receivedSeriesCount(), 2);
    EXPECT_EQ(counters.syncedImagesCount(), 1);
    EXPECT_EQ(counters.failedImagesCount(), 1);
    EXPECT_EQ(counters.notSyncedImagesCount(), 2);
    EXPECT_EQ(counters.receivedImagesCount(), counters.notSyncedImagesCount() + counters.syncedImagesCount());

    QSignalSpy drained(&counters, &RecordCounters::nothingPending);
    // Deleting both studies empties every count, and nothingPending is emitted once.
    db->deleteLocalStudy({QStringLiteral("S1"), QStringLiteral("S2")});
    awaitTask(counters.refreshCounts());
    EXPECT_EQ(counters.receivedImagesCount() + counters.receivedStudiesCount() + counters.notSyncedSeriesCount(), 0);
    EXPECT_EQ(drained.count(), 1);
}

TEST_F(RecordCountersTest, RequestsDuringARefreshAreFoldedIntoOneMoreRun)
{
    QSignalSpy changed(&counters, &RecordCounters::changed);
    QSignalSpy refreshed(&counters, &RecordCounters::countsRefreshed);
    QCoro::Task<> first = counters.refreshCounts();
    storeFile(QStringLiteral("A"));   // after the first read was queued
    QCoro::Task<> second = counters.refreshCounts();
    QCoro::Task<> third = counters.refreshCounts();
    // The tasks are awaited newest first; all three must still complete.
    awaitTask(std::move(third));
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    // Two requests during the first run produce one extra run, so changed fires twice, while
    // countsRefreshed fires once.
    EXPECT_EQ(changed.count(), 2) << "the first run and one more for both requests";
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(counters.receivedImagesCount(), 1) << "the folded run saw the change";
}

TEST_F(RecordCountersTest, AFailedReadKeepsTheLastCountsAndSaysSo)
{
    storeFile(QStringLiteral("A"), QStringLiteral("S1"));
    storeFile(QStringLiteral("B"), QStringLiteral("S2"));
    awaitTask(counters.refreshCounts());
    ASSERT_EQ(counters.receivedImagesCount(), 2);
    EXPECT_FALSE(counters.refreshFailed());

    QSignalSpy drained(&counters, &RecordCounters::nothingPending);
    QSignalSpy changed(&counters, &RecordCounters::changed);
    exec("ALTER TABLE DicomImage RENAME TO DicomImageAway");   // every count of images now fails
    awaitTask(counters.refreshCounts());
    EXPECT_TRUE(counters.refreshFailed());
    EXPECT_EQ(changed.count(), 1) << "the windows learn that the counts are old";
    EXPECT_EQ(counters.receivedImagesCount(), 2) << "a failure does not look like an empty gateway";
    EXPECT_EQ(counters.receivedStudiesCount(), 2);
    EXPECT_EQ(counters.notSyncedImagesCount(), 2);
    EXPECT_EQ(drained.count(), 0) << "the upload speed is not reset by a failed read";

    // With the table renamed back, the next refresh succeeds and clears the failed flag.
    exec("ALTER TABLE DicomImageAway RENAME TO DicomImage");
    awaitTask(counters.refreshCounts());
    EXPECT_FALSE(counters.refreshFailed());
    EXPECT_EQ(counters.receivedImagesCount(), 2);
}
