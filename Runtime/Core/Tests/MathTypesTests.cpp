/*
 * Checks the matrix, quaternion, colour, half-float, spherical harmonics and random number code
 * against values worked out by hand or by an independent route. Most tests walk a small table of
 * cases and compare with a tolerance, or exactly where the arithmetic allows it. Expected matrices
 * are written row by row and converted by MatrixFrom, since storage is column-major. Rotations are
 * compared as matrices through RotationOf where two quaternions or sets of angles could describe
 * the same turn. Outputs are often preset to a recognisable value, so that a result left
 * unwritten, or written when it should not be, shows up.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
// Takes a reference to an array of exactly 16 floats, so a shorter table does not compile.
// Literals read in the usual row order: element 7 is row 1, column 3, and ends up at m[13].
Matrix4x4f MatrixFrom(const float (&rowMajor)[16])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rowMajor[r * 4 + c];
    return m;
}

void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float epsilon)
{
    // The index runs over storage order, so the message turns it back into a row and column:
    // element 13 is row 1, column 3. An epsilon of 0 demands equal values.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], epsilon)
            << "element " << i << " (row " << i % 4 << ", column " << i / 4 << ")";
}

void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << i;
}

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float epsilon)
{
    EXPECT_NEAR(expected.x, actual.x, epsilon);
    EXPECT_NEAR(expected.y, actual.y, epsilon);
    EXPECT_NEAR(expected.z, actual.z, epsilon);
}

// Axis rotations built directly from sines and cosines, independently of the
// quaternion code.
Matrix4x4f AxisRotation(int axis, float angle)
{
    // The two axes being turned follow the fixed one cyclically. For axis 1 they are a = 2 and b =
    // 0, which puts -s at row 2, column 0 and s at row 0, column 2, so the sign comes out right
    // for y as well.
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix4x4f m;
    m.SetIdentity();
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m.Get(a, a) = c;
    m.Get(a, b) = -s;
    m.Get(b, a) = s;
    m.Get(b, b) = c;
    return m;
}

Matrix4x4f RotationOf(const Quaternionf& q)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m;
}

// This list and kOrderAxes are matched by position, so an entry moved in one must move in the
// other.
const RotationOrder kAllOrders[] = {OrderXYZ, OrderXZY, OrderYZX, OrderYXZ, OrderZXY, OrderZYX};
// The axes of each order in the order they act on a vector.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
} // namespace

TEST(MathTypes, MatricesAreColumnMajorAndApplyTheRightFactorFirst)
{
    Matrix4x4f t, r, s;
    // The translation is the fourth column, elements 12 to 14 of the storage; a row-major layout
    // would have it at 3, 7 and 11.
    t.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(t[12], 1.0f);
    EXPECT_EQ(t[13], 2.0f);
    EXPECT_EQ(t[14], 3.0f);
    EXPECT_EQ(t.Get(0, 3), 1.0f);

    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, -1.2f, 0.7f));
    r.SetTR(Vector3f(0.0f, 0.0f, 0.0f), q);
    s.SetScale(Vector3f(2.0f, 3.0f, -1.0f));

    // T·R·S scales first, then rotates, then translates.
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), q, Vector3f(2.0f, 3.0f, -1.0f));
    // Both routes must agree: the product of the three matrices and the direct setter. The
    // negative z scale also covers a mirrored transform.
    ExpectMatrixNear(t * r * s, trs, 1e-6f);
    const Vector3f p(0.5f, -4.0f, 2.0f);
    const Vector3f expected = t.MultiplyPoint3(r.MultiplyPoint3(s.MultiplyPoint3(p)));
    ExpectVectorNear(expected, trs.MultiplyPoint3(p), 1e-5f);

    // Translate and Scale multiply on the right.
    Matrix4x4f translated = trs, scaled = trs, tr, sc;
    // Multiplying on the right means the offset is taken in the matrix's own space: it is scaled
    // and rotated by trs before it reaches the position column.
    translated.Translate(Vector3f(4.0f, 5.0f, 6.0f));
    ExpectMatrixNear(trs * tr.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f)), translated, 1e-5f);
    scaled.Scale(Vector3f(0.5f, 2.0f, 3.0f));
    ExpectMatrixNear(trs * sc.SetScale(Vector3f(0.5f, 2.0f, 3.0f)), scaled, 1e-6f);

    // The affine product agrees, also written over one of its inputs.
    Matrix4x4f affine;
    MultiplyAffineMatrices(trs, translated, affine);
    ExpectMatrixNear(trs * translated, affine, 1e-4f);
    // The output is the left input here. The zero tolerance requires the same values as with a
    // separate output, so no element may be read after it has been overwritten.
    Matrix4x4f aliased = trs;
    MultiplyAffineMatrices(aliased, translated, aliased);
    ExpectMatrixNear(affine, aliased, 0.0f);

    // Basis setters.
    Matrix4x4f basis, transposed;
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9);
    basis.SetPositionAndBasis(Vector3f(10, 11, 12), x, y, z);
    EXPECT_EQ(basis.GetAxisY(), y);
    EXPECT_EQ(basis.GetPosition(), Vector3f(10, 11, 12));
    EXPECT_EQ(basis.Get(3, 3), 1.0f);
    transposed.SetBasisTransposed(x, y, z);
    // All 16 elements are compared below, so the position set earlier must not survive SetBasis.
    basis.SetBasis(x, y, z);
    // Transpose changes basis itself and returns it. The comparison on the next line depends on
    // that, because it expects basis to be transposed by then.
    EXPECT_EQ(basis.Transpose()[0], transposed[0]);
    ExpectMatrixNear(basis, transposed, 0.0f);
}

TEST(MathTypes, ProjectionsFollowTheGLConventions)
{
    struct Case
    {
        const char* name;
        Matrix4x4f actual;
        float expected[16]; // row-major
    };
    Matrix4x4f frustum, ortho, perspective, cotan;
    frustum.SetFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 100.0f); // top is the third argument
    ortho.SetOrtho(-1.0f, 3.0f, -1.0f, 1.0f, 1.0f, 100.0f);     // bottom is the third argument
    perspective.SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    cotan.SetPerspectiveCotan(3.0f, 0.5f, 10.0f);
    // The depth terms are -(f + n) / (f - n) and -2fn / (f - n), so planes at 1 and 100 give
    // -101/99 and -200/99. In the orthographic case x spans -1 to 3: the scale is 2/4 = 0.5 and
    // the offset -(3 - 1)/4 = -0.5. A 90 degree field of view has cotangent 1, divided by the
    // aspect of 2 for x.
    const Case cases[] = {
        {"frustum", frustum, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -200.0f / 99.0f, 0, 0, -1, 0}},
        {"ortho", ortho, {0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, -2.0f / 99.0f, -101.0f / 99.0f, 0, 0, 0, 1}},
        {"perspective", perspective, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -200.0f / 99.0f, 0, 0, -1, 0}},
        {"cotan", cotan, {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, -10.5f / 9.5f, -10.0f / 9.5f, 0, 0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectMatrixNear(MatrixFrom(c.expected), c.actual, 1e-6f);
    }

    // View space looks down -z; the near and far planes land on clip depth -w and +w.
    for (const Matrix4x4f* m : {&frustum, &perspective})
    {
        const float zNear = -1.0f, zFar = -100.0f;
        // At z = -1 the depth is 101/99 - 200/99 = -1 and w is 1; at z = -100 it is 10100/99 -
        // 200/99 = 100, equal to w. The far check has a wider tolerance because its values are a
        // hundred times larger.
        EXPECT_NEAR(m->Get(2, 2) * zNear + m->Get(2, 3), -(m->Get(3, 2) * zNear), 1e-5f);
        EXPECT_NEAR(m->Get(2, 2) * zFar + m->Get(2, 3), m->Get(3, 2) * zFar, 1e-3f);
    }

    // Degrees, with pi as the float 3.1415927.
    Matrix4x4f sixty;
    // The angle is the full vertical field of view: half of 60 degrees is 30, whose cotangent is
    // the square root of 3.
    sixty.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(sixty.Get(1, 1), 1.7320508f, 1e-6f);
}

TEST(MathTypes, AdjustDepthRangeMovesOnlyTheDepthPlanes)
{
    Matrix4x4f ortho, adjusted;
    ortho.SetOrtho(-2.0f, 2.0f, -1.0f, 3.0f, 0.1f, 50.0f);
    adjusted = ortho;
    // The arguments are the current near plane, then the new near and far planes.
    adjusted.AdjustDepthRange(0.1f, 1.0f, 20.0f);
    for (int i = 0; i < 16; ++i)
    {
        // Elements 10 and 14 are row 2 of columns 2 and 3, the two depth terms. The others must be
        // left bit for bit equal in value.
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(adjusted[i], ortho[i]) << i;
    }
    // With planes at 1 and 20 the terms are -2 / (20 - 1) and -(20 + 1) / (20 - 1).
    EXPECT_FLOAT_EQ(adjusted.Get(2, 2), -2.0f / 19.0f);
    EXPECT_FLOAT_EQ(adjusted.Get(2, 3), -21.0f / 19.0f);

    // A perspective frustum keeps its angles; an off-centre one its shape.
    Matrix4x4f perspective, expected;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    perspective.AdjustDepthRange(0.3f, 1.0f, 50.0f);
    ExpectMatrixNear(expected.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f), perspective, 1e-5f);
    Matrix4x4f offCentre;
    // Moving the near plane from 1 to 2 at the same angles doubles its extents, so left, right,
    // top and bottom go from -1, 3, 2, -1 to -2, 6, 4, -2.
    offCentre.SetFrustum(-1.0f, 3.0f, 2.0f, -1.0f, 1.0f, 10.0f);
    offCentre.AdjustDepthRange(1.0f, 2.0f, 20.0f);
    ExpectMatrixNear(expected.SetFrustum(-2.0f, 6.0f, 4.0f, -2.0f, 2.0f, 20.0f), offCentre, 1e-5f);
}

TEST(MathTypes, GeneralInversion)
{
    // Singular matrices: false and all zeros, whichever pivot runs out.
    const float zeroFirstColumn[16] = {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 1, 2, 0, 4, 5, 6};
    const float repeatedColumn[16] = {1, 2, 1, 4, 5, 6, 5, 8, 9, 1, 9, 3, 4, 5, 4, 7};
    const float zeroLastRow[16] = {1, 2, 3, 4, 0, 1, 2, 3, 0, 0, 1, 2, 0, 0, 0, 0};
    // The loop uses pointers to whole arrays, which keep the extent of 16 that MatrixFrom
    // requires.
    for (const auto* rows : {&zeroFirstColumn, &repeatedColumn, &zeroLastRow})
    {
        Matrix4x4f out;
        // Filling the output with 0x7F bytes gives large non-zero floats, so the zeros checked
        // below must have been written by the failing call.
        std::memset(&out, 0x7F, sizeof(out));
        EXPECT_FALSE(MatrixFrom(*rows).InvertGeneral(out));
        ExpectAllZero(out);
    }

    // A permutation gives exactly its transpose; the pivot swaps are exact.
    const float permutations[][16] = {
        {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& rows : permutations)
    {
        const Matrix4x4f p = MatrixFrom(rows);
        Matrix4x4f inverse, transpose = p;
        ASSERT_TRUE(p.InvertGeneral(inverse));
        transpose.Transpose();
        // A comparison of bytes would reject even a -0.0f in place of a zero, so the elimination
        // must introduce no stray signs for these matrices.
        EXPECT_EQ(std::memcmp(&inverse, &transpose, sizeof(inverse)), 0);
    }

    // General matrix, inverted in place; and a tiny scale, which has no
    // tolerance to fail against.
    const float general[16] = {2, -1, 0, 3, 1, 4, -2, 0, 0.5f, 1, 3, -1, 0, 2, 1, 1};
    Matrix4x4f m = MatrixFrom(general), inverse = m, identity;
    // Source and destination are the same object, so the function has to finish reading its input
    // before it writes the result.
    ASSERT_TRUE(inverse.InvertGeneral(inverse));
    ExpectMatrixNear(identity.SetIdentity(), m * inverse, 1e-5f);
    Matrix4x4f tiny, tinyInverse;
    // The determinant here is about 1e-60, below the smallest float. A singularity test on a float
    // determinant would reject this matrix although its inverse is representable.
    tiny.SetScale(Vector3f(1e-20f, 1e-20f, 1e-20f));
    ASSERT_TRUE(tiny.InvertGeneral(tinyInverse));
    EXPECT_FLOAT_EQ(tinyInverse.Get(0, 0), 1e20f);

    // The 3x3 inversion goes through the same path.
    Matrix3x3f singular3(MatrixFrom(zeroFirstColumn));
    EXPECT_FALSE(singular3.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular3[i], 0.0f);
    Matrix3x3f rotation3(RotationOf(EulerToQuaternion(Vector3f(0.2f, 0.4f, 0.6f))));
    Matrix3x3f inverseTranspose = rotation3;
    EXPECT_TRUE(inverseTranspose.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inverseTranspose[i], rotation3[i], 1e-6f); // a rotation's inverse transpose is itself
}

TEST(MathTypes, AffineInversionAndDeterminant)
{
    struct Case
    {
        float scale;
        bool inverts;
    };
    // The determinant is the cube of the scale: 1e-9 gives about 1e-27 and is refused, while 0.001
    // gives 1e-9 and is inverted. This path has a threshold, unlike InvertGeneral, which accepts a
    // scale of 1e-20. A negative scale must pass, so the sign of the determinant may not matter.
    const Case cases[] = {{1e-9f, false}, {0.001f, true}, {1.0f, true}, {-3.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        Matrix4x4f m, out;
        m.SetTRS(Vector3f(1.0f, -2.0f, 3.0f), EulerToQuaternion(Vector3f(0.5f, 0.1f, -0.8f)),
                 Vector3f(c.scale, c.scale, c.scale));
        EXPECT_EQ(m.InvertAffine(out), c.inverts);
        if (!c.inverts)
        {
            // A refused inversion still writes its output, as all zeros.
            ExpectAllZero(out);
            continue;
        }
        Matrix4x4f identity;
        const Matrix4x4f product = out * m;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product[i], identity.SetIdentity()[i], 1e-4f) << i;
        EXPECT_EQ(out.Get(3, 3), 1.0f);
    }

    // Computed in double: 8193·8191 - 8192² = -1, which float products lose.
    const float cancelling[16] = {8193, 8192, 0, 0, 8192, 8191, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // 8193 * 8191 is 67108863 and needs 26 bits, while a float holds 24. It would round to
    // 67108864, the same as 8192 * 8192, and the determinant would become 0.
    EXPECT_EQ(MatrixFrom(cancelling).GetDeterminant(), -1.0f);
    const float diagonal[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
    EXPECT_EQ(MatrixFrom(diagonal).GetDeterminant(), 120.0f);
    const float swapped[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Exchanging two rows of the identity flips the sign of the determinant, which a wrong
    // cofactor sign would miss.
    EXPECT_EQ(MatrixFrom(swapped).GetDeterminant(), -1.0f);
}

TEST(MathTypes, ClassifyAxisScale)
{
    struct Case
    {
        Vector3f scale;
        TransformScaleKind kind;
    };
    // Two negated axes are a half turn about z, so that case counts as NoScale. A scale of zero is
    // equal on the three axes, yet it is classified as NonUniformScale.
    const Case cases[] = {
        {Vector3f(1, 1, 1), NoScale},         {Vector3f(-1, -1, 1), NoScale},
        {Vector3f(2, 2, 2), UniformScale},    {Vector3f(0.5f, 0.5f, 0.5f), UniformScale},
        {Vector3f(1, 1, 2), NonUniformScale}, {Vector3f(0, 0, 0), NonUniformScale},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), EulerToQuaternion(Vector3f(0.7f, -0.2f, 1.9f)), c.scale);
        EXPECT_EQ(m.ClassifyAxisScale(0.00001f), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(MathTypes, LookRotation)
{
    Matrix3x3f m;
    // Column 2 is the normalised forward. Column 0 is up cross forward, (0, 1, 0) x (1, 0, 0) =
    // (0, 0, -1), and column 1 completes the basis. The forward of length 2 shows that the input
    // need not be normalised.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(2, 0, 0), Vector3f(0, 1, 0), m));
    ExpectVectorNear(Vector3f(0, 0, -1), m.GetColumn(0), 1e-6f);
    ExpectVectorNear(Vector3f(0, 1, 0), m.GetColumn(1), 1e-6f);
    ExpectVectorNear(Vector3f(1, 0, 0), m.GetColumn(2), 1e-6f);

    struct Case
    {
        const char* name;
        Vector3f forward, up;
        bool writesIdentity;
    };
    const Case failures[] = {
        {"zero forward", Vector3f(0, 0, 0), Vector3f(0, 1, 0), true},
        {"up along forward", Vector3f(0, 3, 0), Vector3f(0, 1, 0), true},
        // x overflows to infinity and normalises to zero: y is not a unit vector.
        {"huge up", Vector3f(0, 0, 1), Vector3f(0, 1e30f, 0), false},
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f out;
        // The preset 42 separates the two kinds of failure: degenerate directions overwrite the
        // output with the identity, while the overflow case leaves it as it was.
        for (int i = 0; i < 9; ++i)
            out[i] = 42.0f;
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, out));
        Matrix3x3f identity;
        identity.SetIdentity();
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(out[i], c.writesIdentity ? identity[i] : 42.0f) << i;

        // The quaternion form never touches its output on failure.
        Quaternionf q(5, 5, 5, 5);
        EXPECT_FALSE(LookRotationToQuaternion(c.forward, c.up, q));
        EXPECT_EQ(q, Quaternionf(5, 5, 5, 5));
    }

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f(0, 1, 0), q));
    // The rotation must carry the z axis onto the normalised forward direction.
    ExpectVectorNear(Normalize(Vector3f(1, 0, 1)), RotationOf(q).MultiplyVector3(Vector3f(0, 0, 1)), 1e-6f);
}

TEST(MathTypes, EulerOrdersComposeAxisRotationsInTheirNamedOrder)
{
    const Vector3f angles(0.3f, 0.2f, 0.1f);
    for (int o = 0; o < 6; ++o)
    {
        SCOPED_TRACE(o);
        // The first-named axis acts first, so it stands rightmost in the product.
        const int* axes = kOrderAxes[o];
        // The angles stay in x, y, z slots whatever the order is; only the sequence of the factors
        // changes. For order index 4 the axes are 2, 0, 1, so the product is Y * X * Z.
        const Matrix4x4f expected = AxisRotation(axes[2], angles[axes[2]]) * AxisRotation(axes[1], angles[axes[1]]) *
                                    AxisRotation(axes[0], angles[axes[0]]);
        ExpectMatrixNear(expected, RotationOf(EulerToQuaternion(angles, kAllOrders[o])), 1e-6f);
    }

    // The 3x3 Euler matrix uses the default order.
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0.9f, -0.4f, 2.1f), m);
    const Matrix3x3f fromQuaternion(RotationOf(EulerToQuaternion(Vector3f(0.9f, -0.4f, 2.1f), OrderZXY)));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], fromQuaternion[i], 1e-6f) << i;

    // An order outside the six is tolerated in both directions: one conversion yields the
    // identity, the other zero angles.
    EXPECT_EQ(EulerToQuaternion(angles, RotationOrder(6)), Quaternionf::Identity());
    EXPECT_EQ(QuaternionToEuler(EulerToQuaternion(angles), RotationOrder(-1)), Vector3f(0, 0, 0));
}

TEST(MathTypes, EulerRoundTripsInEveryOrderIncludingGimbalLock)
{
    const float kHalfPi = 1.5707964f;
    // Middle angles inside (-pi/2, pi/2), where the answer is unique.
    const Vector3f regular[] = {Vector3f(0.3f, 0.2f, 0.1f), Vector3f(-1.2f, 0.7f, 1.5f), Vector3f(1.0f, -1.3f, -0.4f)};
    for (int o = 0; o < 6; ++o)
    {
        SCOPED_TRACE(o);
        const RotationOrder order = kAllOrders[o];
        for (const Vector3f& angles : regular)
            ExpectVectorNear(angles, QuaternionToEuler(EulerToQuaternion(angles, order), order), 2e-5f);

        // An exact quarter turn about the middle axis locks the gimbal: the
        // first-applied angle becomes 0 and the last one carries the rest.
        // The arc sine near 1 costs precision, hence the looser bound.
        const int first = kOrderAxes[o][0], middle = kOrderAxes[o][1], last = kOrderAxes[o][2];
        // Both signs are tried because the two poles lock in opposite senses: at one the outer
        // angles add up, at the other they subtract.
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f locked(0.0f, 0.0f, 0.0f);
            locked[first] = 0.4f;
            locked[middle] = sign * kHalfPi;
            locked[last] = -0.3f;
            const Quaternionf q = EulerToQuaternion(locked, order);
            const Vector3f euler = QuaternionToEuler(q, order);
            EXPECT_EQ(euler[first], 0.0f);
            EXPECT_NEAR(euler[middle], sign * kHalfPi, 1e-3f);
            // At the lock many angle triples describe one rotation, so 0.4 and -0.3 do not come
            // back. The two rotations are compared instead of the angles.
            ExpectMatrixNear(RotationOf(q), RotationOf(EulerToQuaternion(euler, order)), 2e-3f);
        }
    }
}

TEST(MathTypes, QuaternionHelpers)
{
    // Three 180° turns: the branch of the largest diagonal element.
    struct Case
    {
        Vector3f euler;
        Quaternionf expected;
    };
    const float pi = 3.14159265f;
    const Case halfTurns[] = {
        {Vector3f(pi, 0, 0), Quaternionf(1, 0, 0, 0)},
        {Vector3f(0, pi, 0), Quaternionf(0, 1, 0, 0)},
        {Vector3f(0, 0, pi), Quaternionf(0, 0, 1, 0)},
    };
    // A half turn has a trace of 1 - 1 - 1 = -1 and a w of 0, so the formula that divides by w
    // cannot be used, and each case makes a different component the largest.
    for (const Case& c : halfTurns)
    {
        Matrix3x3f m;
        EulerToMatrix(c.euler, m);
        Quaternionf q;
        MatrixToQuaternion(m, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], c.expected[i], 1e-6f) << i;
    }
    Matrix3x3f yHalfTurn;
    // The same y half turn with exact entries, free of the small sine that a float pi leaves
    // behind, so the result can be compared with EXPECT_EQ.
    yHalfTurn.SetAxes(Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    Quaternionf q;
    MatrixToQuaternion(yHalfTurn, q);
    EXPECT_EQ(q, Quaternionf(0, 1, 0, 0));

    // Positive trace: a round trip through the matrix.
    const Quaternionf r = EulerToQuaternion(Vector3f(0.3f, -0.5f, 0.2f));
    // A quaternion and its negative give the same matrix. Comparing components works here because
    // r has a positive w, the sign this branch returns.
    MatrixToQuaternion(Matrix3x3f(RotationOf(r)), q);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], r[i], 1e-6f) << i;

    // a·b·c applies c first.
    const Quaternionf a = EulerToQuaternion(Vector3f(0.1f, 0, 0)), b = EulerToQuaternion(Vector3f(0, 0.2f, 0)),
                      c = EulerToQuaternion(Vector3f(0, 0, 0.3f));
    Quaternionf abc;
    MultiplyQuaternions(a, b, c, abc);
    ExpectMatrixNear(RotationOf(a) * RotationOf(b) * RotationOf(c), RotationOf(abc), 1e-6f);
}

TEST(MathTypes, Slerp)
{
    const Quaternionf q1 = EulerToQuaternion(Vector3f(0.3f, 0.8f, -0.4f));
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        // q1 and -q1 are the same rotation with a dot product of -1. The interpolation must flip
        // one of them and stay at q1 for each t; otherwise it would leave the rotation or pass
        // through zero.
        const Quaternionf r = Slerp(q1, -q1, t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], q1[i], 1e-6f) << t;
    }

    // Rotations about z whose quaternion dot with the identity is d.
    auto aboutZ = [](float d) { return Quaternionf(0, 0, std::sqrt(1.0f - d * d), d); };
    const Quaternionf identity = Quaternionf::Identity();
    const float t = 0.25f;
    {
        // Below 0.95: the arc is followed exactly.
        const float d = 0.9499f;
        const float angle = std::acos(d);
        const Quaternionf r = Slerp(identity, aboutZ(d), t);
        // The dot product is the w component, so acos(d) is the angle between the quaternions,
        // half the turn they describe. A quarter of that angle is the exact answer for t = 0.25.
        EXPECT_NEAR(r.z, std::sin(t * angle), 1e-6f);
        EXPECT_NEAR(r.w, std::cos(t * angle), 1e-6f);
    }
    {
        // From 0.95 up: the normalised chord, which lags the arc measurably.
        const float d = 0.95f;
        const Quaternionf r = Slerp(identity, aboutZ(d), t);
        // The chord before normalising has w = 0.75 + 0.25 * 0.95 = 0.9875 and z of about 0.0781;
        // normalised, z is about 0.0788, against about 0.0793 on the arc. The check below needs
        // that gap to tell the two methods apart.
        const Quaternionf chord = Normalize(Quaternionf(0, 0, t * std::sqrt(1.0f - d * d), 1.0f - t + t * d));
        EXPECT_NEAR(r.z, chord.z, 1e-7f);
        EXPECT_GT(std::fabs(r.z - std::sin(t * std::acos(d))), 1e-4f);
        EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);
    }
}

TEST(MathTypes, ColorConversionsAndParsing)
{
    struct ByteCase
    {
        float value;
        uint8_t byte;
    };
    // Values are clamped to 0 to 1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and
    // becomes 128, 0.0019 gives 0.48 and becomes 0, and 0.002 gives 0.51 and becomes 1. NaN must
    // end up as 0.
    const ByteCase bytes[] = {{-1.0f, 0},   {0.0f, 0},   {0.5f, 128},   {1.0f, 255},    {2.0f, 255},           {NAN, 0},
                              {0.0019f, 0}, {0.002f, 1}, {0.998f, 254}, {0.9981f, 255}, {127.0f / 255.0f, 127}};
    for (const ByteCase& c : bytes)
        EXPECT_EQ(ColorRGBA32::FromColorRGBA(ColorRGBA(c.value, 0, 0, 0)).r, c.byte) << c.value;
    const ColorRGBA back = ColorRGBA32(255, 0, 51, 128).ToColorRGBA();
    EXPECT_EQ(back, ColorRGBA(1.0f, 0.0f, 51 / 255.0f, 128 / 255.0f));
    const ColorRGBA32 packed(1, 2, 3, 4);
    uint32_t word;
    std::memcpy(&word, &packed, 4);
    // Red is the first byte in memory and so the lowest byte of the word on a little-endian
    // machine.
    EXPECT_EQ(word, 0x04030201u);

    struct ParseCase
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // A short form repeats each digit, so a becomes 0xAA = 170 and 8 becomes 0x88 = 136. Without
    // alpha digits the alpha is 255. Names ignore case but must match whole: a trailing space is
    // enough to fail, and of the two spellings just grey is known.
    const ParseCase cases[] = {
        {"#f0a", true, ColorRGBA32(255, 0, 170, 255)},
        {"#F0A8", true, ColorRGBA32(255, 0, 170, 136)},
        {"#12aB56", true, ColorRGBA32(0x12, 0xAB, 0x56, 255)},
        {"#12345678", true, ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
        {"#12345", false, white},
        {"#gg0000", false, white},
        {"#1234567890", false, white},
        {"#", false, white},
        {"", false, white},
        {"Grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"GREY", true, ColorRGBA32(128, 128, 128, 255)},
        {"gray", false, white},
        {"darkblue", true, ColorRGBA32(0, 0, 160, 255)},
        {"LightBlue", true, ColorRGBA32(173, 216, 230, 255)},
        {"magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"red ", false, white},
    };
    for (const ParseCase& c : cases)
    {
        // The preset differs from white, so a failed parse must overwrite the output and not leave
        // it alone.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

TEST(MathTypes, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        Vector3f out;
        float invLength;
    };
    // Vectors that are too short return the y axis with an inverse length of 0. The last case is
    // (3, 4) * 2^100 with length 5 * 2^100: its squares exceed the float range, yet the inverse
    // 0.2 * 2^-100, written 0x1.99999ap-103, must still come out.
    const Case cases[] = {
        {Vector3f(0.000005f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, -4, 0), Vector3f(0.6f, -0.8f, 0), 0.2f},
        {Vector3f(0, 0, -2), Vector3f(0, 0, -1), 0.5f},
        {Vector3f(0x1.8p+101f, 0x1p+102f, 0.000001f), Vector3f(0.6f, 0.8f, 0), 0x1.99999ap-103f}, // squares overflow
    };
    for (const Case& c : cases)
    {
        // Starting at -1 ensures that an inverse length of 0 was really written.
        float invLength = -1.0f;
        const Vector3f result = NormalizeRobust(c.in, invLength);
        EXPECT_EQ(result, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_FLOAT_EQ(invLength, c.invLength);
    }
}

TEST(MathTypes, FloatToHalfTruncates)
{
    const FloatToHalfConverter converter;
    EXPECT_EQ(converter.m_Initialized, 1);
    struct Case
    {
        float value;
        uint16_t half;
    };
    // The exponent is rebased from 127 to 15, so 1.0 has 15 << 10 = 0x3C00. For 65535 the mantissa
    // is cut to ten ones, the same 0x7BFF as for 65504. Below the normal range the unit is 2^-24:
    // 1.5 * 2^-15 is 768 units, or 0x0300.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0f + 0x1p-10f, 0x3C01},
        {1.0f + 0x1p-11f, 0x3C00}, // truncated, not rounded
        {65504.0f, 0x7BFF},
        {65535.0f, 0x7BFF},   // exponent 142 still truncates into range
        {65536.0f, 0x7C00},   // exponent 143 overflows
        {0x1p-14f, 0x0400},   // exponent 113: smallest normal half
        {0x1.8p-15f, 0x0300}, // exponent 112: subnormal
        {0x1p-24f, 0x0001},   // exponent 103: smallest subnormal
        {0x1.fp-25f, 0x0000}, // exponent 102: zero
        {-0.0f, 0x8000},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {NAN, 0x7E00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter.Convert(c.value), c.half) << c.value;
}

TEST(MathTypes, SphericalHarmonics)
{
    // A red light straight along z: only the zonal coefficients 0, 2 and 6
    // change, by 4/17, 8/17 and 2.5/17.
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBA(1, 0, 0, 1));
    const float expectedRed[9] = {4.0f / 17, 0, 8.0f / 17, 0, 0, 0, 2.5f / 17, 0, 0};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(sh.GetCoefficient(0, i), expectedRed[i], 1e-6f) << i;
        // The light has no green or blue, so those channels must stay exactly zero; a small
        // non-zero value would mean that channels mix.
        EXPECT_EQ(sh.GetCoefficient(1, i), 0.0f);
        EXPECT_EQ(sh.GetCoefficient(2, i), 0.0f);
    }

    // Along x the signed bands follow: coefficient 3 is -x, 8 is x² - y².
    SphericalHarmonicsL2 alongX;
    alongX.SetZero();
    alongX.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBA(0, 0, 2, 1));
    // The blue intensity of 2 doubles the 8/17 seen along z, so the linear band has the same
    // strength in either direction.
    EXPECT_NEAR(alongX.GetCoefficient(2, 3), 16.0f / 17, 1e-6f);
    EXPECT_NEAR(alongX.GetCoefficient(2, 8), 2 * 0.546274245f * 0.136568546f * 2.956793f, 1e-6f);
    EXPECT_NEAR(alongX.GetCoefficient(2, 6), 2 * 0.946174681f * (-1.0f / 3) * 0.0788478926f * 2.956793f, 1e-6f);

    SphericalHarmonicsL2 sum;
    sum.SetZero();
    sum.AddAmbient(ColorRGBA(0.1f, 0.2f, 0.3f, 1));
    // Nine coefficients per channel are stored one channel after the other, which puts the
    // constant terms at 0, 9 and 18.
    EXPECT_EQ(sum.sh[0], 0.1f);
    EXPECT_EQ(sum.sh[9], 0.2f);
    EXPECT_EQ(sum.sh[18], 0.3f);
    sum.AddWeighted(sh, 2.0f);
    sum.Add(sh);
    // The light was added with weight 2 and once more plainly, hence the factor 3. The ambient
    // term must not have touched this coefficient.
    EXPECT_NEAR(sum.GetCoefficient(0, 2), 3 * 8.0f / 17, 1e-6f);
}

TEST(MathTypes, GlobalRandomSeedingAndSteps)
{
    GlobalRandomState state;
    SeedRandomState(state, 0);
    // The seed becomes x, and each further word is the previous one times 1812433253 plus 1,
    // modulo 2^32. From 0 this gives 1 and then 0x6C078966.
    EXPECT_EQ(state.x, 0u);
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 0x6C078966u);
    EXPECT_EQ(state.w, 0x714ACB3Fu);
    // Since x is 0, the step comes down to w ^ (w >> 19), that is 0x714ACB3F ^ 0xE29 = 0x714AC516.
    // The words then move down by one: x takes the old y, and z the old w.
    EXPECT_EQ(AdvanceRandomState(state), 0x714AC516u);
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.z, 0x714ACB3Fu);

    SeedRandomState(state, 1);
    // Seed 1 yields the sequence of seed 0 shifted by one word, because 1 is the second word
    // there.
    EXPECT_EQ(state.y, 0x6C078966u);
    EXPECT_EQ(state.z, 0x714ACB3Fu);
    EXPECT_EQ(state.w, uint32_t(0x714ACB3Fu * 1812433253u + 1u));

    // The process state was seeded before main from the clock.
    const GlobalRandomState global = GetGlobalRandom();
    GlobalRandomState reseeded;
    // The first word holds the seed, so seeding from it rebuilds the initial state. This works
    // while nothing in the process has drawn from the global state; an earlier draw would make the
    // comparison fail.
    SeedRandomState(reseeded, global.x);
    EXPECT_EQ(std::memcmp(&reseeded, &global, sizeof(global)), 0);
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // The subtraction is unsigned, so a seed later than the current time wraps to a huge number
    // and fails as well. The bound allows an hour between start and check.
    EXPECT_LE(now - global.x, 3600u);
}

TEST(MathTypes, DirectionAndPointArrays)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), EulerToQuaternion(Vector3f(0.2f, 0.9f, -0.4f)), Vector3f(2, 2, 2));
    const Vector3f in[3] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(-1, 3, 5)};

    Vector3f directions[3];
    TransformDirections(m, in, directions, 3);
    for (int i = 0; i < 3; ++i)
        ExpectVectorNear(m.MultiplyVector3(in[i]), directions[i], 0.0f);

    // Strided: a 16-byte source stride and a 20-byte destination stride.
    float source[12] = {};
    // Three elements of 20 bytes make 15 floats: each has a vector of 12 bytes followed by 8 bytes
    // that belong to the caller.
    float points[15], stridedDirections[15];
    std::memset(points, 0x55, sizeof(points));
    for (int i = 0; i < 3; ++i)
        std::memcpy(source + 4 * i, &in[i], 12);
    TransformPointsStrided(m, source, 16, points, 20, 3);
    TransformDirectionsStrided(m, source, 16, stridedDirections, 20, 3);
    for (int i = 0; i < 3; ++i)
    {
        Vector3f p, d;
        std::memcpy(&p, points + 5 * i, 12);
        std::memcpy(&d, stridedDirections + 5 * i, 12);
        // A tolerance of 0 means that the array forms must give the same values as the
        // single-vector calls.
        ExpectVectorNear(m.MultiplyPoint3(in[i]), p, 0.0f);
        ExpectVectorNear(m.MultiplyVector3(in[i]), d, 0.0f);
    }
    uint32_t gap;
    // Float 3 is the first one after the first vector, inside the gap before the next element at
    // float 5.
    std::memcpy(&gap, points + 3, 4);
    EXPECT_EQ(gap, 0x55555555u); // the bytes between destination elements stay

    // Nothing happens for a count of zero or below.
    Vector3f untouched(7, 7, 7);
    // A single vector stands in for the destination, so a loop that ran even once would change it.
    TransformDirections(m, in, &untouched, 0);
    TransformPointsStrided(m, source, 16, &untouched, 12, -1);
    EXPECT_EQ(untouched, Vector3f(7, 7, 7));

    Matrix4x4f nearly = m;
    // The difference of 1e-4 in one element lies between the two tolerances, so one call must
    // accept it and the other refuse.
    nearly[5] += 1e-4f;
    EXPECT_TRUE(CompareApproximately(m, nearly, 2e-4f));
    EXPECT_FALSE(CompareApproximately(m, nearly, 1e-5f));
}
