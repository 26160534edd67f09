/*
 * Tests TransferChart over the fixture's database, with its own thread pool and a clock the test
 * sets. It covers bucket alignment, zoom steps and their bounds for each timeframe, and counting
 * received images into a rolling window. It also covers rebuilding the series from create and
 * upload dates, folding rebuild requests made during a run into one more run, and dropping series
 * that were read for a bucket count a zoom has since changed. holdPool keeps a rebuild's read
 * waiting so that tests can act while it is pending.
 */
#include "BrivelGateway/App/TransferChart.h"

#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <future>
#include <vector>

namespace {

class TransferChartTest : public DicomDBFixture {
protected:
    // A fixed local 14:20, so in the one-day view the current hourly bucket starts at 14:00.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    QThreadPool pool;
    TransferChart chart{*db, pool, [this] { return clock; }};

    void SetUp() override { awaitTask(chart.rebuildTransferSeries()); }   // as the state does when made
    void TearDown() override
    {
        // The pool must be released before waitForDone, or a task still held by holdPool would
        // make waitForDone wait forever.
        releasePool();
        pool.waitForDone();
    }

    // Keeps the pool's one thread busy until released, so that a read asked for now is still
    // waiting when the test goes on: a read that is done before it is awaited is taken at once.
    void holdPool()
    {
        pool.setMaxThreadCount(1);
        // QThreadPool::start needs a copyable function, and std::future cannot be copied, so the
        // future is shared.
        pool.start([held = m_release.get_future().share()] { held.wait(); });
    }
    void releasePool()
    {
        // Setting a promise's value twice throws, so the flag lets TearDown release the pool after
        // a test has already done so.
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

} // namespace

// At 14:37:42, the 300-second bucket starts at 14:35, 900 at 14:30, 3600 at 14:00, 21600 at 12:00
// and 86400 at midnight, all in local time.
TEST_F(TransferChartTest, BucketsStartAtRoundTimes)
{
    const QDateTime at(QDate(2026, 12, 12), QTime(14, 37, 42), Qt::LocalTime);
    const struct {
        qint64 width;
        QTime start;
    } cases[] = {{300, QTime(14, 35)}, {900, QTime(14, 30)}, {3600, QTime(14, 0)}, {21600, QTime(12, 0)}, {86400, QTime(0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(TransferChart::alignedBucketStart(at, c.width), QDateTime(at.date(), c.start, Qt::LocalTime));
    }
}

// Scroll points add up until they reach 8, and each full 8 takes away or adds two visible buckets.
// 3 + 3 changes nothing. The third 3 makes 9, which is one step with 1 left over. Adding 7 to that
// 1 makes another step. After the reset, -20 makes two outward steps, from 24 to 28.
TEST_F(TransferChartTest, ScrollingZoomsInStepsOfEightPoints)
{
    EXPECT_EQ(chart.transferRangeLabel(), QStringLiteral("Last 1d"));
    chart.zoomTransferRange(8);
    EXPECT_EQ(chart.transferVisibleBucketCount(), 22);
    EXPECT_EQ(chart.transferRangeLabel(), QStringLiteral("Last 22h"));
    chart.zoomTransferRange(-8);
    EXPECT_EQ(chart.transferVisibleBucketCount(), 24);

    chart.zoomTransferRange(3);
    chart.zoomTransferRange(3);
    EXPECT_EQ(chart.transferVisibleBucketCount(), 24);
    chart.zoomTransferRange(3);   // 9 points: one step, 1 left over
    EXPECT_EQ(chart.transferVisibleBucketCount(), 22);
    chart.zoomTransferRange(7);   // with the 1 left: another step
    EXPECT_EQ(chart.transferVisibleBucketCount(), 20);

    chart.selectTimeframe(TransferTimeframe::oneDay);   // zoomed: back to the default
    EXPECT_EQ(chart.transferVisibleBucketCount(), 24);
    chart.zoomTransferRange(-20);
    EXPECT_EQ(chart.transferVisibleBucketCount(), 28);
    EXPECT_EQ(chart.transferZoomRevision(), 5);
}

TEST_F(TransferChartTest, ZoomStopsAtTheBoundsOfTheTimeframe)
{
    chart.selectTimeframe(TransferTimeframe::oneHour);
    EXPECT_EQ(chart.transferRangeLabel(), QStringLiteral("Last 1h"));
    for (int i = 0; i < 60; ++i)
        chart.zoomTransferRange(8);
    // In the one-hour timeframe, zooming in stops at 4 buckets, and a further zoom leaves the
    // revision unchanged.
    EXPECT_EQ(chart.transferVisibleBucketCount(), 4);
    const int revision = chart.transferZoomRevision();
    chart.zoomTransferRange(8);
    EXPECT_EQ(chart.transferZoomRevision(), revision);

    chart.selectTimeframe(TransferTimeframe::oneDay);
    for (int i = 0; i < 100; ++i)
        chart.zoomTransferRange(-8);
    // In the one-day timeframe, zooming out stops at 288 visible buckets.
    EXPECT_EQ(chart.transferVisibleBucketCount(), 288);

    chart.selectTimeframe(TransferTimeframe::oneWeek);
    // A rebuild whose read is done before it awaits it ends at once; this one replaces the one just started.
    awaitTask(chart.rebuildTransferSeries());
    QSignalSpy changes(&chart, &TransferChart::changed);
    chart.selectTimeframe(TransferTimeframe::oneWeek);   // unzoomed already: nothing
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(chart.transferRangeLabel(), QStringLiteral("Last 7d"));
}

// Two items go into the current hour. Three hours later the window has moved three buckets, so
// those 2 move from index 23 to index 20. Three days is 72 buckets, more than the 24 shown, so the
// window then holds only the newest item.
TEST_F(TransferChartTest, ReceivedImagesCountIntoTheCurrentBucketAndRollTheWindow)
{
    chart.recordReceivedItem();
    chart.recordReceivedItem();
    EXPECT_EQ(chart.transferReceivedSeries().last(), 2);

    clock = clock.addSecs(3 * 3600);   // three buckets later
    chart.recordReceivedItem();
    QList<qint64> expected(24, 0);
    expected[20] = 2;
    expected[23] = 1;
    EXPECT_EQ(chart.transferReceivedSeries(), expected);

    clock = clock.addDays(3);   // more buckets than are visible
    chart.recordReceivedItem();
    expected = QList<qint64>(24, 0);
    expected[23] = 1;
    EXPECT_EQ(chart.transferReceivedSeries(), expected);
    EXPECT_EQ(chart.transferWindowStart(), TransferChart::alignedBucketStart(clock, 3600).addSecs(-23 * 3600));
}

TEST_F(TransferChartTest, TheChartIsRebuiltFromTheLocalDatabase)
{
    storeFile(QStringLiteral("A"));
    storeFile(QStringLiteral("B"));
    // bucket is the start of the current hour. createDate at bucket + 60 puts both images in the
    // last received bucket. A's uploadDate at bucket - 3595 is in the hour before, which is index
    // 22 of the sent series.
    const qint64 bucket = TransferChart::alignedBucketStart(clock, 3600).toSecsSinceEpoch();
    exec("UPDATE DicomImage SET createDate = " + std::to_string(bucket + 60));
    exec("UPDATE DicomImage SET syncState = 1, uploadDate = " + std::to_string(bucket - 3600 + 5) + " WHERE sopInstanceUID = 'A0'");
    awaitTask(chart.rebuildTransferSeries());
    EXPECT_EQ(chart.transferReceivedSeries().last(), 2);
    EXPECT_EQ(chart.transferSentSeries()[22], 1);
}

// The first run's read is held while A is stored and five more rebuilds are asked for. They fold
// into one more run, which reads after A was stored and so counts it.
TEST_F(TransferChartTest, RequestsDuringARebuildAreFoldedIntoOneMoreRun)
{
    QSignalSpy changed(&chart, &TransferChart::changed);
    QSignalSpy rebuilt(&chart, &TransferChart::seriesRebuilt);
    holdPool();
    QCoro::Task<> first = chart.rebuildTransferSeries();
    storeFile(QStringLiteral("A"));   // after the first read was queued
    exec("UPDATE DicomImage SET createDate = "
         + std::to_string(TransferChart::alignedBucketStart(clock, 3600).toSecsSinceEpoch() + 60));
    std::vector<QCoro::Task<>> folded;
    for (int request = 0; request < 5; ++request)
        folded.push_back(chart.rebuildTransferSeries());
    releasePool();
    for (QCoro::Task<>& request : folded)
        awaitTask(std::move(request));
    awaitTask(std::move(first));
    EXPECT_EQ(changed.count(), 2) << "the first run and one more for all five requests";
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(chart.transferReceivedSeries().last(), 1) << "the folded run saw the change";
}

TEST_F(TransferChartTest, SeriesReadBeforeAZoomAreNotShown)
{
    QSignalSpy changed(&chart, &TransferChart::changed);
    holdPool();
    QCoro::Task<> running = chart.rebuildTransferSeries();   // reads 24 buckets
    chart.zoomTransferRange(8);   // 22 buckets from now on
    releasePool();
    awaitTask(std::move(running));
    EXPECT_EQ(chart.transferReceivedSeries().size(), 22);
    EXPECT_EQ(chart.transferSentSeries().size(), 22);
    EXPECT_EQ(changed.count(), 2) << "the zoom and the series read for it, not those read before it";
}
