/*
 * Checks that transform writes of separate hierarchies can run at the same time. The test builds
 * one clip binding set, binds it to sixteen roots and gives each its own default values. Jobs then
 * write those values repeatedly, and after every fence is synced the test reads the bones back on
 * its own thread.
 */
#include "Runtime/Animation/AnimatorPropertyBindings.h"

#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Objects/Transform.h"

#include <string>

namespace animation_test
{
namespace
{

// Borrows both pointers; the test keeps the bindings and the hierarchy alive until the job's fence
// is synced.
struct TransformWriteJob
{
    AnimatorPropertyBindings* bindings = nullptr;
    Transform* root = nullptr;
};

void RunTransformWriteJob(void* userData)
{
    TransformWriteJob& job = *static_cast<TransformWriteJob*>(userData);
    for (int frame = 0; frame < 20; ++frame)
        WriteTransformProperties(*job.bindings, *job.bindings->valueSet->defaultValues, job.root);
}

using AnimationBindingThreadTest = BindingTest;

// Sixteen Animators, each over its own hierarchy, written on sixteen jobs.
TEST_F(AnimationBindingThreadTest, TransformWritesOfSeparateHierarchiesRunOnJobs)
{
    constexpr int kAnimators = 16;
    std::vector<GenericBinding> curves;
    // Eight bones with three attributes each give 24 curves.
    for (int c = 0; c < 8; ++c)
        for (uint32_t attribute : {1u, 2u, 3u})
            curves.push_back(TransformCurve(ZlibNameHash("Bone" + std::to_string(c)), attribute));
    AnimationClip* clip = MakeClip(curves, 80);
    ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    std::vector<AnimatorPropertyBindings*> bindings;
    // Sized up front, since the jobs receive pointers to these elements.
    std::vector<TransformWriteJob> jobs(kAnimators);
    std::vector<GameObject*> roots;
    for (int a = 0; a < kAnimators; ++a)
    {
        GameObject* root = MakeGameObject("Root");
        for (int c = 0; c < 8; ++c)
            MakeChild(("Bone" + std::to_string(c)).c_str(), root);
        roots.push_back(root);
        bindings.push_back(BindAnimatorProperties(*set, TransformOf(root), nullptr, nullptr, false, allocator));
        kinetra::ValueArray& values = *bindings.back()->valueSet->defaultValues;
        // x carries the animator's number, so a value that lands in another hierarchy shows: every
        // bone of animator 3 must read 3.
        for (uint32_t i = 0; i < values.m_PositionValues.m_Count; ++i)
            values.m_PositionValues[i] = kinetra::float3{float(a), float(i), 0, 0};
        jobs[static_cast<size_t>(a)] = TransformWriteJob{bindings.back(), &TransformOf(root)};
    }
    std::vector<JobFence> fences(kAnimators);
    for (int a = 0; a < kAnimators; ++a)
        ScheduleJob(fences[static_cast<size_t>(a)], &RunTransformWriteJob, &jobs[static_cast<size_t>(a)],
                    kJobKickImmediate);
    // Wait for all jobs before the loop below reads the transforms and destroys the bindings the
    // jobs use.
    for (JobFence& fence : fences)
        SyncFence(fence);
    for (int a = 0; a < kAnimators; ++a)
    {
        Transform& root = TransformOf(roots[static_cast<size_t>(a)]);
        root.FlushPendingChanges();
        for (int32_t c = 0; c < root.GetChildrenCount(); ++c)
            EXPECT_EQ(root.GetChild(c).GetLocalPosition().x, float(a));
        DestroyAnimatorPropertyBindings(bindings[static_cast<size_t>(a)], allocator);
    }
    DestroyClipSetBindings(set, allocator);
}

} // namespace
} // namespace animation_test
