/*
 * Samples humanoid clips made of straight-line curves, so that poses, velocities and foot
 * positions can be worked out by hand and compared. The first tests call the pose-filling and
 * previous-motion functions directly. The others go through HumanClipCase, which owns the clip
 * constant, working memory and outputs and runs one step: previous motion first, then the curve
 * values at the current time, then SampleHumanClip on both. Tests change flags and start or delta
 * poses on the constant after building the case and before calling Run.
 */
#include "Runtime/Animation/Kinetra/HumanClipSampling.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/RootMotionSteps.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Root t.x, left foot goal t.z, body muscle 3, left and right hand muscles 5,
// the right hand goal's rotation x and translation DoF 2's y.
ClipSpec HumanSlotClip()
{
    // Each triple is a slot, a slope per second and an offset. Slot 45, for example, has the value
    // 0.5 * 0.6 + 0.1 = 0.4 at 0.6 seconds. The order of the triples is also the order of the
    // curve values handed to the pose functions.
    return LinearSlotClip({{7, 1.0f, 0.0f},
                           {16, 1.0f, 0.0f},
                           {45, 0.5f, 0.1f},
                           {99, -1.0f, 0.2f},
                           {119, 0.0f, 0.7f},
                           {38, 0.0f, 1.0f},
                           {141, 2.0f, 0.0f}},
                          0.0f, 1.0f, false);
}

// Expects the pose that HumanSlotClip gives at time t, recomputing each value from its slope and
// offset. The pose must have started as a MarkedPose, because the last two checks look for its
// marks.
void ExpectFilledPose(const HumanPose& pose, float t, const char* what)
{
    ExpectVector(pose.m_RootX.t, t, 0, 0, 1e-6f);
    // No curve drives the root's rotation, so it must be exactly the identity, hence the zero
    // tolerance.
    ExpectQuaternion(pose.m_RootX.q, 0, 0, 0, 1, 0.0f);
    EXPECT_EQ(pose.m_RootX.s.x, 1.0f) << what;
    ExpectVector(pose.m_GoalArray[0].m_X.t, 0, 0, t, 1e-6f);
    // Slot 38 is the right hand goal's rotation x: alone it normalizes to a half turn about x.
    ExpectQuaternion(pose.m_GoalArray[3].m_X.q, 1.0f / 1.41421356f, 0, 0, 1.0f / 1.41421356f, 1e-5f);
    EXPECT_NEAR(pose.m_DoFArray[3], 0.5f * t + 0.1f, 1e-6f) << what;
    // The neighbour of the driven muscle has no curve and must stay at 0, which catches a slot
    // mapped one place off.
    EXPECT_EQ(pose.m_DoFArray[4], 0.0f) << what;
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[5], 0.2f - t, 1e-6f) << what;
    EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[5], 0.7f, 1e-6f) << what;
    ExpectVector(pose.m_TDoFArray[2], 0, 2.0f * t, 0, 1e-6f);
    // Look-at and goal weights are not the clip's.
    EXPECT_EQ(pose.m_LookAtWeight.y, 0.5f) << what;
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.25f) << what;
}

// Sets two weights that the clip does not drive, so a fill that overwrites the whole pose is
// noticed. The marks have to come after InitHumanPose.
HumanPose MarkedPose()
{
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_LookAtWeight.y = 0.5f;
    pose.m_GoalArray[1].m_WeightT = 0.25f;
    return pose;
}
} // namespace

