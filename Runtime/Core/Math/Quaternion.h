#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <type_traits>

struct Matrix3x3f;
struct Matrix4x4f;

// (x, y, z) vector part, w scalar part; identity is (0, 0, 0, 1).
struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(Quaternionf) == 16 && std::is_standard_layout_v<Quaternionf> && std::is_trivial_v<Quaternionf>);

inline bool operator==(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternionf& a, const Quaternionf& b)
{
    return !(a == b);
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

// Hamilton product: the rotation a·b applies b first.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// The order in which three Euler angles act on a vector: OrderXYZ rotates
// about x first, then y, then z.
enum RotationOrder : int32_t
{
    OrderXYZ = 0,
    OrderXZY = 1,
    OrderYZX = 2,
    OrderYXZ = 3,
    OrderZXY = 4,
    OrderZYX = 5,
    kRotationOrderCount = 6,
    kDefaultRotationOrder = OrderZXY,
};

// Rotation matrix of q (not normalised first), translation zero.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
// Unit quaternion of a rotation matrix.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
// False for a zero forward, an up parallel to it, or a result that is not
// orthonormal; out is untouched on false.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out);
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// out = a·b·c.
void MultiplyQuaternions(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c, Quaternionf& out);

// Angles in radians. An order outside 0..5 gives the identity (and the zero
// vector on the way back).
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kDefaultRotationOrder);
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kDefaultRotationOrder);
