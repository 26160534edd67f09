/*
 * Tests the static upArrows(), which lays out the overlay's arrows for a given width, height and
 * time. byColumn() groups its output by x, so the tests can check column positions, the number of
 * arrows per column, their rows and opacities, and how far each column rises over time. std::map
 * keeps the columns in left-to-right order, which lets index i line up with the expected lists.
 */
#include "BrivelGateway/Dashboard/UpArrowFlowOverlay.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Arrow = ArrowFlowOverlay::Arrow;

// The arrows by column, keyed by their x.
std::map<qreal, QList<Arrow>> byColumn(const QList<Arrow>& arrows)
{
    std::map<qreal, QList<Arrow>> columns;
    for (const Arrow& arrow : arrows)
        columns[arrow.centre.x()].append(arrow);
    return columns;
}

} // namespace

TEST(UpArrowFlowOverlayTest, ColumnsRowsAndShadesFollowTheArea)
{
    const struct {
        const char* name;
        qreal width;
        qreal height;
        QList<qreal> columns;
        qsizetype perColumn;
    } cases[] = {
        {"300 by 200", 300, 200, {60, 120, 180, 240}, 7},
        {"a card of the dashboard", 270, 240, {54, 108, 162, 216}, 8},
        {"narrower than four columns", 100, 44, {20, 40, 60, 80}, 4},
        {"lower than one row", 280, 30, {56, 112, 168, 224}, 3},
        {"wide", 700, 88, {700.0 / 11, 1400.0 / 11, 2100.0 / 11, 2800.0 / 11, 3500.0 / 11, 4200.0 / 11,
                           4900.0 / 11, 5600.0 / 11, 6300.0 / 11, 7000.0 / 11}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At time 0 no column has risen yet.
        const auto columns = byColumn(UpArrowFlowOverlay::upArrows(c.width, c.height, 0));
        ASSERT_EQ(columns.size(), size_t(c.columns.size()));
        qsizetype i = 0;
        for (const auto& [x, arrows] : columns) {
            EXPECT_DOUBLE_EQ(x, c.columns[i]);
            ASSERT_EQ(arrows.size(), c.perColumn);
            // At time 0 every base is the bottom edge: one arrow a row above it, the others from it down.
            for (qsizetype k = 0; k < arrows.size(); ++k) {
                const int row = int(k) - 1;
                EXPECT_DOUBLE_EQ(arrows[k].centre.y(), c.height + 44 * row);
                // The shade alternates with column index plus row. For example, the second column
                // (i = 1) at row 0 gives shade 1 and opacity 0.24.
                const int shade = (int(i) + row) % 2;
                EXPECT_DOUBLE_EQ(arrows[k].opacity, 0.18 + 0.06 * shade);
            }
            ++i;
        }
    }
}

TEST(UpArrowFlowOverlayTest, ColumnsRiseAtTheirOwnSpeedAndWrap)
{
    const double t0 = 818'000'000.0;   // a time of day since 2001, where precision matters
    const auto at = [](double t) { return byColumn(UpArrowFlowOverlay::upArrows(300, 200, t)); };
    // Arrow 1 is the one at the bottom edge at time 0, so it serves as the column's base.
    const auto base = [](const QList<Arrow>& column) { return column[1].centre.y(); };
    const struct {
        double seconds;
        QList<double> rise;   // per column
    } cases[] = {
        {0.5, {35, 45, 55, 35}},
        {1.0, {70, 90, 110, 70}},
    };
    const auto before = at(t0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto after = at(t0 + c.seconds);
        qsizetype i = 0;
        for (const auto& [x, column] : before) {
            const double then = base(column);
            const double now = base(after.at(x));
            // A base that would rise past one row above the top has instead wrapped down by the
            // 244 px period, so that period is added back.
            const double wrapped = then - c.rise[i] <= -44 ? 244 : 0;   // each column wraps after h + 44
            // The tolerance of 1e-4 allows for rounding at the large t0.
            EXPECT_NEAR(then - now + wrapped, c.rise[i], 1e-4);
            ++i;
        }
    }
}
