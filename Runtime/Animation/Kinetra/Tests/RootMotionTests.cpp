/*
 * Checks how root motion is taken from a clip and how motion outputs are then blended, copied and
 * reset. The RootMotion tests build small linear clips, run them over a time span and compare
 * deltas and velocities with values worked out by hand. The MotionBlend tests work on motion
 * outputs directly, where a blend is a fixed sequence of clear, accumulate and finish with the
 * total weight. Allocations come from counting heaps, which must be back at zero live blocks once
 * everything is deleted.
 */
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Compared with memcmp in places, where every byte of the transform has to match.
const xform kIdentityXform{};

// Bundles one clip with the memory and output needed to evaluate it. The constant lives in the
// block allocator, while memory and output come from the counting heap and are deleted by hand in
// the destructor, before the leak check.
struct RootMotionCase
{
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    ClipMuscleConstant* constant = nullptr;
    ClipMemory* memory = nullptr;
    MotionOutput* output = nullptr;

    explicit RootMotionCase(const ClipSpec& spec)
    {
        constant = BuildClipConstant(spec, blocks);
        constant->m_KeepOriginalPositionY = false;
        const Clip& clip = *constant->m_Clip.Get();
        memory = CreateClipMemory(clip, ClipCurveCount(clip), heap);
        output = NewMotionOutput(heap);
    }
    ~RootMotionCase()
    {
        DeleteMotionOutput(output, heap);
        DestroyClipMemory(memory, heap);
        EXPECT_EQ(heap.live, 0);
    }
    // Evaluates the span from previous to time, both as fractions of the clip's length. The
    // returned reference points at the case's single output, so another Run overwrites it.
    const MotionOutput& Run(float previous, float time, float speed = 1.0f)
    {
        ClipMuscleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = time;
        input.m_Speed = speed;
        ComputeGenericRootMotion(*constant, input, *output, *memory);
        return *output;
    }
};

// +1 along x per one-second cycle.
ClipSpec LoopAlongX()
{
    // Each curve is given as slot, slope and offset, followed by the clip's start, its stop and
    // whether it loops.
    return LinearSlotClip({{kMotionTX, 1.0f, 0.0f}}, 0.0f, 1.0f, true);
}

} // namespace

TEST(RootMotion, AClipWithoutMotionOrRootCurvesLeavesTheDeltaTime)
{
    RootMotionCase c(LinearSlotClip({}, 0.0f, 1.0f, false));
    // Stale values are planted first to show what gets overwritten. Velocity and motion go back to
    // zero and identity, but the 0.7 survives although the run spans 0.3.
    c.output->m_DeltaTime = 0.7f;
    c.output->m_Velocity = float3{1, 2, 3, 0};
    c.output->m_MotionX.t = float3{5, 0, 0, 0};
    const MotionOutput& out = c.Run(0.1f, 0.4f);
    ExpectVector(out.m_Velocity, 0, 0, 0, 0);
    ExpectVector(out.m_AngularVelocity, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&out.m_MotionX, &kIdentityXform, sizeof(xform)), 0);
    EXPECT_EQ(out.m_DeltaTime, 0.7f);
}

TEST(RootMotion, LoopSeamsAddTheWholeCycles)
{
    // The distance counts the cycles passed as well as the curve values: 0.9 to 3.1 is 0.1 up to
    // the first seam, two whole cycles, and 0.1 after the last, or 2.2. A plain difference of the
    // curve's values would give only -0.8.
    const struct
    {
        float previous, time, speed, dx;
    } cases[] = {
        {0.9f, 1.1f, 1.0f, 0.2f},   // one seam
        {0.9f, 1.1f, -1.0f, -0.2f}, // backwards across the seam
        {0.9f, 3.1f, 1.0f, 2.2f},   // three seams: two whole cycles between
        {0.2f, 0.6f, 1.0f, 0.4f},   // within a cycle
    };
    for (const auto& k : cases)
    {
        RootMotionCase c(LoopAlongX());
        const MotionOutput& out = c.Run(k.previous, k.time, k.speed);
        const xform delta = GetDeltaX(out);
        SCOPED_TRACE(testing::Message() << k.previous << " -> " << k.time << " at " << k.speed);
        ExpectVector(delta.t, k.dx, 0, 0);
        ExpectQuaternion(delta.q, 0, 0, 0, 1);
        // Divided by the absolute speed, so playing backwards still gives a positive delta time.
        // The direction shows in the sign of the movement instead.
        EXPECT_NEAR(out.m_DeltaTime, (k.time - k.previous) / std::fabs(k.speed), 1e-5f);
    }
}

