#include "BrivelGateway/App/GatewayAppState.h"

#include "BrivelGateway/Events/NotificationNames.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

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
        awaitTask(target.counters()->refreshCounts());
        awaitTask(target.transferChart()->rebuildTransferSeries());
    }
};

} // namespace

TEST_F(GatewayAppStateTest, AStoppedListenerClearsTheReceivingState)
{
    bool listening = true;
    state->listener()->setListenerStateProvider([&listening] { return listening; });
    EXPECT_TRUE(state->listener()->isDimseListening());
    state->listener()->associationStarted(QStringLiteral("A"));
    listening = false;
    notifications.post(NotificationNames::storeListenerStateChanged);
    EXPECT_FALSE(state->listener()->isDimseListening());
    EXPECT_FALSE(state->listener()->isReceivingNow()) << "even though the association never ended";
}

TEST_F(GatewayAppStateTest, AChangeOfLocalSyncStatesRefreshesCountersAndChart)
{
    storeFile(QStringLiteral("A"));
    exec("UPDATE DicomImage SET createDate = "
         + std::to_string(TransferChart::alignedBucketStart(clock, 3600).toSecsSinceEpoch() + 60));
    QSignalSpy counters(state->counters(), &RecordCounters::changed);
    QSignalSpy chart(state->transferChart(), &TransferChart::changed);
    QSignalSpy listener(state->listener(), &ListenerActivity::changed);
    notifications.post(NotificationNames::localSyncStateChanged);
    ASSERT_TRUE(!chart.isEmpty() || chart.wait(5000));
    ASSERT_TRUE(!counters.isEmpty() || counters.wait(5000));
    EXPECT_EQ(state->counters()->notSyncedImagesCount(), 1);
    EXPECT_EQ(state->transferChart()->transferReceivedSeries().last(), 1);
    EXPECT_EQ(listener.count(), 0) << "each part tells only of its own changes";
}

TEST_F(GatewayAppStateTest, UploadSpeedFallsToZeroWhenNothingIsPendingAndTheNextSampleShowsAtOnce)
{
    EXPECT_EQ(state->uploadSpeed()->resetInterval(), 8s);
    state->uploadSpeed()->recordUploadThroughput(10'000'000, 2.0);
    awaitTask(state->counters()->refreshCounts());   // an empty store: nothing pending
    EXPECT_EQ(state->uploadSpeed()->uploadSpeedMbps(), 0);
    state->uploadSpeed()->recordUploadThroughput(1'250'000, 1.0);
    EXPECT_DOUBLE_EQ(state->uploadSpeed()->uploadSpeedMbps(), 10.0) << "unsmoothed, though less than 1.2 s passed";
}

TEST_F(GatewayAppStateTest, PendingImagesLeaveTheUploadSpeedAlone)
{
    storeFile(QStringLiteral("A"));
    state->uploadSpeed()->recordUploadThroughput(10'000'000, 2.0);
    awaitTask(state->counters()->refreshCounts());
    EXPECT_DOUBLE_EQ(state->uploadSpeed()->uploadSpeedMbps(), 40.0);
}

TEST_F(GatewayAppStateTest, ARefreshOfTheCountersMeasuresTheStorageFolderAgain)
{
    storeFile(QStringLiteral("A"));
    awaitTask(state->counters()->refreshCounts());
    ASSERT_TRUE(eventually([this] { return state->storageUsage()->usedBytes() > 0; }));
    EXPECT_GT(state->storageUsage()->availableBytes(), 0);
}
