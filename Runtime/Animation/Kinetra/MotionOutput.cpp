/*
 * Turns a clip's curves into the rigid step between two playback times and keeps that step as
 * linear and angular velocities. ComputeGenericRootMotion leads the way: it maps both times into
 * the clip, gathers start, stop, previous and current poses, composes the step across loop seams,
 * then divides it by the elapsed time. The velocity setters read m_DeltaTime from the output, so
 * it has to be filled in before they run. GetDeltaX goes the other way, from velocities back to a
 * step, and BlendMotionOutput mixes two outputs under a body mask.
 */
#include "Runtime/Animation/Kinetra/MotionOutput.h"

#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/RootMotionSteps.h"

#include <cmath>

namespace kinetra
{

using namespace math;

namespace
{
// Binding slots of the motion, root and first goal transforms: T.xyz, Q.xyzw.
constexpr uint32_t kMotionSlot = 0;
constexpr uint32_t kRootSlot = 7;
constexpr uint32_t kFirstGoalSlot = 14;
constexpr uint32_t kSlotsPerTransform = 7;

// Seven values (T.xyz, Q.xyzw) into a rigid transform; read(curve, value) sets the
// value of a bound slot; an unbound slot, or one read refuses, holds 0 (1 for w).
template <class Read> xform TransformFromSlots(const ClipMuscleConstant& constant, uint32_t firstSlot, Read read)
{
    float v[kSlotsPerTransform];
    for (uint32_t k = 0; k < kSlotsPerTransform; ++k)
    {
        const int32_t curve = constant.m_IndexArray[firstSlot + k];
        // The default goes in before read runs, because read may return without touching the
        // value. A transform with no bound rotation slots therefore ends up as (0, 0, 0, 1), the
        // identity.
        v[k] = k == kSlotsPerTransform - 1 ? 1.0f : 0.0f;
        if (curve != -1)
            read(static_cast<uint32_t>(curve), v[k]);
    }
    xform x;
    x.t = float3{v[0], v[1], v[2], 0.0f};
    // The four components come from separate curves, so nothing keeps their length at 1 until they
    // are normalised here.
    Store(Normalize(Set(v[3], v[4], v[5], v[6])), x.q);
    return x;
}

xform SampleSlots(const ClipMuscleConstant& constant, ClipMemory& memory, uint32_t firstSlot, float time)
{
    const Clip& clip = *constant.m_Clip.Get();
    return TransformFromSlots(constant, firstSlot,
                              [&](uint32_t curve, float& value)
                              { value = EvaluateClipCurve(clip, time, memory, curve); });
}

// Takes the values stored with the clip for its two ends, so no curve is evaluated and no
// ClipMemory is needed.
xform DeltaSlots(const ClipMuscleConstant& constant, uint32_t firstSlot, bool stop)
{
    // A stored clip may carry fewer deltas than curves: the missing ones read
    // as unbound.
    return TransformFromSlots(constant, firstSlot,
                              [&](uint32_t curve, float& value)
                              {
                                  if (curve >= constant.m_ValueArrayDelta.size())
                                      return;
                                  const ValueDelta& delta = constant.m_ValueArrayDelta[curve];
                                  value = stop ? delta.m_Stop : delta.m_Start;
                              });
}

// One bound slot is enough: a clip that animates only T.y counts as bound, and its other six
// values take their defaults.
bool AnySlotBound(const ClipMuscleConstant& constant, uint32_t firstSlot)
{
    for (uint32_t k = 0; k < kSlotsPerTransform; ++k)
        if (constant.m_IndexArray[firstSlot + k] != -1)
            return true;
    return false;
}

// The part of q about the vertical axis: the shortest arc carrying q's up
// axis back onto (0, 1, 0) is applied first, then x and z are dropped.
vec4 VerticalTurn(vec4 q)
{
    const vec4 up = Set(0, 1, 0, 0);
    const vec4 u = Rotate(q, up);
    // Cross plus 1 + dot is the arc's quaternion before scaling, which avoids any trigonometry.
    // For a pure turn about y, u equals up, the sum is (0, 0, 0, 2) and q passes unchanged. When q
    // turns up fully over, the sum is zero and has no direction, hence the identity fallback.
    const vec4 arc = NormalizeOrIdentity(Add(Cross(u, up), Set(0, 0, 0, 1.0f + Dot3(u, up))));
    // _mm_set_epi32 lists lanes from the highest down, so this mask keeps w and y and clears z and
    // x.
    const vec4 turned = _mm_and_ps(QuatMul(arc, q), _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0)));
    return NormalizeOrIdentity(turned);
}

