/*
 * Checks Float4x4, a 4×4 float matrix stored as four Float4 columns. The builders are compared
 * with hand-worked columns, and scale and orientation are split off and replaced. The tests also
 * cover levelling, the debug text, hashing, validity, the JSON form and its failures, and
 * ray–plane intersection with its limit on the ray parameter. expectTransformNear compares element
 * by element with a float tolerance.
 */
#include "KorUtils/Geometry/Transform.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr float halfPi = std::numbers::pi_v<float> / 2;

// The column index is traced, so a failure names the column that differs.
void expectTransformNear(const Float4x4& m, const Float4x4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(m.columns[i].x, expected.columns[i].x, tolerance);
        EXPECT_NEAR(m.columns[i].y, expected.columns[i].y, tolerance);
        EXPECT_NEAR(m.columns[i].z, expected.columns[i].z, tolerance);
        EXPECT_NEAR(m.columns[i].w, expected.columns[i].w, tolerance);
    }
}

// Each argument becomes one column, in order, so the literals below read column by column.
Float4x4 fromColumns(Float4 c0, Float4 c1, Float4 c2, Float4 c3)
{
    Float4x4 m;
    m.columns = {c0, c1, c2, c3};
    return m;
}

} // namespace

TEST(TransformTest, BuildersGiveTheHandComputedColumns)
{
    // With near 0 and far 10, the z entry is -1/(10 − 0) = -0.1, and the translation column is (0,
    // 0, 0, 1).
    const Float4x4 ortho = Float4x4::orthographic(2, 2, 0, 10);
    EXPECT_EQ(ortho.columns[2], (Float4{0, 0, -0.1f, -0.0f}));
    EXPECT_EQ(ortho.columns[3], (Float4{0, 0, 0, 1}));
    EXPECT_EQ(Float4x4::makeRotate(0, 0), Float4x4::identity());
    // A pitch of halfPi sends the y axis (column 1) onto −z and the z axis (column 2) onto +y.
    const Float4x4 pitched = Float4x4::makeRotate(halfPi, 0);
    expectTransformNear(pitched, fromColumns({1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}));
    // A yaw of 90 degrees turns x onto −z.
    expectTransformNear(Float4x4::eulerAngles(0, 90, 0), fromColumns({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}));
    // Translation adds (1, 2, 3) to the point (1, 1, 1).
    EXPECT_EQ(Float4x4::makeTranslation({1, 2, 3}).multiply({1, 1, 1}), (Float3{2, 3, 4}));
}

TEST(TransformTest, ScaleAndOrientationAreTakenApartAndPutBackTogether)
{
    Float4x4 m = Float4x4::makeTranslation(1, 2, 3);
    // setScale rewrites the axis columns and leaves the translation column untouched.
    m.setScale({2, 2, 2});
    EXPECT_EQ(m.columns[0], (Float4{2, 0, 0, 0}));
    EXPECT_EQ(m.columns[3], (Float4{1, 2, 3, 1}));

    // A turn about z of 90 degrees with the first column three times as long.
    const Float4x4 turned = Float4x4::makeTranslation(5, 6, 7) * Float4x4::rotation(Quatf{}.rotated(halfPi, {0, 0, 1}))
                            * Float4x4::makeScale(3, 1, 1);
    // Swapping the orientation for identity keeps the per-axis scale (3, 1, 1) and the translation
    // (5, 6, 7). The scale must therefore be read from the column lengths before the rotation is
    // replaced.
    const Float4x4 reoriented = turned.aplyingOrientation(Quatf::identity());
    EXPECT_NEAR(reoriented.getScaleVector().x, 3, 1e-5f);
    expectTransformNear(reoriented, fromColumns({3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}));
    // A turn of θ about z has quaternion z = sin(θ/2) and w = cos(θ/2).
    const Quatf orientation = Float4x4::rotation(Quatf{}.rotated(halfPi, {0, 0, 1})).getOrientation();
    EXPECT_NEAR(orientation.z, std::sin(halfPi / 2), 1e-5f);
    EXPECT_NEAR(orientation.w, std::cos(halfPi / 2), 1e-5f);

    const Float4x4 rotation = Float4x4::rotation(Quatf{}.rotated(0.7f, {0, 1, 0}));
    // Rotating by 0 changes nothing. A quarter turn about z sends x to y and y to −x.
    expectTransformNear(rotation.rotated(0, {1, 2, 3}), rotation);
    expectTransformNear(Float4x4::identity().rotated(halfPi, {0, 0, 1}),
               fromColumns({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}));
    // A zero axis leaves the quaternion at identity instead of producing NaN.
    EXPECT_EQ(Quatf{}.rotated(1, {0, 0, 0}), Quatf::identity());
}

