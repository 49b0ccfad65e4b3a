/*
 * Turns one humanoid clip's curve values into a pose relative to the clip's motion, plus the
 * motion delta, feet, match target and speeds. Slots of the clip's index array map curves to pose
 * fields, and the three fill functions share that mapping over different value sources.
 * SamplePreviousHumanMotion has to run first: it leaves the previous motion, root and feet in the
 * MotionOutput, and SampleHumanClip reads them before overwriting the feet. SampleHumanClip then
 * chooses the motion, corrects for looping, changes frames, mirrors, and derives speeds last.
 */
#include "Runtime/Animation/Kinetra/HumanClipSampling.h"

#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/RootMotionSteps.h"

#include <cmath>
#include <utility>

namespace kinetra
{

using namespace math;

namespace
{
// A rigid transform takes seven consecutive slots, so goal g starts at 14 + 7g: goal 3 reads slots
// 35 to 41, just before the body values at 42.
constexpr uint32_t kPoseRootSlot = 7;
constexpr uint32_t kPoseGoalSlot = 14;
constexpr uint32_t kPoseBodyDoFSlot = 42;
constexpr uint32_t kPoseLeftHandSlot = 94;
constexpr uint32_t kPoseRightHandSlot = 114;
constexpr uint32_t kPoseTDoFSlot = 134;

// read(curve, value) overwrites value for a bound curve it can read.
template <class Read> float SlotValue(const ClipMuscleConstant& constant, uint32_t slot, float unbound, Read read)
{
    float value = unbound;
    const int32_t curve = constant.m_IndexArray[slot];
    if (curve != -1)
        read(static_cast<uint32_t>(curve), value);
    return value;
}

// Slots run translation x, y, z, then rotation x, y, z, w. Defaulting w to 1 makes a fully unbound
// rotation the identity instead of a zero quaternion that cannot be normalized. The scale is not
// written.
template <class Read> void RigidFromSlots(const ClipMuscleConstant& constant, uint32_t first, xform& x, Read read)
{
    float v[7];
    for (uint32_t k = 0; k < 7; ++k)
        v[k] = SlotValue(constant, first + k, k == 6 ? 1.0f : 0.0f, read);
    x.t = float3{v[0], v[1], v[2], 0.0f};
    Store(Normalize(Set(v[3], v[4], v[5], v[6])), x.q);
}

template <class Read> void FillHumanPose(const ClipMuscleConstant& constant, HumanPose& pose, Read read)
{
    RigidFromSlots(constant, kPoseRootSlot, pose.m_RootX, read);
    pose.m_RootX.s = float3{1, 1, 1, 1};
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        RigidFromSlots(constant, kPoseGoalSlot + 7 * g, pose.m_GoalArray[g].m_X, read);
    for (uint32_t j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = SlotValue(constant, kPoseBodyDoFSlot + j, 0.0f, read);
    for (uint32_t j = 0; j < HandPose::kDoFCount; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = SlotValue(constant, kPoseLeftHandSlot + j, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[j] = SlotValue(constant, kPoseRightHandSlot + j, 0.0f, read);
    }
    for (uint32_t k = 0; k < HumanPose::kTDoFCount; ++k)
        pose.m_TDoFArray[k] = float3{SlotValue(constant, kPoseTDoFSlot + 3 * k, 0.0f, read),
                                     SlotValue(constant, kPoseTDoFSlot + 3 * k + 1, 0.0f, read),
                                     SlotValue(constant, kPoseTDoFSlot + 3 * k + 2, 0.0f, read), 0.0f};
}

// x without its scale.
xform Rigid(const xform& x)
{
    xform r;
    r.t = x.t;
    r.q = x.q;
    return r;
}

// The translation times w, the rotation toward the identity by w.
xform WeightedRigid(const xform& x, float w)
{
    xform r;
    Store(Mul(Load(x.t), w), r.t);
    Store(WeightedQuaternion(Load(x.q), w), r.q);
    return r;
}

float HeightOf(const xform& root, const float3& point)
{
    // The full root rotation is applied before y is taken, so a leaning root changes the foot's
    // height. With an upright root at y = 1, a foot at y = -0.9 stands at 0.1.
    return root.t.y + GetX(Swizzle<1, 1, 1, 1>(Rotate(Load(root.q), Load(point))));
}

// x no higher than the two feet, placed by root.
void LowerToFeet(xform& x, const xform& root, const float3& leftFoot, const float3& rightFoot)
{
    x.t.y = std::fmin(x.t.y, std::fmin(HeightOf(root, leftFoot), HeightOf(root, rightFoot)));
}

// The motion moved back toward the start by the share w of the cycle, so that
// it meets the start again at the cycle's end.
xform TowardStart(const xform& x, const xform& start, const xform& stop, float w)
{
    // With start x = 0 and stop x = 2, a motion at x = 1 halfway (w = 0.5) becomes 1 + (0 - 2) *
    // 0.5 = 0.
    xform r = x;
    Store(Add(Load(x.t), Mul(Sub(Load(start.t), Load(stop.t)), w)), r.t);
    // Applied from the right, so at w = 1 a motion equal to stop gives stop * conj(stop) * start =
    // start.
    const vec4 stopToStart = QuatMul(Conj(Load(stop.q)), Load(start.q));
    Store(QuatMul(Load(x.q), WeightedQuaternion(stopToStart, w)), r.q);
    return r;
}

// The transform mirrored across the body's middle plane, as a pose's root.
void MirrorRigid(xform& x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}

// |R.t| and the length of the rotation vector of R, over dt.
void FootSpeed(const xform& before, const xform& now, float dt, float& linear, float& angular)
{
    const xform r = ComposeRigid(InverseRigid(before), now);
    const vec4 t = Load(r.t);
    linear = std::sqrt(Dot3(t, t)) / dt;
    // For a turn about one axis, component over w is the tangent of half the angle, so 2 * atan
    // recovers the angle. At a half turn w is 0; the substituted 1e-6 avoids the division by zero
    // and still gives nearly pi.
    const float divisor = std::fabs(r.q.w) < 1e-6f ? 1e-6f : r.q.w;
    const float ax = 2.0f * std::atan(r.q.x / divisor);
    const float ay = 2.0f * std::atan(r.q.y / divisor);
    const float az = 2.0f * std::atan(r.q.z / divisor);
    angular = std::sqrt(ax * ax + ay * ay + az * az) / dt;
}
} // namespace

void SamplePreviousHumanMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                               ClipMemory& memory)
{
    float wrapped = 0, cycles = 0;
    const float time = ComputeInputClipTime(constant, input, input.m_PreviousTime, wrapped, cycles);
    output.m_PreviousMotionX = EvaluateMotionX(constant, memory, time);
    output.m_PreviousRootX = EvaluateRootX(constant, memory, time);
    // Goals 0 and 1 are the left and right foot. They are still relative to the root here;
    // SampleHumanClip moves them into the previous motion's frame.
    output.m_LeftFootX = EvaluateGoalX(constant, memory, 0, time);
    output.m_RightFootX = EvaluateGoalX(constant, memory, 1, time);
}

void SetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    FillHumanPose(constant, pose,
                  [&](uint32_t curve, float& value)
                  {
                      // A null array leaves the defaults in place. Otherwise values must cover
                      // each curve index the clip binds, since no length is passed in.
                      if (values != nullptr)
                          value = values[curve];
                  });
}

void SetHumanPoseFromReferencePose(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const BlobArray<float>& reference = constant.m_ValueArrayReferencePose;
    FillHumanPose(constant, pose,
                  [&](uint32_t curve, float& value)
                  {
                      if (curve < reference.size())
                          value = reference[curve];
                  });
}

void SetHumanPoseFromStartValues(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const BlobArray<ValueDelta>& deltas = constant.m_ValueArrayDelta;
    FillHumanPose(constant, pose,
                  [&](uint32_t curve, float& value)
                  {
                      if (curve < deltas.size())
                          value = deltas[curve].m_Start;
                  });
}

namespace
{
// The match target before it is made relative to the motion.
xform SampleMatchTarget(const ClipMuscleConstant& constant, const ClipMuscleInput& input, bool hasMotion, bool mirror,
                        const xform& stop, const xform& rootStop, const RootOffset& offset, ClipMemory& memory,
                        float& cycles)
{
    // Stays 0 for an end target or an index out of range, so the caller adds no whole cycles for
    // those.
    cycles = 0;
    const int32_t index = input.m_TargetIndex;
    if (index < 0 || index > 5)
        return xform{};
    // Exactly 1 is the clip's end, even for a looping clip.
    const bool atEnd = input.m_TargetTime == 1.0f;
    float wrapped = 0;
    const float time =
        atEnd ? constant.m_StopTime : ComputeInputClipTime(constant, input, input.m_TargetTime, wrapped, cycles);
    if (index == 0 && hasMotion)
        return atEnd ? stop : EvaluateMotionX(constant, memory, time);
    const xform root = atEnd ? rootStop : EvaluateRootX(constant, memory, time);
    if (index == 0)
    {
        // Repeats the reduction and offset that the root-derived motion received in
        // SampleHumanClip, so target and motion stay comparable.
        xform target = root;
        KeepVerticalTurn(target);
        ApplyRootOffset(offset, target);
        return target;
    }
    if (index == 1)
        return root;
    // Indices 2 to 5 are goals 0 to 3. Mirroring swaps each pair: index 2 samples goal 1 here, and
    // the mirror step in SampleHumanClip then turns that transform into goal 0's.
    const uint32_t goal = static_cast<uint32_t>(index - 2) ^ (mirror ? 1u : 0u);
    return ComposeRigid(root, EvaluateGoalX(constant, memory, goal, time));
}
} // namespace

void SampleHumanClip(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                     MotionOutput& output, HumanPose& pose, ClipMemory& memory)
{
    const RootMotionTimes times = ComputeRootMotionTimes(constant, input);
    // Two mirror flags cancel each other.
    const bool mirror = constant.m_Mirror != input.m_Mirror;
    const bool hasMotion = HasMotionCurves(constant);

    // Copied now because the output's feet are both input and result, and the loop correction
    // alters these values.
    xform previousRoot = output.m_PreviousRootX;
    xform previousFeet[2] = {output.m_LeftFootX, output.m_RightFootX};
    SetHumanPoseFromValues(constant, values, pose);

    const HumanPose& deltaPose = constant.m_DeltaPose;
    const xform rootStart = Rigid(constant.m_StartX);
    // The delta pose leads from stop to start, so stop = start * inverse(delta). Without rotation,
    // start x = 0 and a delta x of -2 put stop at x = 2.
    const xform rootStop = ComposeRigid(rootStart, InverseRigid(deltaPose.m_RootX));
    xform start, stop, previous, current;
    RootOffset offset;
    if (hasMotion)
    {
        start = GetMotionStartX(constant);
        stop = GetMotionStopX(constant);
        previous = output.m_PreviousMotionX;
        current = EvaluateMotionX(constant, memory, times.m_CurrentTime);
    }
    else
    {
        // Without motion curves the root itself serves as the motion, and all four transforms go
        // through the same steps so that their differences stay meaningful.
        start = rootStart;
        stop = rootStop;
        previous = Rigid(previousRoot);
        current = Rigid(pose.m_RootX);
        if (constant.m_HeightFromFeet)
        {
            // The feet are placed by the full root rotation, before its tilt is dropped.
            LowerToFeet(start, rootStart, constant.m_LeftFootStartX.t, constant.m_RightFootStartX.t);
            const xform leftStop = ComposeRigid(constant.m_LeftFootStartX, InverseRigid(deltaPose.m_GoalArray[0].m_X));
            const xform rightStop =
                ComposeRigid(constant.m_RightFootStartX, InverseRigid(deltaPose.m_GoalArray[1].m_X));
            LowerToFeet(stop, rootStop, leftStop.t, rightStop.t);
            LowerToFeet(previous, previousRoot, previousFeet[0].t, previousFeet[1].t);
            LowerToFeet(current, pose.m_RootX, pose.m_GoalArray[0].m_X.t, pose.m_GoalArray[1].m_X.t);
        }
        for (xform* x : {&start, &stop, &previous, &current})
            KeepVerticalTurn(*x);
        // The returned offset is needed by SampleMatchTarget, so this must precede the target
        // sampling.
        offset = ApplyRootOffsetsAndHolds(constant, start, stop, previous, current);
        output.m_HorizontalWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    float targetCycles = 0;
    xform target = SampleMatchTarget(constant, input, hasMotion, mirror, stop, rootStop, offset, memory, targetCycles);

    // The copies take the loop correction and become the frames for the pose and the previous
    // feet. The uncorrected current and previous still feed the delta, the target and m_MotionX.
    xform motionNow = current, motionBefore = previous;
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose weighted;
        // The added share grows with the cycle: a quarter of the delta pose at 0.25, and all of it
        // at 1, where the end pose meets the start pose.
        WeightHumanPose(weighted, deltaPose, times.m_CurrentWrapped);
        AddHumanPose(pose, pose, weighted);
        const float w = times.m_PreviousWrapped;
        // The previous root and feet are corrected for the previous time, not the current one;
        // mixing the two would add false foot speed.
        previousRoot = ComposeRigid(previousRoot, WeightedRigid(deltaPose.m_RootX, w));
        for (uint32_t f = 0; f < 2; ++f)
            previousFeet[f] = ComposeRigid(previousFeet[f], WeightedRigid(deltaPose.m_GoalArray[f].m_X, w));
        // A rotating delta root takes the same stop-to-start correction.
        motionNow = TowardStart(current, start, stop, times.m_CurrentWrapped);
        motionBefore = TowardStart(previous, start, stop, w);
        // A target whole cycles ahead is carried on by the motion of those cycles.
        const int32_t ahead =
            targetCycles > times.m_CurrentCycles ? WholeCycleCount(targetCycles - times.m_CurrentCycles) : 0;
        if (ahead > 0)
        {
            const xform inverseStart = InverseRigid(start);
            // The cycle's motion is taken relative to start, repeated, and put before the target:
            // with start x = 0, stop x = 2, two cycles ahead and a target at 0.5, the result is
            // 4.5.
            const xform cycles = RepeatDeltaX(ComposeRigid(inverseStart, stop), ahead);
            target = ComposeRigid(ComposeRigid(start, cycles), ComposeRigid(inverseStart, target));
        }
    }

    // The pose and its goals in the motion's frame.
    const xform root = ComposeRigid(InverseRigid(motionNow), pose.m_RootX);
    pose.m_RootX.t = root.t;
    pose.m_RootX.q = root.q;
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& goal = pose.m_GoalArray[g].m_X;
        const xform placed = ComposeRigid(root, goal);
        goal.t = placed.t;
        goal.q = placed.q;
    }
    // The previous frame's feet in the previous motion's frame.
    const xform toPrevious = ComposeRigid(InverseRigid(motionBefore), previousRoot);
    output.m_LeftFootX = ComposeRigid(toPrevious, previousFeet[0]);
    output.m_RightFootX = ComposeRigid(toPrevious, previousFeet[1]);