TEST(HumanClipSamplingTest, PosesFillFromValuesReferenceAndStart)
{
    memory::ChainedAllocator blocks;
    ClipSpec spec = HumanSlotClip();
    // One reference value short: the last curve reads as unbound.
    spec.referencePose = {0.4f, 0.4f, 0.3f, 0.2f - 0.4f, 0.7f, 1.0f};
    // There are seven curves and six reference values, so slot 141, listed last, is the one left
    // without a value.
    ClipMuscleConstant* constant = BuildClipConstant(spec, blocks);

    // These are the seven curves at 0.6 seconds in the order of the clip's slots; the last is 2 *
    // 0.6 = 1.2.
    const float values[] = {0.6f, 0.6f, 0.4f, 0.2f - 0.6f, 0.7f, 1.0f, 1.2f};
    HumanPose pose = MarkedPose();
    SetHumanPoseFromValues(*constant, values, pose);
    ExpectFilledPose(pose, 0.6f, "values");

    // A fresh pose for each source, so that nothing filled by the previous call can satisfy the
    // checks.
    pose = MarkedPose();
    SetHumanPoseFromStartValues(*constant, pose);
    ExpectFilledPose(pose, 0.0f, "start");

    pose = MarkedPose();
    // Filled with nines beforehand to show that an unbound curve results in zero and does not
    // leave the old value in place.
    pose.m_TDoFArray[2] = float3{9, 9, 9, 0};
    SetHumanPoseFromReferencePose(*constant, pose);
    EXPECT_NEAR(pose.m_RootX.t.x, 0.4f, 1e-6f);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[5], 0.2f - 0.4f, 1e-6f);
    ExpectVector(pose.m_TDoFArray[2], 0, 0, 0, 0.0f);
}

