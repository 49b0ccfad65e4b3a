/*
 * Runs eight animator jobs at once over one skeleton, one rest pose and one clip, all of which the
 * jobs only read. Each job allocates its clip memory, node outputs and poses from a heap of its
 * own, then loops over sixty frames of root motion, blending and global pose. Results come back
 * through two atomic counters, which the test reads once the fence is synced.
 */
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "TestSupport/FreshProcess.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
constexpr uint32_t kAnimatorCount = 8;

// What every animator job reads: one skeleton and one clip constant.
struct SharedAnimation
{
    const Skeleton* skeleton = nullptr;
    const SkeletonPose* rest = nullptr;
    const ClipMuscleConstant* clip = nullptr;
    const ValueArrayConstant* values = nullptr;
    // Written by all jobs at the same time, hence atomic.
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
};

// One animator's frame loop: root motion of the shared clip at its own
// times, a two-input mix of node outputs, and the skeleton's global pose.
void EvaluateAnimatorJob(void* userData, unsigned index)
{
    SharedAnimation& shared = *static_cast<SharedAnimation*>(userData);
    CountingAllocator heap;
    const Clip& clip = *shared.clip->m_Clip.Get();
    ClipMemory* memory = CreateClipMemory(clip, ClipCurveCount(clip), heap);
    AnimationNodeOutput* inputs[2] = {NewAnimationNodeOutput(shared.values, true, false, true, heap),
                                      NewAnimationNodeOutput(shared.values, true, false, true, heap)};
    AnimationNodeOutput* mixed = NewAnimationNodeOutput(shared.values, true, false, true, heap);
    SkeletonPose* local = NewSkeletonPose(*shared.skeleton, heap);
    SkeletonPose* global = NewSkeletonPose(*shared.skeleton, heap);
    const HumanPoseMask mask = FullHumanPoseMask();
    // Staggers the jobs in time: index 2 at frame 10 samples from 0.5 to 0.54. By the last frame
    // the times exceed 2, so every job crosses the loop seam of the clip along the way.
    const float offset = 0.05f * float(index);
    for (int frame = 0; frame < 60; ++frame)
    {
        ClipMuscleInput input;
        input.m_PreviousTime = offset + 0.04f * float(frame);
        input.m_Time = input.m_PreviousTime + 0.04f;
        ComputeGenericRootMotion(*shared.clip, input, *inputs[0]->m_Motion, *memory);
        *inputs[1]->m_Motion = *inputs[0]->m_Motion;
        // Gives the inputs different speeds, 2 and 6, so that equal weights yield 0.5 * 2 + 0.5 *
        // 6 = 4. A mix that dropped or doubled an input would miss that value.
        inputs[1]->m_Motion->m_Velocity.x *= 3.0f;
        // The mix is reused between frames, so it must be cleared before the two accumulations.
        // The finishing call takes the total weight, 0.5 + 0.5 = 1.
        ClearMotionOutputForBlend(*mixed->m_Motion);
        AccumulateMotionOutput(*mixed->m_Motion, *inputs[0]->m_Motion, true, false, mask, 0.5f);
        AccumulateMotionOutput(*mixed->m_Motion, *inputs[1]->m_Motion, true, false, mask, 0.5f);
        FinishMotionOutputBlend(*mixed->m_Motion, true, false, mask, 1.0f);
        // The clip moves 2 units per second along x: the mix goes 4.
        if (std::fabs(mixed->m_Motion->m_Velocity.x - 4.0f) > 1e-3f)
            shared.failures.fetch_add(1);

        // Starts from the rest pose each frame, then replaces only the root joint with the mixed
        // motion.
        CopySkeletonPose(*shared.rest, *local);
        local->m_X[0] = mixed->m_Motion->m_MotionX;
        ComputeGlobalPose(*shared.skeleton, *local, *global);
        const float last = global->m_X[global->m_Count - 1].t.x;
        // The other joints each sit 1 unit along x from their parent, so in a chain of 16 the last
        // one lies 15 units beyond the root.
        const float expected = mixed->m_Motion->m_MotionX.t.x + float(global->m_Count - 1);
        if (std::fabs(last - expected) > 1e-3f)
            shared.failures.fetch_add(1);
    }
    for (AnimationNodeOutput* output : {inputs[0], inputs[1], mixed})
        DeleteAnimationNodeOutput(output, heap);
    DeleteSkeletonPose(local, heap);
    DeleteSkeletonPose(global, heap);
    DestroyClipMemory(memory, heap);
    // Checked after every delete, so anything still allocated counts as a failure.
    if (heap.live != 0)
        shared.failures.fetch_add(1);
    // Counted last, so the test can tell a job that ran to its end from one that never ran and
    // therefore reported no failure.
    shared.done.fetch_add(1);
}
} // namespace

TEST(KinetraPoseThreads, AnimatorJobsShareOneSkeletonAndOneClip)
{
    ExpectInFreshProcess(
        []
        {
            RuntimeStaticsScope statics;
            CreateJobSystem();
            memory::ChainedAllocator blocks;
            SharedAnimation shared;
            shared.skeleton = BuildSkeleton(ChainSkeletonSpec(16), blocks);
            std::vector<xform> rest(16);
            // Starts at 1 because joint 0 is the root, which the jobs overwrite with the motion.
            for (size_t i = 1; i < rest.size(); ++i)
                rest[i].t.x = 1.0f;
            shared.rest = BuildSkeletonPose(rest, blocks);
            // A looping clip from time 0 to 1 whose slot 0 rises by 2, the speed the jobs check
            // against.
            shared.clip = BuildClipConstant(LinearSlotClip({{0, 2.0f, 0.0f}}, 0.0f, 1.0f, true), blocks);
            shared.values = BuildValueConstant({kFloatType, kPositionType}, blocks);
            JobFence fence;
            ScheduleJobForEach(fence, &EvaluateAnimatorJob, &shared, kAnimatorCount, nullptr, kJobKickImmediate);
            // The jobs hold a pointer to the stack object, so they must be done before the
            // counters are read and before it goes out of scope.
            SyncFence(fence);
            EXPECT_EQ(shared.done.load(), int(kAnimatorCount));
            EXPECT_EQ(shared.failures.load(), 0);
            DestroyJobSystem();
        });
}
