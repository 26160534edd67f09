/*
 * Maps points and rectangles between a rectangle's coordinates and its unit square. Bounds are
 * read through minX, maxX, minY and maxY, so a rectangle with a negative size maps like its
 * standardised form. roundUp turns a ceiling taken in doubles into a range-checked 64-bit integer.
 */
#include "KorUtils/Geometry/Interpolation.h"

#include <limits>

CGPoint lerp(CGPoint point, const CGRect& rect)
{
    // For rect (10,20,100,50) and unit point (0.5,1), the result is (60,70).
    return {rect.minX() + point.x * (rect.maxX() - rect.minX()), rect.minY() + point.y * (rect.maxY() - rect.minY())};
}

CGPoint ilerp(CGPoint point, const CGRect& rect)
{
    return {(point.x - rect.minX()) / (rect.maxX() - rect.minX()),
            (point.y - rect.minY()) / (rect.maxY() - rect.minY())};
}

CGPoint clamp(CGPoint point, const CGRect& rect)
{
    return clamp(point, CGPoint(rect.minX(), rect.minY()), CGPoint(rect.maxX(), rect.maxY()));
}

CGRect lerp(const CGRect& unit, const CGRect& rect)
{
    // Only the two corner points are mapped. The size of the result is their difference.
    const CGPoint low = lerp(CGPoint(unit.minX(), unit.minY()), rect);
    const CGPoint high = lerp(CGPoint(unit.maxX(), unit.maxY()), rect);
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

CGRect ilerp(const CGRect& absolute, const CGRect& rect)
{
    const CGPoint low = ilerp(CGPoint(absolute.minX(), absolute.minY()), rect);
    const CGPoint high = ilerp(CGPoint(absolute.maxX(), absolute.maxY()), rect);
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

std::optional<qint64> roundUp(double value, double step)
{
    // For value 7 and step 5, ceil(1.4) is 2, so the result is 10. A zero step makes 7/0 infinite,
    // which the check below refuses.
    const double rounded = std::ceil(value / step) * step;
    // 2^63 is the first double outside the range; every double below it fits.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}
