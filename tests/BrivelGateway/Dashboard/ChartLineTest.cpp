/*
 * Tests ChartLine's mapping of counts to points inside a plot, its check for two series sharing a
 * count in a bucket, and that its dash pattern is drawn in pixels. The points and the overlap
 * check are static or pure and are compared with hand-worked values. The dash test paints onto an
 * image and reads the pixels back.
 */
#include "BrivelGateway/Dashboard/ChartLine.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(ChartLineTest, PointsSpanThePlotAndStayInsideIt)
{
    const QSizeF plot(300, 100);
    // x spreads evenly over the width, so four values sit 300 / 3 = 100 apart and a single value
    // sits at x 0. y is the height times (1 - value / max), so 2 of 10 gives 80. A y offset moves
    // points one pixel but is clamped to 0 to 100, and a zero scale behaves like 1.
    const struct {
        const char* name;
        QList<qint64> values;
        qint64 maxValue;
        double yOffset;
        QList<QPointF> points;
    } cases[] = {
        {"no values", {}, 5, 0, {}},
        {"one value at the left edge", {5}, 10, 0, {{0, 50}}},
        {"two values at both edges", {0, 10}, 10, 0, {{0, 100}, {300, 0}}},
        {"four values", {0, 5, 10, 2}, 10, 0, {{0, 100}, {100, 50}, {200, 0}, {300, 80}}},
        {"moved up; the top is kept", {10, 5, 0}, 10, -1, {{0, 0}, {150, 49}, {300, 99}}},
        {"moved down; the bottom is kept", {10, 5, 0}, 10, 1, {{0, 1}, {150, 51}, {300, 100}}},
        {"a zero scale counts as one", {0, 1}, 0, 0, {{0, 100}, {300, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartLine line{c.values, c.maxValue, Qt::blue, std::nullopt, c.yOffset};
        EXPECT_EQ(line.points(plot), c.points);
    }
}

TEST(ChartLineTest, SeriesOverlapWhereABucketOfBothHoldsTheSameCount)
{
    // Overlap means some index present in both lists holds equal counts. Indices past the shorter
    // list are ignored. Each case is checked in both argument orders.
    const struct {
        const char* name;
        QList<qint64> received;
        QList<qint64> sent;
        bool overlap;
    } cases[] = {
        {"equal zeros", {0, 0}, {0, 0}, true},
        {"one equal bucket", {3, 4, 5}, {1, 4, 2}, true},
        {"none equal", {3, 0}, {1, 2}, false},
        {"beyond the shorter list", {1, 2, 3}, {0, 0}, false},
        {"both empty", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartLine::seriesOverlap(c.received, c.sent), c.overlap);
        EXPECT_EQ(ChartLine::seriesOverlap(c.sent, c.received), c.overlap);
    }
}

// The dash is given in pixels: along a flat line 6 drawn, 4 left out, over and over.
TEST(ChartLineTest, TheDashPatternIsMeasuredInPixels)
{
    // The value 3 on a scale of 6 puts the line at mid-height. The green channel then tells dash
    // pixels from the black background.
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        const ChartLine line{{3, 3}, 6, Qt::green, QList<double>{6, 4}, 0};
        line.paint(painter, QSizeF(200, 20));   // y = 10 across the image
    }
    QString drawn;
    // The sampled columns 20 to 59 lie well inside the line, away from its ends.
    for (int x = 20; x < 60; ++x)
        drawn += qGreen(image.pixel(x, 10)) > 60 ? QLatin1Char('#') : QLatin1Char('.');
    // Round caps lengthen each dash a little; the period stays 10 pixels.
    EXPECT_TRUE(drawn.contains(QLatin1Char('.'))) << drawn.toStdString();
    // Each sample must match the one 10 pixels on, which proves a 6 + 4 pixel period.
    for (int x = 0; x + 10 < drawn.size(); ++x)
        EXPECT_EQ(drawn[x], drawn[x + 10]) << drawn.toStdString();
}
