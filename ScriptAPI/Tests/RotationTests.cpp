/*
 * Checks quaternion and matrix arithmetic, including its behaviour on NaN, signed zero, non-unit
 * rotations and bad indices. The first two tests call plain arithmetic; the others first start the
 * runtime with fake math bindings, which boxing, exceptions and the conversions need. Equals on a
 * boxed value is used where a result must match component by component, and RotationTestNear where
 * rounding is expected. The tests share no changing state of their own, so their order does not
 * matter.
 */
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using KavelEngine::Matrix4x4;
using KavelEngine::Quaternion;
using KavelEngine::Vector3;
using KavelEngine::Vector4;

namespace
{
const float kRotationTestNaN = std::numeric_limits<float>::quiet_NaN();

// The bound is inclusive, so a tolerance of 0 demands equal components. A NaN in either vector
// fails.
void RotationTestNear(Vector3 actual, Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The digits in a field name are row, then column. The braces zero the elements off the diagonal.
Matrix4x4 RotationTestDiagonal(float a, float b, float c, float d)
{
    Matrix4x4 m{};
    m.m00 = a;
    m.m11 = b;
    m.m22 = c;
    m.m33 = d;
    return m;
}
} // namespace

// At most one turn is added or removed, so 725 becomes 365 and not 5. There is some slack around
// the limits: -0.01 wraps to 359.99, while -0.005 stays as it is.
TEST(QuaternionTest, WrapEulerDegreesTakesOneStep)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{-90.0f, 270.0f},   {-0.01f, 359.99f},  {360.001f, 0.001f},   {725.0f, 365.0f},
                          {-0.005f, -0.005f}, {-0.001f, -0.001f}, {359.994f, 359.994f}, {10.0f, 10.0f}};
    for (const Case& c : cases)
    {
        Vector3 wrapped = Quaternion::WrapEulerDegrees(Vector3{c.in, c.in, c.in});
        EXPECT_NEAR(wrapped.x, c.out, 1e-3f) << c.in;
        EXPECT_EQ(wrapped.x, wrapped.z);
    }
    EXPECT_TRUE(std::isnan(Quaternion::WrapEulerDegrees(Vector3{kRotationTestNaN, 0.0f, 0.0f}).x));
}