TEST(TransformTest, LevellingKeepsThePositionAndTheHeadingOnly)
{
    // Looking down at 45 degrees towards −z, scaled by 2, at (1, 2, 3).
    const Float4x4 tilted = Float4x4::makeTranslation(1, 2, 3) * Float4x4::makeScale(2, 2, 2)
                            * Float4x4::rotation(Quatf{}.rotated(-halfPi / 2, {1, 0, 0}));
    // Levelling removes both the 45° tilt and the scale of 2. The heading is already −z, so only
    // the translation (1, 2, 3) is left.
    expectTransformNear(tilted.rotateToAlignZVectorWithFloor(), Float4x4::makeTranslation(1, 2, 3));
}

TEST(TransformTest, PrintingHashingValidityAndTheJsonForm)
{
    // The debug text starts with a newline, then prints four rows of four values, each value with
    // four decimals.
    EXPECT_EQ(Float4x4::identity().debugPrint(),
              QStringLiteral("\n1.0000, 0.0000, 0.0000, 0.0000\n0.0000, 1.0000, 0.0000, 0.0000\n"
                             "0.0000, 0.0000, 1.0000, 0.0000\n0.0000, 0.0000, 0.0000, 1.0000\n"));
    // A default matrix is valid, and one infinite element is enough to make it invalid.
    Float4x4 broken;
    EXPECT_FALSE(broken.isInvalid());
    broken.columns[2].w = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(broken.isInvalid());
    Float4x4 negativeZero;
    negativeZero.columns[3].x = -0.0f;
    // A default matrix with -0.0 set must hash like the identity.
    EXPECT_EQ(qHash(negativeZero), qHash(Float4x4::identity()));

    // toJson writes keys column1 to column4, each an array of four numbers.
    const QJsonObject json = Float4x4::identity().toJson();
    EXPECT_EQ(json.value(QStringLiteral("column4")).toArray(), (QJsonArray{0, 0, 0, 1}));
    EXPECT_EQ(Float4x4::fromJson(json), Float4x4::identity());
    // Values that floats cannot hold exactly, such as 0.1f, must still survive the round trip
    // unchanged.
    const Float4x4 moved = Float4x4::makeTranslation(0.1f, -2.5f, 1e-3f);
    EXPECT_EQ(Float4x4::fromJson(moved.toJson()), moved);
    // A missing column, or a column of only three numbers, throws JsonDecodingError.
    QJsonObject missing = json;
    missing.remove(QStringLiteral("column2"));
    EXPECT_THROW(Float4x4::fromJson(missing), JsonDecodingError);
    QJsonObject shortColumn = json;
    shortColumn.insert(QStringLiteral("column1"), QJsonArray{1, 0, 0});
    EXPECT_THROW(Float4x4::fromJson(shortColumn), JsonDecodingError);
}

TEST(TransformTest, RaysMeetPlanes)
{
    const Float3 start{0, 0, 0}, down{0, -1, 0}, floorPoint{0, -2, 0}, up{0, 1, 0};
    // distance is the ray parameter t to the plane: 2 downward, and -2 when the ray points away,
    // so the plane is behind the start.
    EXPECT_EQ(distance(start, down, floorPoint, up), 2.0f);
    EXPECT_EQ(distance(start, down * -1.0f, floorPoint, up), -2.0f);   // behind the start
    EXPECT_EQ(pointOnPlane(start, down, floorPoint, up), (Float3{0, -2, 0}));
    // t = 0.25/0.001 = 250 is limited to 100, so the point is 100 · (0, -0.001, 0) = (0, -0.1, 0).
    EXPECT_EQ(pointOnPlane(start, down * 0.001f, Float3{0, -0.25f, 0}, up), (Float3{0, -0.025f, 0}) * 4.0f);
    // Parallel to the plane: t is infinite and limited to 100; −250 is limited to +100 as well.
    EXPECT_EQ(pointOnPlane(start, Float3{1, 0, 0}, floorPoint, up), (Float3{100, 0, 0}));
    // t = -2.5/0.01 = -250 becomes +100, so y = 100 · 0.01 = 1.
    EXPECT_EQ(pointOnPlane(start, Float3{0, 0.01f, 0}, Float3{0, -2.5f, 0}, up).y, 1.0f);
    const SinCos sc = sincos(halfPi);
    EXPECT_NEAR(sc.sin, 1, 1e-6f);
    EXPECT_NEAR(sc.cos, 0, 1e-6f);
}
