/*
 * Runs the animator-driven skinning with a real job system, where the pose, the matrices and the
 * vertices are computed on worker threads. Each test schedules a new pose without waiting for it
 * and then updates, so the expected numbers come out only if the skinning waits for the pose
 * fence. MakeAnimated builds equal renderers under one shared animator, so it does not matter
 * which of them was written last.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Meshes/Tests/RecordingPhysics.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Skin matrices from the animator's pose and the CPU skinning run as jobs on
// the worker threads; every result is read only after their fences.
class SkinnedMeshJobsTest : public SkinnedMeshTest
{
protected:
    void SetUp() override
    {
        SkinnedMeshTest::SetUp();
        CreateJobSystem();
        // Turns GPU skinning off, so that the vertices have to come from the CPU jobs.
        m_Settings->gpuSkinning = false;
    }
    void TearDown() override
    {
        SkinnedMeshTest::TearDown();
        // The job system goes last, because renderers that are removed during the base tear-down
        // may still have fences to wait for.
        DestroyJobSystem();
    }

    // Renderers on one animator's hierarchy, each vertex i following bone
    // i % 2 (skeleton bones 10 and 11).
    // With a blend-shape weight, each mesh has AddBlendShape's channel at full weight 1.
    std::vector<SkinnedMeshRenderer*> MakeAnimated(int count, bool cloth, float blendShapeWeight = 0.0f)
    {
        GameObject* top = MakeGameObject("top", {kAnimatorClassID});
        std::vector<SkinnedMeshRenderer*> renderers;
        for (int i = 0; i < count; ++i)
        {
            Mesh& mesh = MakeSkinnedMesh(6, 2);
            // The animator is on the parent, so a root must be resolved as well. Hash 3 is known
            // to the fake skeleton; with 0 the path hash would be asked for, and that fails from
            // 1000 upwards.
            mesh.SetRootBoneNameHash(3);
            SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh, top);
            if (blendShapeWeight > 0.0f)
            {
                AddBlendShape(mesh, 1.0f);
                renderer.GetBlendShapeWeights().push_back(blendShapeWeight);
            }
            // Counting starts at 1 because an address of 0 would mean no cloth. The addresses
            // differ but point to no object.
            if (cloth)
                renderer.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(i + 1)));
            renderers.push_back(&renderer);
        }
        Renderer::ProcessPendingRenderers(true);
        return renderers;
    }
};

TEST_F(SkinnedMeshJobsTest, AnimatorDrivenCpuSkinningIntoBuffersWaitsForThePose)
{
    SkeletonAnimation animation;
    std::vector<SkinnedMeshRenderer*> renderers = MakeAnimated(8, false);
    for (float scale : {1.0f, 2.0f, 0.5f})
    {
        // The scale changes each round, so skinning that ran ahead of the pose job would show
        // positions from the round before.
        animation.SchedulePose(scale);
        const int before = SkeletonAnimation::s_Jobs.load();
        m_Device.calls.clear();
        UpdateAllSkinnedMeshes(1, nullptr);
        // One matrix job for each of the eight renderers. The counter keeps running over all
        // tests, hence the difference.
        EXPECT_EQ(SkeletonAnimation::s_Jobs.load() - before, 8);
        int writes = 0;
        for (const std::string& call : m_Device.calls)
            writes += call.rfind("EndBufferWrite", 0) == 0;
        EXPECT_EQ(writes, 8);
        const float x0 = 10 * scale, x1 = 11 * scale;
        EXPECT_EQ(LastBufferWrite(), HashOf({{x0, 0, 0}, {x1, 1, 0}, {x0, 2, 0}, {x1, 3, 0}, {x0, 4, 0}, {x1, 5, 0}}));
    }
    for (SkinnedMeshRenderer* renderer : renderers)
        EXPECT_NE(renderer->GetBoundAnimator(), nullptr);
}

TEST_F(SkinnedMeshJobsTest, ClothPassSkinsInAJobGroupAndHandsOverAfterTheFences)
{
    SkeletonAnimation animation;
    RecordingPhysics physics;
    std::vector<SkinnedMeshRenderer*> renderers = MakeAnimated(6, true);
    // Scale 3 puts skeleton bones 10 and 11 at x = 30 and 33.
    animation.SchedulePose(3.0f);
    dynamic_array<SkinnedMeshRenderer*> out(kMemTempAlloc);
    UpdateAllSkinnedMeshes(0, &out);
    ASSERT_EQ(out.size(), renderers.size());
    ASSERT_EQ(physics.calls.size(), renderers.size());
    EXPECT_EQ(physics.clothVertices,
              (std::vector<Vector3f>{{30, 0, 0}, {33, 1, 0}, {30, 2, 0}, {33, 3, 0}, {30, 4, 0}, {33, 5, 0}}));

    // Unbinding while the next frame's jobs are queued waits for them.
    animation.SchedulePose(1.0f);
    SkinJobRecord* record = renderers[0]->PrepareSkin(SkinnedMeshRenderer::kSkinCpuOutput, nullptr);
    ASSERT_NE(record, nullptr);
    // The matrix job writes into the record and uses the binding, so unbinding must not return
    // before it is done. The record itself stays valid until it is released, and its matrix for
    // bone 11 can be read at x = 11.
    renderers[0]->UnbindBones();
    EXPECT_TRUE(IsFenceDone(record->matrixFence));
    EXPECT_EQ(record->matrices[1].GetPosition(), Vector3f(11, 0, 0));
    ReleaseSkinJobRecord(record);
    // Pass 0 left the vertices in the renderers' CPU output. This call, given the list that the
    // pass filled, writes them to the vertex buffers.
    SkinnedMeshRenderer::UploadSkinnedVertices(out.data(), out.size());
}
// The same renderers go through both passes, first without cloth and then with it. At scale 2
// vertex 3 ends at 2 + 22 = 24, and at scale 1 at 2 + 11 = 13. These meshes have no normals, so
// only positions are hashed.
TEST_F(SkinnedMeshJobsTest, BlendShapesAreAppliedInTheSkinningJobsOfBothPasses)
{
    SkeletonAnimation animation;
    RecordingPhysics physics;
    // At weight 0.5 vertex 1 moves by (0, 0, 1) and vertex 3 by (2, 0, 0)
    // before skeleton bones 10 and 11 move them.
    std::vector<SkinnedMeshRenderer*> renderers = MakeAnimated(8, false, 0.5f);
    animation.SchedulePose(2.0f);
    m_Device.calls.clear();
    UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(LastBufferWrite(), HashOf({{20, 0, 0}, {22, 1, 1}, {20, 2, 0}, {24, 3, 0}, {20, 4, 0}, {22, 5, 0}}));

    // Getting a cloth moves the renderers from pass 1 to pass 0, without adding them to the scene
    // again.
    for (size_t i = 0; i < renderers.size(); ++i)
        renderers[i]->SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(i + 1)));
    animation.SchedulePose(1.0f);
    dynamic_array<SkinnedMeshRenderer*> out(kMemTempAlloc);
    UpdateAllSkinnedMeshes(0, &out);
    ASSERT_EQ(physics.calls.size(), renderers.size());
    EXPECT_EQ(physics.clothVertices,
              (std::vector<Vector3f>{{10, 0, 0}, {11, 1, 1}, {10, 2, 0}, {13, 3, 0}, {10, 4, 0}, {11, 5, 0}}));
    SkinnedMeshRenderer::UploadSkinnedVertices(out.data(), out.size());
}
} // namespace
