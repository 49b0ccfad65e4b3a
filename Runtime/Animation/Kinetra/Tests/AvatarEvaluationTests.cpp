/*
 * Runs the per-frame avatar stages one at a time on hand-set records and checks the transforms and
 * weights they leave behind. A rig owns the constant, input, memory, output and workspace records,
 * and its short wrappers pass them to the stage under test. Stages communicate only through those
 * records: the retarget test runs Retarget, Solve and Write in that order because each picks up
 * what the one before left. Memory carries the state from one frame to the next, so the cases that
 * loop build a fresh rig for each entry.
 */
#include "Runtime/Animation/Kinetra/AvatarEvaluation.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/MotionOutput.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// One animator's avatar records, humanoid or generic, with a motion output.
struct AvatarRig
{
    // Holds the humanoid's constant data. As the first member it is destroyed last, after the
    // destructor body has released the records that refer to that data.
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    Humanoid h;
    AvatarRecords r;
    explicit AvatarRig(bool humanoid, HumanoidOptions options = HumanoidOptions{})
    {
        if (humanoid)
            h = BuildHumanoid(options, blocks);
        // A null avatar makes the records create and own a generic constant on the heap; a
        // humanoid's constant is borrowed and stays in blocks.
        r = SetUpAvatarRecords(humanoid ? h.avatar : nullptr, false, heap);
        BindAvatarWorkspace(*r.m_Workspace, true, BuildValueConstant({kFloatType}, blocks), heap);
        if (humanoid)
        {
            InitHumanPose(*r.m_Workspace->m_HumanPose);
            InitHumanPose(*r.m_Workspace->m_SecondHumanPose);
        }
    }
    ~AvatarRig()
    {
        // Whatever the setup and the stages took from the heap must be back after this call, so
        // each test that uses a rig also checks for leaks.
        ReleaseAvatarRecords(r, heap);
        EXPECT_EQ(heap.live, 0);
    }
    MotionOutput& Motion() { return *r.m_Workspace->m_Motion; }
    // The second human pose is the one whose goals, root and weights the pivot, stabilize and
    // solve tests set. Retarget starts from the first one, m_HumanPose.
    HumanPose& Pose() { return *r.m_Workspace->m_SecondHumanPose; }
    AvatarMemory& Memory() { return *r.m_Memory; }
    // ApplyFeetPivot and StabilizeFoot take memory, output, workspace, while the other stages take
    // workspace, memory, output.
    void Pivot() { ApplyFeetPivot(*r.m_Constant, *r.m_Input, *r.m_Memory, *r.m_Output, *r.m_Workspace); }
    void Stabilize(int32_t side)
    {
        StabilizeFoot(side, *r.m_Constant, *r.m_Input, *r.m_Memory, *r.m_Output, *r.m_Workspace);
    }
    void Retarget(bool keep)
    {
        RetargetHumanPose(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output, keep);
    }
    void Solve(bool hints) { SolveHumanIK(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output, hints); }
    void Write() { WriteHumanSkeletonToAvatar(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output); }
    void Accumulate()
    {
        AccumulateAvatarRootMotion(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output);
    }
};

xform At(float x, float y, float z)
{
    xform t;
    t.t = float3{x, y, z, 0};
    return t;
}

bool HasNaN(const xform& x)
{
    // A NaN in one summand makes the whole sum NaN, so a single test covers translation and
    // rotation. Scale is not looked at.
    return std::isnan(x.t.x + x.t.y + x.t.z + x.q.x + x.q.y + x.q.z + x.q.w);
}
} // namespace

TEST(AvatarEvaluationTest, AGenericAvatarOnlyAccumulatesRootMotion)
{
    AvatarRig rig(false);
    rig.Motion().m_DeltaTime = 0.5f;
    rig.Motion().m_Velocity = float3{1, 0, 2, 0};
    const xform delta = GetDeltaX(rig.Motion());
    // Whole records are copied and compared by bytes, so a write to any field by the five
    // human-only stages shows up.
    const AvatarMemory memoryBefore = rig.Memory();
    const AvatarOutput outputBefore = *rig.r.m_Output;
    rig.Pivot();
    rig.Retarget(false);
    rig.Stabilize(0);
    rig.Solve(true);
    rig.Write();
    EXPECT_EQ(std::memcmp(&memoryBefore, rig.r.m_Memory, sizeof(AvatarMemory)), 0);
    EXPECT_EQ(std::memcmp(&outputBefore, rig.r.m_Output, sizeof(AvatarOutput)), 0);
    rig.Accumulate();
    ExpectVector(rig.Memory().m_AvatarX.t, delta.t.x, delta.t.y, delta.t.z, 1e-6f);
    // Keeps the comparison above from passing merely because both sides are zero.
    EXPECT_GT(rig.Memory().m_AvatarX.t.z, 0.0f);

    // A humanoid's root motion is in units of its size.
    HumanoidOptions tall;
    tall.scale = 2.0f;
    AvatarRig human(true, tall);
    // With the same motion copied over, the scale of 2 is what doubles the distance.
    human.Motion() = rig.Motion();
    human.Accumulate();
    ExpectVector(human.Memory().m_AvatarX.t, 2 * delta.t.x, 2 * delta.t.y, 2 * delta.t.z, 1e-6f);
}