TEST(RootMotion, ReadersTakeSevenSlotsPerTransformWithDefaultsForTheUnbound)
{
    // Goal 2 (left hand) reads slots 28-34; only its T.y and Q.z are bound.
    RootMotionCase c(LinearSlotClip({{29, 2.0f, 1.0f}, {33, 0.0f, 1.0f}}, 0.0f, 1.0f, false));
    // At 0.5, slot 29 gives 2 * 0.5 + 1 = 2 for T.y. Slot 33 gives Q.z = 1, which joins the
    // default w of 1 and normalizes to √0.5 for both.
    const xform goal = EvaluateGoalX(*c.constant, *c.memory, 2, 0.5f);
    ExpectVector(goal.t, 0, 2, 0, 1e-6f);
    ExpectQuaternion(goal.q, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f), 1e-6f);
    // Goal 1 reads slots 21 to 27, none of them bound, so its rotation is exactly the identity.
    const xform other = EvaluateGoalX(*c.constant, *c.memory, 1, 0.5f);
    ExpectQuaternion(other.q, 0, 0, 0, 1, 0);
    EXPECT_FALSE(HasMotionCurves(*c.constant));
    EXPECT_FALSE(HasRootCurves(*c.constant));
    // A stored clip with fewer deltas than curves: the missing deltas read as unbound.
    RootMotionCase fewDeltas(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}, {kMotionQW, 0.0f, 2.0f}}, 0.0f, 1.0f, false));
    // Leaves only the first curve's delta in reach. The x translation still stops at 1 * 1 + 0 =
    // 1, and the rotation comes back as identity.
    fewDeltas.constant->m_ValueArrayDelta.m_Count = 1;
    const xform stop = GetMotionStopX(*fewDeltas.constant);
    ExpectVector(stop.t, 1, 0, 0, 0);
    ExpectQuaternion(stop.q, 0, 0, 0, 1, 0);
}

TEST(RootMotion, RepeatedDeltaIsThePowerOfTheCycleAndIdentityBelowOne)
{
    xform d;
    d.t = float3{1, 0, 0, 0};
    // Quaternions hold half the angle, so this is a turn of 0.3 about y.
    const float h = 0.5f * 0.3f;
    d.q = float4{0, std::sin(h), 0, std::cos(h)};
    // Zero and negative counts both give the exact identity, not an inverse.
    for (const int32_t n : {-2, 0})
    {
        const xform r = RepeatDeltaX(d, n);
        ExpectVector(r.t, 0, 0, 0, 0);
        ExpectQuaternion(r.q, 0, 0, 0, 1, 0);
    }
    // Three turns of 0.3 add up to 0.9, a half angle of 3h. The translation is not simply 3,
    // because each step is rotated by the turns before it, so it is compared with an explicit
    // composition.
    const xform cube = RepeatDeltaX(d, 3);
    ExpectQuaternion(cube.q, 0, std::sin(3 * h), 0, std::cos(3 * h), 1e-5f);
    const xform expected = ComposeRigid(ComposeRigid(d, d), d);
    ExpectVector(cube.t, expected.t.x, expected.t.y, expected.t.z, 1e-5f);
    // Far counts come by squaring: a thousand small turns and steps make one.
    xform small;
    small.t = float3{0.001f, 0, 0, 0};
    const float a = 0.5f * 0.001f;
    small.q = float4{0, std::sin(a), 0, std::cos(a)};
    // A thousand turns of 0.001 make one radian, so the half angle is 0.5. The end point is near
    // (0.841, 0, -0.460) rather than 1 unit along x.
    const xform many = RepeatDeltaX(small, 1000);
    ExpectQuaternion(many.q, 0, std::sin(1000 * a), 0, std::cos(1000 * a), 1e-4f);
    // The steps follow the turn: they lie on a circle of radius 1 through the origin.
    ExpectVector(many.t, std::sin(1.0f), 0, std::cos(1.0f) - 1.0f, 1e-3f);
}

