#pragma once

#include "KorUtils/Geometry/CGPoint.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <cmath>

// Small 32-bit float vectors, quaternions and 4×4 affine transforms for the family's 3-D views.
// A matrix is four columns c0…c3 and acts on column vectors; an affine transform keeps its
// translation in c3. Affine transforms are re-assembled as translation · scale · rotation.

struct Float3 {
    float x = 0;
    float y = 0;
    float z = 0;

    bool operator==(const Float3&) const = default;
    float dot(Float3 o) const { return (x * o.x + y * o.y) + z * o.z; }
    float length() const { return std::sqrt(dot(*this)); }
    Float3 normalized() const { return *this * (1.0f / length()); }
    Float3 cross(Float3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    friend Float3 operator+(Float3 a, Float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Float3 operator-(Float3 a, Float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Float3 operator*(Float3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

    struct Float4 simd4() const;   // (x, y, z, 1)
    CGPoint cgPoint() const { return {x, y}; }
    Float3 toRadian() const;       // each lane × 0.017453292
};

struct Float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    bool operator==(const Float4&) const = default;
    Float3 xyz() const { return {x, y, z}; }
    void setXyz(Float3 v) { x = v.x, y = v.y, z = v.z; }
    friend Float4 operator+(Float4 a, Float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    friend Float4 operator*(Float4 a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }
};

inline Float4 Float3::simd4() const
{
    return {x, y, z, 1};
}

Float3 simd3(CGPoint point, float z = 0);   // (x, y) rounded to 32-bit, then z
Float3 simd3(CGSize size, float z);

// A rotation as a unit quaternion (x, y, z, w), w being the real part.
struct Quatf {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    bool operator==(const Quatf&) const = default;
    static Quatf identity() { return {}; }
    Quatf operator*(const Quatf& q) const;   // Hamilton product, the receiver on the left
    Quatf normalized() const;                // the identity for a zero quaternion
    // normalize(self ⊗ (axis·sin(angle/2), cos(angle/2))); the axis is not normalised; a zero result
    // gives the identity.
    Quatf rotated(float angle, Float3 axis) const;
    void rotate(float angle, Float3 axis) { *this = rotated(angle, axis); }
};

struct Float3x3 {
    std::array<Float3, 3> columns;
    struct Float4x4 getMatrix_float4x4() const;
};

struct Float4x4 {
    std::array<Float4, 4> columns{Float4{1, 0, 0, 0}, Float4{0, 1, 0, 0}, Float4{0, 0, 1, 0}, Float4{0, 0, 0, 1}};

    bool operator==(const Float4x4&) const = default;
    Float4x4 operator*(const Float4x4& b) const;   // b is applied first
    Float4 operator*(const Float4& v) const;

    static Float4x4 identity() { return {}; }
    static Float4x4 orthographic(float width, float height, float zNear, float zFar);
    static Float4x4 makeRotate(float x, float y);   // R_Y(−y) · R_X(−x)
    static Float4x4 makeTranslation(float x, float y, float z);
    static Float4x4 makeTranslation(Float3 vector) { return makeTranslation(vector.x, vector.y, vector.z); }
    static Float4x4 makeScale(float x, float y, float z);
    static Float4x4 rotation(const Quatf& q);
    // Pitch, yaw and roll in degrees; roll is applied first, then yaw, then pitch.
    static Float4x4 eulerAngles(float x, float y, float z);

    Float4x4 getTranslation() const { return makeTranslation(getPosition()); }
    Float3 getPosition() const { return columns[3].xyz(); }
    Float4x4 getScale() const;
    Float3 getScaleVector() const;
    Quatf getOrientation() const;   // the rotation with the column scales taken out
    std::array<float, 6> orientationVectors() const;
    Float3 multiply(Float3 v) const;   // the point v with w = 1, no perspective division
    void setTranslation(Float3 v) { columns[3].setXyz(v); }
    void translate(Float3 v) { columns[3].setXyz(columns[3].xyz() + v); }
    void setScale(Float3 vector);
    Float4x4 aplyingOrientation(const Quatf& q) const;
    Float4x4 rotated(float angle, Float3 axis) const;   // about the axis in the local frame
    // Same position, no scale, −Z along the horizontal heading of the receiver, Y straight up.
    Float4x4 rotateToAlignZVectorWithFloor() const;
    bool isInvalid() const;
    QString debugPrint() const;   // one line per column, "%0.4f" each

    // {"column1": [x, y, z, w], … "column4": […]}; fromJson throws JsonDecodingError.
    QJsonObject toJson() const;
    static Float4x4 fromJson(const QJsonObject& json);
};

size_t qHash(const Float4x4& matrix, size_t seed = 0);

// A ray of a 3-D view.
struct SIMDRay {
    Float3 origin;
    Float3 direction;
};

// The ray parameter t where start + t·direction meets the plane.
float distance(Float3 start, Float3 direction, Float3 pointOnPlane, Float3 planeNormal);
// start + direction·t, with t limited to 100 when |t| > 100.
Float3 pointOnPlane(Float3 start, Float3 direction, Float3 pointOnPlane, Float3 planeNormal);

struct SinCos {
    float sin = 0;
    float cos = 0;
};
SinCos sincos(float x);
