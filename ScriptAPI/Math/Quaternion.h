/*
 * Declares the rotation record of script code, with conversions to and from Euler angles,
 * composition, and the turning of points. The C++ operators forward to the op_ methods, so both
 * spellings give the same result. Equals compares the components, while != uses a tolerance on the
 * dot product, so the two can disagree about nearly equal rotations.
 */
#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
// Crosses to the engine as the bare record. Nothing keeps it at unit length.
// It has `!=` (by dot product) but no `==`.
struct Quaternion
{
    KV_CLASS(Quaternion);
    float x;
    float y;
    float z;
    float w;

    void ctor(float x_, float y_, float z_, float w_);
    static Quaternion get_identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // For unit quaternions this is the cosine of half the angle between them, negated when one has
    // the opposite sign.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quaternion Inverse(Quaternion rotation);
    srt::String* ToString() const;
    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    static Vector3 WrapEulerDegrees(Vector3 degrees);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    static Quaternion op_Multiply(Quaternion lhs, Quaternion rhs);
    static Vector3 op_Multiply(Quaternion rotation, Vector3 point);
    static bool op_Inequality(Quaternion lhs, Quaternion rhs);
};
static_assert(sizeof(Quaternion) == 16);

inline Quaternion operator*(Quaternion lhs, Quaternion rhs)
{
    return Quaternion::op_Multiply(lhs, rhs);
}
inline Vector3 operator*(Quaternion rotation, Vector3 point)
{
    return Quaternion::op_Multiply(rotation, point);
}
inline bool operator!=(Quaternion lhs, Quaternion rhs)
{
    return Quaternion::op_Inequality(lhs, rhs);
}
// Deleted so that == fails to compile instead of suggesting an exact opposite of the tolerant !=.
bool operator==(Quaternion lhs, Quaternion rhs) = delete;
} // namespace KavelEngine
