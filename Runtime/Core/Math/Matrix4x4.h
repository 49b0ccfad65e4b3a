#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <type_traits>

struct Matrix3x3f;
struct Quaternionf;

enum TransformScaleKind : int
{
    NoScale = 0,
    UniformScale = 1,
    NonUniformScale = 2,
};

// Column-major: element (row r, column c) at index c·4 + r. Columns 0-2 are
// the axes, column 3 the translation. Points are multiplied on the right
// (p' = M·p), so A·B applies B first. Projections follow OpenGL: view space
// looks down -z and clip depth runs from -w to +w.
struct Matrix4x4f
{
    float m_Data[16];

    Matrix4x4f() = default;
    // The 3x3 goes to the upper left; row and column 3 are (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // M·(p, 1) without the division by w.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // M·(v, 0).
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    // Construction; each overwrites all 16 elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // T·R·S.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // Projections.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the order: top comes before bottom here, unlike SetOrtho.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // The only function that takes degrees.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Moves the near and far planes of an existing projection in place.
    void AdjustDepthRange(float currentNear, float newNear, float newFar);

    // this = this·rhs; rhs may be this.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    // this = this·T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    // this = this·S(s).
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& Transpose();

    float GetDeterminant() const;
    TransformScaleKind ClassifyAxisScale(float epsilon) const;

    // Gauss-Jordan with partial pivoting; out may be this. Only an exact zero
    // pivot fails: false, and out is all zeros.
    bool InvertGeneral(Matrix4x4f& out) const;
    // Affine inverse through the adjugate; false and all zeros when
    // det² < 1e-25.
    bool InvertAffine(Matrix4x4f& out) const;
};
static_assert(sizeof(Matrix4x4f) == 64 && std::is_standard_layout_v<Matrix4x4f> && std::is_trivial_v<Matrix4x4f>);

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Both treated as affine: row 3 of out is (0, 0, 0, 1).
void MultiplyAffineMatrices(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
// True when every |a[i] - b[i]| <= epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// out[i] = m₃ₓ₃·in[i]; nothing for count <= 0.
void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// Strided (byte strides) directions, and points with the translation added
// (the 3x4 part, no division by w).
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                                int count);
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                            int count);