TEST(AvatarEvaluationTest, PivotWeightFollowsThePlantedFoot)
{
    struct Case
    {
        const char* name;
        float deltaTime;
        float leftFootZ;
        float pivotWeight;
    };
    // The weight runs from 0 at the left foot to 1 at the right. In the second case the left foot
    // differs by 0.1 between goal and motion while the right one matches, so the pivot goes wholly
    // to the right. Without elapsed time there is no speed to compare, and the weight stays at
    // 0.5.
    const Case cases[] = {
        {"both still", 0.1f, 0.0f, 0.5f},
        {"left moving", 0.1f, -0.1f, 1.0f},
        {"no time", 0.0f, -0.1f, 0.5f},
    };
    for (const Case& c : cases)
    {
        AvatarRig rig(true);
        rig.Motion().m_DeltaTime = c.deltaTime;
        rig.Motion().m_HorizontalWeight = 1.0f;
        rig.Pose().m_GoalArray[kLeftFootGoal].m_X = At(-0.1f, 0, 0);
        rig.Pose().m_GoalArray[kRightFootGoal].m_X = At(0.1f, 0, 0.2f);
        rig.Motion().m_LeftFootX = At(-0.1f, 0, c.leftFootZ);
        rig.Motion().m_RightFootX = At(0.1f, 0, 0.2f);
        rig.Pivot();
        EXPECT_FLOAT_EQ(rig.Memory().m_PivotWeight, c.pivotWeight) << c.name;
        const float w = c.pivotWeight;
        // The pivot lies between the two goals: weight 1 gives (0.1, 0, 0.2) and 0.5 gives (0, 0,
        // 0.1). The case without time shows that goals are used, since the motion's feet would
        // give a z of 0.05.
        ExpectVector(rig.Memory().m_Pivot, -0.1f + 0.2f * w, 0, 0.2f * w, 1e-6f);
        EXPECT_FALSE(HasNaN(rig.r.m_Output->m_RootX)) << c.name;
    }
}

TEST(AvatarEvaluationTest, PivotCorrectionDragsTheRootAfterTheFirstFrame)
{
    for (bool first : {true, false})
    {
        AvatarRig rig(true);
        rig.Memory().m_FirstEval = first;
        // The pivot left by the previous frame. The feet set below have their midpoint at the
        // origin, so the horizontal pull is (0.3, -0.2), and the root goes from x = 1 to 1.3. On
        // the first evaluation this stored value is ignored.
        rig.Memory().m_Pivot = float3{0.3f, 0.5f, -0.2f, 0};
        rig.Memory().m_PivotWeight = 0.5f;
        rig.Memory().m_AvatarX = At(1, 0, 0);
        rig.Motion().m_DeltaTime = 0.1f;
        rig.Motion().m_HorizontalWeight = 1.0f;
        rig.r.m_Input->m_PivotWeight = 1.0f;
        rig.Motion().m_LeftFootX = At(-0.1f, 0, 0);
        rig.Motion().m_RightFootX = At(0.1f, 0, 0);
        rig.Pivot();
        // Horizontal only: the pivot's height is not pulled.
        const float3 root = rig.r.m_Output->m_RootX.t;
        ExpectVector(root, first ? 1.0f : 1.3f, 0, first ? 0.0f : -0.2f, 1e-5f);
        // The correction is also put into the motion's delta, so a reader of the root motion sees
        // the same 0.3 as the root.
        EXPECT_NEAR(GetDeltaX(rig.Motion()).t.x, first ? 0.0f : 0.3f, 1e-5f);
    }
}

