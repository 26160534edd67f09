#include "BrivelGateway/App/GatewayAppState.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <limits>

namespace {

class GatewayAppStateTest : public DicomDBFixture {
protected:
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    std::unique_ptr<GatewayAppState> state = makeState();

    std::unique_ptr<GatewayAppState> makeState()
    {
        auto made = std::make_unique<GatewayAppState>(*db, notifications, [this] { return clock; });
        settle(*made);
        return made;
    }
    // Lets the refreshes started at creation finish.
    static void settle(GatewayAppState& target)
    {
        awaitTask(target.refreshCounts());
        awaitTask(target.rebuildTransferSeries());
    }
};

} // namespace

TEST_F(GatewayAppStateTest, BlankAssociationIdsShareOneKey)
{
    state->associationStarted(QString());
    state->associationStarted(QStringLiteral("   "));
    EXPECT_TRUE(state->isReceivingNow());
    state->associationEnded(QStringLiteral(" "));
    EXPECT_FALSE(state->isReceivingNow());

    state->associationStarted(QStringLiteral("A"));
    state->associationEnded(QStringLiteral("never-started"));
    EXPECT_TRUE(state->isReceivingNow());
}

TEST_F(GatewayAppStateTest, AStoppedListenerClearsTheReceivingState)
{
    bool listening = true;
    state->setListenerStateProvider([&listening] { return listening; });
    EXPECT_TRUE(state->isDimseListening());
    state->associationStarted(QStringLiteral("A"));
    listening = false;
    notifications.post(NotificationNames::storeListenerStateChanged);
    EXPECT_FALSE(state->isDimseListening());
    EXPECT_FALSE(state->isReceivingNow()) << "even though the association never ended";
}

TEST_F(GatewayAppStateTest, CountersComeFromTheLocalDatabase)
{
    storeFile(QStringLiteral("A"), QStringLiteral("S1"));
    storeFile(QStringLiteral("B"), QStringLiteral("S1"));
    storeFile(QStringLiteral("C"), QStringLiteral("S2"));
    exec("UPDATE DicomImage SET syncState = 1 WHERE sopInstanceUID = 'A0'");
    exec("UPDATE DicomImage SET syncState = 2 WHERE sopInstanceUID = 'B0'");
    awaitTask(state->refreshCounts());
    EXPECT_EQ(state->receivedStudiesCount(), 2);
    EXPECT_EQ(state->receivedSeriesCount(), 2);
    EXPECT_EQ(state->syncedImagesCount(), 1);
    EXPECT_EQ(state->failedImagesCount(), 1);
    EXPECT_EQ(state->notSyncedImagesCount(), 2);
    EXPECT_EQ(state->receivedImagesCount(), state->notSyncedImagesCount() + state->syncedImagesCount());

    QSignalSpy drained(state.get(), &GatewayAppState::nothingPending);
    db->deleteLocalStudy({QStringLiteral("S1"), QStringLiteral("S2")});
    awaitTask(state->refreshCounts());
    EXPECT_EQ(state->receivedImagesCount() + state->receivedStudiesCount() + state->notSyncedSeriesCount(), 0);
    EXPECT_EQ(drained.count(), 1);
}

