/*
 * Implements the script-visible Vector2, Vector3 and Vector4 members: construction, indexed
 * access, interpolation, length, comparison, hashing and text. Indexers, hashes, boxed equality
 * and formatting hand the components to kvapi helpers, and both MoveTowards go through one
 * template. The == and != operators use a tolerance on the squared distance, while GetHashCode
 * mixes the components' bits, so two vectors that compare equal with == may still hash
 * differently.
 */
#include "ScriptAPI/Math/Vector4.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"

#include <bit>
#include <cmath>

namespace KavelEngine
{
namespace
{
// The square of 1e-5 as a float (bits 0x2EDBE6FE): below it two vectors count as equal.
const float kVectorEqualityBound = std::bit_cast<float>(0x2EDBE6FEu);
// A Vector3 is normalised only when longer than this (1e-5, bits 0x3727C5AC).
const float kVectorNormalizeBound = std::bit_cast<float>(0x3727C5ACu);

// Moves current towards target by at most maxDistanceDelta, without overshooting. From (0, 0) to
// (3, 4) the distance is 5: a step of 2 gives (1.2, 1.6), a step of 5 or more gives target itself.
// A negative step moves away from target.
template <class V> V VectorsMoveTowards(V current, V target, float maxDistanceDelta)
{
    V diff = target - current;
    float dist = diff.get_magnitude();
    // The zero test matters for a negative step, which the first test lets through even at
    // distance 0; the division below would then give NaN. Returning target itself also keeps
    // rounding error out of the final position.
    if (dist <= maxDistanceDelta || dist == 0.0f)
        return target;
    return current + diff / dist * maxDistanceDelta;
}
} // namespace

// ---- Vector2 ---------------------------------------------------------------------------------------------

void Vector2::ctor(float x_, float y_)
{
    x = x_;
    y = y_;
}

float Vector2::get_Item(int32_t index) const
{
    return kvapi::FloatComponent(this, 2, index, "Invalid Vector2 index!");
}

void Vector2::set_Item(int32_t index, float value)
{
    kvapi::SetFloatComponent(this, 2, index, value, "Invalid Vector2 index!");
}

// t is clamped first, so t = 3 gives the same result as t = 1 and the point stays between a and b.
// From (0, 0) to (10, 20), t = 0.25 gives (2.5, 5).
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    return a + (b - a) * Mathf::Clamp01(t);
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
{
    return VectorsMoveTowards(current, target, maxDistanceDelta);
}

srt::String* Vector2::ToString() const
{
    return kvapi::FormatValues("({0}, {1})", {srt::Box(x), srt::Box(y)});
}

int32_t Vector2::GetHashCode() const
{
    return kvapi::MixHashes(kvapi::FloatBits(x), kvapi::FloatBits(y));
}

bool Vector2::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

float Vector2::get_magnitude() const
{
    return std::sqrt(SqrMagnitude(*this));
}

bool Vector2::op_Equality(Vector2 a, Vector2 b)
{
    return SqrMagnitude(a - b) < kVectorEqualityBound;
}

// Not !op_Equality: a NaN component makes both comparisons false.
bool Vector2::op_Inequality(Vector2 a, Vector2 b)
{
    return SqrMagnitude(a - b) >= kVectorEqualityBound;
}

// ---- Vector3 ---------------------------------------------------------------------------------------------

void Vector3::ctor(float x_, float y_, float z_)
{
    x = x_;
    y = y_;
    z = z_;
}

void Vector3::ctor(float x_, float y_)
{
    ctor(x_, y_, 0.0f);
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    return a + (b - a) * Mathf::Clamp01(t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    return VectorsMoveTowards(current, target, maxDistanceDelta);
}

float Vector3::get_Item(int32_t index) const
{
    return kvapi::FloatComponent(this, 3, index, "Invalid Vector3 index!");
}

void Vector3::set_Item(int32_t index, float value)
{
    kvapi::SetFloatComponent(this, 3, index, value, "Invalid Vector3 index!");
}

void Vector3::Set(float newX, float newY, float newZ)
{
    ctor(newX, newY, newZ);
}

int32_t Vector3::GetHashCode() const
{
    return kvapi::MixHashes(kvapi::FloatBits(x), kvapi::FloatBits(y), kvapi::FloatBits(z));
}

bool Vector3::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

// Scales to length 1, or gives zero when value is too short to have a dependable direction: (3, 0,
// 4) has length 5 and becomes (0.6, 0, 0.8).
Vector3 Vector3::Normalize(Vector3 value)
{
    float m = Magnitude(value);
    // A NaN length fails this test too and so ends in the zero vector.
    if (m > kVectorNormalizeBound)
        return value / m;
    return get_zero();
}

srt::String* Vector3::ToString() const
{
    return kvapi::FormatValues("({0}, {1}, {2})", {srt::Box(x), srt::Box(y), srt::Box(z)});
}

float Vector3::Distance(Vector3 a, Vector3 b)
{
    return Magnitude(a - b);
}

float Vector3::Magnitude(Vector3 a)
{
    return std::sqrt(SqrMagnitude(a));
}

// Works per component, so the result may be neither argument: (1, 5, 3) and (2, 4, 3) give (1, 4,
// 3).
Vector3 Vector3::Min(Vector3 lhs, Vector3 rhs)
{
    return {Mathf::Min(lhs.x, rhs.x), Mathf::Min(lhs.y, rhs.y), Mathf::Min(lhs.z, rhs.z)};
}

Vector3 Vector3::Max(Vector3 lhs, Vector3 rhs)
{
    return {Mathf::Max(lhs.x, rhs.x), Mathf::Max(lhs.y, rhs.y), Mathf::Max(lhs.z, rhs.z)};
}

bool Vector3::op_Equality(Vector3 a, Vector3 b)
{
    return SqrMagnitude(a - b) < kVectorEqualityBound;
}

// Not !op_Equality, as Vector2's.
bool Vector3::op_Inequality(Vector3 a, Vector3 b)
{
    return SqrMagnitude(a - b) >= kVectorEqualityBound;
}

// ---- Vector4 ---------------------------------------------------------------------------------------------

void Vector4::ctor(float x_, float y_, float z_, float w_)
{
    x = x_;
    y = y_;
    z = z_;
    w = w_;
}

void Vector4::ctor(float x_, float y_, float z_)
{
    ctor(x_, y_, z_, 0.0f);
}

float Vector4::get_Item(int32_t index) const
{
    return kvapi::FloatComponent(this, 4, index, "Invalid Vector4 index!");
}

void Vector4::set_Item(int32_t index, float value)
{
    kvapi::SetFloatComponent(this, 4, index, value, "Invalid Vector4 index!");
}

int32_t Vector4::GetHashCode() const
{
    return kvapi::MixHashes(kvapi::FloatBits(x), kvapi::FloatBits(y), kvapi::FloatBits(z), kvapi::FloatBits(w));
}

bool Vector4::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

srt::String* Vector4::ToString() const
{
    return kvapi::FormatValues("({0}, {1}, {2}, {3})", {srt::Box(x), srt::Box(y), srt::Box(z), srt::Box(w)});
}

// A NaN component makes the comparison false, so such a vector does not even equal itself.
bool Vector4::op_Equality(Vector4 a, Vector4 b)
{
    return SqrMagnitude(a - b) < kVectorEqualityBound;
}
} // namespace KavelEngine
