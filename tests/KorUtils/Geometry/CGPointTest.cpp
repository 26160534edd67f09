/*
 * Covers CGPoint and CGSize arithmetic, rounding, angles, spaced lengths, ellipse and circle
 * membership, and distances to segments and lines.
 */
#include "KorUtils/Geometry/CGPoint.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

TEST(CGPointTest, ArithmeticWithScalarsOnTheLeftGivesScalars)
{
    // With the scalar on the left, the product is summed into one number: 2·3 + 2·4 = 14, and 12/3
    // + 12/4 = 7. With the scalar on the right, a point comes back.
    EXPECT_EQ(2.0 * CGPoint(3, 4), 14.0);
    EXPECT_EQ(12.0 / CGPoint(3, 4), 7.0);
    EXPECT_EQ(CGPoint(3, 4) * 2.0, CGPoint(6, 8));
    // Point times point multiplies component by component.
    EXPECT_EQ(CGPoint(1, 2) * CGPoint(3, 4), CGPoint(3, 8));
    // round takes halves away from zero; floor goes toward minus infinity, so -0.5 becomes -1.
    EXPECT_EQ(CGPoint(2.5, -2.5).round(), CGPoint(3, -3));
    EXPECT_EQ(CGPoint(-0.5, 0.5).floor(), CGPoint(-1, 0));
    // inverse negates, so 0 becomes -0.0 with its sign bit set.
    EXPECT_TRUE(std::signbit(CGPoint(0, 1).inverse().x));
    EXPECT_EQ(CGSize(3, 3).max(), 3.0);
    // scaleThatFit divides each side by the matching side of the argument and keeps the smaller
    // ratio: 4/2 = 2 and 2/1 = 2.
    EXPECT_EQ(CGSize(4, 2).scaleThatFit(CGSize(2, 1)), 2.0);
    EXPECT_EQ(CGSize(4, 3).scaleThatFit(CGSize(2, 1)), 2.0);   // the smaller ratio
}

TEST(CGPointTest, AnglesAndLengths)
{
    const CGPoint p(1, 1);
    // The angles are measured at the receiver p = (1, 1). (0, 1) and (-1, 1) give vectors (-1, 0)
    // and (-2, 0), which point the same way, so the angle is 0. length scales dx by the first
    // spacing and dy by the second: 4·0.5 = 2, and 2·3 = 6.
    const struct { const char* name; double value; double expected; } cases[] = {
        {"same direction", p.angle(CGPoint(0, 1), CGPoint(-1, 1)), 0},
        {"quarter turn counter-clockwise", p.angle(CGPoint(0, 1), CGPoint(1, 0)), pi / 2},
        {"angle to", p.angle(CGPoint(1, 2)), pi / 2},
        {"positive angle", p.anglePositive(CGPoint(2, 1), CGPoint(1, 2)), pi / 2},
        {"straight angle", p.anglePositive(CGPoint(2, 1), CGPoint(0, 1)), pi},
        {"from is the receiver", p.anglePositive(p, CGPoint(5, 5)), 0},
        {"horizontal spacing", CGPoint(0, 0).length(CGPoint(4, 0), 0.5, 3), 2},
        {"no horizontal spacing", CGPoint(0, 0).length(CGPoint(4, 2), 0, 3), 6},
        {"both spacings", CGPoint(0, 0).length(CGPoint(3, 4), 1, 1), 5},
        {"magnitude ignores the receiver", CGPoint(9, 9).magnitude(CGPoint(0, 0), CGPoint(3, 4)), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, 1e-12);
    }
    // A cosine that rounding pushes past 1 still gives an angle.
    const CGPoint far(1e8, 1e8 + 1);
    // far and far·3 lie almost on one ray from (0.1, 0.1), which is where a computed cosine can
    // round past 1.
    EXPECT_FALSE(std::isnan(CGPoint(0.1, 0.1).anglePositive(far, far * 3.0)));
    // Normalizing the zero vector divides 0 by 0.
    EXPECT_TRUE(std::isnan(CGPoint(0, 0).normalized().x));
}

TEST(CGPointTest, MembershipAndDistances)
{
    // The ellipse test includes its boundary ((3, 1) is exactly one x-radius out), while the
    // circle test excludes it.
    EXPECT_TRUE(CGPoint(1, 1).isInsideEllipse(CGPoint(1, 1), 2, 1));
    EXPECT_TRUE(CGPoint(3, 1).isInsideEllipse(CGPoint(1, 1), 2, 1));   // on the boundary
    EXPECT_FALSE(CGPoint(3, 1.1).isInsideEllipse(CGPoint(1, 1), 2, 1));
    EXPECT_FALSE(CGPoint(2, 0).isInsideCircle(CGPoint(0, 0), 2));        // on the circle
    EXPECT_TRUE(CGPoint(1.9, 0).isInsideCircle(CGPoint(0, 0), 2));

    const CGPoint a(0, 0), b(10, 0);
    // Past an end, the distance is to the nearer endpoint: (13, 4) is 5 from (10, 0). Inside the
    // span it is the perpendicular distance.
    EXPECT_EQ(CGPoint(13, 4).distanceToLineSegment(a, b), 5.0);
    EXPECT_EQ(CGPoint(-3, -4).distanceToLineSegment(a, b), 5.0);
    EXPECT_EQ(CGPoint(10, 0).distanceToLineSegment(a, b), 0.0);
    EXPECT_EQ(CGPoint(4, 2).distanceToLineSegment(a, b), 2.0);

    // A projection slightly past the end (t = 1.005) still counts as on the segment. At t = 1.02
    // it does not, and the distance reported is the fixed value 100, not a measured one.
    const CGPoint::LineDistance nearEnd = CGPoint(10.05, 3).distanceToLine(a, b);   // t = 1.005
    EXPECT_TRUE(nearEnd.isOnSegment);
    EXPECT_NEAR(nearEnd.distance, 3, 1e-12);
    const CGPoint::LineDistance beyond = CGPoint(10.2, 3).distanceToLine(a, b);     // t = 1.02
    EXPECT_FALSE(beyond.isOnSegment);
    EXPECT_EQ(beyond.distance, 100.0);
}
