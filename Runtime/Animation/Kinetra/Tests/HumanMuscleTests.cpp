/*
 * Checks how muscle values and body mass map onto a built humanoid: the centres of body parts and
 * the body transform made from them, the folding of muscles whose bones are absent, the rotations
 * that muscles produce, and the hints and axis rotations of the limb goals. Muscle tests fill each
 * slot from its index, so a value that lands in a neighbouring slot shows up. Folding has to run
 * before the muscles are applied, and the applied values are then read back from the local pose.
 */
#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
float3 Position(const Humanoid& h, int32_t bone)
{
    return h.globalPose->m_X[static_cast<size_t>(h.node[bone])].t;
}

void ExpectPoint(const float4& v, const float3& e, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, e.x, eps);
    EXPECT_NEAR(v.y, e.y, eps);
    EXPECT_NEAR(v.z, e.z, eps);
}

// A plain weighted sum, not a normalised mean, so calls can be nested for a third point: the inner
// sum is then passed on with weight 1.
float3 Mix(const float3& a, float wa, const float3& b, float wb)
{
    return float3{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, 0.0f};
}

// Body muscle i gets 0.01·(i + 1), so no two are alike and none is 0; a muscle that was cleared
// can be told from one that was empty.
HumanPose PoseWithMuscles()
{
    HumanPose pose;
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * static_cast<float>(i + 1);
    for (size_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.5f - 0.02f * static_cast<float>(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.3f + 0.03f * static_cast<float>(i);
    }
    return pose;
}
} // namespace

TEST(HumanMuscleTest, BodyPartCentresFollowTheirTable)
{
    memory::ChainedAllocator blocks;
    const Humanoid full = BuildHumanoid(HumanoidOptions{}, blocks);
    HumanoidOptions noChest;
    noChest.chest = false;
    const Humanoid chestless = BuildHumanoid(noChest, blocks);

    // The left lower arm's part runs from the upper arm to the hand; the right one from the lower arm.
    ExpectPoint(BodyPartCenter(*full.human, *full.globalPose, kLeftLowerArm),
                Mix(Position(full, kLeftUpperArm), 0.5f, Position(full, kLeftHand), 0.5f));
    ExpectPoint(BodyPartCenter(*full.human, *full.globalPose, kRightLowerArm),
                Mix(Position(full, kRightLowerArm), 0.5f, Position(full, kRightHand), 0.5f));
    ExpectPoint(BodyPartCenter(*full.human, *full.globalPose, kSpine),
                Mix(Position(full, kSpine), 0.5f, Position(full, kChest), 0.5f));
    // Weights 0.1, 0.45 and 0.45 add up to 1: without a chest, the two upper arms largely decide
    // where the spine's part lies.
    ExpectPoint(BodyPartCenter(*chestless.human, *chestless.globalPose, kSpine),
                Mix(Mix(Position(chestless, kSpine), 0.1f, Position(chestless, kLeftUpperArm), 0.45f), 1.0f,
                    Position(chestless, kRightUpperArm), 0.45f));
    // With all of neck and shoulders the chest averages four points.
    const float4 chest = BodyPartCenter(*full.human, *full.globalPose, kChest);
    EXPECT_NEAR(chest.y, 0.25f * (1.3f + 1.5f + 1.45f + 1.45f), 1e-5f);
    HumanoidOptions noShoulders;
    noShoulders.shoulders = false;
    const Humanoid shoulderless = BuildHumanoid(noShoulders, blocks);
    // Without shoulders the neck's 1.5 drops out as well, although the neck is there: 1.3, 1.45
    // and 1.45 average to 1.4, against 1.425 in the full case.
    EXPECT_NEAR(BodyPartCenter(*shoulderless.human, *shoulderless.globalPose, kChest).y,
                (1.3f + 1.45f + 1.45f) * 0.33333334f, 1e-6f);
    // The hips' third is the float 0.33333334.
    const float4 hips = BodyPartCenter(*full.human, *full.globalPose, kHips);
    // The comparison is exact, so adding in another order or dividing by 3 could round differently
    // and fail.
    EXPECT_EQ(hips.y, (0.95f + 0.95f + 1.1f) * 0.33333334f);
    ExpectPoint(BodyPartCenter(*full.human, *full.globalPose, kHead), Position(full, kHead));
}

