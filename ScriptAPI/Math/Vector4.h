/*
 * Defines the four-float vector and, after it, the conversion bodies that need all the vector
 * types to be complete. Its operators forward to the script-named static functions, as in the
 * other two headers. It must come last of the three, which its include at the top ensures.
 */
#pragma once

#include "ScriptAPI/Math/Vector2.h"

namespace KavelEngine
{
// Crosses to the engine as the bare record. It has `==` but no `!=` and no
// addition.
struct Vector4
{
    KV_CLASS(Vector4);
    float x;
    float y;
    float z;
    float w;

    void ctor(float x_, float y_, float z_, float w_);
    void ctor(float x_, float y_, float z_);
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    srt::String* ToString() const;
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Counts w like any other component, so (1, 0, 0, 1) gives 2.
    static float SqrMagnitude(Vector4 a) { return Dot(a, a); }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static Vector4 get_zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Vector4 get_one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    static Vector4 op_Multiply(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    static Vector4 op_Multiply(float d, Vector4 a) { return op_Multiply(a, d); }
    static Vector4 op_Division(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
    static bool op_Equality(Vector4 a, Vector4 b);
    // Fills w with 0, not 1: (1, 2, 3) becomes (1, 2, 3, 0).
    static Vector4 op_Implicit(Vector3 v) { return {v.x, v.y, v.z, 0.0f}; }
    static Vector4 op_Implicit(Vector2 v) { return {v.x, v.y, 0.0f, 0.0f}; }
};
static_assert(sizeof(Vector4) == 16);

inline Vector4 operator-(Vector4 a, Vector4 b)
{
    return Vector4::op_Subtraction(a, b);
}
inline Vector4 operator*(Vector4 a, float d)
{
    return Vector4::op_Multiply(a, d);
}
inline Vector4 operator*(float d, Vector4 a)
{
    return Vector4::op_Multiply(d, a);
}
inline Vector4 operator/(Vector4 a, float d)
{
    return Vector4::op_Division(a, d);
}
inline bool operator==(Vector4 a, Vector4 b)
{
    return Vector4::op_Equality(a, b);
}
// Deleted explicitly because C++20 would otherwise build a != b from the == above.
bool operator!=(Vector4 a, Vector4 b) = delete;

// These out-of-class bodies are inline so that several source files can include the header without
// duplicate definitions.
inline Vector3::operator Vector2() const
{
    return Vector2::op_Implicit(*this);
}
inline Vector3::operator Vector4() const
{
    return Vector4::op_Implicit(*this);
}
inline Vector2::operator Vector4() const
{
    return Vector4::op_Implicit(*this);
}
} // namespace KavelEngine
