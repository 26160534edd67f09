/*
 * Tests the transfer trend card bound to a real TransferChart over the test database.
 * CardOnDashboard places the card in a 1180×560 window with 20 px margins and sends wheel events
 * to the window at points over the plot or the axes. makeCard() awaits the chart's first series
 * rebuild, so the card has inputs before a test reads them. The tests cover the shown totals and
 * titles, the timeframe menu, how wheel input zooms the chart, and the fade that accompanies each
 * zoom step.
 */
#include "BrivelGateway/Dashboard/TransferTrendCard.h"

#include "BrivelGateway/App/TransferChart.h"
#include "BrivelGateway/Dashboard/ChartScrollWheelCaptureArea.h"
#include "BrivelGateway/Dashboard/SummaryPill.h"
#include "BrivelGateway/Dashboard/TimeRangeMenuButton.h"
#include "BrivelGateway/Dashboard/TransferLineChart.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/BrivelGateway/Dashboard/WheelEvents.h"
#include "tests/support/AwaitTask.h"

#include <QLabel>
#include <QMenu>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {

// The card in a window of the dashboard's width, bound to a transfer chart over the database.
struct CardOnDashboard {
    // Declared first, so the chart is built before the card that binds to it. It is destroyed
    // last, after the window has deleted the card.
    TransferChart chart;
    QWidget window;
    // Owned by the window through its parent.
    TransferTrendCard* card;

    CardOnDashboard(DicomDB& database, QThreadPool& pool, TransferChart::Clock clock)
        : chart(database, pool, std::move(clock)), card(new TransferTrendCard(chart, &window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(card);
        window.resize(1180, 560);
        window.show();
    }
    QMenu* menu() const { return card->findChild<TimeRangeMenuButton*>()->timeframeMenu(); }
    // A point of the card's chart in the window: over the plot, or left of it over the counts, or
    // under it over the times.
    QPointF overPlot() const
    {
        // The wheel capture area covers exactly the plot, so its centre is a point over the plot.
        const auto* plot = card->findChild<ChartScrollWheelCaptureArea*>();
        return plot->mapTo(&window, plot->rect().center());
    }
    QPointF overCountAxis() const
    {
        const auto* lineChart = card->findChild<TransferLineChart*>();
        // x 20 falls inside the 44 px count-axis column at the chart's left.
        return lineChart->mapTo(&window, QPoint(20, 100));
    }
    QPointF overTimeAxis() const
    {
        const auto* lineChart = card->findChild<TransferLineChart*>();
        // 9 px above the chart's bottom falls inside the 18 px time-axis row.
        return lineChart->mapTo(&window, QPoint(300, lineChart->height() - 9));
    }
    // Wheel events go to the window at a window point, so they pass through normal widget dispatch
    // and any event filter on the window sees them.
    void wheel(QPointF at, QPoint pixelDelta, QPoint angleDelta) { sendWheel(window, at, pixelDelta, angleDelta); }
    QStringList shownTexts() const
    {
        QStringList texts;
        // Labels with empty text are skipped, so the list holds only what is visible as words.
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }
};

class TransferTrendCardTest : public DicomDBFixture {
protected:
    // The chart reads this member through the lambda given in makeCard(), so bucket times stay
    // fixed.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::LocalTime);
    QThreadPool pool;

    // US English, so totals are grouped as in "1,234".
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Waits for work the chart queued on the pool, so none of it is still running when the test
    // ends.
    void TearDown() override { pool.waitForDone(); }

    std::unique_ptr<CardOnDashboard> makeCard()
    {
        auto made = std::make_unique<CardOnDashboard>(*db, pool, [this] { return clock; });
        awaitTask(made->chart.rebuildTransferSeries());
        return made;
    }
};

QStringList checkedTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* item : menu.actions()) {
        // The current timeframe's menu item is marked with an icon, so items with an icon are the
        // checked ones.
        if (!item->icon().isNull())
            titles << item->text();
    }
    return titles;
}

} // namespace