TEST(HumanClipSamplingTest, PreviousMotionIsSampledAtThePreviousTime)
{
    memory::ChainedAllocator blocks;
    // Declared outside the inner block so the count of live allocations can be checked after
    // everything has been released.
    CountingAllocator heap;
    {
        ClipSpec spec =
            LinearSlotClip({{0, 1.0f, 0.0f}, {7, 2.0f, 0.0f}, {16, 1.0f, 0.0f}, {23, -1.0f, 0.0f}}, 0.0f, 2.0f, true);
        ClipMuscleConstant* constant = BuildClipConstant(spec, blocks);
        const Clip& clip = *constant->m_Clip.Get();
        ClipMemory* memory = CreateClipMemory(clip, ClipCurveCount(clip), heap);
        MotionOutput* output = NewMotionOutput(heap);
        ClipMuscleInput input;
        input.m_PreviousTime = 0.25f;
        input.m_Time = 0.5f;
        // Only the previous time may matter. At the current time, 1 second into the clip, the
        // motion would be at 1.0 and not at the 0.5 expected here.
        SamplePreviousHumanMotion(*constant, input, *output, *memory);
        // Normalized 0.25 of a 2-second clip is 0.5 s.
        EXPECT_NEAR(output->m_PreviousMotionX.t.x, 0.5f, 1e-5f);
        // The root moves at 2 units per second, so half a second gives 1.0. The feet move at 1 and
        // -1 and give 0.5 and -0.5 in z.
        EXPECT_NEAR(output->m_PreviousRootX.t.x, 1.0f, 1e-5f);
        EXPECT_NEAR(output->m_LeftFootX.t.z, 0.5f, 1e-5f);
        EXPECT_NEAR(output->m_RightFootX.t.z, -0.5f, 1e-5f);
        DeleteMotionOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
    EXPECT_EQ(heap.live, 0);
}

namespace
{
// Times are fractions of the clip, not seconds. The defaults step from a quarter to half of the
// clip, which is 0.25 seconds in the one-second clips used below.
struct HumanStep
{
    float previous = 0.25f;
    float time = 0.5f;
    int32_t targetIndex = 0;
    float targetTime = 1.0f;
    bool mirror = false;
    float speed = 1.0f;
};

// One humanoid clip sampled the way the clip node samples it: the previous
// motion, the clip's values at the current time, then the humanoid step.
struct HumanClipCase
{
    // The constant lives in these blocks. Memory, values and output come from the counting heap
    // instead and must be handed back one by one in the destructor.
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    ClipMuscleConstant* constant = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* values = nullptr;
    MotionOutput* output = nullptr;
    HumanPose pose;

    explicit HumanClipCase(const ClipSpec& spec)
    {
        constant = BuildClipConstant(spec, blocks);
        // Every case starts with this off, so tests that examine the body's height need not set it
        // themselves.
        constant->m_KeepOriginalPositionY = false;
        const Clip& clip = *constant->m_Clip.Get();
        memory = CreateClipMemory(clip, ClipCurveCount(clip), heap);
        values = CreateClipOutput(clip, heap);
        output = NewMotionOutput(heap);
        InitHumanPose(pose);
    }
    ~HumanClipCase()
    {
        DeleteMotionOutput(output, heap);
        DestroyClipOutput(values, heap);
        DestroyClipMemory(memory, heap);
        // Checks for leaks in every test that builds a case, once the three heap objects are gone.
        EXPECT_EQ(heap.live, 0);
    }
    // Returns a reference to the case's own output, so it is valid only while the case lives, and
    // a second Run overwrites it. The pose result is left in the pose member.
    const MotionOutput& Run(const HumanStep& step)
    {
        ClipMuscleInput input;
        input.m_PreviousTime = step.previous;
        input.m_Time = step.time;
        input.m_TargetIndex = step.targetIndex;
        input.m_TargetTime = step.targetTime;
        input.m_Mirror = step.mirror;
        input.m_Speed = step.speed;
        // Has to come before SampleHumanClip, which gets the same output object and needs the
        // previous transforms in it to form velocities and foot speeds.
        SamplePreviousHumanMotion(*constant, input, *output, *memory);
        float wrapped = 0, cycles = 0;
        // Turns the normalized time into clip seconds. The wrapped time and cycle count are
        // required outputs that this helper does not use.
        const float clipTime = ComputeInputClipTime(*constant, input, step.time, wrapped, cycles);
        const Clip& clip = *constant->m_Clip.Get();
        float* sampled = nullptr;
        // Without a value buffer no curves are evaluated here, and SampleHumanClip receives a null
        // pointer for the samples.
        if (values != nullptr)
        {
            EvaluateClip(clip, clipTime, *memory, *values);
            sampled = values->m_Values;
        }
        SampleHumanClip(*constant, input, sampled, *output, pose, *memory);
        return *output;
    }
};

// The axis must have unit length, since it is not normalized here. A quaternion holds the half
// angle: 30 degrees about x gives x = sin 15 = 0.259 and w = cos 15 = 0.966.
float4 AxisAngle(float x, float y, float z, float degrees)
{
    const float h = 0.5f * degrees * 3.14159265f / 180.0f;
    return float4{x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}

// Quaternion product a * b with w stored last. Applied to a vector, b acts first and a second, so
// the order of the arguments matters.
float4 Product(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
} // namespace

TEST(HumanClipSamplingTest, MotionCurvesCarryTheBodyAndThePoseFollowsInTheirFrame)
{
    // The body moves 0 → 1 in x over the clip; root and feet stay at the origin.
    HumanClipCase c(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}}, 0.0f, 1.0f, false));
    const MotionOutput& out = c.Run(HumanStep{});
    EXPECT_NEAR(out.m_DeltaTime, 0.25f, 1e-6f);
    // The body goes from 0.25 to 0.5 in 0.25 seconds, which is 1 unit per second.
    ExpectVector(out.m_Velocity, 1, 0, 0, 1e-4f);
    ExpectVector(out.m_AngularVelocity, 0, 0, 0, 1e-6f);
    ExpectVector(out.m_MotionX.t, 0.5f, 0, 0, 1e-6f);
    // The pose is relative to the motion. The root stays at the origin while the motion stands at
    // 0.5, so it appears at -0.5, and so does the foot goal.
    ExpectVector(c.pose.m_RootX.t, -0.5f, 0, 0, 1e-6f);
    ExpectVector(c.pose.m_GoalArray[kLeftFootGoal].m_X.t, -0.5f, 0, 0, 1e-6f);
    // This is the previous foot, relative to the previous motion at 0.25 and not to the current
    // one.
    ExpectVector(out.m_LeftFootX.t, -0.25f, 0, 0, 1e-6f);
    // The feet stand still in the world.
    for (const float speed : out.m_FootSpeeds)
        EXPECT_NEAR(speed, 0.0f, 1e-4f);
}

