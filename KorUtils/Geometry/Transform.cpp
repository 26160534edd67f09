/*
 * Implements the float vectors, quaternions and column-major 4×4 matrices of the 3-D views, plus
 * matrix JSON coding, hashing and ray–plane helpers. Matrices act on column vectors, so A * B
 * applies B first. An affine transform is split into a translation, per-column scales and an
 * orientation quaternion. setScale, aplyingOrientation and rotated rebuild it as translation ·
 * scale · rotation. getScaleVector reads the column lengths and getOrientation divides them out,
 * so both expect non-zero columns.
 */
#include "KorUtils/Geometry/Transform.h"

#include "KorUtils/Geometry/Interpolation.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QHash>
#include <QJsonArray>

#include <cstring>

Float3 Float3::toRadian() const
{
    return {x * deg2rad, y * deg2rad, z * deg2rad};
}

Float3 simd3(CGPoint point, float z)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y), z};
}

Float3 simd3(CGSize size, float z)
{
    return {static_cast<float>(size.width), static_cast<float>(size.height), z};
}

Quatf Quatf::operator*(const Quatf& q) const
{
    // The vector part is (x, y, z) and w is the real part. The product is not commutative: the
    // receiver is the left factor.
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
}

Quatf Quatf::normalized() const
{
    const float squared = x * x + y * y + z * z + w * w;
    // A zero quaternion returns the identity instead of dividing by zero.
    if (squared == 0)
        return identity();
    const float inverse = 1.0f / std::sqrt(squared);
    return {x * inverse, y * inverse, z * inverse, w * inverse};
}

Quatf Quatf::rotated(float angle, Float3 axis) const
{
    const float s = std::sin(angle / 2);
    // The axis quaternion is the right factor, so the new turn happens about the axis in the
    // receiver's frame. Quatf{} rotated by π about (0,0,1) gives about (0,0,1,0).
    return (*this * Quatf{axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)}).normalized();
}

Float4x4 Float3x3::getMatrix_float4x4() const
{
    Float4x4 m;
    // The fourth column keeps the identity's (0,0,0,1), and the w of the first three columns is 0.
    for (int i = 0; i < 3; ++i)
        m.columns[i] = {columns[i].x, columns[i].y, columns[i].z, 0};
    return m;
}

Float4 Float4x4::operator*(const Float4& v) const
{
    // The result is the columns weighted by the vector's lanes.
    return columns[0] * v.x + columns[1] * v.y + columns[2] * v.z + columns[3] * v.w;
}

Float4x4 Float4x4::operator*(const Float4x4& b) const
{
    Float4x4 product;
    for (int i = 0; i < 4; ++i)
        product.columns[i] = *this * b.columns[i];
    return product;
}

Float4x4 Float4x4::orthographic(float width, float height, float zNear, float zFar)
{
    Float4x4 m;
    // x and y scale by 2/width and 2/height, so with width 4, x = 2 maps to 1.
    m.columns = {Float4{2 / width, 0, 0, 0}, Float4{0, 2 / height, 0, 0},
                 Float4{0, 0, 1 / (zNear - zFar), zNear / (zNear - zFar)}, Float4{0, 0, 0, 1}};
    return m;
}

Float4x4 Float4x4::makeRotate(float x, float y)
{
    const float sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    Float4x4 m;
    m.columns = {Float4{cy, 0, sy, 0}, Float4{sx * sy, cx, -sx * cy, 0}, Float4{-cx * sy, sx, cx * cy, 0},
                 Float4{0, 0, 0, 1}};
    return m;
}

Float4x4 Float4x4::makeTranslation(float x, float y, float z)
{
    Float4x4 m;
    // Only c3 changes from the identity, so the matrix moves points with w = 1 and leaves
    // directions with w = 0 alone.
    m.columns[3] = {x, y, z, 1};
    return m;
}

Float4x4 Float4x4::makeScale(float x, float y, float z)
{
    Float4x4 m;
    m.columns[0].x = x;
    m.columns[1].y = y;
    m.columns[2].z = z;
    return m;
}

