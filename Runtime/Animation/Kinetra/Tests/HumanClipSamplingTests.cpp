#include "Runtime/Animation/Kinetra/HumanClipSampling.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/PoseExpectations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Root t.x, left foot goal t.z, body muscle 3, left and right hand muscles 5,
// the right hand goal's rotation x and translation DoF 2's y.
ClipSpec HumanSlotClip()
{
    return LinearSlotClip({{7, 1.0f, 0.0f},
                           {16, 1.0f, 0.0f},
                           {45, 0.5f, 0.1f},
                           {99, -1.0f, 0.2f},
                           {119, 0.0f, 0.7f},
                           {38, 0.0f, 1.0f},
                           {141, 2.0f, 0.0f}},
                          0.0f, 1.0f, false);
}

void ExpectFilledPose(const HumanPose& pose, float t, const char* what)
{
    ExpectVector(pose.m_RootX.t, t, 0, 0, 1e-6f);
    ExpectQuaternion(pose.m_RootX.q, 0, 0, 0, 1, 0.0f);
    EXPECT_EQ(pose.m_RootX.s.x, 1.0f) << what;
    ExpectVector(pose.m_GoalArray[0].m_X.t, 0, 0, t, 1e-6f);
    // Slot 38 is the right hand goal's rotation x: alone it normalizes to a half turn about x.
    ExpectQuaternion(pose.m_GoalArray[3].m_X.q, 1.0f / 1.41421356f, 0, 0, 1.0f / 1.41421356f, 1e-5f);
    EXPECT_NEAR(pose.m_DoFArray[3], 0.5f * t + 0.1f, 1e-6f) << what;
    EXPECT_EQ(pose.m_DoFArray[4], 0.0f) << what;
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[5], 0.2f - t, 1e-6f) << what;
    EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[5], 0.7f, 1e-6f) << what;
    ExpectVector(pose.m_TDoFArray[2], 0, 2.0f * t, 0, 1e-6f);
    // Look-at and goal weights are not the clip's.
    EXPECT_EQ(pose.m_LookAtWeight.y, 0.5f) << what;
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.25f) << what;
}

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
    ClipMuscleConstant* constant = BuildClipConstant(spec, blocks);

    const float values[] = {0.6f, 0.6f, 0.4f, 0.2f - 0.6f, 0.7f, 1.0f, 1.2f};
    HumanPose pose = MarkedPose();
    SetHumanPoseFromValues(*constant, values, pose);
    ExpectFilledPose(pose, 0.6f, "values");

    pose = MarkedPose();
    SetHumanPoseFromStartValues(*constant, pose);
    ExpectFilledPose(pose, 0.0f, "start");

    pose = MarkedPose();
    pose.m_TDoFArray[2] = float3{9, 9, 9, 0};
    SetHumanPoseFromReferencePose(*constant, pose);
    EXPECT_NEAR(pose.m_RootX.t.x, 0.4f, 1e-6f);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[5], 0.2f - 0.4f, 1e-6f);
    ExpectVector(pose.m_TDoFArray[2], 0, 0, 0, 0.0f);
}

TEST(HumanClipSamplingTest, PreviousMotionIsSampledAtThePreviousTime)
{
    memory::ChainedAllocator blocks;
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
        SamplePreviousHumanMotion(*constant, input, *output, *memory);
        // Normalized 0.25 of a 2-second clip is 0.5 s.
        EXPECT_NEAR(output->m_PreviousMotionX.t.x, 0.5f, 1e-5f);
        EXPECT_NEAR(output->m_PreviousRootX.t.x, 1.0f, 1e-5f);
        EXPECT_NEAR(output->m_LeftFootX.t.z, 0.5f, 1e-5f);
        EXPECT_NEAR(output->m_RightFootX.t.z, -0.5f, 1e-5f);
        DeleteMotionOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
    EXPECT_EQ(heap.live, 0);
}
