#pragma once

#include "KorUtils/Geometry/CGRect.h"

#include <QList>

#include <cmath>
#include <concepts>
#include <optional>

// Mapping between a value range and the unit range, and clamping into a range given in either
// order. Scalars work as numbers, points per axis.

template <std::floating_point T>
T lerp(T t, T min, T max)
{
    return (max - min) * t + min;
}

template <std::floating_point T>
T ilerp(T t, T min, T max)
{
    return (t - min) / (max - min);   // no guard for max == min
}

template <std::floating_point T>
T clamp(T v, T min, T max)
{
    const T upper = min <= max ? max : min;
    const T lower = max < min ? max : min;
    const T w = v <= lower ? lower : v;
    return upper < w ? upper : w;
}

inline CGPoint lerp(CGPoint t, CGPoint min, CGPoint max)
{
    return {lerp(t.x, min.x, max.x), lerp(t.y, min.y, max.y)};
}
inline CGPoint ilerp(CGPoint t, CGPoint min, CGPoint max)
{
    return {ilerp(t.x, min.x, max.x), ilerp(t.y, min.y, max.y)};
}
inline CGPoint clamp(CGPoint v, CGPoint min, CGPoint max)
{
    return {clamp(v.x, min.x, max.x), clamp(v.y, min.y, max.y)};
}

// Unit coordinates of the rectangle to its coordinates, and back.
CGPoint lerp(CGPoint point, const CGRect& rect);
CGPoint ilerp(CGPoint point, const CGRect& rect);
CGPoint clamp(CGPoint point, const CGRect& rect);
// The receiver read in unit coordinates of `rect` (lerp) or made into them (ilerp).
CGRect lerp(const CGRect& unit, const CGRect& rect);
CGRect ilerp(const CGRect& absolute, const CGRect& rect);

// The value rounded up to a multiple of step; none when the result is not a finite number that fits
// a 64-bit integer (a zero step among them).
std::optional<qint64> roundUp(double value, double step);

inline double toDegree(double radians) { return radians * 57.29577951308232; }
inline double toRadian(double degrees) { return degrees * 0.017453292519943295; }
inline float toDegree(float radians) { return radians * 57.295784f; }
inline float toRadian(float degrees) { return degrees * 0.017453292f; }
inline constexpr float deg2rad = 0.017453292f;

// Over the first three elements only.
template <std::floating_point T>
T dot(const T* a, const T* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <std::floating_point T>
T dot(const QList<T>& a, const QList<T>& b)
{
    return dot(a.constData(), b.constData());
}
template <std::floating_point T>
T norm(const QList<T>& v)
{
    return std::sqrt(dot(v, v));
}

// The value clamped into [lower, upper]; NaN gives lower.
inline float fit(float value, float lower, float upper)
{
    const float raised = (value < lower || std::isnan(value)) ? lower : value;
    return std::min(raised, upper);
}
