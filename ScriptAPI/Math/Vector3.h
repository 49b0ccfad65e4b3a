/*
 * Defines the three-float vector on which the other vector headers build. Short component-wise
 * operations are inline static functions under script names, and the C++ operators forward to them
 * so both routes give the same result. Longer operations are only declared. The include at the end
 * completes the set, so a file that includes this header gets all three vectors and their
 * conversions.
 */
#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
// Forward declarations are enough to declare conversion operators that return these types before
// either one is defined.
struct Vector2;
struct Vector4;

// Crosses to the engine as the bare record. `==` is approximate (squared
// distance below 1e-5 squared); Equals is exact and NaN-reflexive.
struct Vector3
{
    KV_CLASS(Vector3);
    float x;
    float y;
    float z;

    void ctor(float x_, float y_, float z_);
    void ctor(float x_, float y_);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    void Set(float newX, float newY, float newZ);
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    static Vector3 Normalize(Vector3 value);
    Vector3 get_normalized() const { return Normalize(*this); }
    srt::String* ToString() const;
    static float Dot(Vector3 lhs, Vector3 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z; }
    static float Distance(Vector3 a, Vector3 b);
    static float Magnitude(Vector3 a);
    float get_magnitude() const { return Magnitude(*this); }
    // Comparing squared lengths saves a square root, but a limit must then be squared too: length
    // 5 corresponds to 25.
    static float SqrMagnitude(Vector3 a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static Vector3 Min(Vector3 lhs, Vector3 rhs);
    static Vector3 Max(Vector3 lhs, Vector3 rhs);
    static Vector3 get_zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 get_one() { return {1.0f, 1.0f, 1.0f}; }
    // Forward is positive z, with up as positive y and right as positive x.
    static Vector3 get_forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 get_back() { return {0.0f, 0.0f, -1.0f}; }
    static Vector3 get_up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 get_down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 get_left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 get_right() { return {1.0f, 0.0f, 0.0f}; }
    static Vector3 op_Addition(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_Multiply(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Multiply(float d, Vector3 a) { return op_Multiply(a, d); }
    static Vector3 op_Division(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
    // Vectors 0.000005 apart compare equal, as the squared distance 2.5e-11 is below 1e-10, yet
    // Equals tells them apart. Do not rely on this operator to agree with Equals or with hash
    // codes.
    static bool op_Equality(Vector3 a, Vector3 b);
    static bool op_Inequality(Vector3 a, Vector3 b);

    // The implicit conversions that Vector2 and Vector4 define.
    operator Vector2() const;
    // The body has to wait until Vector4 is complete, which is why it follows that type.
    operator Vector4() const;
};
// Guards the bare layout of three packed floats that the engine receives.
static_assert(sizeof(Vector3) == 12);

inline Vector3 operator+(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
inline Vector3 operator-(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
inline Vector3 operator*(Vector3 a, float d)
{
    return Vector3::op_Multiply(a, d);
}
// Lets the scalar stand on the left; Vector2 offers only the vector-first form.
inline Vector3 operator*(float d, Vector3 a)
{
    return Vector3::op_Multiply(d, a);
}
inline Vector3 operator/(Vector3 a, float d)
{
    return Vector3::op_Division(a, d);
}
inline bool operator==(Vector3 a, Vector3 b)
{
    return Vector3::op_Equality(a, b);
}
inline bool operator!=(Vector3 a, Vector3 b)
{
    return Vector3::op_Inequality(a, b);
}
} // namespace KavelEngine

// The conversions above are defined with the other vectors: Vector2 first,
// which brings Vector4 and the conversions after it, whichever of the three
// headers a file includes first.
#include "ScriptAPI/Math/Vector2.h"