TEST(QuaternionTest, InequalityComparesTheDotProduct)
{
    struct Case
    {
        Quaternion a, b;
        bool differs;
    };
    const Quaternion identity = Quaternion::get_identity();
    const Case cases[] = {
        {identity, identity, false},
        {{0.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.5f}, true}, // squared length 0.25
        {{kRotationTestNaN, 0.0f, 0.0f, 1.0f}, identity, false},
        {identity, {0.0f, 0.0f, 1.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a != c.b, c.differs);
}

TEST(QuaternionTest, ProductsWithTheIdentityAndZero)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    const Quaternion q{0.1f, -0.2f, 0.3f, 0.9f};
    EXPECT_TRUE((Quaternion::get_identity() * q).Equals(srt::Box(q)));
    Vector3 zero = q * Vector3{};
    EXPECT_TRUE(zero.Equals(srt::Box(Vector3{})));
    // Hamilton product of i and j is k.
    Quaternion k = Quaternion{1.0f, 0.0f, 0.0f, 0.0f} * Quaternion{0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(k.Equals(srt::Box(Quaternion{0.0f, 0.0f, 1.0f, 0.0f})));
    // A non-unit rotation scales.
    Vector3 scaled = Quaternion{0.0f, 0.0f, 0.0f, 2.0f} * Vector3{1.0f, 0.0f, 0.0f};
    // The x component stays 1. In the rotation formula used, w appears only in products with x, y
    // or z, which are zero here; multiplying out q * v * conjugate would give 4 instead.
    EXPECT_EQ(scaled.x, 1.0f);
}

TEST(QuaternionTest, HashAndEqualsFollowTheComponents)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // Only w contributes, because the hash of 0.0f is 0. The bits of 1.0f are 0x3F800000, and
    // shifted right by one they give 0x1FC00000.
    EXPECT_EQ(static_cast<uint32_t>((Quaternion{0.0f, 0.0f, 0.0f, 1.0f}).GetHashCode()), 0x1FC00000u);
    Quaternion n{kRotationTestNaN, 0.0f, 0.0f, 1.0f};
    // Equals treats a NaN component as equal to itself, unlike the == operator on floats. The next
    // check shows that the boxed type counts too: a Vector4 with the same four numbers is not
    // equal.
    EXPECT_TRUE(n.Equals(srt::Box(n)));
    EXPECT_FALSE(n.Equals(srt::Box(Vector4{kRotationTestNaN, 0.0f, 0.0f, 1.0f})));
}

TEST(QuaternionTest, EulerConversionsGoThroughTheBindingsInRadians)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    // Given as bits so that the products below are exactly the floats the conversion must pass on;
    // EXPECT_EQ allows no rounding difference.
    const float degToRad = std::bit_cast<float>(0x3C8EFA35u);
    Quaternion::Euler(90.0f, -45.0f, 30.0f);
    EXPECT_EQ(math_test::LastEulerCalls().fromRadians[0], 90.0f * degToRad);
    EXPECT_EQ(math_test::LastEulerCalls().fromRadians[1], -45.0f * degToRad);
    EXPECT_EQ(math_test::LastEulerCalls().fromRadians[2], 30.0f * degToRad);

    RotationTestNear(Quaternion::Euler(0.0f, 0.0f, 90.0f) * Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f},
                     1e-6f);
    struct Case
    {
        Vector3 in, out;
    };
    // Angles go to a quaternion and back. A negative angle returns in its positive form: -30 + 360
    // = 330.
    const Case cases[] = {{{10.0f, 20.0f, 30.0f}, {10.0f, 20.0f, 30.0f}},
                          {{-30.0f, 0.0f, 0.0f}, {330.0f, 0.0f, 0.0f}},
                          {{0.0f, -30.0f, 0.0f}, {0.0f, 330.0f, 0.0f}},
                          {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
        RotationTestNear(Quaternion::Euler(c.in).get_eulerAngles(), c.out, 2e-3f);
    // A near-zero quaternion counts as the identity.
    RotationTestNear((Quaternion{0.0f, 0.0f, 0.0f, 0.0f}).get_eulerAngles(), Vector3{}, 0.0f);
}

// The vector part changes sign and nothing is divided by the squared length. For (1, 2, 3, 4) that
// length is 30, yet the components come back at full size, and w = 2 stays 2.
TEST(QuaternionTest, InverseIsTheConjugate)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Quaternion inverse = Quaternion::Inverse(Quaternion{0.0f, 0.0f, 0.0f, 2.0f});
    EXPECT_TRUE(inverse.Equals(srt::Box(Quaternion{0.0f, 0.0f, 0.0f, 2.0f})));
    Quaternion r = Quaternion::Inverse(Quaternion{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_TRUE(r.Equals(srt::Box(Quaternion{-1.0f, -2.0f, -3.0f, 4.0f})));
}

TEST(Matrix4x4Test, IdentityColumnsAndPoints)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    const Matrix4x4 id = Matrix4x4::get_identity();
    Vector3 p{1.5f, -2.0f, 3.0f};
    EXPECT_TRUE(id.MultiplyPoint3x4(p).Equals(srt::Box(p)));
    EXPECT_TRUE(id.GetColumn(3).Equals(srt::Box(Vector4{0.0f, 0.0f, 0.0f, 1.0f})));
    // Column 4 would begin at storage index 16 and column -1 at -4, both outside the 16 elements.
    // The first 32 characters are the exception's type and colon, so the message text is left
    // open.
    for (int32_t column : {4, -1})
        EXPECT_EQ(math_test::RaisedBy([&] { id.GetColumn(column); }).substr(0, 32), "System.IndexOutOfRangeException:")
            << column;
}

TEST(Matrix4x4Test, IndexersCheckOnlyTheStorageIndex)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Matrix4x4 m{};
    // Storage runs column by column: the index is row + column * 4, so (1, 2) is element 9.
    m.set_Item(1, 2, 7.0f);
    EXPECT_EQ(m.m12, 7.0f);
    EXPECT_EQ(m.get_Item(9), 7.0f);
    m.m01 = 5.0f;
    EXPECT_EQ(m.get_Item(4, 0), 5.0f); // (4, 0) is storage index 4: element (0, 1)
    for (int32_t index : {16, -1})
    {
        EXPECT_NE(math_test::RaisedBy([&] { m.get_Item(index); }), "");
        EXPECT_NE(math_test::RaisedBy([&] { m.set_Item(index, 1.0f); }), "");
    }
    // SetRow writes what it reaches before the first bad index.
    Matrix4x4 partial{};
    // Row 5 reaches the indices 5, 9, 13 and 17. The first three exist and are written before 17
    // raises, so a failed call leaves the matrix partly changed.
    EXPECT_NE(math_test::RaisedBy([&] { partial.SetRow(5, Vector4{1.0f, 2.0f, 3.0f, 4.0f}); }), "");
    EXPECT_EQ(partial.get_Item(5), 1.0f);
    EXPECT_EQ(partial.get_Item(9), 2.0f);
    EXPECT_EQ(partial.get_Item(13), 3.0f);
    Matrix4x4 row{};
    row.SetRow(2, Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(row.m23, 4.0f);
}

TEST(Matrix4x4Test, InverseAndTRSThroughTheBindings)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Matrix4x4 zero{};
    // A zero matrix has no inverse, and the result is a zero matrix rather than an exception.
    EXPECT_TRUE(Matrix4x4::Inverse(zero).Equals(srt::Box(Matrix4x4{})));
    Matrix4x4 inverse = RotationTestDiagonal(2.0f, 4.0f, 8.0f, 1.0f).get_inverse();
    // The factors are powers of two, so their reciprocals are exact floats and can be compared
    // without a tolerance.
    EXPECT_TRUE(inverse.Equals(srt::Box(RotationTestDiagonal(0.5f, 0.25f, 0.125f, 1.0f))));

    Matrix4x4 trs = Matrix4x4::TRS(Vector3{1.0f, 2.0f, 3.0f}, Quaternion::get_identity(), Vector3{2.0f, 2.0f, 2.0f});
    // With no rotation the scale stands on the diagonal and the translation in the last column.
    Matrix4x4 expected = RotationTestDiagonal(2.0f, 2.0f, 2.0f, 1.0f);
    expected.m03 = 1.0f;
    expected.m13 = 2.0f;
    expected.m23 = 3.0f;
    EXPECT_TRUE(trs.Equals(srt::Box(expected)));
}

TEST(Matrix4x4Test, SignedZerosAreEqualButHashDifferently)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Matrix4x4 a = Matrix4x4::get_identity();
    Matrix4x4 b = a;
    b.m21 = -0.0f;
    // 0.0f and -0.0f compare equal but differ in the sign bit, which the hash picks up. Equal
    // matrices can therefore have different hashes here.
    EXPECT_TRUE(a.Equals(srt::Box(b)));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    b.m33 = kRotationTestNaN;
    Matrix4x4 c = b;
    EXPECT_TRUE(b.Equals(srt::Box(c)));
    EXPECT_FALSE(a.Equals(srt::Box(b)));
    EXPECT_EQ(static_cast<uint32_t>(Matrix4x4{}.GetHashCode()), 0u);
}

TEST(Matrix4x4Test, TextShowsRowByRow)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    Matrix4x4 m{};
    m.m01 = 2.0f;
    // Element (0, 1) appears second on the first line. Written in storage order it would open the
    // second line, since its index is 4. Tabs separate the columns, and the last row ends with a
    // newline too.
    EXPECT_EQ(srt::StringToUTF8(m.ToString()), "0\t2\t0\t0\n0\t0\t0\t0\n0\t0\t0\t0\n0\t0\t0\t0\n");
}
