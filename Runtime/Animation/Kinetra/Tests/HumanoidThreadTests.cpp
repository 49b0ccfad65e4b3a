/*
 * Drives eight humanoid animators through a graph, a retarget and an IK pass, once as job batches
 * and once serially, and demands bit-identical skeleton poses from both runs. The animators share
 * one avatar constant, while records, heap and frame counter belong to each animator alone. Passes
 * hand their results on through the workspace and memory records, so an animator must finish one
 * pass before it starts the next. IKPass closes the frame by advancing the counter that GraphPass
 * turns into the next pose.
 */
#include "Runtime/Animation/Kinetra/AvatarEvaluation.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/MotionOutput.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "TestSupport/FreshProcess.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
constexpr uint32_t kHumanoidCount = 8;

// One humanoid animator: its own records and allocator over the shared constant.
struct HumanoidAnimator
{
    CountingAllocator heap;
    AvatarRecords records;
    // Read by GraphPass and advanced by IKPass, so it holds still for the whole of one frame's
    // passes.
    int frame = 0;
};

// The user data of the job batches. It owns neither pointer, so the avatar and the animator array
// must outlive the last fence.
struct HumanoidCrowd
{
    const AvatarConstant* constant = nullptr;
    HumanoidAnimator* animators = nullptr;
};

// The graph's output for this frame: muscles, root, a hand goal and root motion.
void GraphPass(HumanoidAnimator& a, unsigned index)
{
    AvatarRecords& r = a.records;
    // Animators are offset by three frames each: index 1 at frame 0 and index 0 at frame 3 both
    // give 0.3. Neighbours thus hold different poses in the same batch, and data that leaked from
    // one to another would show in the result.
    const float phase = 0.1f * float(a.frame) + 0.3f * float(index);
    HumanPose& pose = *r.m_Workspace->m_SecondHumanPose;
    // The workspace pose is reused every frame, and the writes below fill only part of it.
    InitHumanPose(pose);
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = 0.3f * std::sin(phase + float(i));
    pose.m_RootX.t = float3{0.0f, 0.9f, 0.0f, 0};
    // The feet swing in opposition: where the sine is 1, the left goal is at z = 0.1 and the right
    // at -0.1.
    pose.m_GoalArray[kLeftFootGoal].m_X.t = float3{-0.1f, 0.08f, 0.1f * std::sin(phase), 0};
    pose.m_GoalArray[kRightFootGoal].m_X.t = float3{0.1f, 0.08f, -0.1f * std::sin(phase), 0};
    pose.m_GoalArray[kLeftHandGoal].m_X.t = float3{-0.5f, 1.3f, 0.2f, 0};
    // The scaled sine keeps the goal weight within 0 to 1.
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 0.5f + 0.5f * std::sin(phase);
    pose.m_LookAtPosition = float3{0.5f, 1.6f, 2.0f, 0};
    pose.m_LookAtWeight = float4{0.5f, 0.5f, 1.0f, 1.0f};
    MotionOutput& motion = *r.m_Workspace->m_Motion;
    motion.m_DeltaTime = 1.0f / 30.0f;
    // Sixty frames of 1/30 second make two seconds, so index 0 should cover about 2 units and
    // index 7, at 1.7 per second, about 3.4. The final check for more than 1 unit rests on this.
    motion.m_Velocity = float3{0.0f, 0.0f, 1.0f + 0.1f * float(index), 0};
    motion.m_HorizontalWeight = 1.0f;
    r.m_Input->m_DeltaTime = motion.m_DeltaTime;
    r.m_Input->m_IKOnFeet = 1;
    r.m_Input->m_StabilizeFeet = 1;
    ApplyFeetPivot(*r.m_Constant, *r.m_Input, *r.m_Memory, *r.m_Output, *r.m_Workspace);
    AccumulateAvatarRootMotion(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output);
}

void RetargetPass(HumanoidAnimator& a)
{
    AvatarRecords& r = a.records;
    RetargetHumanPose(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output, false);
}

void IKPass(HumanoidAnimator& a)
{
    AvatarRecords& r = a.records;
    SolveHumanIK(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output, true);
    WriteHumanSkeletonToAvatar(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output);
    // Cleared at the end of the frame, so all three passes of the first frame still see the value
    // left by the setup.
    r.m_Memory->m_FirstEval = false;
    ++a.frame;
}