float FastSin(float angle)
{
    // The factor is 1 / 2π, radians to turns: an angle of π/2 is passed on as 0.25.
    return GetX(SinTurns(Splat(angle * 0.15915494f)));
}
float FastCos(float angle)
{
    return GetX(CosTurns(Splat(angle * 0.15915494f)));
}

// |a| wrapped into [-π, π), then given the sign of a: 190° becomes -170°,
// -190° becomes 170°.
float WrapAngleKeepingSign(float a)
{
    const float twoPi = 6.2831855f;
    const float magnitude = std::fabs(a);
    // std::fmod keeps the sign of its dividend, so it is given the magnitude: wrapping -190°
    // directly would take fmod(-10, 360) = -10 and end at -190° again.
    const float wrapped = std::fmod(magnitude + 3.1415927f, twoPi) - 3.1415927f;
    return a < 0.0f ? -wrapped : wrapped;
}

// The vertical rotation of the clip's orientation offset (degrees).
vec4 OrientationOffset(float degrees)
{
    const float angle = WrapAngleKeepingSign(degrees * 0.017453292f);
    float h = 0.5f * angle;
    // The tangent below has a pole at π/2, so the half angle stops just short of it; an offset of
    // 180° would otherwise divide by a cosine of about zero.
    h = h < -1.5707954f ? -1.5707954f : h > 1.5707954f ? 1.5707954f : h;
    // (0, tan h, 0, 1) has the direction of (0, sin h, 0, cos h), so normalising gives the
    // rotation. For 90°, h is 45°, the tangent is 1 and the result is about (0, 0.707, 0, 0.707).
    return Normalize(Set(0.0f, FastSin(h) / FastCos(h), 0.0f, 1.0f));
}

float3 ToFloat3(vec4 v)
{
    float3 r;
    Store(ZeroW(v), r);
    return r;
}

} // namespace

// Applies b first, then a. Scales are ignored and the result's stays 1; the rotation is not
// renormalised here.
xform ComposeRigid(const xform& a, const xform& b)
{
    const vec4 aq = Load(a.q);
    xform r;
    Store(ZeroW(Add(Load(a.t), Rotate(aq, Load(b.t)))), r.t);
    Store(QuatMul(aq, Load(b.q)), r.q);
    return r;
}

// The conjugate is the inverse only for a unit rotation, so a.q must be normalised. Composing
// InverseRigid(p) with c gives the step from p to c as seen in p's frame.
xform InverseRigid(const xform& a)
{
    const vec4 inverse = Conj(Load(a.q));
    xform r;
    Store(Sub(_mm_setzero_ps(), Rotate(inverse, Load(a.t))), r.t);
    Store(inverse, r.q);
    return r;
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnySlotBound(constant, kMotionSlot);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnySlotBound(constant, kRootSlot);
}

xform EvaluateMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleSlots(constant, memory, kMotionSlot, time);
}

xform EvaluateRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleSlots(constant, memory, kRootSlot, time);
}

// Goals follow each other seven slots apart, so goal 1 reads slots 21 to 27. The index must be one
// whose slots exist in m_IndexArray.
xform EvaluateGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, uint32_t goal, float time)
{
    return SampleSlots(constant, memory, kFirstGoalSlot + kSlotsPerTransform * goal, time);
}

xform GetMotionStartX(const ClipMuscleConstant& constant)
{
    return DeltaSlots(constant, kMotionSlot, false);
}

xform GetMotionStopX(const ClipMuscleConstant& constant)
{
    return DeltaSlots(constant, kMotionSlot, true);
}

xform GetRootStartX(const ClipMuscleConstant& constant)
{
    return DeltaSlots(constant, kRootSlot, false);
}

xform GetRootStopX(const ClipMuscleConstant& constant)
{
    return DeltaSlots(constant, kRootSlot, true);
}

xform RepeatDeltaX(const xform& delta, int32_t n)
{
    if (n <= 0)
        return xform{};
    // By squaring: a target many cycles ahead costs log n products, not n.
    xform result = delta, power = delta;
    // result already holds one delta, so only n - 1 more are needed. For n = 4, m is 3 and then 1:
    // result grows to two deltas, then to four. Powers of one transform commute, so the order of
    // the products does not matter.
    for (uint32_t m = static_cast<uint32_t>(n) - 1; m != 0; m >>= 1)
    {
        if (m & 1)
            result = ComposeRigid(result, power);
        power = ComposeRigid(power, power);
    }
    return result;
}

