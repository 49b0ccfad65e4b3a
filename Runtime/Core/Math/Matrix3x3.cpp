/*
 * Builds and transforms column-major 3x3 matrices, including rotations made from Euler angles or
 * from a viewing direction. Elements are mostly reached through Get(row, column), which hides the
 * storage order. Inversion is delegated to the 4x4 type and copied back, and the inverse transpose
 * is built on top of it. Functions that can fail report it through a bool, and what they leave in
 * the matrix depends on the case.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Swapping the three pairs above and below the diagonal is enough; the diagonal stays where it
    // is.
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // m is both source and destination. The result is copied back whatever the outcome, so the
    // previous contents are lost on failure too.
    const bool inverted = m.InvertGeneral(m);
    *this = Matrix3x3f(m);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool inverted = Invert();
    Transpose();
    return inverted;
}

void EulerToMatrix(const Vector3f& angles, Matrix3x3f& out)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    // The product is written out by element. With only z at 90 degrees, (0, 0) is 0, (1, 0) is 1
    // and (0, 1) is -1, so the x axis turns onto y.
    out.Get(0, 0) = cy * cz + sx * sy * sz;
    out.Get(0, 1) = sx * sy * cz - cy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 0) = cx * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(1, 2) = -sx;
    out.Get(2, 0) = sx * cy * sz - sy * cz;
    out.Get(2, 1) = sx * cy * cz + sy * sz;
    out.Get(2, 2) = cx * cy;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;

    // The order of the operands sets the handedness: up (0, 1, 0) and z (0, 0, 1) give x (1, 0,
    // 0). The length shrinks with the sine of the angle between them and with up itself, so a zero
    // up also ends in the identity.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;

    const Vector3f y = Cross(z, x);
    // z and x are unit length and perpendicular by now, so y should have length 1 up to rounding;
    // the check allows its squared length to be off by 0.000001.
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;

    out.SetAxes(x, y, z);
    return true;
}
