/*
 * Builds, combines and inverts 4x4 float matrices and runs vectors through them. The setters
 * overwrite the whole matrix and return it for chaining, and several build on one another: a
 * translation starts from the identity, a full transform from the rotation that QuaternionToMatrix
 * writes. Translate, Scale and operator*= instead multiply what is already there on the right, so
 * the newest factor acts first on a point. Two inverses share one failure contract but differ in
 * cost and in what they assume about row 3. The free functions at the end treat matrices as affine
 * or apply one matrix to arrays of vectors.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <algorithm>
#include <cstring>
#include <utility>

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    // Column c fills indices 4c to 4c + 3, so the bottom zeros of these three columns land on
    // indices 3, 7 and 11.
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Element (i, i) sits at index 4i + i = 5i, hence 0, 5, 10 and 15.
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndBasis(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

// Writes the vectors as rows where SetBasis writes them as columns. For orthonormal axes the
// transpose is the inverse, so this matrix takes a vector into the space of those axes: x itself
// maps to (1, 0, 0).
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                            const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &position};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
        Get(3, c) = 0.0f;
    }
    // The loop has just put 0 into element (3, 3) with the rest of row 3, so the 1 must be stored
    // after it.
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // Fills all 16 elements, translation zero included, so the position has to be written
    // afterwards or it would be lost.
    QuaternionToMatrix(rotation, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    // Multiplying by S on the right scales whole columns: a scale of (2, 1, 1) doubles column 0
    // only. Row 3 is zero in these columns and needs no work, and the translation in column 3
    // stays unscaled.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

// Maps the box linearly onto -1..1 on each axis. The depth scale is negative because the view
// looks down -z: with near 1 and far 3 the row is -z - 2, so z = -1 gives -1 and z = -3 gives 1.
// Opposite planes must differ, as their distance is a divisor.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(left + right) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(bottom + top) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zNear + zFar) / depth;
    Get(3, 3) = 1.0f;
    return *this;
}

// The side planes are measured at zNear. Row 3 makes w equal to -z, so the later division by w
// shrinks distant points. Column 2 holds the off-centre shift, which is zero when left = -right
// and top = -bottom.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    Get(0, 0) = 2.0f * zNear / width;
    Get(0, 2) = (right + left) / width;
    Get(1, 1) = 2.0f * zNear / height;
    Get(1, 2) = (top + bottom) / height;
    Get(2, 2) = -(zNear + zFar) / depth;
    Get(2, 3) = -2.0f * zFar * zNear / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float kPI = 3.1415927f;
    // Half the angle, turned into radians: 90 degrees becomes about 0.785, whose cotangent is 1.
    const float halfAngle = fovYDegrees * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which clears the matrix and stores the plain cotangent
    // here. Dividing by the aspect (width over height) widens the horizontal view: at aspect 2, x
    // = 2 lands where y = 1 does.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Near minus far, so it is negative for an ordinary range and carries the sign of both depth
    // terms. With near 1 and far 3 they are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives
    // 3 / 3 = 1.
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

// The kind of projection is read from row 3, compared exactly because SetOrtho and the perspective
// setters store exact constants there. A perspective matrix is taken apart into its side planes
// and rebuilt through SetFrustum, so elements SetFrustum does not produce, such as a skew in (0,
// 1), come out as zero. currentNear must be nonzero.
void Matrix4x4f::AdjustDepthRange(float currentNear, float newNear, float newFar)
{
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        // Orthographic: only the depth row changes.
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return;
    }

    // Rebuild the frustum at the current near plane, then move it to the new
    // one. Left and bottom subtract nearly equal values, hence double.
    const float width = 2.0f * currentNear / Get(0, 0);
    const float height = 2.0f * currentNear / Get(1, 1);
    const float right = width * (Get(0, 2) + 1.0f) * 0.5f;
    const double left = double(width) * ((double(Get(0, 2)) + 1.0) * 0.5 - 1.0);
    const float top = height * (Get(1, 2) + 1.0f) * 0.5f;
    const double bottom = double(height) * ((double(Get(1, 2)) + 1.0) * 0.5 - 1.0);
    // Side planes grow in proportion to the near distance, which keeps the field of view. With (0,
    // 0) = 1, moving near from 1 to 2 turns left and right from -1 and 1 into -2 and 2, and 2 * 2
    // / 4 is again 1.
    const float scale = newNear / currentNear;
    SetFrustum(float(left * scale), right * scale, top * scale, float(bottom * scale), newNear, newFar);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    // The product is written over its own left operand, which relies on the kernel reading its
    // inputs before it writes.
    MultiplyMatrices4x4(this, &rhs, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only column 3 changes, by the matrix applied to t. Row 3 is included so that w stays right
    // when this is a projection.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting c at r + 1 visits each off-diagonal pair once; a full loop would swap every pair
    // back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Working in double limits the rounding loss where large products nearly cancel.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // Expansion along row 0 with the 2x2 minors of rows 2 and 3.
    const double s01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double s02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const double c0 = m[1][1] * s23 - m[1][2] * s13 + m[1][3] * s12;
    const double c1 = m[1][0] * s23 - m[1][2] * s03 + m[1][3] * s02;
    const double c2 = m[1][0] * s13 - m[1][1] * s03 + m[1][3] * s01;
    const double c3 = m[1][0] * s12 - m[1][1] * s02 + m[1][2] * s01;
    return float(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

// Compares squared axis lengths, so a mirrored axis counts like a plain one: a scale of (-1, 1, 1)
// is NoScale. A scale of (2, 2, 2) has squares of 4, misses the first test and has ratio 1, hence
// UniformScale. A zero-length axis skips the ratio, avoiding a division by zero.
TransformScaleKind Matrix4x4f::ClassifyAxisScale(float epsilon) const
{
    const float lengths[3] = {SqrMagnitude(GetAxisX()), SqrMagnitude(GetAxisY()), SqrMagnitude(GetAxisZ())};
    const float minimum = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    const float maximum = std::max(lengths[0], std::max(lengths[1], lengths[2]));
    if (!(minimum < 1.0f - epsilon) && !(maximum > 1.0f + epsilon))
        return NoScale;
    // The thresholds above compare squared lengths; the ratio uses lengths.
    if (minimum != 0.0f && std::sqrt(maximum) / std::sqrt(minimum) < 1.0f + epsilon)
        return UniformScale;
    return NonUniformScale;
}

namespace
{
// Subtracts the multiple of pivotRow that cancels row[column]. The cancelled entry itself is not
// written, as later steps don't read it. The pivot must be nonzero, which the caller checks first.
void EliminateColumn(const float* pivotRow, float* row, int column)
{
    const float factor = row[column] / pivotRow[column];
    for (int c = column + 1; c < 4; ++c)
        row[c] -= factor * pivotRow[c];
    // Skipping zero entries keeps the identity half exact where it is sparse.
    for (int c = 4; c < 8; ++c)
        if (pivotRow[c] != 0.0f)
            row[c] -= factor * pivotRow[c];
}
} // namespace

bool Matrix4x4f::InvertGeneral(Matrix4x4f& out) const
{
    // Left half the matrix, right half the identity; the steps that turn the left half into the
    // identity turn the right half into the inverse. Working on this copy is what lets out be
    // this.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = Get(r, c);
            rows[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    // Row exchanges swap these pointers, not the floats.
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&out]
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    };

    // Strict comparisons: on equal magnitudes the upper row stays.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    EliminateColumn(r0, r1, 0);
    EliminateColumn(r0, r2, 0);
    EliminateColumn(r0, r3, 0);

    // Same upward pass over the remaining rows, so the largest entry of column 1 ends in r1. r0 is
    // finished as a pivot row and takes no part.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    EliminateColumn(r1, r2, 1);
    EliminateColumn(r1, r3, 1);

    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    {
        const float factor = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c)
            r3[c] -= factor * r2[c];
    }

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution.
    const float inv3 = 1.0f / r3[3];
    // Goes from the bottom up, since each row needs the finished rows below it. Rows r2 to r0 are
    // divided by their own pivot last, after the known terms are subtracted.
    for (int c = 4; c < 8; ++c)
        r3[c] *= inv3;
    for (int c = 4; c < 8; ++c)
        r2[c] = (r2[c] - r2[3] * r3[c]) / r2[2];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r1[3] * r3[c];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r0[3] * r3[c];
    for (int c = 4; c < 8; ++c)
        r1[c] = (r1[c] - r1[2] * r2[c]) / r1[1];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r0[2] * r2[c];
    for (int c = 4; c < 8; ++c)
        r0[c] = (r0[c] - r0[1] * r1[c]) / r0[0];

    // Read through the pointers: after the swaps, r0 holds row 0 of the inverse whichever storage
    // row it lives in.
    const float* result[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = result[r][c + 4];
    return true;
}

// Inverts the upper 3x4 part and takes row 3 as (0, 0, 0, 1) without reading it, so a projection
// needs InvertGeneral.
bool Matrix4x4f::InvertAffine(Matrix4x4f& out) const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);

    // Positive and negative triple products summed apart, then combined.
    const float products[6] = {m00 * m11 * m22,  m10 * m21 * m02,  m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    float positive = 0.0f;
    float negative = 0.0f;
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float det = positive + negative;
    const float det2 = det * det;
    // Rejects |det| below about 3.2e-13. That limit depends on scale: a uniform scale of 1e-4 has
    // determinant 1e-12 and passes, while 1e-5 has 1e-15 and fails.
    if (double(det2) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    // Computed into a local so that out may be this.
    const float invDet = 1.0f / det;
    Matrix4x4f r;
    r.Get(0, 0) = (m11 * m22 - m21 * m12) * invDet;
    r.Get(0, 1) = -(m01 * m22 - m21 * m02) * invDet;
    r.Get(0, 2) = (m01 * m12 - m11 * m02) * invDet;
    r.Get(1, 0) = -(m10 * m22 - m20 * m12) * invDet;
    r.Get(1, 1) = (m00 * m22 - m20 * m02) * invDet;
    r.Get(1, 2) = -(m00 * m12 - m10 * m02) * invDet;
    r.Get(2, 0) = (m10 * m21 - m20 * m11) * invDet;
    r.Get(2, 1) = -(m00 * m21 - m20 * m01) * invDet;
    r.Get(2, 2) = (m00 * m11 - m10 * m01) * invDet;
    const Vector3f t = GetPosition();
    // The inverse translation is minus the inverted 3x3 times t, so columns 0 to 2 of r must be
    // complete here.
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * t.x + r.Get(row, 1) * t.y + r.Get(row, 2) * t.z);
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

void MultiplyAffineMatrices(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    // Computed into a local so that out may be lhs or rhs.
    Matrix4x4f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            r.Get(row, c) =
                lhs.Get(row, 0) * rhs.Get(0, c) + lhs.Get(row, 1) * rhs.Get(1, c) + lhs.Get(row, 2) * rhs.Get(2, c);
        // The implied 1 at the bottom of rhs column 3 brings in the translation of lhs; the zeros
        // under the other columns leave it out.
        r.Get(row, 3) = lhs.Get(row, 0) * rhs.Get(0, 3) + lhs.Get(row, 1) * rhs.Get(1, 3) +
                        lhs.Get(row, 2) * rhs.Get(2, 3) + lhs.Get(row, 3);
    }
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // Written as a negated <= so that a NaN difference counts as unequal. Two equal infinities
    // also differ, as their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return false;
    return true;
}

// The translation is ignored. out may be the same array as in, because each result is computed
// before it is stored.
void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                                int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        // Copying through a local puts no alignment demand on the strided data, and bytes between
        // elements stay untouched. With a stride of 32, element 2 is read at byte 64.
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                            int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}
