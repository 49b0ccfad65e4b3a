/*
 * A four-float vector with indexing, exact comparison and a dot product; it defines no arithmetic
 * operators.
 */
#pragma once

#include <type_traits>

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    /* i runs from 0 for x to 3 for w, unchecked. */
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(Vector4f) == 16 && std::is_standard_layout_v<Vector4f> && std::is_trivial_v<Vector4f>);

inline bool operator==(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4f& a, const Vector4f& b)
{
    return !(a == b);
}
/* w counts like the others: (1, 0, 0, 1) with itself gives 2, not 1. */
inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