TEST(HumanClipSamplingTest, WithoutMotionCurvesTheRootCarriesTheBody)
{
    // Root at height 1 moving 0 → 1 in x, the feet 0.9 and 0.8 below it.
    const struct
    {
        // Halfway, the root is at (0.5, 1). In the first case the motion takes all of it and the
        // pose root is left at the origin. With height from feet, the lower foot at 1 - 0.9 = 0.1
        // sets the motion's height and the pose keeps 0.9. When held, x stays in the pose, and the
        // velocity and horizontal weight drop to 0.
        bool heightFromFeet, holdXZ;
        float motionY, rootX, rootY, velocityX, horizontalWeight;
    } cases[] = {
        {false, false, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {true, false, 0.1f, 0.0f, 0.9f, 1.0f, 1.0f},
        // Holding the horizontal position keeps the movement in the pose.
        {false, true, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "height from feet " << k.heightFromFeet << ", hold " << k.holdXZ);
        HumanClipCase c(LinearSlotClip(
            {{kRootTX, 1.0f, 0.0f}, {kRootTY, 0.0f, 1.0f}, {kLeftFootTY, 0.0f, -0.9f}, {kRightFootTY, 0.0f, -0.8f}},
            0.0f, 1.0f, false));
        // The start transforms repeat what the curves give at time 0, so they have to be changed
        // together with the offsets above.
        c.constant->m_StartX.t = float3{0, 1, 0, 0};
        c.constant->m_LeftFootStartX.t = float3{0, -0.9f, 0, 0};
        c.constant->m_RightFootStartX.t = float3{0, -0.8f, 0, 0};
        c.constant->m_HeightFromFeet = k.heightFromFeet;
        c.constant->m_LoopBlendPositionXZ = k.holdXZ;
        const MotionOutput& out = c.Run(HumanStep{});
        ExpectVector(out.m_MotionX.t, k.holdXZ ? 0.0f : 0.5f, k.motionY, 0, 1e-5f);
        ExpectVector(c.pose.m_RootX.t, k.rootX, k.rootY, 0, 1e-5f);
        ExpectQuaternion(c.pose.m_RootX.q, 0, 0, 0, 1, 1e-6f);
        ExpectVector(out.m_Velocity, k.velocityX, 0, 0, 1e-4f);
        EXPECT_EQ(out.m_HorizontalWeight, k.horizontalWeight);
    }
}

TEST(HumanClipSamplingTest, TheMotionTakesTheRootsTurnAndThePoseItsTilt)
{
    const float4 turn = AxisAngle(0, 1, 0, 45.0f);
    const float4 tilt = AxisAngle(1, 0, 0, 30.0f);
    // The tilt acts first and the turn about the vertical second, so taking the turn off the front
    // leaves exactly the tilt for the pose.
    const float4 q = Product(turn, tilt);
    // Zero slopes hold the rotation constant over the clip, with each quaternion component
    // supplied as an offset.
    HumanClipCase c(LinearSlotClip(
        {{kRootQX, 0.0f, q.x}, {kRootQY, 0.0f, q.y}, {kRootQZ, 0.0f, q.z}, {kRootQW, 0.0f, q.w}}, 0.0f, 1.0f, false));
    const MotionOutput& out = c.Run(HumanStep{});
    ExpectQuaternion(out.m_MotionX.q, turn, 1e-5f, "motion");
    ExpectQuaternion(c.pose.m_RootX.q, tilt, 1e-5f, "pose root");
    // The root does not turn between the two times.
    ExpectVector(out.m_AngularVelocity, 0, 0, 0, 1e-4f);
}

TEST(HumanClipSamplingTest, MatchTargetsAreTakenRelativeToTheCurrentMotion)
{
    // The motion moves 1 unit per cycle; the left foot goal moves 0 → 1 in z.
    const struct
    {
        // The current motion is at 0.5 and is subtracted from each target. The left foot goal at
        // 0.75 is (0, 0, 0.75) and becomes (-0.5, 0, 0.75). For index 0, time 1.25 wraps to 0.25:
        // without loop blending the result is 0.25 - 0.5 = -0.25, with it one cycle's motion is
        // added to give 0.75, and 2.25 adds two cycles for 1.75.
        bool loop, loopBlend;
        int32_t index;
        float targetTime;
        float3 expected;
    } cases[] = {
        {false, false, 2, 0.75f, {-0.5f, 0, 0.75f, 0}},
        // A target index past the goals targets the motion itself.
        {false, false, 7, 0.75f, {-0.5f, 0, 0, 0}},
        // Exactly 1 is the clip's end, even for a looping clip.
        {true, false, 0, 1.0f, {0.5f, 0, 0, 0}},
        {true, false, 0, 0.9999f, {0.4999f, 0, 0, 0}},
        // Loop blending carries a target whole cycles ahead by the motion of those cycles.
        {true, true, 0, 1.25f, {0.75f, 0, 0, 0}},
        {true, true, 0, 2.25f, {1.75f, 0, 0, 0}},
        {true, false, 0, 1.25f, {-0.25f, 0, 0, 0}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << k.index << " at " << k.targetTime << ", loop " << k.loop
                                        << ", blend " << k.loopBlend);
        HumanClipCase c(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}, {kLeftFootTZ, 1.0f, 0.0f}}, 0.0f, 1.0f, k.loop));
        c.constant->m_LoopBlend = k.loopBlend;
        HumanStep step;
        step.targetIndex = k.index;
        step.targetTime = k.targetTime;
        const MotionOutput& out = c.Run(step);
        ExpectVector(out.m_TargetX.t, k.expected.x, k.expected.y, k.expected.z, 1e-4f);
    }
}

