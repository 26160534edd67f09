/*
 * Tests the transfer line chart: the pure layoutFor() split of a size into count axis, plot and
 * time axis; the seriesLines() helper that turns received and sent counts into drawable lines; and
 * the geometry of the hover and wheel layers it places over the plot. chartWindow() builds a
 * one-day window of hourly buckets (3600 s each) from the given counts, starting at a fixed local
 * time, so results never depend on the current clock.
 */
#include "BrivelGateway/Dashboard/TransferLineChart.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Dashboard/ChartPointHoverLayer.h"
#include "BrivelGateway/Dashboard/ChartScrollWheelCaptureArea.h"

#include <gtest/gtest.h>

namespace {

TransferSeriesWindow chartWindow(QList<qint64> received, QList<qint64> sent)
{
    return TransferSeriesWindow{std::move(received), std::move(sent), TransferTimeframe::oneDay,
                                QDateTime(QDate(2026, 12, 12), QTime(0, 0), Qt::LocalTime), 3600};
}

} // namespace

TEST(TransferLineChartTest, TheAxesFrameThePlot)
{
    using Layout = TransferLineChart::Layout;
    // Each size is paired with the expected count-axis, plot and time-axis rectangles.
    const struct {
        QSizeF size;
        Layout layout;
    } cases[] = {
        {{1108, 400}, {{0, 0, 44, 374}, {54, 0, 1054, 374}, {54, 382, 1054, 18}}},
        {{600, 26}, {{0, 0, 44, 0}, {54, 0, 546, 0}, {54, 8, 546, 18}}},
        {{600, 10}, {{0, 0, 44, 0}, {54, 0, 546, 0}, {54, 8, 546, 18}}},   // too low: the time axis keeps its row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        EXPECT_EQ(TransferLineChart::layoutFor(c.size), c.layout);
    }
}

TEST(TransferLineChartTest, CoincidingSeriesAreDrawnApartWithTheSentLineDashed)
{
    const struct {
        const char* name;
        TransferSeriesWindow series;
        double receivedOffset;
        double sentOffset;
        bool sentDashed;
    } cases[] = {
        {"no transfers", chartWindow(QList<qint64>(24, 0), QList<qint64>(24, 0)), -1, 1, true},
        {"one equal bucket", chartWindow({3, 4}, {1, 4}), -1, 1, true},
        {"never equal", chartWindow({3, 0}, {1, 2}), 0, 0, false},
        {"both empty", chartWindow({}, {}), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full case below shows 5 as the top of the count scale. When the series coincide in
        // any bucket, the lines come apart by offsets of −1 and +1.
        const QList<ChartLine> lines = TransferLineChart::seriesLines(c.series, 5, 1);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].values, c.series.received);
        EXPECT_EQ(lines[0].color, GatewayColors::blue());
        EXPECT_EQ(lines[0].yOffset, c.receivedOffset);
        EXPECT_FALSE(lines[0].dash);
        EXPECT_EQ(lines[1].values, c.series.sent);
        EXPECT_EQ(lines[1].color, GatewayColors::green());
        EXPECT_EQ(lines[1].yOffset, c.sentOffset);
        // Only the sent line is ever dashed, and only when some bucket is equal; its pattern is
        // {6, 4}.
        EXPECT_EQ(lines[1].dash, c.sentDashed ? std::optional(QList<double>{6, 4}) : std::nullopt);
    }

    // With no transfers the received line lies one above the bottom, the sent one held on it.
    const QList<ChartLine> zero = TransferLineChart::seriesLines(chartWindow({0, 0}, {0, 0}), 5, 1);
    // Worked case: at height 100 a zero count sits at y 100. The received offset of −1 lifts it to
    // 99, while the sent offset of +1 would push it below the bottom and is held at 100.
    EXPECT_EQ(zero[0].points({300, 100}), (QList<QPointF>{{0, 99}, {300, 99}}));
    EXPECT_EQ(zero[1].points({300, 100}), (QList<QPointF>{{0, 100}, {300, 100}}));
    // A count at the top of the scale while the series coincide elsewhere touches the top.
    const QList<ChartLine> full = TransferLineChart::seriesLines(chartWindow({5, 1}, {2, 1}), 5, 1);
    // A count of 5 on a scale topping at 5 maps to y 0, and the −1 offset does not lift it past
    // the top.
    EXPECT_EQ(full[0].points({300, 100}).first(), QPointF(0, 0));
}

TEST(TransferLineChartTest, HoverAndWheelLayersCoverThePlot)
{
    TransferLineChart chart;
    chart.resize(800 + 12, 326 + 12);   // with its bleed of 6
    chart.setSeriesWindow(chartWindow({1, 2, 3}, {3, 2, 1}));
    // The plot is offset by the 6 px bleed plus the 54 px axis column. It is 800 − 54 = 746 wide
    // and 326 − 26 = 300 high, the 26 being the time-axis row and its gap.
    const QRect plot(6 + 54, 6, 746, 300);
    // The dots may reach into the bleed; the wheel counts over the plot only.
    EXPECT_EQ(chart.findChild<ChartPointHoverLayer*>()->geometry(), plot.adjusted(-6, -6, 6, 6));
    EXPECT_EQ(chart.findChild<ChartScrollWheelCaptureArea*>()->geometry(), plot);
}