TEST(RootMotion, ANonLoopingClipAtOneTimeHasNoDelta)
{
    RootMotionCase c(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}, {kMotionQX, 0.5f, 0.0f}}, 0.0f, 1.0f, false));
    // With no time passed, the velocities must be zero and not the NaN of 0 / 0. The transform
    // itself is still evaluated, so x reads 1 * 0.4.
    const MotionOutput& out = c.Run(0.4f, 0.4f);
    ExpectVector(out.m_Velocity, 0, 0, 0, 0);
    ExpectVector(out.m_AngularVelocity, 0, 0, 0, 0);
    EXPECT_EQ(out.m_DeltaTime, 0.0f);
    EXPECT_NEAR(out.m_MotionX.t.x, 0.4f, 1e-5f);
}

TEST(RootMotion, DeltaTimeIsTheClipTimeOverTheSpeed)
{
    // The clip is two seconds long, so going from 0.25 to 0.5 of it covers 0.5 seconds of clip
    // time. At a speed of 2 that takes 0.25 seconds, and the sign of the speed makes no
    // difference.
    for (const float speed : {2.0f, -2.0f})
    {
        RootMotionCase c(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}}, 0.0f, 2.0f, false));
        EXPECT_FLOAT_EQ(c.Run(0.25f, 0.5f, speed).m_DeltaTime, 0.25f) << speed;
    }
    // At speed 0 the division has no answer, so delta time and velocity are both zero.
    RootMotionCase still(LinearSlotClip({{kMotionTX, 1.0f, 0.0f}}, 0.0f, 2.0f, false));
    const MotionOutput& out = still.Run(0.25f, 0.5f, 0.0f);
    EXPECT_EQ(out.m_DeltaTime, 0.0f);
    ExpectVector(out.m_Velocity, 0, 0, 0, 0);
}

TEST(RootMotion, MotionCurveRotationsShowUntilRootCurvesAreAdded)
{
    // Motion turning about x: qx = 0.2·t with w = 1 (normalized when read).
    RootMotionCase motion(LinearSlotClip({{kMotionQX, 0.2f, 0.0f}}, 0.0f, 1.0f, false));
    // At 0.5 the curve gives qx = 0.1 with w = 1, a half angle of atan(0.1). The full turn of
    // about 0.199 over half a second is roughly 0.399 per second.
    const MotionOutput& out = motion.Run(0.0f, 0.5f);
    // The fast arcsine is within about 10⁻³ near 0.
    const float expected = 2.0f * std::atan(0.1f) / 0.5f;
    ExpectVector(out.m_AngularVelocity, expected, 0, 0, 5e-3f);
    // Turns the angular velocity back into a rotation over the delta time, so the arcsine's error
    // carries over and the tolerance stays loose.
    const float4 back = GetDeltaRotation(out);
    ExpectQuaternion(back, std::sin(std::atan(0.1f)), 0, 0, std::cos(std::atan(0.1f)), 2e-3f);

    // The same motion curve with one root curve added. The root curves now supply the turn, and
    // this one only translates, so the angular velocity drops to zero.
    RootMotionCase both(LinearSlotClip({{kMotionQX, 0.2f, 0.0f}, {kRootTX, 1.0f, 0.0f}}, 0.0f, 1.0f, false));
    ExpectVector(both.Run(0.0f, 0.5f).m_AngularVelocity, 0, 0, 0, 1e-6f);
}