// Joins three legs: previous to stop, n - 1 full passes, and start to current. With a clip moving
// from 0 to 10 along z, previous at 8 and current at 3, n = 1 gives 2 + 3 = 5 and n = 3 gives 2 +
// 20 + 3 = 25. With n of 0, start and stop are not used.
xform ComputeLoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t n)
{
    const xform inversePrevious = InverseRigid(previous);
    if (n <= 0)
        return ComposeRigid(inversePrevious, current);
    const xform toCurrent = ComposeRigid(InverseRigid(start), current);
    xform toStop = ComposeRigid(inversePrevious, stop);
    if (n >= 2)
        toStop = ComposeRigid(toStop, RepeatDeltaX(ComposeRigid(InverseRigid(start), stop), n - 1));
    return ComposeRigid(toStop, toCurrent);
}

int32_t WholeCycleCount(float k)
{
    const float n = std::fabs(k);
    // Only NaN differs from itself; it counts as no cycles, since converting it to an integer is
    // undefined.
    if (n != n)
        return 0;
    // 2147483520 is the largest float below 2^31, so larger values and infinity are capped before
    // the cast could overflow.
    return n >= 2147483520.0f ? 2147483520 : static_cast<int32_t>(n);
}

float ComputeInputClipTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, float normalizedTime,
                           float& wrapped, float& cycles)
{
    // The sign flag comes from m_Time even when the previous time is being mapped, so both ends of
    // a step are mapped under the same flag.
    return ComputeClipTime(constant.m_LoopTime, normalizedTime, input.m_Time < 0.0f, constant.m_StartTime,
                           constant.m_StopTime, constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, wrapped,
                           cycles)
        .m_Time;
}

RootMotionTimes ComputeRootMotionTimes(const ClipMuscleConstant& constant, const ClipMuscleInput& input)
{
    RootMotionTimes times;
    times.m_PreviousTime =
        ComputeInputClipTime(constant, input, input.m_PreviousTime, times.m_PreviousWrapped, times.m_PreviousCycles);
    times.m_CurrentTime =
        ComputeInputClipTime(constant, input, input.m_Time, times.m_CurrentWrapped, times.m_CurrentCycles);
    return times;
}

void KeepVerticalTurn(xform& x)
{
    Store(VerticalTurn(Load(x.q)), x.q);
}

// start must be the pose before any offset. Where a flag is set, the start's own part is
// cancelled: with level 0.5 and a start height of 1.2 the offset is -0.7, which puts the start at
// 0.5.
RootOffset ComputeRootOffset(const ClipMuscleConstant& constant, const xform& start)
{
    RootOffset offset;
    offset.t = float3{0.0f, constant.m_Level, 0.0f, 0.0f};
    if (constant.m_KeepOriginalPositionY)
        offset.t.y = constant.m_Level - start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        offset.t.x = -start.t.x;
        offset.t.z = -start.t.z;
    }
    vec4 rotation = OrientationOffset(constant.m_OrientationOffsetY);
    // The offset is later multiplied on the left, so the conjugate cancels start.q and leaves the
    // start pose with exactly the orientation offset.
    if (constant.m_KeepOriginalOrientation)
        rotation = Normalize(QuatMul(rotation, Conj(Load(start.q))));
    Store(rotation, offset.q);
    return offset;
}

void ApplyRootOffset(const RootOffset& offset, xform& x)
{
    // Translation and rotation are offset independently: the position is shifted but not turned by
    // offset.q.
    Store(Add(Load(x.t), Load(offset.t)), x.t);
    Store(Normalize(QuatMul(Load(offset.q), Load(x.q))), x.q);
}

RootOffset ApplyRootOffsetsAndHolds(const ClipMuscleConstant& constant, xform& start, xform& stop, xform& previous,
                                    xform& current)
{
    // Computed once, before the loop below changes start, so that all four poses get the same
    // offset.
    const RootOffset offset = ComputeRootOffset(constant, start);
    for (xform* x : {&start, &stop, &previous, &current})
        ApplyRootOffset(offset, *x);
    // start is the source of the held values and must already carry its offset. A part copied into
    // both previous and current no longer differs between them.
    for (xform* x : {&stop, &previous, &current})
    {
        if (constant.m_LoopBlendOrientation)
            x->q = start.q;
        if (constant.m_LoopBlendPositionY)
            x->t.y = start.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            x->t.x = start.t.x;
            x->t.z = start.t.z;
        }
    }
    return offset;
}

