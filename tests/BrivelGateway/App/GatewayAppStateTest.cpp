/*
 * Tests GatewayAppState on a fixture database. The state is built with a clock pinned to a fixed
 * local time, and makeState waits for the refreshes that creation starts, so every test begins
 * from settled counters and chart. Tests post notifications, record throughput or change the
 * database, then check the parts the state holds: listener activity, record counters, transfer
 * chart, upload speed and storage usage. Each part must signal only its own changes.
 */
#include "BrivelGateway/App/GatewayAppState.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/Eventually.h"

#include <QSignalSpy>

#include <functional>
#include <tuple>

using namespace std::chrono_literals;

namespace {

class GatewayAppStateTest : public DicomDBFixture {
protected:
    // A fixed clock makes the chart buckets, and the dates written into the database, the same on
    // every run.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    // Declared after clock so that clock is already set when makeState's lambda and settle read
    // it.
    std::unique_ptr<GatewayAppState> state = makeState();

    std::unique_ptr<GatewayAppState> makeState()
    {
        // The clock is read through the lambda on every call, so the state always sees the
        // fixture's current value.
        auto made = std::make_unique<GatewayAppState>(*db, notifications, [this] { return clock; });
        settle(*made);
        return made;
    }
    // Lets the refreshes started at creation finish.
    static void settle(GatewayAppState& target)
    {
        awaitTask(target.counters()->refreshCounts());
        awaitTask(target.transferChart()->rebuildTransferSeries());
    }
};

} // namespace

TEST_F(GatewayAppStateTest, AStoppedListenerClearsTheReceivingState)
{
    bool listening = true;
    // Replaces the real listener state with a local flag the test can flip.
    state->listener()->setListenerStateProvider([&listening] { return listening; });
    EXPECT_TRUE(state->listener()->isDimseListening());
    // The association is never ended; the stop alone must clear the receiving state.
    state->listener()->associationStarted(QStringLiteral("A"));
    listening = false;
    notifications.post(NotificationNames::storeListenerStateChanged);
    EXPECT_FALSE(state->listener()->isDimseListening());
    EXPECT_FALSE(state->listener()->isReceivingNow()) << "even though the association never ended";
}

TEST_F(GatewayAppStateTest, AChangeOfLocalSyncStatesRefreshesCountersAndChart)
{
    storeFile(QStringLiteral("A"));
    // Dates the stored image 60 seconds into the hour-long bucket that holds the clock, so it
    // counts in the chart's last bucket.
    exec("UPDATE DicomImage SET createDate = "
         + std::to_string(TransferChart::alignedBucketStart(clock, 3600).toSecsSinceEpoch() + 60));
    // The spies are made before the notification is posted so that no signal can be missed.
    QSignalSpy counters(state->counters(), &RecordCounters::changed);
    QSignalSpy chart(state->transferChart(), &TransferChart::changed);
    QSignalSpy listener(state->listener(), &ListenerActivity::changed);
    notifications.post(NotificationNames::localSyncStateChanged);
    // The signal may already have arrived or still be pending; checking isEmpty first covers both
    // orders.
    ASSERT_TRUE(!chart.isEmpty() || chart.wait(5000));
    ASSERT_TRUE(!counters.isEmpty() || counters.wait(5000));
    EXPECT_EQ(state->counters()->notSyncedImagesCount(), 1);
    EXPECT_EQ(state->transferChart()->transferReceivedSeries().last(), 1);
    // The listener part must stay silent when only the local sync states changed.
    EXPECT_EQ(listener.count(), 0) << "each part tells only of its own changes";
}

TEST_F(GatewayAppStateTest, UploadSpeedFallsToZeroWhenNothingIsPendingAndTheNextSampleShowsAtOnce)
{
    EXPECT_EQ(state->uploadSpeed()->resetInterval(), 8s);
    // 10,000,000 bytes in 2.0 s is 40 Mbps; with an empty store the refresh then drops the speed
    // to 0.
    state->uploadSpeed()->recordUploadThroughput(10'000'000, 2.0);
    awaitTask(state->counters()->refreshCounts());   // an empty store: nothing pending
    EXPECT_EQ(state->uploadSpeed()->uploadSpeedMbps(), 0);
    state->uploadSpeed()->recordUploadThroughput(1'250'000, 1.0);
    // 1,250,000 bytes in 1.0 s is exactly 10 Mbps, shown at once rather than blended with an
    // earlier sample.
    EXPECT_DOUBLE_EQ(state->uploadSpeed()->uploadSpeedMbps(), 10.0) << "unsmoothed, though less than 1.2 s passed";
}

