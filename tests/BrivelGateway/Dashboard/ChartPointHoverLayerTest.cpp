/*
 * Tests the hover layer over the transfer chart: where each bucket's point is plotted, which point
 * the pointer picks, where the callout goes and what it says. The last test drives a live layer
 * with synthetic mouse and leave events to check when the callout shows and hides. The static
 * helpers take plain inputs, so positions can be traced by hand. The callout is found as a child
 * of the host widget.
 */
#include "BrivelGateway/Dashboard/ChartPointHoverLayer.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/Dashboard/HoverValueCallout.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

const QLocale hoverEnglish(QLocale::English, QLocale::UnitedStates);
// Saturday 12 December 2026 at 09:00 is the source of the "09:00", "Sat 09:00" and "Dec 12"
// callout lines.
const QDateTime start(QDate(2026, 12, 12), QTime(9, 0), Qt::LocalTime);

// Wraps two count lists in a one-day window that starts at start and has hourly buckets.
TransferSeriesWindow window(QList<qint64> received, QList<qint64> sent)
{
    return TransferSeriesWindow{std::move(received), std::move(sent), TransferTimeframe::oneDay, start, 3600};
}

QStringList ids(const QList<ChartPointHoverLayer::PlottedPoint>& points)
{
    QStringList made;
    for (const auto& point : points)
        made << point.id;
    return made;
}

// Only the id and location vary; index 0, value 1 and the series name "Received" are fixed.
ChartPointHoverLayer::PlottedPoint plotted(const QString& id, const QPointF& location)
{
    return ChartPointHoverLayer::PlottedPoint{id, 0, 1, QStringLiteral("Received"), Qt::blue, location, start};
}

} // namespace

