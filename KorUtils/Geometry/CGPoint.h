#pragma once

#include <QPointF>
#include <QSizeF>

#include <array>
#include <cmath>

// A point of the plane in 64-bit floats, with the family's plane-geometry operations. Angles are in
// radians, counter-clockwise positive, y up; there is no epsilon: equality and sign tests are exact.
struct CGPoint {
    double x = 0;
    double y = 0;

    constexpr CGPoint() = default;
    constexpr CGPoint(double x, double y) : x(x), y(y) {}
    explicit CGPoint(QPointF point) : x(point.x()), y(point.y()) {}
    QPointF toQPointF() const { return {x, y}; }

    bool operator==(const CGPoint&) const = default;

    CGPoint add(CGPoint point) const { return {point.x + x, point.y + y}; }
    CGPoint minus(CGPoint point) const { return {x - point.x, y - point.y}; }
    double dot(CGPoint q) const { return q.x * x + q.y * y; }
    CGPoint inverse() const { return {-x, -y}; }
    CGPoint inverseY() const { return {x, -y}; }
    CGPoint floor() const { return {std::floor(x), std::floor(y)}; }
    CGPoint round() const { return {std::round(x), std::round(y)}; }   // halves away from zero
    template <typename T>
    std::array<T, 2> toSimd2() const
    {
        return {static_cast<T>(x), static_cast<T>(y)};
    }

    double length() const { return std::sqrt(x * x + y * y); }
    CGPoint normalized() const;   // (NaN, NaN) for the origin
    // The distance between the two points; the receiver is not used.
    double magnitude(CGPoint point1, CGPoint point2) const;
    // The physical distance to `to` with a spacing per axis, as dy / sin(atan(dy / dx)).
    double length(CGPoint to, double pixelSpacingX, double pixelSpacingY) const;
    CGPoint middle(CGPoint to) const;
    CGPoint lerp(CGPoint to, double weight) const;   // weights outside 0…1 extrapolate
    CGPoint getPoint(double angle, double distance) const;

    double angle(CGPoint to) const;   // direction to `to`, in (−π, π]
    // Signed angle at the receiver between (p − from) and (p − to), in (−π, π].
    double angle(CGPoint from, CGPoint to) const;
    // Unsigned angle at the receiver between (from − p) and (to − p), in [0, π]; 0 when from is the
    // receiver. The cosine is clamped to [−1, 1], so rounding never turns it into NaN; a zero
    // (to − p) still gives NaN.
    double anglePositive(CGPoint from, CGPoint to) const;

    bool isInsideEllipse(CGPoint center, double a, double b) const;   // the boundary counts as inside
    bool isInsideCircle(CGPoint center, double radius) const;         // strictly inside
    double distanceToLineSegment(CGPoint from, CGPoint to) const;
    struct LineDistance {
        double distance = 0;
        bool isOnSegment = false;
    };
    // The distance to the segment, allowing 1 % of its length beyond each end; further out the result
    // is the sentinel (100, false).
    LineDistance distanceToLine(CGPoint startPoint, CGPoint endPoint) const;
};

inline CGPoint operator+(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
inline CGPoint operator-(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }
inline CGPoint operator*(CGPoint a, CGPoint b) { return {a.x * b.x, a.y * b.y}; }
inline CGPoint& operator+=(CGPoint& a, CGPoint b) { return a = a + b; }
inline CGPoint operator+(CGPoint p, double k) { return {p.x + k, p.y + k}; }
inline CGPoint operator-(CGPoint p, double k) { return {p.x - k, p.y - k}; }
inline CGPoint operator*(CGPoint p, double k) { return {p.x * k, p.y * k}; }
inline CGPoint operator/(CGPoint p, double k) { return {p.x / k, p.y / k}; }
// With the scalar on the left the result is a scalar: k·x + k·y and k/x + k/y.
inline double operator*(double k, CGPoint p) { return k * p.y + p.x * k; }
inline double operator/(double k, CGPoint p) { return k / p.y + k / p.x; }

// A size of the plane in 64-bit floats.
struct CGSize {
    double width = 0;
    double height = 0;

    constexpr CGSize() = default;
    constexpr CGSize(double width, double height) : width(width), height(height) {}
    explicit CGSize(QSizeF size) : width(size.width()), height(size.height()) {}
    QSizeF toQSizeF() const { return {width, height}; }

    bool operator==(const CGSize&) const = default;

    double length() const { return std::sqrt(width * width + height * height); }
    double max() const { return width <= height ? height : width; }
    double min() const { return height < width ? height : width; }
    double aspect() const { return width / height; }
    // The scale at which `size` fits inside the receiver.
    double scaleThatFit(CGSize size) const;
    CGSize round() const { return {std::round(width), std::round(height)}; }
};

inline CGSize operator-(CGSize a, CGSize b) { return {a.width - b.width, a.height - b.height}; }
inline CGSize operator*(CGSize a, CGSize b) { return {a.width * b.width, a.height * b.height}; }
inline CGSize operator/(CGSize a, CGSize b) { return {a.width / b.width, a.height / b.height}; }
inline CGSize operator/(CGSize s, double k) { return {s.width / k, s.height / k}; }