Float4x4 Float4x4::rotation(const Quatf& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Float4x4 m;
    // This is the rotation matrix of a unit quaternion, written column by column. The identity
    // quaternion gives the identity matrix.
    m.columns[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0};
    m.columns[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0};
    m.columns[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
    return m;
}

Float4x4 Float4x4::eulerAngles(float x, float y, float z)
{
    const Float3 radians = Float3{x, y, z}.toRadian();
    // Each quaternion starts from the identity and uses a unit axis, so every factor is a plain
    // axis rotation.
    const Quatf pitch = Quatf{}.rotated(radians.x, {1, 0, 0});
    const Quatf yaw = Quatf{}.rotated(radians.y, {0, 1, 0});
    const Quatf roll = Quatf{}.rotated(radians.z, {0, 0, 1});
    return rotation(pitch) * rotation(yaw) * rotation(roll);
}

Float3 Float4x4::getScaleVector() const
{
    // Under translation · scale · rotation, the rotation columns have length one. Scale(2,3,4)
    // composed with any rotation therefore reads back as (2,3,4).
    return {columns[0].xyz().length(), columns[1].xyz().length(), columns[2].xyz().length()};
}

Float4x4 Float4x4::getScale() const
{
    const Float3 s = getScaleVector();
    return makeScale(s.x, s.y, s.z);
}

namespace {

// The quaternion of a 3×3 block read as it is; m[i][j] is row j of column i.
Quatf quaternionOf(const std::array<Float3, 3>& c)
{
    const float m00 = c[0].x, m01 = c[0].y, m02 = c[0].z;
    const float m10 = c[1].x, m11 = c[1].y, m12 = c[1].z;
    const float m20 = c[2].x, m21 = c[2].y, m22 = c[2].z;
    // With a non-negative trace, r is at least 2. Otherwise the branch is chosen by the largest
    // diagonal entry, which keeps r large enough to divide by.
    if (m00 + m11 + m22 >= 0) {
        const float r = 2 * std::sqrt(1 + m00 + m11 + m22);
        return {(m12 - m21) / r, (m20 - m02) / r, (m01 - m10) / r, r / 4};
    }
    if (m00 >= m11 && m00 >= m22) {
        const float r = 2 * std::sqrt(1 + m00 - m11 - m22);
        return {r / 4, (m01 + m10) / r, (m02 + m20) / r, (m12 - m21) / r};
    }
    if (m11 >= m22) {
        const float r = 2 * std::sqrt(1 + m11 - m00 - m22);
        return {(m01 + m10) / r, r / 4, (m12 + m21) / r, (m20 - m02) / r};
    }
    const float r = 2 * std::sqrt(1 + m22 - m00 - m11);
    return {(m02 + m20) / r, (m12 + m21) / r, r / 4, (m01 - m10) / r};
}

} // namespace

Quatf Float4x4::getOrientation() const
{
    const Float3 s = getScaleVector();
    // Dividing each column by its length leaves only the rotation before the quaternion is read.
    return quaternionOf({columns[0].xyz() * (1 / s.x), columns[1].xyz() * (1 / s.y), columns[2].xyz() * (1 / s.z)})
        .normalized();
}

std::array<float, 6> Float4x4::orientationVectors() const
{
    // These are the xyz of the first two columns, the transformed x and y axes.
    return {columns[0].x, columns[0].y, columns[0].z, columns[1].x, columns[1].y, columns[1].z};
}

Float3 Float4x4::multiply(Float3 v) const
{
    // w = 1, so the translation in c3 is added.
    return (*this * v.simd4()).xyz();
}

void Float4x4::setScale(Float3 vector)
{
    *this = getTranslation() * makeScale(vector.x, vector.y, vector.z) * rotation(getOrientation());
}

Float4x4 Float4x4::aplyingOrientation(const Quatf& q) const
{
    const Float3 s = getScaleVector();
    // Position and column scales are kept, and the orientation is replaced by q.
    return getTranslation() * makeScale(s.x, s.y, s.z) * rotation(q);
}

Float4x4 Float4x4::rotated(float angle, Float3 axis) const
{
    // The quaternion is read from the columns as they stand, turned by Quatf::rotated, and put
    // back with the current position and scale.
    const Quatf q0 = quaternionOf({columns[0].xyz(), columns[1].xyz(), columns[2].xyz()});
    return aplyingOrientation(q0.rotated(angle, axis));
}

Float4x4 Float4x4::rotateToAlignZVectorWithFloor() const
{
    Float3 forward = columns[2].xyz() * -1.0f;
    // Setting y to 0 flattens the heading onto the floor. A receiver looking straight up or down
    // leaves a zero vector here, and normalising it gives NaN.
    forward.y = 0;
    // Looking along forward with (0, 1, 0) up and −Z as the front.
    const Float3 back = forward.normalized() * -1.0f;
    // right = up × back; the cross product is then normalised.
    const Float3 right = Float3{0, 1, 0}.cross(back).normalized();
    // back and right are unit and perpendicular, so up needs no normalising and comes out as
    // (0,1,0).
    const Float3 up = back.cross(right);
    Float4x4 m;
    m.columns = {Float4{right.x, right.y, right.z, 0}, Float4{up.x, up.y, up.z, 0}, Float4{back.x, back.y, back.z, 0},
                 getPosition().simd4()};
    return m;
}

bool Float4x4::isInvalid() const
{
    // One NaN or infinite entry among the sixteen is enough to make the matrix invalid.
    for (const Float4& c : columns) {
        for (const float value : {c.x, c.y, c.z, c.w}) {
            if (!std::isfinite(value))
                return true;
        }
    }
    return false;
}

QString Float4x4::debugPrint() const
{
    QString text = QStringLiteral("\n");
    for (const Float4& c : columns)
        text += QString::asprintf("%0.4f, %0.4f, %0.4f, %0.4f\n", c.x, c.y, c.z, c.w);
    return text;
}

QJsonObject Float4x4::toJson() const
{
    QJsonObject json;
    for (int i = 0; i < 4; ++i) {
        const Float4& c = columns[i];
        // The keys are column1 to column4, each an array of four encoded floats.
        json.insert(QStringLiteral("column%1").arg(i + 1),
                    QJsonArray{JsonCoding::encode(c.x), JsonCoding::encode(c.y), JsonCoding::encode(c.z),
                               JsonCoding::encode(c.w)});
    }
    return json;
}

Float4x4 Float4x4::fromJson(const QJsonObject& json)
{
    Float4x4 m;
    for (int i = 0; i < 4; ++i) {
        const QString key = QStringLiteral("column%1").arg(i + 1);
        const QJsonValue column = json.value(key);
        // A missing key yields a non-array value, so it raises the same error, naming the key.
        if (!column.isArray() || column.toArray().size() != 4)
            throw JsonDecodingError(QStringLiteral("Expected four numbers under %1.").arg(key));
        const QJsonArray values = column.toArray();
        m.columns[i] = {JsonCoding::decode<float>(values[0]), JsonCoding::decode<float>(values[1]),
                        JsonCoding::decode<float>(values[2]), JsonCoding::decode<float>(values[3])};
    }
    return m;
}

size_t qHash(const Float4x4& matrix, size_t seed)
{
    std::array<quint32, 16> bits{};
    int i = 0;
    for (const Float4& c : matrix.columns) {
        for (const float value : {c.x, c.y, c.z, c.w}) {
            const float positiveZero = value + 0.0f;   // −0 hashes like 0
            // memcpy copies the float's bit pattern into the array, so the hash works on bits
            // rather than numeric values.
            std::memcpy(&bits[i++], &positiveZero, sizeof(float));
        }
    }
    return qHashRange(bits.begin(), bits.end(), seed);
}

float distance(Float3 start, Float3 direction, Float3 pointOnPlane, Float3 planeNormal)
{
    // t = ((p0 − start)·n) / (direction·n). For start at the origin, direction (0,0,1), plane
    // point (0,0,5) and normal (0,0,1), t is 5.
    return (pointOnPlane - start).dot(planeNormal) / direction.dot(planeNormal);
}

Float3 pointOnPlane(Float3 start, Float3 direction, Float3 point, Float3 planeNormal)
{
    float t = distance(start, direction, point, planeNormal);
    if (std::fabs(t) > 100)
        t = 100;
    return start + direction * t;
}

SinCos sincos(float x)
{
    float s = 0, c = 0;
    ::sincosf(x, &s, &c);
    return {s, c};
}