TEST_F(GatewayAppStateTest, BucketsStartAtRoundTimes)
{
    const QDateTime at(QDate(2026, 12, 12), QTime(14, 37, 42), Qt::LocalTime);
    const struct {
        qint64 width;
        QTime start;
    } cases[] = {{300, QTime(14, 35)}, {900, QTime(14, 30)}, {3600, QTime(14, 0)}, {21600, QTime(12, 0)}, {86400, QTime(0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(GatewayAppState::alignedBucketStart(at, c.width), QDateTime(at.date(), c.start, Qt::LocalTime));
    }
}

TEST_F(GatewayAppStateTest, ScrollingZoomsInStepsOfEightPoints)
{
    EXPECT_EQ(state->transferRangeLabel(), QStringLiteral("Last 1d"));
    state->zoomTransferRange(8);
    EXPECT_EQ(state->transferVisibleBucketCount(), 22);
    EXPECT_EQ(state->transferRangeLabel(), QStringLiteral("Last 22h"));
    state->zoomTransferRange(-8);
    EXPECT_EQ(state->transferVisibleBucketCount(), 24);

    state->zoomTransferRange(3);
    state->zoomTransferRange(3);
    EXPECT_EQ(state->transferVisibleBucketCount(), 24);
    state->zoomTransferRange(3);   // 9 points: one step, 1 left over
    EXPECT_EQ(state->transferVisibleBucketCount(), 22);
    state->zoomTransferRange(7);   // with the 1 left: another step
    EXPECT_EQ(state->transferVisibleBucketCount(), 20);

    state->selectTimeframe(TransferTimeframe::oneDay);   // zoomed: back to the default
    EXPECT_EQ(state->transferVisibleBucketCount(), 24);
    state->zoomTransferRange(-20);
    EXPECT_EQ(state->transferVisibleBucketCount(), 28);
    EXPECT_EQ(state->transferZoomRevision(), 5);
}

TEST_F(GatewayAppStateTest, ZoomStopsAtTheBoundsOfTheTimeframe)
{
    state->selectTimeframe(TransferTimeframe::oneHour);
    EXPECT_EQ(state->transferRangeLabel(), QStringLiteral("Last 1h"));
    for (int i = 0; i < 60; ++i)
        state->zoomTransferRange(8);
    EXPECT_EQ(state->transferVisibleBucketCount(), 4);
    const int revision = state->transferZoomRevision();
    state->zoomTransferRange(8);
    EXPECT_EQ(state->transferZoomRevision(), revision);

    state->selectTimeframe(TransferTimeframe::oneDay);
    for (int i = 0; i < 100; ++i)
        state->zoomTransferRange(-8);
    EXPECT_EQ(state->transferVisibleBucketCount(), 288);

    QSignalSpy changes(state.get(), &GatewayAppState::changed);
    state->selectTimeframe(TransferTimeframe::oneWeek);
    state->selectTimeframe(TransferTimeframe::oneWeek);   // unzoomed already: nothing
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state->transferRangeLabel(), QStringLiteral("Last 7d"));
}

TEST_F(GatewayAppStateTest, ReceivedImagesCountIntoTheCurrentBucketAndRollTheWindow)
{
    state->recordReceivedItem();
    state->recordReceivedItem();
    EXPECT_EQ(state->transferReceivedSeries().last(), 2);

    clock = clock.addSecs(3 * 3600);   // three buckets later
    state->recordReceivedItem();
    QList<qint64> expected(24, 0);
    expected[20] = 2;
    expected[23] = 1;
    EXPECT_EQ(state->transferReceivedSeries(), expected);

    clock = clock.addDays(3);   // more buckets than are visible
    state->recordReceivedItem();
    expected = QList<qint64>(24, 0);
    expected[23] = 1;
    EXPECT_EQ(state->transferReceivedSeries(), expected);
    EXPECT_EQ(state->transferWindowStart(), GatewayAppState::alignedBucketStart(clock, 3600).addSecs(-23 * 3600));
}

TEST_F(GatewayAppStateTest, TheChartIsRebuiltFromTheLocalDatabase)
{
    storeFile(QStringLiteral("A"));
    storeFile(QStringLiteral("B"));
    const qint64 bucket = GatewayAppState::alignedBucketStart(clock, 3600).toSecsSinceEpoch();
    exec("UPDATE DicomImage SET createDate = " + std::to_string(bucket + 60));
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = " + std::to_string(bucket - 3600 + 5) + " WHERE sopInstanceUID = 'A0'");
    awaitTask(state->rebuildTransferSeries());
    EXPECT_EQ(state->transferReceivedSeries().last(), 2);
    EXPECT_EQ(state->transferSentSeries()[22], 1);
}

TEST_F(GatewayAppStateTest, UploadSpeedIsSmoothedAndShownAtMostEveryOnePointTwoSeconds)
{
    const QDateTime start = clock;
    state->recordUploadThroughput(10'000'000, 2.0);
    EXPECT_DOUBLE_EQ(state->uploadSpeedMbps(), 40.0) << "the first sample shows at once";
    clock = start.addMSecs(500);
    state->recordUploadThroughput(1'000'000, 1.0);
    EXPECT_DOUBLE_EQ(state->uploadSpeedMbps(), 40.0) << "a sample 0.5 s later is not shown";
    clock = start.addSecs(2);
    state->recordUploadThroughput(2'500'000, 1.0);   // 20 Mbps
    EXPECT_DOUBLE_EQ(state->uploadSpeedMbps(), 0.35 * 20 + 0.65 * 40);
}

TEST_F(GatewayAppStateTest, SamplesWithoutBytesOrTimeChangeNothing)
{
    QSignalSpy changed(state.get(), &GatewayAppState::changed);
    for (const auto& [bytes, seconds] : {std::pair<qint64, double>{0, 1.0}, {-5, 1.0}, {1000, 0.0}, {1000, -1.0},
                                         {1000, std::numeric_limits<double>::quiet_NaN()}})
        state->recordUploadThroughput(bytes, seconds);
    EXPECT_EQ(state->uploadSpeedMbps(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(GatewayAppStateTest, UploadSpeedFallsToZeroWhenNothingIsPendingAndTheNextSampleShowsAtOnce)
{
    state->recordUploadThroughput(10'000'000, 2.0);
    awaitTask(state->refreshCounts());   // an empty store: nothing pending
    EXPECT_EQ(state->uploadSpeedMbps(), 0);
    state->recordUploadThroughput(1'250'000, 1.0);
    EXPECT_DOUBLE_EQ(state->uploadSpeedMbps(), 10.0) << "unsmoothed, though less than 1.2 s passed";
}

TEST_F(GatewayAppStateTest, UploadSpeedFallsToZeroEightSecondsAfterTheLastSample)
{
    storeFile(QStringLiteral("A"));   // something pending, so the counters leave the speed alone
    awaitTask(state->refreshCounts());
    state->recordUploadThroughput(10'000'000, 2.0);
    QSignalSpy changed(state.get(), &GatewayAppState::changed);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(changed.wait(12000));
    EXPECT_EQ(state->uploadSpeedMbps(), 0);
    EXPECT_GE(waited.elapsed(), 7500);
}
