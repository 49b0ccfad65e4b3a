/*
 * A three-float vector with inline arithmetic, products and lengths. Magnitude and SqrMagnitude
 * rest on Dot, and Normalize rests on Magnitude, so the range limits of the squared sum carry
 * through to them. NormalizeRobust is the out-of-line alternative for input that may be zero or
 * very large.
 */
#pragma once

#include <cmath>
#include <type_traits>

// Three packed floats; arrays of them are never padded to four.
struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // i must be 0 to 2 and is not checked. NormalizeRobust picks components by computed index
    // through this, so x, y, z must stay in order.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
};
static_assert(sizeof(Vector3f) == 12 && std::is_standard_layout_v<Vector3f> && std::is_trivial_v<Vector3f>);

// Exact comparison per component; a NaN in either vector makes the result false.
inline bool operator==(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3f& a, const Vector3f& b)
{
    return !(a == b);
}
inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator-(const Vector3f& v)
{
    return Vector3f(-v.x, -v.y, -v.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Perpendicular to both inputs, and zero when they are parallel. Order matters: (1, 0, 0) with (0,
// 1, 0) gives (0, 0, 1), and swapping them gives (0, 0, -1).
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Skips the square root, which is enough for comparing lengths as long as the other side is
// squared too.
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// Needs a non-zero vector whose squared length fits a float: zero input divides 0 by 0 and gives
// NaN, and a component of 1e20 squares to infinity, which makes the result 0.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// Unit vector of v that neither overflows nor divides by zero: components of
// magnitude up to 0.00001 count as zero, and the zero vector gives (0, 1, 0)
// with invLength 0. invLength is 1/|v| otherwise.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