TEST_F(TransferTrendCardTest, ShowsTheTotalsAndTitlesOfTheWindow)
{
    auto dashboard = makeCard();
    const QStringList empty = dashboard->shownTexts();
    // With an empty database both totals are 0 and the default range title is "Last 1d".
    for (const char* text : {"Transfer Activity", "Time Range", "Last 1d", "Received: 0", "Sent: 0", "Received", "Sent"})
        EXPECT_TRUE(empty.contains(QLatin1String(text))) << text;

    TransferTrendCard::Inputs inputs = dashboard->card->inputs();
    // Worked totals: received 1000 + 0 + 234 = 1234, shown as "1,234"; sent 5 + 6 = 11.
    inputs.series.received = {1000, 0, 234};
    inputs.series.sent = {5, 6};
    inputs.rangeTitle = QStringLiteral("Last 2d 12h");
    dashboard->card->setInputs(inputs);
    const QStringList busy = dashboard->shownTexts();
    for (const char* text : {"Received: 1,234", "Sent: 11", "Last 2d 12h"})
        EXPECT_TRUE(busy.contains(QLatin1String(text))) << text;
    // The chart widget receives the series exactly as the inputs hold it.
    EXPECT_EQ(dashboard->card->findChild<TransferLineChart*>()->seriesWindow(), inputs.series);
}

TEST_F(TransferTrendCardTest, TheMenuPicksTheTimeframeOfTheTransferChart)
{
    auto dashboard = makeCard();
    QMenu* menu = dashboard->menu();
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles << item->text();
    EXPECT_EQ(titles,
              (QStringList{"Last 1 hour", "Last 4 hours", "Last 24 hours", "Last 7 days", "Last 30 days"}));
    EXPECT_EQ(checkedTitles(*menu), QStringList{"Last 24 hours"});

    // The menu items follow allCases() order, so index i triggers the i-th timeframe.
    for (qsizetype i = 0; i < TransferTimeframe::allCases().size(); ++i) {
        const TransferTimeframe timeframe = TransferTimeframe::allCases()[i];
        SCOPED_TRACE(timeframe.rawValue().toStdString());
        menu->actions()[i]->trigger();
        EXPECT_EQ(dashboard->chart.transferTimeframe(), timeframe);
        EXPECT_EQ(dashboard->chart.transferVisibleBucketCount(), timeframe.defaultBucketCount());
        EXPECT_EQ(checkedTitles(*menu), QStringList{titles[i]});
        // The card's series takes its bucket length in seconds from the selected timeframe.
        EXPECT_EQ(dashboard->card->inputs().series.bucketDuration, double(timeframe.secondsPerBucket()));
    }

    // Zoomed, the current timeframe's item takes the window back to its default span, with no fade.
    dashboard->chart.zoomTransferRange(16);
    // The last item triggered was the fifth, whose default count is 30; zooming must move away
    // from it for the reset to show.
    ASSERT_NE(dashboard->chart.transferVisibleBucketCount(), 30);
    QVariantAnimation* fade = dashboard->card->findChild<QVariantAnimation*>(QStringLiteral("zoomFade"));
    // Running the fade to its end means an opacity below 1 afterwards could only come from a new
    // fade.
    fade->setCurrentTime(TransferTrendCard::zoomFadeMilliseconds);
    menu->actions()[4]->trigger();
    EXPECT_EQ(dashboard->chart.transferVisibleBucketCount(), 30);
    EXPECT_EQ(dashboard->card->zoomTransitionOpacity(), 1.0);
}