TEST(ChartPointHoverLayerTest, PointsStandWhereTheirBucketAndCountPutThem)
{
    const QSizeF plot(400, 200);
    // With scale 5 on a plot 200 high, a value v sits at y 200 * (1 - v / 5), so 1 gives 160 and 4
    // gives 40. Five buckets space every point 100 apart, even the single sent point. Received
    // points are listed before sent ones.
    const struct {
        const char* name;
        TransferSeriesWindow series;
        QStringList ids;
        QList<QPointF> locations;
    } cases[] = {
        {"both empty", window({}, {}), {}, {}},
        {"one bucket at the left edge", window({5}, {}), {"Received-0"}, {{0, 0}}},
        {"two buckets at both edges", window({0, 5}, {5, 0}), {"Received-0", "Received-1", "sent-0", "sent-1"},
         {{0, 200}, {400, 0}, {0, 0}, {400, 200}}},
        {"the longer series sets the spacing", window({1, 2, 3, 4, 5}, {2}), {"Received-0", "Received-1", "Received-2",
         "Received-3", "Received-4", "sent-0"}, {{0, 160}, {100, 120}, {200, 80}, {300, 40}, {400, 0}, {0, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = ChartPointHoverLayer::plottedPoints(c.series, 5, plot);
        EXPECT_EQ(ids(points), c.ids);
        QList<QPointF> locations;
        for (const auto& point : points)
            locations << point.location;
        EXPECT_EQ(locations, c.locations);
    }

    // With 12 buckets each, the last point is sent index 11, stamped 11 hours after start. Sent
    // points are green and received points blue.
    const auto points = ChartPointHoverLayer::plottedPoints(window(QList<qint64>(12, 0), QList<qint64>(12, 3)), 5, plot);
    const auto& last = points.last();
    EXPECT_EQ(last.id, QStringLiteral("sent-11"));
    EXPECT_EQ(last.index, 11);
    EXPECT_EQ(last.value, 3);
    EXPECT_EQ(last.series, QStringLiteral("Sent"));
    EXPECT_EQ(last.color, GatewayColors::green());
    EXPECT_EQ(last.timestamp, start.addSecs(11 * 3600));
    EXPECT_EQ(points.first().color, GatewayColors::blue());
}

TEST(ChartPointHoverLayerTest, ThePointerSelectsTheNearestPointWithinTwelvePixels)
{
    // Received-0 and sent-0 share (0, 100) to set up the tie case.
    const QList<ChartPointHoverLayer::PlottedPoint> points = {
        plotted("Received-0", {0, 100}), plotted("Received-1", {50, 100}), plotted("sent-0", {0, 100}),
        plotted("sent-1", {50, 40})};
    // The 12-pixel limit includes 12 itself, and 62.01 falls outside. At (0, 95) both points of
    // bucket 0 are 5 away, and the received one wins. At (40, 100), Received-1 is 10 away and
    // Received-0 is 40 away.
    const struct {
        const char* name;
        QPointF pointer;
        QString selected;   // empty: none
    } cases[] = {
        {"on a point", {50, 40}, "sent-1"},
        {"exactly 12 away", {62, 40}, "sent-1"},
        {"12 away upwards", {50, 28}, "sent-1"},
        {"a little more than 12", {62.01, 40}, ""},
        {"a tie: the received point of the bucket", {0, 95}, "Received-0"},
        {"the nearer of two", {40, 100}, "Received-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto selected = ChartPointHoverLayer::pointNear(points, c.pointer);
        EXPECT_EQ(selected ? selected->id : QString(), c.selected);
    }
    EXPECT_FALSE(ChartPointHoverLayer::pointNear({}, {0, 0}));
    // A tie between buckets: the lower index.
    const QList<ChartPointHoverLayer::PlottedPoint> close = {plotted("Received-0", {0, 0}), plotted("Received-1", {10, 0})};
    EXPECT_EQ(ChartPointHoverLayer::pointNear(close, {5, 0})->id, QStringLiteral("Received-0"));
}

TEST(ChartPointHoverLayerTest, TheCalloutStaysBesideThePointAndInsideThePlot)
{
    // The callout's centre is 34 above the point when the point's y is at least 44, so 44 gives
    // 10. Below that, it is 34 below, so 43.9 gives 77.9. x is held between 86 and width - 86, so
    // 600 gives 514. A plot narrower than 172 still centres at 86.
    const struct {
        const char* name;
        QPointF location;
        double width;
        QPointF center;
    } cases[] = {
        {"above a low point", {200, 150}, 600, {200, 116}},
        {"below a point near the top", {200, 43.9}, 600, {200, 77.9}},
        {"above at 44", {200, 44}, 600, {200, 10}},
        {"near the left edge", {10, 150}, 600, {86, 116}},
        {"near the right edge", {590, 150}, 600, {514, 116}},
        {"a plot narrower than the callout", {100, 150}, 171, {86, 116}},
        {"exactly wide enough", {100, 150}, 172, {86, 116}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartPointHoverLayer::calloutCenter(c.location, c.width), c.center);
    }
}

TEST(ChartPointHoverLayerTest, TheCalloutReadsSeriesCountAndTime)
{
    // The lines are the series name, the count with locale grouping followed by " items", and the
    // time in the timeframe's format.
    const struct {
        ChartHoverPoint point;
        TransferTimeframe timeframe;
        QStringList lines;
    } cases[] = {
        {{"Received-0", 1, "Received", Qt::blue, {}, start}, TransferTimeframe::oneDay, {"Received", "1 items", "09:00"}},
        {{"sent-3", 1234, "Sent", Qt::green, {}, start}, TransferTimeframe::oneWeek, {"Sent", "1,234 items", "Sat 09:00"}},
        {{"sent-3", 0, "Sent", Qt::green, {}, start}, TransferTimeframe::oneMonth, {"Sent", "0 items", "Dec 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(HoverValueCallout::lines(c.point, c.timeframe, hoverEnglish), c.lines);
    }
}

// Hovering shows the callout over the window; new data keep it until the pointer moves; leaving
// the plot takes it away.
TEST(ChartPointHoverLayerTest, HoveringShowsTheCalloutUntilThePointerLeaves)
{
    QWidget host;
    host.resize(600, 400);
    auto* layer = new ChartPointHoverLayer(6, &host);
    // With the 6-pixel inset passed to the constructor, this geometry puts the plot at (50, 60) in
    // the host, 500 by 300.
    layer->setGeometry(44, 54, 512, 312);   // the plot at (50, 60), 500 by 300
    // Scale 5 on a 300-high plot puts Received-1, value 5, at (250, 0) in the plot.
    layer->setInputs(window({0, 5, 2}, {0, 1, 2}), 5);
    host.show();

    // Adds the inset to turn plot coordinates into layer coordinates, and maps them to global
    // coordinates for the event.
    const auto move = [layer](QPointF inPlot) {
        const QPointF at = inPlot + QPointF(6, 6);
        QMouseEvent event(QEvent::MouseMove, at, layer->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(layer, &event);
    };
    const auto callout = [&host] { return host.findChild<HoverValueCallout*>(); };
    // A tolerance of 0.5 allows for widget geometry being whole pixels.
    const auto expectCalloutAt = [&callout](QPointF center) {
        const QPointF shown = QRectF(callout()->geometry()).center();
        EXPECT_NEAR(shown.x(), center.x(), 0.5);
        EXPECT_NEAR(shown.y(), center.y(), 0.5);
    };

    move({255, 5});   // near Received-1 at (250, 0)
    ASSERT_TRUE(layer->hoveredPoint());
    EXPECT_EQ(layer->hoveredPoint()->id, QStringLiteral("Received-1"));
    ASSERT_TRUE(callout());
    EXPECT_TRUE(callout()->isVisible());
    // Near the top: the callout's centre 34 below the point, in the host's coordinates.
    expectCalloutAt({50 + 250, 60 + 34});

    // The new data gives bucket 1 a count of 1. The hovered point still reports 5 because the
    // pointer has not moved.
    layer->setInputs(window({0, 1, 2}, {0, 1, 2}), 5);
    EXPECT_EQ(layer->hoveredPoint()->value, 5);

    // (498, 182) is within 12 pixels of (500, 180). The callout is held at x 500 - 86 and sits 34
    // above, since 180 is at least 44.
    move({498, 182});   // Received-2 and sent-2 share (500, 180): the received one
    EXPECT_EQ(layer->hoveredPoint()->id, QStringLiteral("Received-2"));
    expectCalloutAt({50 + 500 - 86, 60 + 180 - 34});

    // (300, 150) is more than 12 pixels from every point, so the hover clears and the callout
    // hides.
    move({300, 150});
    EXPECT_FALSE(layer->hoveredPoint());
    EXPECT_FALSE(callout()->isVisible());

    // (0, 298) is near the bucket 0 points at (0, 300), so the callout shows again before the
    // Leave event removes it.
    move({0, 298});
    EXPECT_TRUE(callout()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(layer, &leave);
    EXPECT_FALSE(layer->hoveredPoint());
    EXPECT_FALSE(callout()->isVisible());
}