TEST(HumanClipSamplingTest, LoopBlendAddsTheDeltaPoseByTheTimeInTheCycle)
{
    const struct
    {
        // The raised height is the delta's 2 units scaled by the time in the cycle: 2 * 0.5 = 1
        // and 2 * 0.75 = 1.5.
        float previous, time, raised;
    } cases[] = {{0.25f, 0.5f, 1.0f}, {0.5f, 0.75f, 1.5f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << k.time);
        // The motion stands still, so the correction toward the start is nothing.
        HumanClipCase c(LinearSlotClip({{kMotionTX, 0.0f, 0.0f}, {kBodyDoF3Slot, 0.0f, 0.1f}}, 0.0f, 1.0f, true));
        c.constant->m_LoopBlend = true;
        c.constant->m_DeltaPose.m_RootX.t = float3{0, 2, 0, 0};
        c.constant->m_DeltaPose.m_GoalArray[kLeftFootGoal].m_X.t = float3{0, 0, 1, 0};
        c.constant->m_DeltaPose.m_DoFArray[3] = 0.4f;
        HumanStep step;
        step.previous = k.previous;
        step.time = k.time;
        const MotionOutput& out = c.Run(step);
        ExpectVector(c.pose.m_RootX.t, 0, k.raised, 0, 1e-5f);
        // The same weight applies to muscles: at half the cycle, 0.1 + 0.4 * 0.5 = 0.3.
        EXPECT_NEAR(c.pose.m_DoFArray[3], 0.1f + 0.4f * k.time, 1e-5f);
        // The previous feet take the delta at the previous time.
        ExpectVector(out.m_LeftFootX.t, 0, 2.0f * k.previous, k.previous, 1e-5f);
    }
}

TEST(HumanClipSamplingTest, OnTheBodyPathLoopBlendLeavesTheCyclesDriftToTheMotion)
{
    // The root drifts 0 → 1 along x over a looping cycle; the delta pose takes
    // the stop back to the start.
    const struct
    {
        float previous, time;
    } cases[] = {{0.25f, 0.5f}, {0.5f, 0.75f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << k.time);
        HumanClipCase c(LinearSlotClip({{kRootTX, 1.0f, 0.0f}}, 0.0f, 1.0f, true));
        c.constant->m_LoopBlend = true;
        // The delta is the start minus the stop, 0 - 1 = -1, so at the end of the cycle it cancels
        // the drift in full.
        c.constant->m_DeltaPose.m_RootX.t = float3{-1, 0, 0, 0};
        HumanStep step;
        step.previous = k.previous;
        step.time = k.time;
        const MotionOutput& out = c.Run(step);
        // The motion keeps the uncorrected drift: 0.5 at half the cycle. Applying the delta here
        // too would bring it to 0 and stop the body from advancing.
        ExpectVector(out.m_MotionX.t, k.time, 0, 0, 1e-5f);
        ExpectVector(out.m_Velocity, 1, 0, 0, 1e-4f);
        // At half the cycle the root's 0.5 of drift is balanced by half the delta, -0.5, so no
        // drift is left in the pose.
        ExpectVector(c.pose.m_RootX.t, 0, 0, 0, 1e-5f);
        // The previous feet stand under the previous body, corrected alike.
        ExpectVector(out.m_LeftFootX.t, 0, 0, 0, 1e-5f);
    }
}