TEST(AvatarEvaluationTest, StabilizedFeetFollowOnlyAsFastAsTheBody)
{
    struct Case
    {
        const char* name;
        bool first;
        float deltaTime;
        float rootMove;
        float goalX;
        float footAfter;
    };
    // The stored foot starts at x = 0. A goal 0.05 away with the body at rest leaves it there; a
    // goal 0.2 away while the root moves 0.05 lets it follow by just 0.05. On the first frame and
    // without elapsed time, the foot stays and the goal keeps its own x.
    const Case cases[] = {
        {"first frame", true, 0.1f, 0.0f, 0.2f, 0.0f},
        {"dead zone", false, 0.1f, 0.0f, 0.05f, 0.0f},
        {"body moving", false, 0.1f, 0.05f, 0.2f, 0.05f},
        {"no time", false, 0.0f, 0.05f, 0.2f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AvatarRig rig(true);
        rig.h.human->m_FootOffset = 0.05f;
        rig.Memory().m_FirstEval = c.first;
        rig.r.m_Input->m_StabilizeFeet = 1;
        rig.r.m_Input->m_DeltaTime = c.deltaTime;
        rig.r.m_Output->m_RootX = At(c.rootMove, 0, 0);
        rig.Pose().m_GoalArray[kLeftFootGoal].m_X = At(c.goalX, 0, 0);
        rig.Stabilize(0);
        const HumanGoal& goal = rig.Pose().m_GoalArray[kLeftFootGoal];
        // Both weights become 1 in all four cases, including those where the foot is not held.
        EXPECT_EQ(goal.m_WeightT, 1.0f) << c.name;
        EXPECT_EQ(goal.m_WeightR, 1.0f) << c.name;
        ExpectVector(rig.Memory().m_LeftFootX.t, c.footAfter, 0, 0, 1e-5f);
        EXPECT_FALSE(HasNaN(rig.Memory().m_LeftFootX)) << c.name;
        // The goal is the stored foot once stabilised, moved sideways by the offset.
        const float goalX = c.first || c.deltaTime == 0.0f ? c.goalX : c.footAfter;
        ExpectVector(goal.m_X.t, goalX, 0, -0.05f, 1e-5f);
    }
}

TEST(AvatarEvaluationTest, SolveWithoutWeightsOnlyCopiesTheRootAndStoresTheFeet)
{
    AvatarRig rig(true);
    HumanPose& pose = rig.Pose();
    pose.m_RootX = At(0.1f, 0.9f, 0.2f);
    pose.m_GoalArray[kLeftFootGoal].m_X = At(-0.1f, 0.1f, 0.3f);
    pose.m_GoalArray[kRightFootGoal].m_X = At(0.1f, 0.1f, -0.3f);
    SkeletonPose& global = *rig.r.m_Output->m_HumanSkeletonPose[1];
    // Copied by value, because a solve would change the global pose in place. The comparison is by
    // bytes, so even a rounding difference from a needless solve would fail.
    std::vector<xform> before(global.m_X.Get(), global.m_X.Get() + global.m_Count);
    rig.Solve(false);
    ExpectVector(rig.r.m_Output->m_HumanSkeletonPose[0]->m_X[0].t, 0.1f, 0.9f, 0.2f, 0.0f);
    EXPECT_EQ(std::memcmp(before.data(), global.m_X.Get(), sizeof(xform) * before.size()), 0);
    ExpectVector(rig.Memory().m_LeftFootX.t, -0.1f, 0.1f, 0.3f, 0.0f);
    ExpectVector(rig.Memory().m_RightFootX.t, 0.1f, 0.1f, -0.3f, 0.0f);

    // With a weight the solve runs, and every weight is consumed.
    pose.m_LookAtWeight = float4{0.5f, 0.5f, 0.5f, 0.5f};
    pose.m_LookAtPosition = float3{0, 1.6f, 2.0f, 0};
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 0.5f;
    pose.m_GoalArray[kLeftHandGoal].m_X = At(-0.5f, 1.3f, 0.2f);
    pose.m_GoalArray[kRightFootGoal].m_HintWeightT = 1.0f;
    rig.Solve(true);
    for (size_t i = 0; i < HumanPose::kGoalCount; ++i)
    {
        EXPECT_EQ(pose.m_GoalArray[i].m_WeightT + pose.m_GoalArray[i].m_WeightR + pose.m_GoalArray[i].m_HintWeightT,
                  0.0f);
    }
    EXPECT_EQ(pose.m_LookAtWeight.x + pose.m_LookAtWeight.y + pose.m_LookAtWeight.z + pose.m_LookAtWeight.w, 0.0f);
}

TEST(AvatarEvaluationTest, RetargetedPoseLandsUnderTheAvatarWithTheHipsInPlace)
{
    AvatarRig rig(true);
    rig.Memory().m_AvatarX.t = float3{1, 0, 2, 0};
    // A turn of 0.3 radians about the y axis: 0.1494 is the sine of 0.15 and 0.9888 its cosine. As
    // the avatar also stands at height 0, the body's 0.9 must come through unchanged.
    rig.Memory().m_AvatarX.q = float4{0, 0.14943813f, 0, 0.98877108f};
    HumanPose& source = *rig.r.m_Workspace->m_HumanPose;
    source.m_RootX = At(0.1f, 0.9f, 0.0f);
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        source.m_DoFArray[i] = 0.1f * std::cos(static_cast<float>(i));
    rig.r.m_Input->m_IKOnFeet = 1;
    rig.Retarget(false);
    rig.Solve(false);
    const SkeletonPose& local = *rig.r.m_Output->m_HumanSkeletonPose[0];
    // Taken before Write, from the root and its first child. Write puts the avatar transform on
    // node 0 instead of the body root, so node 1 has to absorb the difference for the hips to stay
    // where they were.
    const xform expectedHips = ComposeScaled(local.m_X[0], local.m_X[1]);
    rig.Write();
    SkeletonPose& avatar = *rig.r.m_Workspace->m_SkeletonPose;
    ExpectVector(avatar.m_X[0].t, 1, 0, 2, 1e-6f);
    const xform hips = ComposeScaled(avatar.m_X[0], avatar.m_X[1]);
    ExpectVector(hips.t, expectedHips.t.x, expectedHips.t.y, expectedHips.t.z, 1e-5f);
    ExpectQuaternion(hips.q, expectedHips.q, 1e-5f);
    // The root already carries the avatar transform: the body stands at X · root.
    EXPECT_NEAR(local.m_X[0].t.y, 0.9f, 1e-5f);
}
