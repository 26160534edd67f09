/*
 * Implements CGLine's derived lines and the free helpers for points, lines and boxes. Moves and
 * resizes that keep the direction go through unitDirection, the vector scaled to length one.
 * Hashing folds −0 into 0 so equal lines hash alike. bounds and buildBorders together report which
 * edges of a point set's box lie outside a rectangle.
 */
#include "KorUtils/Geometry/CGLine.h"

#include <QHash>

namespace {

// For a zero-length line this is 0/0, so both coordinates are NaN.
CGPoint unitDirection(const CGLine& line)
{
    return line.vector() / line.length();
}

} // namespace

CGLine CGLine::resized(double length) const
{
    const CGPoint m = mid();
    const CGPoint u = unitDirection(*this);
    // Both ends move half the new length away from the midpoint. For example, (0,0)–(4,0) resized
    // to 2 gives (1,0)–(3,0).
    return {m - u * (length * 0.5), m + u * (length * 0.5)};
}

CGLine CGLine::with(double length) const
{
    return {from, from + unitDirection(*this) * length};
}

CGLine CGLine::moved(double distance) const
{
    const CGPoint shift = unitDirection(*this) * distance;
    return {from + shift, to + shift};
}

CGLine CGLine::moved(CGPoint point) const
{
    // The vector is kept, so (1,1)–(3,2) moved to (0,0) becomes (0,0)–(2,1).
    return {point, point + vector()};
}

CGLine CGLine::rotated(double angle) const
{
    const CGPoint v = vector();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Only `to` moves: the vector goes through the 2-D rotation matrix. At angle π/2, (1,0) turns
    // into (0,1).
    return {from, from + CGPoint(v.x * c - v.y * s, v.x * s + v.y * c)};
}

CGLine CGLine::fitedIn(const CGRect& rect) const
{
    // Each end is clamped on its own, so a line that crosses the rectangle can come back with a
    // different direction and length.
    return {::fitedIn(from, rect), ::fitedIn(to, rect)};
}

CGLine CGLine::round() const
{
    return {from.round(), to.round()};
}

size_t qHash(const CGLine& line, size_t seed)
{
    // -0 and 0 are equal, so they hash alike.
    const double parts[] = {line.from.x + 0.0, line.from.y + 0.0, line.to.x + 0.0, line.to.y + 0.0};
    return qHashRange(std::begin(parts), std::end(parts), seed);
}

CGPoint fitedIn(CGPoint point, const CGRect& rect)
{
    if (point.x < rect.minX())
        point.x = rect.minX();
    if (point.y < rect.minY())
        point.y = rect.minY();
    if (point.x > rect.maxX())
        point.x = rect.maxX();
    if (point.y > rect.maxY())
        point.y = rect.maxY();
    return point;
}

CGPoint project(CGPoint point, const CGLine& line)
{
    const CGPoint a = line.from;
    const CGPoint d = line.to - line.from;
    // u has length one. That makes t the signed distance of the foot from `from` along the line.
    // For point (2,3) and line (0,0)–(4,0), t is 2 and the result is (2,0).
    const CGPoint u = d * (1 / d.length());
    const CGPoint pa = point - a;
    const double t = (pa.x * u.x + pa.y * u.y) / (u.x * u.x + u.y * u.y);
    return a + u * t;
}

double distance(CGPoint point, const CGLine& line)
{
    return (project(point, line) - point).length();
}

PointBounds bounds(const QList<CGPoint>& points)
{
    if (points.isEmpty())
        return {};
    // Starting from the first point means every bound is a coordinate taken from the list itself.
    PointBounds result{points.first(), points.first()};
    for (const CGPoint& point : points) {
        result.min = {std::min(result.min.x, point.x), std::min(result.min.y, point.y)};
        result.max = {std::max(result.max.x, point.x), std::max(result.max.y, point.y)};
    }
    return result;
}

QList<CGLine> buildBorders(const CGRect& rect, const PointBounds& box)
{
    const double x0 = box.min.x, y0 = box.min.y, x1 = box.max.x, y1 = box.max.y;
    QList<CGLine> lines;
    // Each test adds a full edge of the box. With rect (0,0,10,10) and box (−1,2)–(5,12), the
    // result is the left edge x = −1 and the top edge y = 12.
    if (x0 < rect.minX())
        lines << CGLine{{x0, y0}, {x0, y1}};
    if (y0 < rect.minY())
        lines << CGLine{{x0, y0}, {x1, y0}};
    if (x1 > rect.maxX())
        lines << CGLine{{x1, y0}, {x1, y1}};
    if (y1 > rect.maxY())
        lines << CGLine{{x0, y1}, {x1, y1}};
    return lines;
}
