/*
 * Checks the scalar, point and rect forms of lerp, ilerp and clamp, roundUp's optional results,
 * and the small vector and angle helpers.
 */
#include "KorUtils/Geometry/Interpolation.h"

#include <gtest/gtest.h>

TEST(InterpolationTest, RangesAndClamping)
{
    // lerp gives a + t·(b − a) = 10 + 0.25·10 = 12.5, and ilerp inverts it. A t of 1.5
    // extrapolates to 25, and equal bounds make ilerp divide by zero, giving infinity.
    EXPECT_EQ(lerp(0.25, 10.0, 20.0), 12.5);
    EXPECT_EQ(ilerp(12.5, 10.0, 20.0), 0.25);
    EXPECT_EQ(lerp(1.5f, 10.0f, 20.0f), 25.0f);
    EXPECT_TRUE(std::isinf(ilerp(1.0, 2.0, 2.0)));
    // The scalar clamp takes the upper bound before the lower one. The point form takes (min, max)
    // and clamps each axis.
    EXPECT_EQ(clamp(5.0, 10.0, 0.0), 5.0);
    EXPECT_EQ(clamp(-3.0, 10.0, 0.0), 0.0);
    EXPECT_EQ(clamp(30.0, 10.0, 0.0), 10.0);
    EXPECT_EQ(clamp(CGPoint(-1, 7), CGPoint(0, 0), CGPoint(5, 5)), CGPoint(0, 5));

    const CGRect rect(10, 20, 100, 50);
    // With rect origin (10, 20) and size 100×50, t = 0.5 gives (60, 45). Clamping (0, 100) lands
    // on (10, 70), since maxY is 70.
    EXPECT_EQ(lerp(CGPoint(0.5, 0.5), rect), CGPoint(60, 45));
    EXPECT_EQ(ilerp(CGPoint(60, 45), rect), CGPoint(0.5, 0.5));
    EXPECT_EQ(clamp(CGPoint(0, 100), rect), CGPoint(10, 70));
    // A rect lerp maps the unit-space rect into the target: the origin stays at 100, and the size
    // becomes 0.5·200 = 100.
    EXPECT_EQ(lerp(CGRect(0, 0, 0.5, 0.5), CGRect(100, 100, 200, 200)), CGRect(100, 100, 100, 100));
    EXPECT_EQ(ilerp(CGRect(100, 100, 100, 100), CGRect(100, 100, 200, 200)), CGRect(0, 0, 0.5, 0.5));
}

TEST(InterpolationTest, RoundingUpToAStepAndSmallVectorHelpers)
{
    // roundUp rounds toward plus infinity to a multiple of step: 7 goes to 10, and -7 goes to -5.
    // A zero step, a result beyond qint64 and NaN give nullopt.
    const struct { double value; double step; std::optional<qint64> expected; } cases[] = {
        {7, 5, 10}, {10, 5, 10}, {-7, 5, -5}, {0.1, 0.5, 0},
        {1, 0, std::nullopt}, {1e300, 1, std::nullopt}, {std::nan(""), 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundUp(c.value, c.step), c.expected);
    }
    // dot sums only the first three products, 1 + 2 + 3 = 6, ignoring the fourth. norm of (2, 3,
    // 6) is √49 = 7.
    EXPECT_EQ(dot(QList<double>{1, 2, 3, 4}, QList<double>{1, 1, 1, 1}), 6.0);
    EXPECT_EQ(norm(QList<float>{2, 3, 6}), 7.0f);
    // fit clamps into [lo, hi] and sends NaN to the lower bound.
    EXPECT_EQ(fit(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(fit(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(fit(std::nanf(""), 0.0f, 1.0f), 0.0f);
    EXPECT_NEAR(toDegree(toRadian(90.0)), 90.0, 1e-12);
    EXPECT_EQ(toRadian(180.0f), 180.0f * deg2rad);
}
