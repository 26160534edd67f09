#pragma once

#include "KorUtils/Geometry/CGRect.h"

#include <QHashFunctions>
#include <QList>

// A directed segment of the plane, from `from` to `to`.
struct CGLine {
    CGPoint from;
    CGPoint to;

    bool operator==(const CGLine&) const = default;

    CGPoint vector() const { return to - from; }
    CGPoint mid() const { return (to + from) * 0.5; }
    double length() const { return (from - to).length(); }
    CGLine resized(double length) const;        // same midpoint, new length
    CGLine with(double length) const;           // `from` kept, new length
    CGLine moved(double distance) const;        // both ends along the line's own direction
    CGLine moved(CGPoint to) const;             // translated so that `from` lands on the point
    CGLine rotated(double angle) const;         // about `from`, counter-clockwise positive
    CGLine fitedIn(const CGRect& rect) const;   // each end clamped into the rectangle
    CGLine round() const;
};

size_t qHash(const CGLine& line, size_t seed = 0);

// The point clamped into the rectangle, axis by axis; a NaN coordinate passes through.
CGPoint fitedIn(CGPoint point, const CGRect& rect);
// The orthogonal projection of the point onto the infinite line through `line`.
CGPoint project(CGPoint point, const CGLine& line);
// The distance from the point to the infinite line through `line`.
double distance(CGPoint point, const CGLine& line);

struct PointBounds {
    CGPoint min;
    CGPoint max;
};
// Component-wise minimum and maximum; two zero points for an empty list.
PointBounds bounds(const QList<CGPoint>& points);
// The whole edges of the box that stick out of the rectangle: left, bottom, right, top.
QList<CGLine> buildBorders(const CGRect& rect, const PointBounds& bounds);