TEST_F(TransferTrendCardTest, TheWheelOverThePlotZoomsTheChartAndScrollsOn)
{
    const struct {
        const char* name;
        // Points to the CardOnDashboard member that gives the wheel's position, so one table
        // covers the plot and both axes.
        QPointF (CardOnDashboard::*where)() const;
        QPoint pixelDelta;
        QPoint angleDelta;
        int buckets;
    } cases[] = {
        {"a wheel notch forward: fewer buckets", &CardOnDashboard::overPlot, {}, {0, 120}, 22},
        {"a notch back: more", &CardOnDashboard::overPlot, {}, {0, -120}, 26},
        {"a touchpad's 16 pixels: two steps", &CardOnDashboard::overPlot, {0, 16}, {0, 128}, 21},
        {"a touchpad's 7 pixels: not yet a step", &CardOnDashboard::overPlot, {0, 7}, {0, 56}, 24},
        {"sideways", &CardOnDashboard::overPlot, {20, 8}, {}, 24},
        {"over the counts", &CardOnDashboard::overCountAxis, {}, {0, 120}, 24},
        {"over the times", &CardOnDashboard::overTimeAxis, {}, {0, 120}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dashboard = makeCard();
        WheelCounter around;
        dashboard->window.installEventFilter(&around);
        // ->* calls the selected member on this case's card.
        dashboard->wheel((dashboard.get()->*c.where)(), c.pixelDelta, c.angleDelta);
        EXPECT_EQ(dashboard->chart.transferVisibleBucketCount(), c.buckets);
        EXPECT_EQ(dashboard->card->zoomTransitionOpacity(),
                  c.buckets == 24 ? 1.0 : TransferTrendCard::zoomFadeStartOpacity);
        EXPECT_EQ(around.count, 1);   // the window around the card got it as well
    }
}

TEST_F(TransferTrendCardTest, TheChartFadesInOnEveryZoomStepOnly)
{
    auto dashboard = makeCard();
    TransferTrendCard& card = *dashboard->card;
    QVariantAnimation* fade = card.findChild<QVariantAnimation*>(QStringLiteral("zoomFade"));
    ASSERT_TRUE(fade);
    // The fade lasts 160 ms.
    EXPECT_EQ(fade->duration(), 160);

    TransferTrendCard::Inputs inputs = card.inputs();
    inputs.series.timeframe = TransferTimeframe::oneWeek;   // a new timeframe alone does not fade
    inputs.series.received = QList<qint64>(28, 1);
    card.setInputs(inputs);
    EXPECT_EQ(card.zoomTransitionOpacity(), 1.0);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);

    // A new zoom revision is what starts the fade.
    ++inputs.zoomRevision;
    card.setInputs(inputs);
    EXPECT_EQ(card.zoomTransitionOpacity(), 0.82);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->setCurrentTime(80);   // eased out: past the straight line's halfway mark
    // The linear midpoint between 0.82 and 1.0 is 0.91; at 80 of 160 ms the eased curve must
    // already lie above it.
    EXPECT_GT(card.zoomTransitionOpacity(), 0.91 + 0.02);
    EXPECT_LT(card.zoomTransitionOpacity(), 1.0);

    ++inputs.zoomRevision;   // a step in quick succession starts over
    card.setInputs(inputs);
    EXPECT_EQ(card.zoomTransitionOpacity(), 0.82);
    // Restarting resets the animation's clock to 0.
    EXPECT_EQ(fade->currentTime(), 0);
    fade->setCurrentTime(160);
    EXPECT_EQ(card.zoomTransitionOpacity(), 1.0);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);

    // At the zoom limit a wheel step changes nothing and does not fade.
    dashboard->chart.selectTimeframe(TransferTimeframe::oneHour);
    // Forty zoom-in steps within the one-hour timeframe reach the lower limit of 4 buckets.
    for (int i = 0; i < 40; ++i)
        dashboard->chart.zoomTransferRange(8);
    ASSERT_EQ(dashboard->chart.transferVisibleBucketCount(), 4);
    // Any earlier fade is finished first, so a Running state afterwards could only come from this
    // wheel step.
    fade->setCurrentTime(160);
    dashboard->wheel(dashboard->overPlot(), {}, {0, 120});
    EXPECT_EQ(card.zoomTransitionOpacity(), 1.0);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}
