#pragma once

#include "KorUtils/Geometry/CGPoint.h"

#include <QRectF>

#include <algorithm>

// A rectangle of the plane; its bounds are read on the standardised rectangle, so a negative
// width or height flips which edge is the minimum.
struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(double x, double y, double width, double height) : origin(x, y), size(width, height) {}
    explicit CGRect(QRectF rect) : CGRect(rect.x(), rect.y(), rect.width(), rect.height()) {}
    QRectF toQRectF() const { return {origin.x, origin.y, size.width, size.height}; }

    bool operator==(const CGRect&) const = default;

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
};
