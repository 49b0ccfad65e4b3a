#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <type_traits>

struct Matrix4x4f;

// Column-major: element (row r, column c) at index c·3 + r.
struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() = default;
    // The upper-left 3x3 of m.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    // Columns = x, y, z.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& Transpose();
    // Through the general 4x4 inversion; a singular matrix gives false and zeros.
    bool Invert();
    // Invert, then transpose (the transpose happens on failure too).
    bool InvertTranspose();
};
static_assert(sizeof(Matrix3x3f) == 36 && std::is_standard_layout_v<Matrix3x3f> && std::is_trivial_v<Matrix3x3f>);

// R = Ry(y)·Rx(x)·Rz(z), the OrderZXY convention; angles in radians.
void EulerToMatrix(const Vector3f& angles, Matrix3x3f& out);

// Columns x, y, z of a rotation whose z looks along forward. A zero forward or
// an up parallel to it writes the identity and gives false; a y axis that is
// not of unit length gives false and leaves out untouched.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