TEST_F(GatewayAppStateTest, PendingImagesLeaveTheUploadSpeedAlone)
{
    // One stored image is pending, so the refresh keeps the 40 Mbps from the sample.
    storeFile(QStringLiteral("A"));
    state->uploadSpeed()->recordUploadThroughput(10'000'000, 2.0);
    awaitTask(state->counters()->refreshCounts());
    EXPECT_DOUBLE_EQ(state->uploadSpeed()->uploadSpeedMbps(), 40.0);
}

TEST_F(GatewayAppStateTest, ARefreshOfTheCountersMeasuresTheStorageFolderAgain)
{
    storeFile(QStringLiteral("A"));
    awaitTask(state->counters()->refreshCounts());
    // Used bytes may be updated after refreshCounts completes, so they are polled.
    ASSERT_TRUE(eventually([this] { return state->storageUsage()->usedBytes() > 0; }));
    EXPECT_GT(state->storageUsage()->availableBytes(), 0);
}

TEST_F(GatewayAppStateTest, CountersAndStorageStayRightThroughImportsDeletionsRetentionAndFailures)
{
    DBService dbService(*db);
    QDir().mkpath(home.filePath(QStringLiteral("sources")));
    // Each call writes the fixture to a new numbered file, because the counter is static and
    // persists across calls.
    const auto sourceOf = [this](DicomFixture fixture) {
        static int made = 0;
        const QString path = home.filePath(QStringLiteral("sources/%1.dcm").arg(++made));
        fixture.writeTo(path);
        return path;
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"imports", [&] {
             DicomFixture fixture = DicomFixture::grey16();
             // The three grey16 imports share one study UID, which the deletion step removes
             // later.
             fixture.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.2.1");
             for (int i = 0; i < 3; ++i)
                 dbService.importFile(sourceOf(fixture));
             dbService.importFile(sourceOf(DicomFixture::multiFrame(3)));
         }},
        {"an import the database cannot save", [&] {
             // A temporary trigger makes every insert into DicomImage abort, so importFile must
             // throw GatewayImportError; dropping the trigger lets later steps write normally.
             exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.DicomImage BEGIN SELECT RAISE(ABORT, 'disk full'); END");
             EXPECT_THROW(dbService.importFile(sourceOf(DicomFixture::grey16())), GatewayImportError);
             exec("DROP TRIGGER temp.refuse");
         }},
        {"a file kept aside as failed", [&] { dbService.keepFailedFile(writeSource(QStringLiteral("bad.dcm"), QByteArray(9000, 'x'))); }},
        {"uploads", [&] { db->markUploadResults(keys("SELECT pk FROM DicomImage LIMIT 2"), std::nullopt, true); }},
        {"retention", [&] { db->pruneSyncedImages(clockTime.addDays(1)); }},
        {"a study deleted", [&] { db->deleteLocalStudy({QStringLiteral("1.2.826.0.1.3680043.2.1")}); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // After each change the state refreshes, and its figures must come to match what the
        // database and the disk hold.
        state->refreshRecords();
        const auto truth = [this] {
            // Not synced means syncState is null, 0, 2 or 3, and synced means 1; bytes are
            // measured directly under root.
            return std::tuple(scalar("SELECT count(*) FROM DicomImage"),
                              scalar("SELECT count(*) FROM DicomImage WHERE syncState IS NULL OR syncState IN (0, 2, 3)"),
                              scalar("SELECT count(*) FROM DicomImage WHERE syncState = 1"), scalar("SELECT count(*) FROM Study"),
                              StorageUsage::measureUsedBytes(root));
        };
        const auto shown = [this] {
            const RecordCounters& counters = *state->counters();
            return std::tuple(counters.notSyncedImagesCount() + counters.syncedImagesCount(), counters.notSyncedImagesCount(),
                              counters.syncedImagesCount(), counters.receivedStudiesCount(), state->storageUsage()->usedBytes());
        };
        // Polled because the refreshes finish later; on failure the message shows both image
        // counts and both byte totals.
        EXPECT_TRUE(eventually([&] { return shown() == truth(); }))
            << std::get<0>(shown()) << " images, " << std::get<4>(shown()) << " bytes shown; " << std::get<0>(truth())
            << " images, " << std::get<4>(truth()) << " bytes there";
    }
    // Ends with one study left, so the steps did remove records rather than leave every study in
    // place.
    EXPECT_EQ(scalar("SELECT count(*) FROM Study"), 1) << "the deletions took something";
}