void GraphJob(void* userData, unsigned index)
{
    // The job index selects the animator, so two jobs of one batch never touch the same records.
    GraphPass(static_cast<HumanoidCrowd*>(userData)->animators[index], index);
}
void RetargetJob(void* userData, unsigned index)
{
    RetargetPass(static_cast<HumanoidCrowd*>(userData)->animators[index]);
}
void IKJob(void* userData, unsigned index)
{
    IKPass(static_cast<HumanoidCrowd*>(userData)->animators[index]);
}
} // namespace

TEST(KinetraHumanoidThreads, HumanoidsSharingOneDescriptionRunThePassesAsJobBatches)
{
    ExpectInFreshProcess(
        []
        {
            // Declared first and therefore destroyed last, after the animators and the blocks that
            // hold the shared constant.
            RuntimeStaticsScope statics;
            CreateJobSystem();
            memory::ChainedAllocator blocks;
            const Humanoid h = BuildHumanoid(HumanoidOptions{}, blocks);
            // Eight threaded animators, and one run on this thread per index to compare with.
            std::unique_ptr<HumanoidAnimator[]> threaded(new HumanoidAnimator[kHumanoidCount]);
            std::unique_ptr<HumanoidAnimator[]> serial(new HumanoidAnimator[kHumanoidCount]);
            // Both sets get the same setup from the same avatar, which leaves scheduling as the
            // one difference between them.
            for (HumanoidAnimator* set : {threaded.get(), serial.get()})
                for (uint32_t i = 0; i < kHumanoidCount; ++i)
                {
                    set[i].records = SetUpAvatarRecords(h.avatar, false, set[i].heap);
                    BindAvatarWorkspace(*set[i].records.m_Workspace, true, BuildValueConstant({kFloatType}, blocks),
                                        set[i].heap);
                    InitHumanPose(*set[i].records.m_Workspace->m_HumanPose);
                }
            HumanoidCrowd crowd{h.avatar, threaded.get()};
            for (int frame = 0; frame < 60; ++frame)
                for (JobForEachFunc pass : {&GraphJob, &RetargetJob, &IKJob})
                {
                    JobFence fence;
                    ScheduleJobForEach(fence, pass, &crowd, kHumanoidCount, nullptr, kJobKickImmediate);
                    // Waiting here keeps the pass order for each animator, since the next batch
                    // works on records this one is still writing. It also keeps the stack-held
                    // crowd alive while jobs use it.
                    SyncFence(fence);
                }
            // Here one animator runs all its frames before the next one starts, whereas the
            // batches interleave all eight. The poses can only match if no animator depends on
            // another's progress.
            for (uint32_t i = 0; i < kHumanoidCount; ++i)
                for (int frame = 0; frame < 60; ++frame)
                {
                    GraphPass(serial[i], i);
                    RetargetPass(serial[i]);
                    IKPass(serial[i]);
                }
            for (uint32_t i = 0; i < kHumanoidCount; ++i)
            {
                const SkeletonPose& a = *threaded[i].records.m_Workspace->m_SkeletonPose;
                const SkeletonPose& b = *serial[i].records.m_Workspace->m_SkeletonPose;
                // Compares raw bytes with no tolerance, so even a difference in the last bit
                // fails.
                EXPECT_EQ(std::memcmp(a.m_X.Get(), b.m_X.Get(), sizeof(xform) * a.m_Count), 0) << i;
                // Two identical NaNs would pass the byte comparison. The sum is NaN if either term
                // is, so one test covers both.
                EXPECT_FALSE(std::isnan(a.m_X[1].t.x + a.m_X[1].q.w)) << i;
                // Each walked forward at its own speed.
                EXPECT_GT(a.m_X[0].t.z, 1.0f) << i;
            }
            for (HumanoidAnimator* set : {threaded.get(), serial.get()})
                for (uint32_t i = 0; i < kHumanoidCount; ++i)
                {
                    ReleaseAvatarRecords(set[i].records, set[i].heap);
                    EXPECT_EQ(set[i].heap.live, 0);
                }
            DestroyJobSystem();
        });
}
