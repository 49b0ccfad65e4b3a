/*
 * Renders one scene of 5000 renderers with four cameras over four frames while the renderers' own
 * visibility handlers take other renderers out and try to put some in. The fixture passes its
 * renderer list and random generator to those handlers through globals, because the handlers are
 * called from inside the render calls. After each frame the test checks that no removal is still
 * pending and puts missing renderers back. At the end it compares the material references taken
 * with those returned.
 */
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>

namespace
{
class ChurnRenderer;
std::vector<std::unique_ptr<ChurnRenderer>>* g_Renderers = nullptr;
// Drawn from without a lock, and g_RefusedAdds is counted without one, so the handlers must run on
// one thread at a time.
std::mt19937* g_Random = nullptr;
int g_RefusedAdds = 0;

// The scene does not tell a removed renderer, so membership is read off the node.
bool InScene(const TestRenderer& renderer)
{
    // A removed renderer keeps its old handle, which may now lie past the last node or name a slot
    // that another renderer has taken. The range check must come before the lookup; the pointer
    // comparison then settles whose slot it is.
    const RendererScene& scene = *GetRendererScene();
    return renderer.sceneHandle >= 0 && static_cast<uint32_t>(renderer.sceneHandle) < scene.GetNodeCount() &&
           scene.GetSceneNodes()[renderer.sceneHandle].renderer == &renderer;
}

// Its "OnWillRenderObject" and "OnBecameVisible" handlers take another
// renderer out of the scene and try to put a new one in, as scripts may.
class ChurnRenderer : public TestRenderer
{
public:
    using TestRenderer::TestRenderer;

    void SendWillRenderObject() override
    {
        TestRenderer::SendWillRenderObject();
        Churn();
    }
    void OnBecameVisible() override
    {
        TestRenderer::OnBecameVisible();
        Churn();
    }

private:
    static void Churn()
    {
        RendererScene& scene = *GetRendererScene();
        ChurnRenderer& other = *(*g_Renderers)[(*g_Random)() % g_Renderers->size()];
        // A removal asked for while the scene is locked leaves the node in place with
        // pendingRemoval set, so InScene still answers true. The flag keeps the same renderer from
        // being removed twice.
        if (InScene(other) && !scene.GetSceneNode(other.sceneHandle).pendingRemoval)
            scene.RemoveRenderer(other.sceneHandle);
        // This pick is independent of the first and may hit the same renderer. If its removal is
        // still pending it counts as in the scene, and no add is tried.
        ChurnRenderer& added = *(*g_Renderers)[(*g_Random)() % g_Renderers->size()];
        if (!InScene(added) && scene.AddRenderer(added) < 0)
            ++g_RefusedAdds;
    }
};

// One material whose shared data has no shader, so the render loop lists
// nothing; every reference handed out is counted until it comes back.
class CountingMaterials : public RenderNodeMaterialSource
{
public:
    CountingMaterials() { SetRenderNodeMaterialSource(this); }
    ~CountingMaterials() override { SetRenderNodeMaterialSource(nullptr); }

    SharedMaterialData* Acquire(InstanceID, int32_t& queue) override { return Take(queue); }
    bool AcquireIfReady(InstanceID, SharedMaterialData*& data, int32_t& queue) override
    {
        data = Take(queue);
        return true;
    }
    SharedMaterialData* AcquireDefault() override
    {
        int32_t queue = 0;
        return Take(queue);
    }
    void Retain(SharedMaterialData*) override
    {
        ++outstanding;
        ++taken;
    }
    void Release(SharedMaterialData*) override { --outstanding; }

    // Atomic because materials are also acquired on job threads. The taken count never goes down,
    // so a final outstanding count of 0 can be told apart from a run that took nothing.
    std::atomic<int> outstanding{0};
    std::atomic<int> taken{0};

private:
    SharedMaterialData* Take(int32_t& queue)
    {
        queue = -1;
        ++outstanding;
        ++taken;
        return &data;
    }
    SharedMaterialData data;
};

class RenderManagerThreadTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateJobSystem();
        ClearRenderNodeHooks();
        RegisterRenderNodeHooks(kRendererMesh, &DefaultRenderNodeMainThreadFiller, &FillTestNodesOnJobs, nullptr,
                                nullptr);
        g_Renderers = &renderers;
        g_Random = &random;
        g_RefusedAdds = 0;
    }
    void TearDown() override
    {
        RendererScene& scene = *GetRendererScene();
        // The scene points at renderers the fixture owns, so it must be emptied before they are
        // destroyed. The loop relies on the scene being unlocked: a deferred removal would leave
        // the node count unchanged.
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(static_cast<int32_t>(scene.GetNodeCount() - 1));
        ClearRenderNodeHooks();
        DestroyJobSystem();
        CameraRenderTest::TearDown();
        g_Renderers = nullptr;
        g_Random = nullptr;
    }

    // Renderers that were taken out come back between frames.
    void AddMissingRenderers()
    {
        RendererScene& scene = *GetRendererScene();
        for (auto& renderer : renderers)
            if (!InScene(*renderer))
            {
                renderer->sceneHandle = scene.AddRenderer(*renderer);
                ASSERT_GE(renderer->sceneHandle, 0);
                // The flag lives on the scene node, so it is set again after each add. Ids run
                // from 1 to 5000, which marks 714 renderers.
                scene.GetSceneNode(renderer->sceneHandle).wantsWillRenderObject = renderer->instanceID % 7 == 0;
            }
    }

    DeadlockWatchdog watchdog;
    CountingMaterials materials;
    std::vector<std::unique_ptr<ChurnRenderer>> renderers;
    std::mt19937 random{1234};
};

TEST_F(RenderManagerThreadTest, FourCamerasRenderAChangingSceneFrameAfterFrame)
{
    std::uniform_real_distribution<float> position(-60.0f, 60.0f);
    for (int i = 0; i < 5000; ++i)
    {
        renderers.push_back(std::make_unique<ChurnRenderer>(kRendererMesh, i % 32, std::vector<InstanceID>{10}));
        renderers.back()->instanceID = i + 1;
        renderers.back()->SetPosition(Vector3f(position(random), position(random), position(random)), 1.0f);
    }
    AddMissingRenderers();
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
    {
        Camera& camera = MakeCamera(names[i], static_cast<float>(i));
        TransformOf(camera.GetGameObjectPtr()).SetPosition(Vector3f(0, 0, -20.0f * i));
    }

    RendererScene& scene = *GetRendererScene();
    for (int frame = 0; frame < 4; ++frame)
    {
        scene.EndFrameVisibility();
        RenderManager::PrepareForRendering();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        // Every deferred removal was applied after its camera.
        for (uint32_t i = 0; i < scene.GetNodeCount(); ++i)
            ASSERT_FALSE(scene.GetSceneNodes()[i].pendingRemoval);
        AddMissingRenderers();
    }

    // One loop entry per camera and frame: 4 * 4 = 16.
    EXPECT_EQ(LogOf("loop").size(), 16u);
    // Handlers ran while the scene was locked: additions refused, removals deferred.
    EXPECT_GT(g_RefusedAdds, 0);
    // Every reference taken for the frames' render nodes was given back.
    EXPECT_GT(materials.taken.load(), 0);
    EXPECT_EQ(materials.outstanding.load(), 0);
}
} // namespace
