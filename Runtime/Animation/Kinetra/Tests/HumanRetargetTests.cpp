/*
 * Checks how bone twist moves between a forearm and a hand, and how a human pose is turned into
 * skeleton transforms. The twist tests use a three node chain and require the combined rotation of
 * forearm and hand to stay the same while the roll moves between them. The retarget tests build a
 * whole humanoid, run RetargetToSkeleton into local, global and working poses, and compare these
 * with distances worked out by hand.
 */
#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/HumanRetarget.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Builds a rotation about x, y or z for axis 0, 1 or 2; a value of 3 would overwrite w. The
// quaternion holds half the angle: 0.8 about x gives about (0.389, 0, 0, 0.921).
float4 TwistAxisRotation(int axis, float angle)
{
    float4 q{0, 0, 0, std::cos(0.5f * angle)};
    (&q.x)[axis] = std::sin(0.5f * angle);
    return q;
}

float4 TwistProduct(const float4& a, const float4& b)
{
    float4 r;
    math::Store(math::QuatMul(math::Load(a), math::Load(b)), r);
    return r;
}

// A root, a forearm (node 1) and a hand (node 2) with identity joint frames.
struct Forearm
{
    // The skeleton, description and poses are built with this allocator, so the raw pointers below
    // are valid no longer than this object.
    memory::ChainedAllocator blocks;
    HumanDescription* human;
    SkeletonPose* local;
    SkeletonPose* global;
    Forearm(const float4& forearm, const float4& hand)
    {
        SkeletonSpec spec = ChainSkeletonSpec(3);
        SkeletonAxes axes;
        axes.m_LimitMin = float4{-1, -1, -1, 0};
        axes.m_LimitMax = float4{1, 1, 1, 0};
        spec.axes = {axes, axes};
        const Skeleton* skeleton = BuildSkeleton(spec, blocks);
        human = BuildHumanDescription(skeleton, blocks);
        human->m_BoneIndex[kLeftLowerArm] = 1;
        human->m_BoneIndex[kLeftHand] = 2;
        // Node 0 keeps the default transform, since the tests vary just the forearm and the hand.
        std::vector<xform> x(3);
        x[1].q = forearm;
        x[2].q = hand;
        // The hand lies on the forearm's x axis, so rolling the forearm about x does not move the
        // hand's position.
        x[2].t = float3{1, 0, 0, 0};
        local = BuildSkeletonPose(x, blocks);
        // Starts with the same values as the local pose; they are not combined along the chain.
        global = BuildSkeletonPose(x, blocks);
    }
    // Multiplies the parent by the child from the local pose, so it reflects what a twist function
    // wrote there. Node 0 is left out, as the tests do not turn it.
    float4 HandGlobal() const { return TwistProduct(local->m_X[1].q, local->m_X[2].q); }
};
} // namespace

TEST(HumanRetargetTest, ShareBoneTwistSplitsTheRollAndKeepsTheHand)
{
    // The forearm keeps the fraction w of its 0.8 roll and the hand takes the rest: w = 0.5 gives
    // 0.4 and 0.4, w = 0 moves all of it, and w = 1 moves none.
    const float cases[][3] = {{0.5f, 0.4f, 0.4f}, {0.0f, 0.0f, 0.8f}, {1.0f, 0.8f, 0.0f}};
    for (const auto& [w, forearmRoll, handRoll] : cases)
    {
        Forearm arm(TwistAxisRotation(0, 0.8f), float4{0, 0, 0, 1});
        const float4 before = arm.HandGlobal();
        ShareBoneTwist(*arm.human, *arm.local, *arm.global, kLeftLowerArm, kLeftHand, float4{w, w, w, w});
        ExpectQuaternion(arm.local->m_X[1].q, TwistAxisRotation(0, forearmRoll), 1e-5f, "forearm");
        ExpectQuaternion(arm.local->m_X[2].q, TwistAxisRotation(0, handRoll), 1e-5f, "hand");
        ExpectQuaternion(arm.HandGlobal(), before, 1e-5f, "hand global");
    }
    // A forearm without roll gives the hand nothing, whatever the hand's own roll.
    const float4 hand = TwistProduct(TwistAxisRotation(0, 0.5f), TwistAxisRotation(2, 0.2f));
    // The hand has a roll of 0.5 of its own, which must not flow back up: sharing goes from the
    // forearm to the hand.
    Forearm still(float4{0, 0, 0, 1}, hand);
    ShareBoneTwist(*still.human, *still.local, *still.global, kLeftLowerArm, kLeftHand, float4{0.5f, 0.5f, 0.5f, 0.5f});
    ExpectQuaternion(still.local->m_X[1].q, 0, 0, 0, 1, 1e-6f);
    ExpectQuaternion(still.local->m_X[2].q, hand, 1e-6f);
}

