/*
 * Runs CullScene on the job system over scenes of up to 4000 test renderers and checks the result
 * against a plain loop, range counts and material reference counts. The fixture adds the renderers
 * it owns to the global renderer scene and registers counting callbacks; the culling tests then
 * fill the parameters, cull, and read the visible list, the counters or the node queue built from
 * that list. Scene, callbacks and counters outlive a single test, so the fixture resets or undoes
 * them around each one.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>

namespace
{
int g_ListenerCalls = 0;
int32_t g_TypeCounts[kRendererTypeCallbackCount] = {};

void CountListener(CullResults&, SceneCullingVisibleSets&)
{
    ++g_ListenerCalls;
}
// Sums over calls, so it does not matter how many batches a type arrives in, and checks that a
// batch holds no other type. Each instantiation is its own function, so Unregister has to name the
// same one that was registered.
template <int Type> void CountType(BaseRenderer** renderers, int32_t count, Camera&, const void*)
{
    g_TypeCounts[Type] += count;
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(renderers[i]->GetRendererType(), static_cast<uint32_t>(Type));
}

// The custom test is called once per culling range with that range's survivors.
struct RangeCalls
{
    std::mutex mutex;
    int calls = 0;
    uint32_t nodes = 0;
};
void CountRangeCalls(const SceneNode*, const AABB*, IndexList& visible, void* userData)
{
    RangeCalls& r = *static_cast<RangeCalls*>(userData);
    // Ranges can finish on several job threads at once; without the lock, increments could be lost
    // and the totals would come out too low.
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.calls;
    r.nodes += visible.count;
}

class CullSceneThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobSystem();
        scene = GetRendererScene();
        g_ListenerCalls = 0;
        std::fill(std::begin(g_TypeCounts), std::end(g_TypeCounts), 0);
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.cullingOutputReady.Register(&CountListener);
        callbacks.rendererTypeCallbacks[kRendererMesh].Register(&CountType<kRendererMesh>);
        callbacks.rendererTypeCallbacks[kRendererSprite].Register(&CountType<kRendererSprite>);
        ClearRenderNodeHooks();
        RegisterRenderNodeHooks(kRendererMesh, &DefaultRenderNodeMainThreadFiller, &FillTestNodesOnJobs, nullptr,
                                nullptr);
    }
    void TearDown() override
    {
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.cullingOutputReady.Unregister(&CountListener);
        callbacks.rendererTypeCallbacks[kRendererMesh].Unregister(&CountType<kRendererMesh>);
        callbacks.rendererTypeCallbacks[kRendererSprite].Unregister(&CountType<kRendererSprite>);
        ClearRenderNodeHooks();
        // Removes from the end, so the index passed is valid at each step. The renderers in owned
        // are still alive here, since fixture members are destroyed only after TearDown.
        while (scene->GetNodeCount() > 0)
            scene->RemoveRenderer(static_cast<int32_t>(scene->GetNodeCount() - 1));
        DestroyJobSystem();
    }

    // Random boxes in [-50, 50]^3 on random layers; a third of the meshes
    // have a material that is not ready.
    void MakeScene(uint32_t seed, int32_t count)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> extent(0.1f, 4.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            // Both patterns repeat every 12 renderers: 3, 7 and 11 are sprites, and 0, 3, 6 and 9
            // use material 11. Renderer 3 is in both groups, which leaves 3 of the 9 meshes with
            // material 11.
            const uint32_t type = i % 4 == 3 ? kRendererSprite : kRendererMesh;
            const InstanceID material = i % 3 == 0 ? 11 : 10;
            owned.push_back(std::make_unique<TestRenderer>(type, static_cast<int32_t>(random() % 32),
                                                           std::vector<InstanceID>{material}));
            owned.back()->SetPosition(Vector3f(position(random), position(random), position(random)), extent(random));
            owned.back()->sceneHandle = scene->AddRenderer(*owned.back());
        }
    }
    // Six planes of a random box around the origin and a random layer mask.
    void MakeParameters(uint32_t seed, SceneCullingParameters& p)
    {
        // A different seed from the one MakeScene uses, so the planes are not drawn from the same
        // random sequence as the boxes.
        std::mt19937 random(seed * 7 + 1);
        std::uniform_real_distribution<float> side(5.0f, 40.0f);
        // A plane {1, 0, 0, d} keeps points with x >= -d and its partner {-1, 0, 0, e} those with
        // x <= e. As each side is at least 5, the origin is always inside.
        const Plane planes[6] = {{1, 0, 0, side(random)},  {-1, 0, 0, side(random)}, {0, 1, 0, side(random)},
                                 {0, -1, 0, side(random)}, {0, 0, 1, side(random)},  {0, 0, -1, side(random)}};
        // The low bit keeps layer 0 in the mask, so the mask is never empty.
        p.Init(false, {}, static_cast<uint32_t>(random()) | 1u, planes, 6);
        // Hands over the arrays of the nodes now in the scene, so the scene has to be filled
        // before this is called.
        scene->GetSceneNodeArrays(p.renderers);
    }

    // Members are destroyed in reverse order: the renderers go first, while the runtime and the
    // fake materials still exist.
    RuntimeForTest runtime;
    DeadlockWatchdog watchdog;
    FakeMaterials materials;
    RendererScene* scene = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> owned;
};

TEST_F(CullSceneThreadTest, CullingMatchesABruteForceTestForManySeeds)
{
    for (uint32_t seed = 0; seed < 12; ++seed)
    {
        SCOPED_TRACE(seed);
        owned.clear();
        while (scene->GetNodeCount() > 0)
            scene->RemoveRenderer(static_cast<int32_t>(scene->GetNodeCount() - 1));
        MakeScene(seed, 3000);
        CullResults results;
        SceneCullingParameters& p = results.sceneCullParameters;
        MakeParameters(seed, p);
        g_ListenerCalls = 0;
        std::fill(std::begin(g_TypeCounts), std::end(g_TypeCounts), 0);
        CullScene(p, TestCamera(), Matrix4x4f().SetIdentity(), results);

        std::vector<uint32_t> expected;
        int32_t expectedTypes[kRendererTypeCallbackCount] = {};
        for (uint32_t i = 0; i < scene->GetNodeCount(); ++i)
        {
            const SceneNode& node = scene->GetSceneNodes()[i];
            // The shift binds tighter than the &, so this reads the mask bit of the node's layer:
            // mask 0x5 accepts layers 0 and 2 and rejects layer 1.
            if ((p.cullingMask >> node.layer & 1) &&
                IntersectAABBPlaneBounds(scene->GetBounds()[i], p.cullingPlanes, 6))
            {
                expected.push_back(i);
                ++expectedTypes[node.renderer->GetRendererType()];
            }
        }
        const IndexList& list = results.visible.lists[kVisibleDynamic];
        // Compares order as well as content. The expected indices ascend, so survivors of separate
        // ranges must be joined in node order, whichever job finishes first.
        EXPECT_EQ(std::vector<uint32_t>(list.indices, list.indices + list.count), expected);
        EXPECT_EQ(g_ListenerCalls, 1);
        EXPECT_EQ(g_TypeCounts[kRendererMesh], expectedTypes[kRendererMesh]);
        EXPECT_EQ(g_TypeCounts[kRendererSprite], expectedTypes[kRendererSprite]);
    }
}

TEST_F(CullSceneThreadTest, CullingRangesCoverAtLeast256Nodes)
{
    // The boxes lie within about 54 units of the origin and the mask below has all bits set, so
    // every node survives and the callback's node total must equal the scene size.
    const Plane planes[6] = {{1, 0, 0, 1000},  {-1, 0, 0, 1000}, {0, 1, 0, 1000},
                             {0, -1, 0, 1000}, {0, 0, 1, 1000},  {0, 0, -1, 1000}};
    for (const int32_t count : {255, 256, 257, 600, 3000})
    {
        // Tops the scene up instead of rebuilding it, adding 255, 1, 1, 343 and 2400 renderers.
        // This needs the counts to be listed in ascending order.
        MakeScene(static_cast<uint32_t>(count), count - static_cast<int32_t>(scene->GetNodeCount()));
        CullResults results;
        SceneCullingParameters& p = results.sceneCullParameters;
        p.Init(false, {}, ~0u, planes, 6);
        scene->GetSceneNodeArrays(p.renderers);
        RangeCalls calls;
        p.customCull = &CountRangeCalls;
        p.customCullUserData = &calls;
        CullScene(p, TestCamera(), Matrix4x4f().SetIdentity(), results);
        EXPECT_EQ(results.visible.lists[kVisibleDynamic].count, static_cast<uint32_t>(count));
        EXPECT_EQ(calls.nodes, static_cast<uint32_t>(count));
        EXPECT_GE(calls.calls, 1);
        // The bound is count / 256 rounded up: 1 for 255 and 256, 2 for 257, 3 for 600 and 12 for
        // 3000. Fewer, larger ranges also pass.
        EXPECT_LE(calls.calls, (count + 255) / 256) << count << " nodes";
    }
}

TEST_F(CullSceneThreadTest, ACulledSceneBecomesADenseNodeQueueWhoseReferencesAreAllGivenBack)
{
    materials.Add(10);
    materials.Add(11, 2000, true, /*ready*/ false);
    MakeScene(99, 4000);
    uint32_t visibleCount = 0;
    for (int camera = 0; camera < 2; ++camera)
    {
        CullResults results;
        // The same seed for both cameras gives the same planes and mask, so both passes see the
        // same renderers.
        MakeParameters(5, results.sceneCullParameters);
        CullScene(results.sceneCullParameters, TestCamera(), Matrix4x4f().SetIdentity(), results);
        visibleCount = results.visible.lists[kVisibleDynamic].count;
        // Guards against an almost empty view, in which the checks below would prove little.
        ASSERT_GT(visibleCount, 100u);
        SharedRendererScene& shared = results.GetOrCreateSharedRendererScene();
        ASSERT_EQ(shared.queue.GetNodeCount(), visibleCount);
        for (uint32_t i = 0; i < visibleCount; ++i)
            ASSERT_NE(shared.queue.GetNode(i).renderer, nullptr);
        // One reference per visible node, including those whose material is not ready. On the
        // second pass the total is still visibleCount and not twice that, because the first
        // results gave theirs back when they went out of scope.
        EXPECT_EQ(materials.Outstanding(), static_cast<int>(visibleCount));
    }
    EXPECT_EQ(materials.Outstanding(), 0);
    int notified = 0;
    for (const auto& r : owned)
    {
        // Each renderer was culled twice with the same view but may be told only once that it
        // became visible, so the sum matches one pass.
        EXPECT_LE(r->becameVisible, 1);
        notified += r->becameVisible;
    }
    EXPECT_EQ(notified, static_cast<int>(visibleCount));
}

TEST_F(CullSceneThreadTest, ResultsWaitForTheirFencesBeforeFreeing)
{
    // Declared outside the inner scope because the job writes to it through a pointer and it has
    // to outlive the results.
    std::atomic<int> done{0};
    {
        CullResults results;
        ScheduleJob(
            results.cullingFence,
            [](void* data)
            {
                // Makes the job slow enough that the scope will probably end while it still runs;
                // volatile keeps the loop from being optimised away. If the destructor did not
                // wait for cullingFence, the load below could read 0.
                volatile unsigned spin = 0;
                for (unsigned i = 0; i < 200000; ++i)
                    spin = spin + i;
                static_cast<std::atomic<int>*>(data)->store(1);
            },
            &done, kJobKickImmediate);
    }
    EXPECT_EQ(done.load(), 1);
}
} // namespace
