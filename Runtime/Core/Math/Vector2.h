/*
 * A two-float vector with component-wise arithmetic and a dot product, all inline. The compound
 * operators change the vector in place and return it for chaining, while the free operators build
 * a new one.
 */
#pragma once

#include <type_traits>

struct Vector2f
{
    float x, y;

    /* A plain local stays uninitialised, while Vector2f() gives zeros. A constructor body here
       would make the type non-trivial and break the assert below. */
    Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    /* Index 0 is x and 1 is y, counted from the address of x, so the field order matters; i is not
       range-checked. */
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
};
static_assert(sizeof(Vector2f) == 8 && std::is_standard_layout_v<Vector2f> && std::is_trivial_v<Vector2f>);

/* Exact comparison with no tolerance: 0 equals -0, and a vector holding a NaN is unequal even to
   itself. */
inline bool operator==(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Vector2f& a, const Vector2f& b)
{
    return !(a == b);
}
inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator-(const Vector2f& v)
{
    return Vector2f(-v.x, -v.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
