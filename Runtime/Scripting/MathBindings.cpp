// The engine side of the value types' math: random draws from the global
// generator, quaternion and matrix conversions, box tests and layer names.
// Records cross by address with the script records' layouts.
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/RandomDraws.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <bit>
#include <cmath>
#include <numbers>

// Turns the low 23 bits of one generator step into a float from 0 to 1, both ends included. Each
// call advances the state exactly once.
float RandomDrawFloat(GlobalRandomState& state)
{
    // One float step above 2^-23, which is 1/8388607 rounded to a float. The largest draw,
    // 8388607, therefore gives 1.0; a plain 2^-23 would stop just short of it.
    const float kStep = std::bit_cast<float>(0x34000001u);
    return static_cast<float>(AdvanceRandomState(state) & 0x7FFFFFu) * kStep;
}

// The draw weights min, not max, so 0 gives max and 1 gives min. With min 2, max 10 and a draw of
// 0.25 the result is 0.5 + 7.5 = 8. Swapping the weights would change the values a given seed
// produces.
float RandomDrawRange(GlobalRandomState& state, float min, float max)
{
    const float t = RandomDrawFloat(state);
    return t * min + (1.0f - t) * max;
}

// The min bound can be drawn and the max bound cannot, whichever is larger. Equal bounds return at
// once and leave the generator where it was, which also keeps the modulo from dividing by zero.
int32_t RandomDrawRangeInt(GlobalRandomState& state, int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // The distance is taken unsigned, so the full int range does not overflow.
    if (min < max)
    {
        const uint32_t distance = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        // For -2 and 3 the distance is 5, so a generator value of 7 gives -2 + 2 = 0. The sum is
        // made unsigned, where wrapping is defined, and then converted back.
        return static_cast<int32_t>(static_cast<uint32_t>(min) + AdvanceRandomState(state) % distance);
    }
    const uint32_t distance = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
    // Reversed bounds count down from min: for 5 and 2 the distance is 3 and the results are 5, 4
    // or 3.
    return static_cast<int32_t>(static_cast<uint32_t>(min) - AdvanceRandomState(state) % distance);
}

// Picks a direction from a height and an angle, then a distance from the centre. The three draws
// are separate statements so their order is fixed; reordering them would change the points a seed
// gives.
Vector3f RandomDrawInsideUnitSphere(GlobalRandomState& state)
{
    const float z = 1.0f - 2.0f * RandomDrawFloat(state);
    const float angle = RandomDrawRange(state, 0.0f, 2.0f * std::numbers::pi_v<float>);
    // Volume grows with the cube of the radius, so the cube root spreads points evenly instead of
    // crowding the centre. A draw of 0.125 gives radius 0.5, and the half-radius ball does hold an
    // eighth of the volume.
    const float radius = std::pow(RandomDrawFloat(state), 1.0f / 3.0f);
    // Radius of the unit sphere's circle at height z. As z stays within -1 and 1, the root's
    // argument is not negative.
    const float ring = std::sqrt(1.0f - z * z);
    return Vector3f(radius * ring * std::cos(angle), radius * ring * std::sin(angle), radius * z);
}

namespace
{
// ---- KavelEngine.Bounds ----

bool Bounds_Contains(const AABB* box, const Vector3f* point)
{
    return IsInsideAABB(*box, *point);
}

void Bounds_GetClosestPoint(const AABB* box, const Vector3f* point, Vector3f* result)
{
    // The helper also reports the squared distance, which the script call has no use for.
    float sqrDistance = 0.0f;
    CalculateClosestPointOnAABB(*point, *box, *result, sqrDistance);
}

// ---- KavelEngine.LayerMask ----

int32_t LayerMask_NameToLayer(ScriptingObjectPtr name)
{
    return GetTagManager().StringToLayer(ScriptingStringToUTF8(name));
}

// ---- KavelEngine.Matrix4x4 ----

// Whether the matrix was singular is not reported: a singular one gives zeros.
void Matrix4x4_Inverse(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // Worked on in a local copy, so the script may pass the same record as input and result.
    Matrix4x4f copy = *matrix;
    copy.InvertGeneral(copy);
    *result = copy;
}

void Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* result)
{
    Matrix4x4f matrix;
    matrix.SetTRS(*position, *rotation, *scale);
    *result = matrix;
}

// ---- KavelEngine.Quaternion ----

// The conjugate, unnormalised; negation flips just the sign bits.
void Quaternion_Inverse(const Quaternionf* rotation, Quaternionf* result)
{
    // Copied before the write, so rotation and result may be one record. The conjugate equals the
    // inverse only for a unit quaternion.
    const Quaternionf q = *rotation;
    *result = Quaternionf(-q.x, -q.y, -q.z, q.w);
}

void Quaternion_ToEulerRad(const Quaternionf* rotation, Vector3f* result)
{
    // The conversion is given a unit quaternion. A length below 1e-5 would make the division
    // meaningless, so such input, an all-zero quaternion included, counts as identity.
    const float length = Magnitude(*rotation);
    const Quaternionf unit = length < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : *rotation / length;
    *result = QuaternionToEuler(unit, OrderZXY);
}

// Angles are in radians and use the same ZXY order as Quaternion_ToEulerRad; the two must change
// together or a round trip would give another rotation.
void Quaternion_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, OrderZXY);
}

// ---- KavelEngine.Random ----

float Random_Range(float min, float max)
{
    return RandomDrawRange(GetGlobalRandom(), min, max);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return RandomDrawRangeInt(GetGlobalRandom(), min, max);
}

float Random_get_value()
{
    return RandomDrawFloat(GetGlobalRandom());
}

void Random_get_insideUnitSphere(Vector3f* result)
{
    *result = RandomDrawInsideUnitSphere(GetGlobalRandom());
}
} // namespace

void RegisterBoundsBindings()
{
    RegisterInternalCall("KavelEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_Contains);
    RegisterInternalCall("KavelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", &Bounds_GetClosestPoint);
}

void RegisterLayerMaskBindings()
{
    RegisterInternalCall("KavelEngine.LayerMask::NameToLayer", &LayerMask_NameToLayer);
}

void RegisterMatrix4x4Bindings()
{
    RegisterInternalCall("KavelEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_Inverse);
    RegisterInternalCall("KavelEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_TRS);
}

void RegisterQuaternionBindings()
{
    RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_Inverse);
    RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &Quaternion_ToEulerRad);
    RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &Quaternion_FromEulerRad);
}

// The four calls draw from one global generator, so each draw shifts the sequence the others see.
void RegisterRandomBindings()
{
    RegisterInternalCall("KavelEngine.Random::Range", &Random_Range);
    RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    RegisterInternalCall("KavelEngine.Random::get_value", &Random_get_value);
    RegisterInternalCall("KavelEngine.Random::INTERNAL_get_insideUnitSphere", &Random_get_insideUnitSphere);
}