xform ComputeRootMotionDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                             const RootMotionTimes& times, const xform& start, const xform& stop, const xform& previous,
                             const xform& current, bool vertical)
{
    // Remains the identity when a clip that does not loop has equal previous and current times.
    xform delta;
    if (constant.m_LoopTime)
    {
        const float k = times.m_CurrentCycles - times.m_PreviousCycles;
        // Playback that crosses the seam backwards leaves through start and re-enters at stop, so
        // the two swap roles. A cycle difference of -1 at speed 1 swaps them; -1 at speed -1 does
        // not.
        const bool swap = (k < 0.0f) != std::signbit(input.m_Speed);
        delta = ComputeLoopDeltaX(current, previous, swap ? stop : start, swap ? start : stop, WholeCycleCount(k));
    }
    else if (input.m_PreviousTime != input.m_Time)
        delta = ComposeRigid(InverseRigid(previous), current);

    const float qw = delta.q.w;
    // Dividing by w makes q and -q give the same result with w positive, the shorter way round:
    // (0, -0.6, 0, -0.8) becomes y = 0.75 and normalises to (0, 0.6, 0, 0.8). The floor covers
    // half turns, where w is near zero.
    const float divisor = std::fabs(qw) < 1e-6f ? 1e-6f : qw;
    float vx = delta.q.x / divisor, vy = delta.q.y / divisor, vz = delta.q.z / divisor;
    if (vertical)
    {
        // Leaves a turn about y only. The holds are repeated here because poses taken from motion
        // curves never went through ApplyRootOffsetsAndHolds, yet vertical is also set for them
        // when root curves are bound.
        vx = vz = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
        if (constant.m_LoopBlendOrientation)
            vy = 0.0f;
    }
    Store(Normalize(Set(vx, vy, vz, 1.0f)), delta.q);
    return delta;
}

float ComputeRootMotionDeltaTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input)
{
    // Going from 0.25 to 0.5 of a clip of length 2 at speed 2 takes 0.25 × 2 / 2 = 0.25. A step
    // backwards gives a negative time, and speed 0 gives 0, which the velocity setters turn into
    // zero velocities.
    return input.m_Speed == 0.0f ? 0.0f
                                 : (input.m_Time - input.m_PreviousTime) *
                                       (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.m_Speed);
}

void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                              ClipMemory& memory)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    // Cleared before the early return, so a clip without these curves reports no movement.
    output.m_Velocity = float3{};
    output.m_AngularVelocity = float3{};
    output.m_MotionX = xform{};
    if (!hasMotion && !hasRoot)
        return;

    const RootMotionTimes times = ComputeRootMotionTimes(constant, input);
    xform start, stop, previous, current;
    if (hasMotion)
    {
        // Motion curves win over root curves when both are bound, and their poses are used without
        // root offsets.
        start = GetMotionStartX(constant);
        stop = GetMotionStopX(constant);
        previous = EvaluateMotionX(constant, memory, times.m_PreviousTime);
        current = EvaluateMotionX(constant, memory, times.m_CurrentTime);
    }
    else
    {
        start = GetRootStartX(constant);
        stop = GetRootStopX(constant);
        previous = EvaluateRootX(constant, memory, times.m_PreviousTime);
        current = EvaluateRootX(constant, memory, times.m_CurrentTime);
        // Tilt has to go before the offset is computed, since ComputeRootOffset may build its
        // rotation from start.q and would carry the tilt into every pose.
        for (xform* x : {&start, &stop, &previous, &current})
            KeepVerticalTurn(*x);
        ApplyRootOffsetsAndHolds(constant, start, stop, previous, current);
    }
    output.m_MotionX = current;
    output.m_MotionStartX = start;
    output.m_MotionStopX = stop;

    const xform delta = ComputeRootMotionDelta(constant, input, times, start, stop, previous, current, hasRoot);
    output.m_DeltaTime = ComputeRootMotionDeltaTime(constant, input);
    SetLinearVelocity(output, delta.t);
    SetAngularVelocity(output, delta.q);
}

void SetLinearVelocity(MotionOutput& output, const float3& deltaPosition)
{
    const float dt = output.m_DeltaTime;
    output.m_Velocity =
        dt == 0.0f ? float3{} : float3{deltaPosition.x / dt, deltaPosition.y / dt, deltaPosition.z / dt, 0.0f};
}

