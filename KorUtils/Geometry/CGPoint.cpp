/*
 * Implements the out-of-line CGPoint operations and CGSize::scaleThatFit. All of them work on
 * doubles with exact comparisons and no tolerance. Degenerate input, such as a zero vector, shows
 * up as NaN or a division result unless the method tests for it, as anglePositive and length(to,
 * …) do.
 */
#include "KorUtils/Geometry/CGPoint.h"

#include <algorithm>

CGPoint CGPoint::normalized() const
{
    const double length = std::sqrt(x * x + y * y);
    return {x / length, y / length};
}

double CGPoint::magnitude(CGPoint point1, CGPoint point2) const
{
    const double dx = point2.x - point1.x;
    const double dy = point2.y - point1.y;
    return std::sqrt(dx * dx + dy * dy);
}

double CGPoint::length(CGPoint to, double pixelSpacingX, double pixelSpacingY) const
{
    const double dx = std::fabs(x - to.x) * pixelSpacingX;
    const double dy = std::fabs(y - to.y) * pixelSpacingY;
    // `!(dx > 0)` holds for zero and for NaN. Axis-aligned distances therefore skip the
    // trigonometry, and two identical points give 0 instead of 0/0. For dx 3 and dy 4:
    // sin(atan(4/3)) is 0.8, and 4 / 0.8 gives 5.
    if (!(dx > 0))
        return dy;
    if (!(dy > 0))
        return dx;
    return dy / std::sin(std::atan(dy / dx));
}

CGPoint CGPoint::middle(CGPoint to) const
{
    return *this + (to - *this) * 0.5;
}

CGPoint CGPoint::lerp(CGPoint to, double weight) const
{
    return *this + (to - *this) * weight;
}

CGPoint CGPoint::getPoint(double angle, double distance) const
{
    return {x + std::cos(angle) * distance, y + std::sin(angle) * distance};
}

double CGPoint::angle(CGPoint to) const
{
    return std::atan2(to.y - y, to.x - x);
}

double CGPoint::angle(CGPoint from, CGPoint to) const
{
    const CGPoint u = *this - from;
    const CGPoint v = *this - to;
    // atan2 of the cross and dot products gives the signed angle. For p (0,0), from (1,0) and to
    // (0,1): u is (−1,0), v is (0,−1), the cross is 1, the dot is 0, and the result is π/2.
    return std::atan2(u.x * v.y - v.x * u.y, u.y * v.y + u.x * v.x);
}

double CGPoint::anglePositive(CGPoint from, CGPoint to) const
{
    const CGPoint u = from - *this;
    // Returns before the division, so a `from` equal to the receiver cannot produce 0/0.
    if (u.x == 0 && u.y == 0)
        return 0;
    const CGPoint v = to - *this;
    const double cosine = (u.y * v.y + u.x * v.x) / (v.length() * u.length());
    if (std::isnan(cosine))
        return cosine;
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

bool CGPoint::isInsideEllipse(CGPoint center, double a, double b) const
{
    const CGPoint d = *this - center;
    return (d.x * d.x) / (a * a) + (d.y * d.y) / (b * b) <= 1;
}

bool CGPoint::isInsideCircle(CGPoint center, double radius) const
{
    const double dx = x - center.x;
    const double dy = y - center.y;
    // The test is strict, so a point exactly at the radius counts as outside.
    return radius > std::sqrt(dx * dx + dy * dy);
}

double CGPoint::distanceToLineSegment(CGPoint from, CGPoint to) const
{
    const CGPoint ab = to - from;
    const CGPoint pb = *this - to;
    // A positive dot product puts the point beyond `to`, so `to` is the nearest point. For segment
    // (0,0)–(4,0) and p (6,1): pb is (2,1), the dot is 8, and the result is √5.
    if (ab.y * pb.y + ab.x * pb.x > 0)
        return pb.length();
    const CGPoint pa = *this - from;
    // A negative dot product puts the point before `from`. Between the two ends, the result is the
    // cross-product area divided by the segment length.
    if (ab.y * pa.y + ab.x * pa.x < 0)
        return pa.length();
    return std::fabs(pa.y * ab.x - pa.x * ab.y) / ab.length();
}

CGPoint::LineDistance CGPoint::distanceToLine(CGPoint startPoint, CGPoint endPoint) const
{
    const double length = (startPoint - endPoint).length();
    const CGPoint ps = *this - startPoint;
    const CGPoint es = endPoint - startPoint;
    // t is the projection parameter along the segment. The limits −0.01 and 1.01 let a 100-unit
    // segment accept feet up to 1 unit past either end.
    const double t = (ps.y * es.y + ps.x * es.x) / (length * length);
    if (t < -0.01 || t > 1.01)
        return {100, false};
    const CGPoint foot = es * t + startPoint;
    return {(foot - *this).length(), true};
}

double CGSize::scaleThatFit(CGSize size) const
{
    const double widthRatio = width / size.width;
    const double heightRatio = height / size.height;
    // The smaller ratio wins. A 100×50 receiver with size 200×50 gives ratios 0.5 and 1, so the
    // result is 0.5.
    return heightRatio < widthRatio ? heightRatio : widthRatio;
}