TEST(RootMotion, RootCurvesContributeOnlyTheirVerticalTurn)
{
    // Root rotation about the tilted axis (1, 1, 0)/√2 growing with time: the
    // vertical part is what remains after the up axis is brought back.
    RootMotionCase tilted(LinearSlotClip({{kRootQX, 0.3f, 0.0f}, {kRootQY, 0.3f, 0.0f}}, 0.0f, 1.0f, false));
    const MotionOutput& out = tilted.Run(0.0f, 1.0f);
    // Exact zeros: no tilt may remain in the x and z parts, neither here nor in the rotation
    // below.
    EXPECT_EQ(out.m_AngularVelocity.x, 0.0f);
    EXPECT_EQ(out.m_AngularVelocity.z, 0.0f);
    EXPECT_GT(out.m_AngularVelocity.y, 0.0f);
    const float4& q = out.m_MotionX.q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    // Its turn is that of the full rotation's twist about y.
    const float4 full = float4{0.3f, 0.3f, 0.0f, 1.0f};
    // Only the ratio of y to w counts, so the unnormalized quaternion will do. The twist is 2 *
    // atan(0.3), about 0.583.
    const float twist = 2.0f * std::atan2(full.y, full.w);
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), twist, 2e-3f);

    RootMotionCase blended(LinearSlotClip({{kRootQY, 0.3f, 0.0f}}, 0.0f, 1.0f, false));
    // With this flag set, the turn of the root curves no longer reaches the angular velocity.
    blended.constant->m_LoopBlendOrientation = true;
    ExpectVector(blended.Run(0.0f, 1.0f).m_AngularVelocity, 0, 0, 0, 0);
}

TEST(RootMotion, OrientationOffsetTurnsAboutTheVerticalAxisAndWraps)
{
    // 450 degrees is one full turn plus 90, so both values must give the same quaternion, with
    // sine and cosine of 45 degrees.
    for (const float degrees : {90.0f, 450.0f})
    {
        RootMotionCase c(LinearSlotClip({{kRootTX, 1.0f, 0.0f}}, 0.0f, 1.0f, false));
        c.constant->m_OrientationOffsetY = degrees;
        const MotionOutput& out = c.Run(0.0f, 0.5f);
        ExpectQuaternion(out.m_MotionX.q, 0, std::sqrt(0.5f), 0, std::sqrt(0.5f), 2e-3f);
        // The offset turns rotations only, not translations.
        ExpectVector(out.m_MotionX.t, 0.5f, 0, 0, 1e-5f);
        // The start transform gets the offset too, so the offset on its own adds no turn between
        // start and current pose.
        ExpectQuaternion(out.m_MotionStartX.q, 0, std::sqrt(0.5f), 0, std::sqrt(0.5f), 2e-3f);
    }
}