TEST(HumanMuscleTest, TPoseOrientationIsTheInverseRootRotation)
{
    memory::ChainedAllocator blocks;
    Humanoid h = BuildHumanoid(HumanoidOptions{}, blocks);
    const float4 roots[] = {{0, 0, 0, 1}, {0, 0.38268343f, 0, 0.92387953f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    for (const float4& root : roots)
    {
        // Only the description's root rotation changes while the pose stays the same, so the body
        // rotation must come out as the conjugate of root. The samples are no turn, 45 degrees
        // about y and 120 degrees about (1, 1, 1).
        h.human->m_RootX.q = root;
        const xform body = ComputeBodyTransform(*h.human, *h.globalPose);
        ExpectQuaternion(body.q, -root.x, -root.y, -root.z, root.w, 1e-5f);
        EXPECT_EQ(body.s.x, 1.0f);
    }
    // The centre is the mass-weighted mean of the parts.
    float sum = 0, mass = 0;
    for (int32_t b = 0; b < 24; ++b)
    {
        sum += h.human->m_BoneMass[b] * BodyPartCenter(*h.human, *h.globalPose, b).y;
        mass += h.human->m_BoneMass[b];
    }
    EXPECT_NEAR(ComputeBodyTransform(*h.human, *h.globalPose).t.y, sum / mass, 1e-5f);
    // Weightless bones put the centre at the origin rather than dividing by 0.
    for (float& m : h.human->m_BoneMass)
        m = 0.0f;
    const xform weightless = ComputeBodyTransform(*h.human, *h.globalPose);
    ExpectVector(weightless.t, 0, 0, 0, 0.0f);
    EXPECT_FALSE(std::isnan(weightless.q.w));
}

TEST(HumanMuscleTest, MissingBonesFoldTheirMuscles)
{
    struct Case
    {
        const char* name;
        HumanoidOptions options;
        // (from, to, share) pairs that must move; every other muscle stays.
        std::vector<std::tuple<int, int, float>> moves;
    };
    HumanoidOptions noNeck, noChest, noShoulders;
    noNeck.neck = false;
    noChest.chest = false;
    noShoulders.shoulders = false;
    // Neck and chest muscles move in full; shoulder muscles pass on a fraction and are then
    // cleared, so the rest is dropped. Muscle 34 holds 0.35, so muscle 36 goes from 0.37 to 0.37 +
    // 0.15·0.35 = 0.4225 and 34 becomes 0.
    const Case cases[] = {
        {"full", HumanoidOptions{}, {}},
        {"no neck", noNeck, {{6, 9, 1.0f}, {7, 10, 1.0f}, {8, 11, 1.0f}}},
        {"no chest", noChest, {{3, 0, 1.0f}, {4, 1, 1.0f}, {5, 2, 1.0f}}},
        {"no shoulders", noShoulders, {{34, 36, 0.15f}, {35, 37, 0.28125f}, {43, 45, 0.15f}, {44, 46, 0.28125f}}},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator blocks;
        const Humanoid h = BuildHumanoid(c.options, blocks);
        const HumanPose before = PoseWithMuscles();
        HumanPose pose = before;
        FoldMissingBoneMuscles(*h.human, pose);
        std::vector<float> expected(before.m_DoFArray.data(), before.m_DoFArray.data() + HumanPose::kDoFCount);
        for (const auto& [from, to, share] : c.moves)
        {
            expected[static_cast<size_t>(to)] += share * expected[static_cast<size_t>(from)];
            expected[static_cast<size_t>(from)] = 0.0f;
        }
        for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
            EXPECT_FLOAT_EQ(pose.m_DoFArray[i], expected[i]) << c.name << " muscle " << i;
    }
}

TEST(HumanMuscleTest, AppliedMusclesReadBackPerBoneAndPhalanx)
{
    memory::ChainedAllocator blocks;
    HumanoidOptions options;
    options.chest = false;
    options.leftHand = false;
    const Humanoid h = BuildHumanoid(options, blocks);
    HumanPose pose = PoseWithMuscles();
    // Must come before the muscles are applied: the chest's values reach the spine's slots through
    // this step.
    FoldMissingBoneMuscles(*h.human, pose);
    SkeletonPose* local = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    CopySkeletonPose(*h.localPose, *local);
    ApplyHumanMuscles(*h.human, pose, *local);

    auto muscles = [&](int32_t node) { return GetNodeMuscles(*h.skeleton, *local, node); };
    auto expectTriple = [&](const float4& m, float x, float y, float z, const char* what)
    {
        EXPECT_NEAR(m.x, x, 2e-4f) << what;
        EXPECT_NEAR(m.y, y, 2e-4f) << what;
        EXPECT_NEAR(m.z, z, 2e-4f) << what;
    };
    // Folding has changed pose, so expected values come from a fresh copy. For the spine, x is
    // dof[2] + dof[5] = 0.03 + 0.06 = 0.09.
    const HumanPose unfolded = PoseWithMuscles();
    const float* dof = unfolded.m_DoFArray.data();
    // Without a chest the spine turns by its own muscles plus the chest's, as (third, second, first).
    expectTriple(muscles(h.node[kSpine]), dof[2] + dof[5], dof[1] + dof[4], dof[0] + dof[3], "spine");
    // A zero marks an axis for which the bone has no muscle: the lower leg lacks the second one,
    // the hand the third.
    expectTriple(muscles(h.node[kLeftLowerLeg]), dof[22], 0.0f, dof[21], "left lower leg");
    expectTriple(muscles(h.node[kRightHand]), 0.0f, dof[51], dof[50], "right hand");
    // Proximal phalanges take the spread second; the others only their stretch.
    const float* finger = pose.m_RightHandPose.m_DoFArray.data();
    // Each finger has four muscles in a row for three phalanges: finger f uses muscles 4f to 4f +
    // 3 and phalanx entries 3f to 3f + 2. For f = 2, entry 6 takes muscles 8 and 9, entry 7 takes
    // 10 and entry 8 takes 11.
    for (int32_t f = 0; f < 5; ++f)
    {
        expectTriple(muscles(h.rightPhalanx[3 * f]), 0.0f, finger[4 * f + 1], finger[4 * f], "proximal");
        expectTriple(muscles(h.rightPhalanx[3 * f + 1]), 0.0f, 0.0f, finger[4 * f + 2], "intermediate");
        expectTriple(muscles(h.rightPhalanx[3 * f + 2]), 0.0f, 0.0f, finger[4 * f + 3], "distal");
    }
}

TEST(HumanMuscleTest, AHandMissingFromTheDescriptionGetsNoFingerMuscles)
{
    memory::ChainedAllocator blocks;
    const Humanoid h = BuildHumanoid(HumanoidOptions{}, blocks);
    // The skeleton has the left fingers, but the description says it has no left hand.
    h.human->m_HasLeftHand = false;
    SkeletonPose* local = BuildSkeletonPose(std::vector<xform>(h.localPose->m_Count), blocks);
    CopySkeletonPose(*h.localPose, *local);
    ApplyHumanMuscles(*h.human, PoseWithMuscles(), *local);
    for (int32_t node : h.leftPhalanx)
        ExpectQuaternion(local->m_X[static_cast<size_t>(node)].q, 0, 0, 0, 1, 0.0f);
    // Summed change over the right fingers. Without it the left-hand check would also pass if no
    // finger muscles were applied at all.
    float changed = 0.0f;
    for (int32_t node : h.rightPhalanx)
        changed += std::fabs(local->m_X[static_cast<size_t>(node)].q.w - 1.0f);
    EXPECT_GT(changed, 0.0f);
}

TEST(HumanMuscleTest, GoalHintsAndAxisRotations)
{
    memory::ChainedAllocator blocks;
    HumanoidOptions options;
    options.scale = 2.0f;
    const Humanoid h = BuildHumanoid(options, blocks);
    // Turn each foot so that its joint frame is the identity: its up axis is then +y.
    for (int32_t bone : {kLeftFoot, kRightFoot})
    {
        const int32_t node = h.node[bone];
        const float4& post = h.skeleton->m_AxesArray[static_cast<size_t>(h.skeleton->m_Node[node].m_AxesId)].m_PostQ;
        // The conjugate of the post-rotation cancels it, leaving an identity joint frame. Only the
        // global pose is written, so recomputing it from the local pose would undo this setup.
        h.globalPose->m_X[static_cast<size_t>(node)].q = float4{-post.x, -post.y, -post.z, post.w};
    }
    const float3 leftKnee = Position(h, kLeftLowerLeg), rightKnee = Position(h, kRightLowerLeg);
    ExpectPoint(ComputeGoalHint(*h.human, *h.globalPose, 0), float3{leftKnee.x, leftKnee.y - 0.5f, leftKnee.z, 0});
    ExpectPoint(ComputeGoalHint(*h.human, *h.globalPose, 1), float3{rightKnee.x, rightKnee.y - 0.5f, rightKnee.z, 0});
    ExpectPoint(ComputeGoalHint(*h.human, *h.globalPose, 2), Position(h, kLeftLowerArm), 0.0f);
    ExpectPoint(ComputeGoalHint(*h.human, *h.globalPose, 3), Position(h, kRightLowerArm), 0.0f);

    // Given by its bits because it lies four float steps above the float nearest to √0.5
    // (0x3F3504F3); std::sqrt(0.5f) in its place would fail the exact checks below.
    const float h7 = std::bit_cast<float>(0x3F3504F7u);
    ExpectQuaternion(GoalAxisRotation(0), 0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    ExpectQuaternion(GoalAxisRotation(1), 0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(GoalAxisRotation(2).x), 0x3F3504F7u);
    ExpectQuaternion(GoalAxisRotation(2), h7, 0.0f, h7, 0.0f, 0.0f);
    ExpectQuaternion(GoalAxisRotation(3), 0.0f, h7, 0.0f, h7, 0.0f);
}
