#pragma once

#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
// Crosses to the engine as the bare record; comparisons as Vector3's.
struct Vector2
{
    KV_CLASS(Vector2);
    float x;
    float y;

    void ctor(float x_, float y_);
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    srt::String* ToString() const;
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    static float Dot(Vector2 lhs, Vector2 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y; }
    float get_magnitude() const;
    // Avoids a square root, which is enough for comparing lengths: (3, 4) gives 25.
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }
    static Vector2 get_zero() { return {0.0f, 0.0f}; }
    static Vector2 get_one() { return {1.0f, 1.0f}; }
    static Vector2 get_up() { return {0.0f, 1.0f}; }
    static Vector2 get_right() { return {1.0f, 0.0f}; }
    static Vector2 op_Addition(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    static Vector2 op_Multiply(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    // A zero divisor is not checked and follows float rules, giving infinities or NaN.
    static Vector2 op_Division(Vector2 a, float d) { return {a.x / d, a.y / d}; }
    static bool op_Equality(Vector2 a, Vector2 b);
    static bool op_Inequality(Vector2 a, Vector2 b);
    // Drops z, so a trip through Vector2 and back turns (1, 2, 3) into (1, 2, 0).
    static Vector2 op_Implicit(Vector3 v) { return {v.x, v.y}; }
    static Vector3 op_Implicit(Vector2 v) { return {v.x, v.y, 0.0f}; }

    operator Vector3() const { return op_Implicit(*this); }
    // Only declared here, because Vector4 is still an incomplete type at this point.
    operator Vector4() const;
};
// The engine reads the two floats directly, so an extra field or a virtual function would break
// the layout.
static_assert(sizeof(Vector2) == 8);

inline Vector2 operator+(Vector2 a, Vector2 b)
{
    return Vector2::op_Addition(a, b);
}
inline Vector2 operator-(Vector2 a, Vector2 b)
{
    return Vector2::op_Subtraction(a, b);
}
inline Vector2 operator*(Vector2 a, float d)
{
    return Vector2::op_Multiply(a, d);
}
inline Vector2 operator/(Vector2 a, float d)
{
    return Vector2::op_Division(a, d);
}
inline bool operator==(Vector2 a, Vector2 b)
{
    return Vector2::op_Equality(a, b);
}
inline bool operator!=(Vector2 a, Vector2 b)
{
    return Vector2::op_Inequality(a, b);
}
} // namespace KavelEngine

// The conversions between the vectors are defined with Vector4.
#include "ScriptAPI/Math/Vector4.h"