TEST(RootMotion, VelocitiesRoundTripThroughTheDeltas)
{
    MotionOutput out;
    out.m_DeltaTime = 0.5f;
    xform delta;
    delta.t = float3{1, -2, 0.5f, 0};
    // Half of a 0.8 turn about the unit axis (0.6, 0.8, 0). Over 0.5 seconds the angular velocity
    // is 0.96 about x and 1.28 about y.
    const float h = 0.4f;
    delta.q = float4{std::sin(h) * 0.6f, std::sin(h) * 0.8f, 0, std::cos(h)};
    SetVelocitiesFromDeltaX(out, delta);
    // Translation is divided by the delta time: 1, -2 and 0.5 over 0.5 seconds become 2, -4 and 1.
    ExpectVector(out.m_Velocity, 2, -4, 1, 0);
    ExpectVector(out.m_AngularVelocity, 2 * h * 0.6f / 0.5f, 2 * h * 0.8f / 0.5f, 0, 2e-3f);
    const xform back = GetDeltaX(out);
    ExpectVector(back.t, 1, -2, 0.5f, 1e-6f);
    ExpectQuaternion(back.q, delta.q.x, delta.q.y, delta.q.z, delta.q.w, 2e-3f);
    // A zero delta time must give zero velocities instead of infinities, even though the delta
    // itself is not zero.
    out.m_DeltaTime = 0.0f;
    SetVelocitiesFromDeltaX(out, delta);
    ExpectVector(out.m_Velocity, 0, 0, 0, 0);
    ExpectVector(out.m_AngularVelocity, 0, 0, 0, 0);
}

TEST(MotionBlend, BlendMotionOutputBlendsVelocitiesAndKeepsTheFastestFoot)
{
    const HumanPoseMask full = FullHumanPoseMask();
    MotionOutput a, b;
    b.m_Velocity = float3{4, 0, 0, 0};
    b.m_DeltaTime = 3.0f;
    // Blends from a towards b: 0.75 * 0 + 0.25 * 4 = 1.
    BlendMotionOutput(a, b, true, false, full, 0.25f);
    ExpectVector(a.m_Velocity, 1, 0, 0, 0);
    // The delta time takes no part in the blend: a keeps its 0 at either weight, although b holds
    // 3.
    EXPECT_EQ(a.m_DeltaTime, 0.0f);
    // At full weight the result is b's velocity, whatever the previous blend left in a.
    BlendMotionOutput(a, b, true, false, full, 1.0f);
    ExpectVector(a.m_Velocity, 4, 0, 0, 0);
    EXPECT_EQ(a.m_DeltaTime, 0.0f);

    // Foot speeds take the larger of the two and ignore the weight. Even at weight 0 the second
    // output's 0.5 replaces the first one's 0.2.
    for (const float w : {0.0f, 0.3f, 0.99f})
    {
        MotionOutput x, y;
        x.m_FootSpeeds[kLeftFootLinearSpeed] = 0.5f;
        y.m_FootSpeeds[kLeftFootLinearSpeed] = 0.2f;
        x.m_FootSpeeds[kRightFootAngularSpeed] = 0.2f;
        y.m_FootSpeeds[kRightFootAngularSpeed] = 0.5f;
        BlendMotionOutput(x, y, false, true, full, w);
        EXPECT_EQ(x.m_FootSpeeds[kLeftFootLinearSpeed], 0.5f) << w;
        EXPECT_EQ(x.m_FootSpeeds[kRightFootAngularSpeed], 0.5f) << w;
    }
}