    xform delta = ComputeRootMotionDelta(constant, input, times, start, stop, previous, current, !hasMotion);
    output.m_TargetX = ComposeRigid(InverseRigid(current), target);

    if (mirror)
    {
        MirrorHumanPose(pose);
        // The old right foot becomes the left one and is then mirrored as a left-foot goal, so the
        // swap has to come first.
        std::swap(output.m_LeftFootX, output.m_RightFootX);
        MirrorGoalTransform(output.m_LeftFootX, kLeftFootGoal);
        MirrorGoalTransform(output.m_RightFootX, kRightFootGoal);
        const int32_t index = input.m_TargetIndex;
        if (index >= 2 && index <= 5)
            MirrorGoalTransform(output.m_TargetX, static_cast<uint32_t>(index - 2));
        else
            MirrorRigid(output.m_TargetX);
        MirrorRigid(delta);
    }
    output.m_MotionX = current;

    output.m_DeltaTime = ComputeRootMotionDeltaTime(constant, input);
    SetLinearVelocity(output, delta.t);
    SetAngularVelocity(output, delta.q);

    const float dt = output.m_DeltaTime;
    // Without a time step the speeds are 0, and FootSpeed is not reached with a zero divisor.
    if (dt == 0.0f)
    {
        for (float& speed : output.m_FootSpeeds)
            speed = 0.0f;
        return;
    }
    // Composing with delta brings the current foot into the previous motion's frame, where the
    // previous foot already is. A planted foot cancels out: previous z = 0.3, delta 0.1 and
    // current 0.2 give 0.1 + 0.2 = 0.3, so speed 0. Each foot fills two entries, linear then
    // angular.
    const xform* const feet[2] = {&output.m_LeftFootX, &output.m_RightFootX};
    for (uint32_t f = 0; f < 2; ++f)
        FootSpeed(*feet[f], ComposeRigid(delta, pose.m_GoalArray[f].m_X), dt, output.m_FootSpeeds[2 * f],
                  output.m_FootSpeeds[2 * f + 1]);
}

} // namespace kinetra
