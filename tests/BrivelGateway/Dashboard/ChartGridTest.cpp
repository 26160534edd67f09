/*
 * Checks how ChartGrid turns its two counts into lines over a 400 by 250 area: horizontal lines
 * first and vertical lines after, spread evenly with the outer ones on the edges.
 */
#include "BrivelGateway/Dashboard/ChartGrid.h"

#include <gtest/gtest.h>

TEST(ChartGridTest, LinesAreSpreadEvenlyWithTheOuterOnesOnTheEdges)
{
    // {6, 5} gives six horizontals at 250 / 5 = 50 apart and five verticals at 400 / 4 = 100
    // apart. A count of one puts its line on the top or left edge, and zero gives no lines.
    const struct {
        const char* name;
        ChartGrid grid;
        QList<QLineF> lines;
    } cases[] = {
        {"the chart's grid",
         {6, 5},
         {QLineF(0, 0, 400, 0), QLineF(0, 50, 400, 50), QLineF(0, 100, 400, 100), QLineF(0, 150, 400, 150),
          QLineF(0, 200, 400, 200), QLineF(0, 250, 400, 250), QLineF(0, 0, 0, 250), QLineF(100, 0, 100, 250),
          QLineF(200, 0, 200, 250), QLineF(300, 0, 300, 250), QLineF(400, 0, 400, 250)}},
        {"one line each lies on the first edge", {1, 1}, {QLineF(0, 0, 400, 0), QLineF(0, 0, 0, 250)}},
        {"no lines", {0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.grid.lines(QSizeF(400, 250)), c.lines);
    }
}
