/*
 * Exercises CGLine's measures and transforms, the free functions project, distance, bounds and
 * buildBorders, and fitedIn for points. expectNear compares endpoints within 1e-12, because
 * rotation and scaling go through floating point.
 */
#include "KorUtils/Geometry/CGLine.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Each of the four coordinates is compared on its own, so a failure names the coordinate that
// drifted.
void expectNear(const CGLine& line, const CGLine& expected)
{
    EXPECT_NEAR(line.from.x, expected.from.x, 1e-12);
    EXPECT_NEAR(line.from.y, expected.from.y, 1e-12);
    EXPECT_NEAR(line.to.x, expected.to.x, 1e-12);
    EXPECT_NEAR(line.to.y, expected.to.y, 1e-12);
}

} // namespace

TEST(CGLineTest, MeasuresMovesAndResizes)
{
    // A 3-4-5 line keeps the length and the scaled endpoints exact.
    const CGLine line{{0, 0}, {3, 4}};
    EXPECT_EQ(line.length(), 5.0);
    EXPECT_EQ(line.mid(), CGPoint(1.5, 2));
    EXPECT_EQ(line.vector(), CGPoint(3, 4));
    // with(10) keeps from and doubles the vector to (6, 8); resized(10) grows about the midpoint
    // (1.5, 2), putting the ends at mid ∓ (3, 4). moved(5.0) shifts by one length along the
    // direction. In fitted, each end is clamped into the rect: (-5, 5) goes to (0, 5) and (20, 15)
    // to (10, 10). round takes halves away from zero.
    const struct { const char* name; CGLine result; CGLine expected; } cases[] = {
        {"with length", line.with(10), {{0, 0}, {6, 8}}},
        {"resized", line.resized(10), {{-1.5, -2}, {4.5, 6}}},
        {"moved along", line.moved(5.0), {{3, 4}, {6, 8}}},
        {"moved backwards", line.moved(-5.0), {{-3, -4}, {0, 0}}},
        {"moved to", line.moved(CGPoint(1, 1)), {{1, 1}, {4, 5}}},
        {"rotated a quarter", CGLine{{0, 0}, {1, 0}}.rotated(std::numbers::pi / 2), {{0, 0}, {0, 1}}},
        {"fitted", CGLine{{-5, 5}, {20, 15}}.fitedIn(CGRect(0, 0, 10, 10)), {{0, 5}, {10, 10}}},
        {"rounded", CGLine{{0.5, -0.5}, {1.4, 2.6}}.round(), {{1, -1}, {1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.result, c.expected);
    }
    // A zero-length line has no direction, so with() yields NaN. moved(point) only needs the
    // vector, so it still works.
    const CGLine point{{2, 2}, {2, 2}};
    EXPECT_TRUE(std::isnan(point.with(3).to.x));
    EXPECT_EQ(point.moved(CGPoint(0, 0)), (CGLine{{0, 0}, {0, 0}}));
    // -0.0 and 0.0 compare equal, so their hashes must match too.
    EXPECT_EQ(qHash(CGLine{{-0.0, 0}, {1, 1}}), qHash(CGLine{{0.0, 0}, {1, 1}}));
}

TEST(CGLineTest, ProjectionsBoundsAndBorders)
{
    const CGLine diagonal{{0, 0}, {2, 2}};
    const CGPoint onIt = project(CGPoint(1, 1), diagonal);
    EXPECT_NEAR(onIt.x, 1, 1e-12);
    EXPECT_NEAR(distance(CGPoint(1, 1), diagonal), 0, 1e-12);
    // (0, 2) is 2/√2 = √2 from the line y = x.
    EXPECT_NEAR(distance(CGPoint(0, 2), diagonal), std::sqrt(2.0), 1e-12);
    // Projecting onto a zero-length line gives NaN rather than a point.
    EXPECT_TRUE(std::isnan(project(CGPoint(1, 1), CGLine{{1, 0}, {1, 0}}).x));

    const PointBounds box = bounds({CGPoint(1, 5), CGPoint(4, 2)});
    EXPECT_EQ(box.min, CGPoint(1, 2));
    EXPECT_EQ(box.max, CGPoint(4, 5));
    // The bounds of an empty list fall back to the origin.
    EXPECT_EQ(bounds({}).max, CGPoint(0, 0));

    const CGRect rect(0, 0, 10, 10);
    // buildBorders returns the box edges that lie outside the rect. A box that coincides with the
    // rect gives none, a box past all four sides gives four, and (2,2)-(12,5) only crosses the
    // right side, at x = 12.
    EXPECT_TRUE(buildBorders(rect, {{0, 0}, {10, 10}}).isEmpty());
    EXPECT_EQ(buildBorders(rect, {{-1, -1}, {11, 11}}),
              (QList<CGLine>{{{-1, -1}, {-1, 11}}, {{-1, -1}, {11, -1}}, {{11, -1}, {11, 11}}, {{-1, 11}, {11, 11}}}));
    EXPECT_EQ(buildBorders(rect, {{2, 2}, {12, 5}}), (QList<CGLine>{{{12, 2}, {12, 5}}}));
    // A rectangle with a negative width has its minimum on the other side.
    EXPECT_EQ(fitedIn(CGPoint(-5, 5), CGRect(10, 0, -10, 10)), CGPoint(0, 5));
}