void SetAngularVelocity(MotionOutput& output, const float4& deltaRotation)
{
    const vec4 q = Normalize(Load(deltaRotation));
    const float s = std::sqrt(Dot3(q, q));
    const float dt = output.m_DeltaTime;
    if (s == 0.0f || dt == 0.0f)
    {
        output.m_AngularVelocity = float3{};
        return;
    }
    // The vector part is the axis times the sine of half the angle, so scaling it by angle / s /
    // dt leaves axis times angular speed. A quarter turn about y over 0.5 gives about 3.14 on y.
    // The arcsine does not see w, so w should not be negative.
    const float angle = 2.0f * ArcSinUnit(s);
    output.m_AngularVelocity = ToFloat3(Mul(q, angle / s / dt));
}

void SetVelocitiesFromDeltaX(MotionOutput& output, const xform& delta)
{
    SetLinearVelocity(output, delta.t);
    SetAngularVelocity(output, delta.q);
}

float3 GetDeltaPosition(const MotionOutput& output)
{
    return ToFloat3(Mul(Load(output.m_Velocity), output.m_DeltaTime));
}

float4 GetDeltaRotation(const MotionOutput& output)
{
    const vec4 r = ZeroW(Mul(Load(output.m_AngularVelocity), output.m_DeltaTime));
    const float angle = std::sqrt(Dot3(r, r));
    float4 q{0, 0, 0, 1};
    // Without this return the division by angle below would be 0 / 0.
    if (angle == 0.0f)
        return q;
    // Rebuilds the quaternion from axis times angle: (0, 1.571, 0) gives about (0, 0.707, 0,
    // 0.707).
    Store(Add(Mul(r, FastSin(0.5f * angle) / angle), Set(0, 0, 0, FastCos(0.5f * angle))), q);
    return q;
}

xform GetDeltaX(const MotionOutput& output)
{
    xform x;
    x.t = GetDeltaPosition(output);
    x.q = GetDeltaRotation(output);
    return x;
}

namespace
{
void BlendVector(float3& a, const float3& b, float x)
{
    Store(Lerp(Load(a), Load(b), x), a);
}
void BlendScalar(float& a, float b, float x)
{
    a = a + x * (b - a);
}
} // namespace

void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                       const HumanPoseMask& mask, float weight)
{
    // A weight above 1 is a plain copy too, so the blend never extrapolates past the source.
    if (weight >= 1.0f)
    {
        CopyMotionOutput(destination, source, root, humanoid, mask);
        return;
    }
    const bool rootBit = MaskHasBit(mask, kMaskRootBit);
    // Velocities are shared by generic and humanoid motion, so either case blends them, and only
    // once; the motion poses below need root itself. m_DeltaTime is not blended on this path.
    if (root || (humanoid && rootBit))
    {
        BlendVector(destination.m_Velocity, source.m_Velocity, weight);
        BlendVector(destination.m_AngularVelocity, source.m_AngularVelocity, weight);
        BlendScalar(destination.m_GravityWeight, source.m_GravityWeight, weight);
        if (root)
        {
            BlendXform(destination.m_MotionX, source.m_MotionX, weight);
            BlendXform(destination.m_MotionStartX, source.m_MotionStartX, weight);
            BlendXform(destination.m_MotionStopX, source.m_MotionStopX, weight);
        }
    }
    if (!humanoid)
        return;
    if (rootBit)
    {
        BlendXform(destination.m_PreviousRootX, source.m_PreviousRootX, weight);
        BlendXform(destination.m_TargetX, source.m_TargetX, weight);
    }
    if (MaskHasLeftFootGoal(mask))
        BlendXform(destination.m_LeftFootX, source.m_LeftFootX, weight);
    if (MaskHasRightFootGoal(mask))
        BlendXform(destination.m_RightFootX, source.m_RightFootX, weight);
    // Blended for any humanoid output, whatever the mask says.
    BlendScalar(destination.m_HorizontalWeight, source.m_HorizontalWeight, weight);
    // Foot speeds take the larger value and ignore the weight: 0.2 against 1.5 gives 1.5 even at
    // weight 0.1.
    for (uint32_t i = 0; i < 4; ++i)
        destination.m_FootSpeeds[i] = std::fmax(destination.m_FootSpeeds[i], source.m_FootSpeeds[i]);
}

} // namespace kinetra
