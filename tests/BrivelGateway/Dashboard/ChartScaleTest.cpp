/*
 * Tests the chart's y scale: niceMaximum rounds a count up to 1, 2 or 5 times a power of ten,
 * never below 5. chartScaleMaximum applies that rounding to the largest count in either series.
 */
#include "BrivelGateway/Dashboard/ChartScale.h"

#include <gtest/gtest.h>

TEST(ChartScaleTest, NiceMaximumRoundsUpToOneTwoOrFiveTimesAPowerOfTen)
{
    // 6 becomes 10, 21 becomes 50 and 1234 becomes 2000, while zero and negative counts become 5.
    // A value already on the 1-2-5 ladder stays where it is.
    const struct {
        qint64 value;
        qint64 maximum;
    } cases[] = {{-3, 5},   {0, 5},     {5, 5},       {6, 10},          {10, 10},         {11, 20},
                 {20, 20},  {21, 50},   {50, 50},     {51, 100},        {100, 100},       {101, 200},
                 {1000, 1000}, {1234, 2000}, {5001, 10000}, {999'999, 1'000'000}, {1'000'001, 2'000'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(niceMaximum(c.value), c.maximum);
    }
}

TEST(ChartScaleTest, TheScaleCoversTheLargestCountOfBothSeries)
{
    // Empty or all-zero series give 5. Otherwise the largest count in either list is rounded: 11
    // gives 20, 6 gives 10 and 51 gives 100.
    const struct {
        const char* name;
        QList<qint64> received;
        QList<qint64> sent;
        qint64 maximum;
    } cases[] = {
        {"both empty", {}, {}, 5},
        {"all zero", {0, 0}, {0, 0}, 5},
        {"largest received", {3, 11}, {2}, 20},
        {"largest sent", {3}, {0, 6, 1}, 10},
        {"sent only", {}, {51}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chartScaleMaximum(c.received, c.sent), c.maximum);
    }
}