TEST(MotionBlend, AccumulatedRotationsOfOppositeSignAgreeAndTheMissingWeightIsIdentity)
{
    const HumanPoseMask full = FullHumanPoseMask();
    const float4 q{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    MotionOutput sum, a, b;
    ClearMotionOutputForBlend(sum);
    a.m_MotionX.q = q;
    // q and -q are the same rotation, yet a plain weighted sum of them would cancel to zero. The
    // accumulation has to bring both to one sign, so that the halves add up to q.
    b.m_MotionX.q = float4{-q.x, -q.y, -q.z, -q.w};
    AccumulateMotionOutput(sum, a, true, false, full, 0.5f);
    AccumulateMotionOutput(sum, b, true, false, full, 0.5f);
    FinishMotionOutputBlend(sum, true, false, full, 1.0f);
    ExpectQuaternion(sum.m_MotionX.q, q.x, q.y, q.z, q.w, 1e-6f);

    // 0.25 of the identity plus the missing 0.75 is the identity; with a
    // total of 0 the gravity weight stays undivided.
    MotionOutput quarter;
    ClearMotionOutputForBlend(quarter);
    AccumulateMotionOutput(quarter, MotionOutput{}, true, false, full, 0.25f);
    // Finishing with a total below 1 fills the rest with the identity rotation.
    FinishMotionOutputBlend(quarter, true, false, full, 0.25f);
    ExpectQuaternion(quarter.m_MotionStopX.q, 0, 0, 0, 1, 1e-6f);
    MotionOutput none;
    ClearMotionOutputForBlend(none);
    // Nothing was accumulated, so the cleared zero rotation has to become a valid identity here.
    FinishMotionOutputBlend(none, true, false, full, 0.0f);
    EXPECT_EQ(none.m_GravityWeight, 0.0f);
    ExpectQuaternion(none.m_MotionX.q, 0, 0, 0, 1, 0);
    // The gravity weight is divided by a positive total only.
    for (const float total : {0.0f, 0.5f})
    {
        MotionOutput gravity;
        ClearMotionOutputForBlend(gravity);
        MotionOutput input;
        // Accumulating gives 0.5 * 0.5 = 0.25. A total of 0.5 divides that back to 0.5, while a
        // total of 0 leaves the 0.25 as it is.
        input.m_GravityWeight = 0.5f;
        AccumulateMotionOutput(gravity, input, true, false, full, 0.5f);
        FinishMotionOutputBlend(gravity, true, false, full, total);
        EXPECT_EQ(gravity.m_GravityWeight, total > 0 ? 0.5f : 0.25f) << total;
    }
}

TEST(MotionBlend, WithoutTheLeftFootGoalBitTheLeftFootIsLeftAlone)
{
    HumanPoseMask mask = FullHumanPoseMask();
    // Clears a single bit of a full mask, so the right foot serves as the control in both halves
    // of the test.
    SetMaskBit(mask, kMaskLeftFootGoalBit, false);
    MotionOutput source;
    source.m_LeftFootX.t = float3{1, 2, 3, 0};
    source.m_RightFootX.t = float3{4, 5, 6, 0};
    source.m_LeftFootX.q = float4{0, 1, 0, 0};

    MotionOutput copy;
    // The left foot of the destination keeps its default zero translation instead of taking the
    // source's (1, 2, 3).
    CopyMotionOutput(copy, source, false, true, mask);
    ExpectVector(copy.m_LeftFootX.t, 0, 0, 0, 0);
    ExpectVector(copy.m_RightFootX.t, 4, 5, 6, 0);

    MotionOutput sum;
    ClearMotionOutputForBlend(sum);
    // The mask must be the same in accumulate and finish, since both steps skip the foot it leaves
    // out.
    AccumulateMotionOutput(sum, source, false, true, mask, 1.0f);
    FinishMotionOutputBlend(sum, false, true, mask, 1.0f);
    ExpectVector(sum.m_LeftFootX.t, 0, 0, 0, 0);
    // Never accumulated nor normalized: still the cleared zero rotation.
    ExpectQuaternion(sum.m_LeftFootX.q, 0, 0, 0, 0, 0);
    ExpectVector(sum.m_RightFootX.t, 4, 5, 6, 0);
    ExpectQuaternion(sum.m_RightFootX.q, 0, 0, 0, 1, 1e-6f);
}

TEST(MotionBlend, ResetAndClearKeepWhatTheNextStepNeeds)
{
    CountingAllocator heap;
    MotionOutput* out = NewMotionOutput(heap);
    // The output is expected on a 16-byte boundary even though it comes from a plain counting
    // heap.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 16, 0u);
    EXPECT_EQ(std::memcmp(&out->m_TargetX, &kIdentityXform, sizeof(xform)), 0);
    out->m_DeltaTime = 0.5f;
    out->m_PreviousMotionX.t = float3{7, 0, 0, 0};
    out->m_MotionX.t = float3{3, 0, 0, 0};
    out->m_FootSpeeds[2] = 0.8f;
    out->m_GravityWeight = 1.0f;

    // Clearing works on a copy, so that the reset below starts from the same planted values.
    MotionOutput cleared = *out;
    ClearMotionOutputForBlend(cleared);
    // Clearing prepares a sum: rotations become all zero rather than identity, so that nothing is
    // added to the first input, and foot speeds start at 0. The delta time and the previous
    // transform survive.
    EXPECT_EQ(cleared.m_DeltaTime, 0.5f);
    EXPECT_EQ(cleared.m_PreviousMotionX.t.x, 7.0f);
    ExpectQuaternion(cleared.m_TargetX.q, 0, 0, 0, 0, 0);
    ExpectVector(cleared.m_MotionX.s, 1, 1, 1, 0);
    EXPECT_EQ(cleared.m_FootSpeeds[2], 0.0f);

    // Differs from clearing in two fields: the delta time goes to 0, while the foot speeds are
    // kept. The previous transform survives both.
    ResetMotionOutput(*out);
    EXPECT_EQ(out->m_DeltaTime, 0.0f);
    EXPECT_EQ(out->m_PreviousMotionX.t.x, 7.0f);
    EXPECT_EQ(out->m_MotionX.t.x, 0.0f);
    EXPECT_EQ(out->m_FootSpeeds[2], 0.8f);
    EXPECT_EQ(out->m_GravityWeight, 0.0f);
    DeleteMotionOutput(out, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(MotionBlend, NodeOutputsHoldThePartsTheirFlagsAskFor)
{
    memory::ChainedAllocator blocks;
    const ValueArrayConstant* constant = BuildValueConstant({kFloatType, kPositionType}, blocks);
    // The first three columns are the flags passed in, the last three the parts expected. Either
    // of the first two flags brings a motion output, the human pose needs the second, and the
    // third flag suppresses the second human pose.
    const struct
    {
        bool root, humanoid, third, motion, human, second;
    } cases[] = {
        {false, false, false, false, false, false},
        {true, false, false, true, false, false},
        {false, true, false, true, true, true},
        {false, true, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        CountingAllocator heap;
        AnimationNodeOutput* out = NewAnimationNodeOutput(constant, c.root, c.humanoid, c.third, heap);
        AnimationNodeOutput* other = NewAnimationNodeOutput(constant, c.root, c.humanoid, c.third, heap);
        EXPECT_EQ(out->m_Motion != nullptr, c.motion);
        EXPECT_EQ(out->m_Human != nullptr, c.human);
        EXPECT_EQ(out->m_SecondHuman != nullptr, c.second);
        // One recognizable value goes into each part that exists, so the copy below can be checked
        // part by part.
        out->m_Values->m_FloatValues[0] = 2.5f;
        out->m_Mask->m_FloatValues[0] = true;
        if (c.motion)
            out->m_Motion->m_Velocity.x = 3.0f;
        if (c.human)
            out->m_Human->m_DoFArray[9] = 0.75f;
        // Both outputs were created with the same flags, so every part to be copied exists on both
        // sides.
        CopyAnimationNodeOutput(*out, *other, c.root, c.humanoid, FullHumanPoseMask());
        EXPECT_EQ(other->m_Values->m_FloatValues[0], 2.5f);
        EXPECT_TRUE(other->m_Mask->m_FloatValues[0]);
        if (c.motion)
        {
            EXPECT_EQ(other->m_Motion->m_Velocity.x, 3.0f);
        }
        if (c.human)
        {
            EXPECT_EQ(other->m_Human->m_DoFArray[9], 0.75f);
        }
        DeleteAnimationNodeOutput(out, heap);
        DeleteAnimationNodeOutput(other, heap);
        // Deleting null is accepted and leaves the live count unchanged.
        DeleteAnimationNodeOutput(nullptr, heap);
        EXPECT_EQ(heap.live, 0);
    }
}