TEST(HumanClipSamplingTest, MirroringExchangesTheSidesButNotTheMotion)
{
    // The body moves along x and turns about the vertical; the feet move apart at different speeds.
    const ClipSpec spec = LinearSlotClip({{kMotionTX, 1.0f, 0.0f},
                                          {kMotionQY, 0.5f, 0.0f},
                                          {kMotionQW, 0.0f, 1.0f},
                                          {kLeftFootTX, 0.0f, -0.1f},
                                          {kLeftFootTZ, 1.0f, 0.0f},
                                          {kRightFootTZ, 2.0f, 0.0f}},
                                         0.0f, 1.0f, false);
    // The unmirrored result is the reference for every case below. plainCase must stay in scope,
    // because plain refers to the output it owns.
    HumanClipCase plainCase(spec);
    const MotionOutput& plain = plainCase.Run(HumanStep{});
    const struct
    {
        // The clip's flag and the input's flag cancel each other, so setting both gives the
        // unmirrored result.
        bool clipMirror, inputMirror, mirrored;
    } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "clip " << k.clipMirror << ", input " << k.inputMirror);
        HumanClipCase c(spec);
        c.constant->m_Mirror = k.clipMirror;
        HumanStep step;
        step.mirror = k.inputMirror;
        const MotionOutput& out = c.Run(step);
        // Mirroring negates x for positions and velocities. A rotation vector behaves the other
        // way round: x keeps its sign while y and z change theirs.
        const float sign = k.mirrored ? -1.0f : 1.0f;
        ExpectVector(out.m_Velocity, sign * plain.m_Velocity.x, plain.m_Velocity.y, plain.m_Velocity.z, 1e-5f);
        ExpectVector(out.m_AngularVelocity, plain.m_AngularVelocity.x, sign * plain.m_AngularVelocity.y,
                     sign * plain.m_AngularVelocity.z, 1e-5f);
        // Compared byte by byte, since mirroring must leave the motion transform exactly as it was
        // and not merely close to it.
        EXPECT_EQ(std::memcmp(&out.m_MotionX, &plain.m_MotionX, sizeof(xform)), 0);
        // A mirrored left foot is the plain right foot with its x negated.
        const xform& left = k.mirrored ? plain.m_RightFootX : plain.m_LeftFootX;
        ExpectVector(out.m_LeftFootX.t, sign * left.t.x, left.t.y, left.t.z, 1e-5f);
        // The foot speeds come in two pairs, one for each foot, so exchanging the sides pairs
        // index 0 with 2 and 1 with 3.
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(out.m_FootSpeeds[i], plain.m_FootSpeeds[k.mirrored ? (i + 2) % 4 : i], 1e-4f) << i;
    }
    // Guards the comparisons above: with no turn, or with equal foot speeds, the sign and side
    // checks would pass even if nothing were mirrored.
    EXPECT_GT(plain.m_AngularVelocity.y, 0.1f);
    EXPECT_GT(std::fabs(plain.m_FootSpeeds[kRightFootLinearSpeed] - plain.m_FootSpeeds[kLeftFootLinearSpeed]), 0.1f);
}

TEST(HumanClipSamplingTest, AStepOfNoTimeHasNoSpeeds)
{
    const struct
    {
        // There are two ways to a step of no time: equal times at normal speed, or different times
        // at speed 0.
        float previous, time, speed;
    } cases[] = {{0.5f, 0.5f, 1.0f}, {0.25f, 0.5f, 0.0f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.previous << " -> " << k.time << " at " << k.speed);
        HumanClipCase c(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}, {kLeftFootTZ, 1.0f, 0.0f}}, 0.0f, 1.0f, false));
        HumanStep step;
        step.previous = k.previous;
        step.time = k.time;
        step.speed = k.speed;
        const MotionOutput& out = c.Run(step);
        // All of these must be exactly zero. Dividing a distance by the zero time step would give
        // infinity or NaN, and both fail the comparisons.
        EXPECT_EQ(out.m_DeltaTime, 0.0f);
        ExpectVector(out.m_Velocity, 0, 0, 0, 0);
        for (const float speed : out.m_FootSpeeds)
            EXPECT_EQ(speed, 0.0f);
    }
}