// Works in the opposite direction to ShareBoneTwist: the hand's roll about x goes into the
// forearm, and its bend about z stays behind.
TEST(HumanRetargetTest, MoveBoneTwistHandsTheRollToTheBoneAbove)
{
    struct Case
    {
        const char* name;
        float4 forearm, hand;
        int32_t passes;
        float4 forearmAfter, handAfter;
    };
    const float4 identity{0, 0, 0, 1};
    // Roll first, then bend. Because the roll is the left factor, it can pass to the forearm whole
    // and leave exactly the bend of 0.3.
    const float4 rolledBent = TwistProduct(TwistAxisRotation(0, 0.8f), TwistAxisRotation(2, 0.3f));
    const Case cases[] = {
        {"one pass", identity, rolledBent, 1, TwistAxisRotation(0, 0.8f), TwistAxisRotation(2, 0.3f)},
        {"no pass", identity, rolledBent, 0, identity, rolledBent},
        {"below tolerance", identity, TwistAxisRotation(0, 0.0008f), 3, identity, TwistAxisRotation(0, 0.0008f)},
        {"past tolerance", identity, TwistAxisRotation(0, 0.0009f), 1, TwistAxisRotation(0, 0.0009f), identity},
        {"hand at rest", TwistAxisRotation(0, 0.8f), identity, 2, TwistAxisRotation(0, 0.8f), identity},
    };
    for (const Case& c : cases)
    {
        Forearm arm(c.forearm, c.hand);
        const float4 before = arm.HandGlobal();
        // Read as degrees, 0.05 is about 0.00087 radians. It falls between the roll of 0.0008 that
        // stays and the roll of 0.0009 that moves.
        MoveBoneTwist(*arm.human, *arm.local, *arm.global, kLeftLowerArm, kLeftHand, c.passes, 0.05f);
        ExpectQuaternion(arm.local->m_X[1].q, c.forearmAfter, 1e-5f, c.name);
        ExpectQuaternion(arm.local->m_X[2].q, c.handAfter, 1e-5f, c.name);
        ExpectQuaternion(arm.HandGlobal(), before, 1e-5f, c.name);
    }
}

TEST(HumanRetargetTest, RetargetPlacesTheBodyWhereTheRootSays)
{
    memory::ChainedAllocator blocks;
    HumanoidOptions options;
    options.scale = 2.0f;
    const Humanoid h = BuildHumanoid(options, blocks);
    // Both poses need one transform per skeleton node, so the size is taken from the humanoid's
    // own pose.
    SkeletonPose* local = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    SkeletonPose* global = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    HumanPose source, working;
    InitHumanPose(source);
    // Root positions are stored for a human of scale 1, so a height of 1 becomes 2 on this
    // skeleton.
    source.m_RootX.t = float3{0, 1, 0, 0};
    RetargetToSkeleton(*h.human, source, nullptr, xform{}, working, *local, *global);
    ExpectVector(local->m_X[0].t, 0, 2, 0, 1e-6f);

    // The body measured on the result is the root: centre and orientation.
    source.m_RootX.t = float3{0.2f, 0.45f, 0.1f, 0};
    source.m_RootX.q = TwistAxisRotation(1, 0.5f);
    // Bends the joints by varied amounts within 0.2 either way. This shifts the limbs around the
    // body's centre, and the placement has to make up for it.
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        source.m_DoFArray[i] = 0.2f * std::sin(static_cast<float>(i));
    RetargetToSkeleton(*h.human, source, nullptr, xform{}, working, *local, *global);
    // Rebuilds the global transforms from the local ones, so the measured body depends on the
    // local pose alone.
    ComputeGlobalPose(*h.skeleton, *local, *global);
    const xform body = ComputeBodyTransform(*h.human, *global);
    // The position is doubled by the scale, (0.2, 0.45, 0.1) to (0.4, 0.9, 0.2), while the
    // orientation is compared unscaled.
    ExpectVector(body.t, 0.4f, 0.9f, 0.2f, 1e-4f);
    ExpectQuaternion(body.q, source.m_RootX.q, 3e-4f);
}

TEST(HumanRetargetTest, FootGoalsMarkTheAnkle)
{
    memory::ChainedAllocator blocks;
    const Humanoid h = BuildHumanoid(HumanoidOptions{}, blocks);
    SkeletonAxes* axes = h.skeleton->m_AxesArray.Get();
    // The length belongs to the axes entry, which is reached through the foot's node and not
    // through the bone index directly.
    axes[h.skeleton->m_Node[h.node[kLeftFoot]].m_AxesId].m_Length = 0.1f;
    axes[h.skeleton->m_Node[h.node[kRightFoot]].m_AxesId].m_Length = 0.1f;
    SkeletonPose* local = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    SkeletonPose* global = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    HumanPose source, extra, working;
    InitHumanPose(source);
    InitHumanPose(extra);
    source.m_GoalArray[0].m_X.t = float3{0.3f, 0.0f, 0.2f, 0};
    extra.m_GoalArray[1].m_X.t = float3{-0.3f, 0.1f, 0.0f, 0};
    extra.m_GoalArray[2].m_X.t = float3{1, 2, 3, 0};
    RetargetToSkeleton(*h.human, source, nullptr, xform{}, working, *local, *global);
    // The foot length of 0.1 is taken off along x, as the goal has no rotation: 0.3 - 0.1 = 0.2.
    ExpectVector(working.m_GoalArray[0].m_X.t, 0.2f, 0.0f, 0.2f, 1e-6f);
    // The extra pose supplies every goal; the hands are not moved.
    RetargetToSkeleton(*h.human, source, &extra, xform{}, working, *local, *global);
    // Goal 0 of the extra pose sits at the origin, so the result is 0 - 0.1; the 0.3 in the source
    // no longer counts.
    ExpectVector(working.m_GoalArray[0].m_X.t, -0.1f, 0.0f, 0.0f, 1e-6f);
    ExpectVector(working.m_GoalArray[1].m_X.t, -0.4f, 0.1f, 0.0f, 1e-6f);
    ExpectVector(working.m_GoalArray[2].m_X.t, 1, 2, 3, 1e-6f);
}

TEST(HumanRetargetTest, TranslationDoFMoveBonesOnlyWhenTheDescriptionHasThem)
{
    for (bool translationDoF : {false, true})
    {
        memory::ChainedAllocator blocks;
        HumanoidOptions options;
        options.translationDoF = translationDoF;
        const Humanoid h = BuildHumanoid(options, blocks);
        SkeletonPose* local = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
        SkeletonPose* global = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
        HumanPose source, working;
        InitHumanPose(source);
        // Set in both passes, so without translation DoF in the description the same values must
        // have no effect.
        for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
            source.m_TDoFArray[i] = float3{0.0f, 0.03f, 0.04f, 0};
        RetargetToSkeleton(*h.human, source, nullptr, xform{}, working, *local, *global);
        for (int32_t bone : {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder, kRightShoulder})
        {
            const size_t node = static_cast<size_t>(h.node[bone]);
            const float3 moved = local->m_X[node].t, rest = h.localPose->m_X[node].t;
            // Compares lengths because the offset may be turned into another frame, and a rotation
            // keeps length: 0.03 and 0.04 give sqrt(0.0009 + 0.0016) = 0.05.
            const float dx = moved.x - rest.x, dy = moved.y - rest.y, dz = moved.z - rest.z;
            // Each offset of length 0.05 is turned into the reference bone's frame.
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), translationDoF ? 0.05f : 0.0f, 1e-5f) << bone;
        }
    }
}
