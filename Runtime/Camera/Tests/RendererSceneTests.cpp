/*
 * Checks the scene that keeps renderers in a dense array, where a renderer's handle is its slot.
 * Removal moves the last node into the gap, so handles, visibility and pending bounds must follow
 * it, and removals during a lock are delayed. Cull plays one camera: it updates bounds, passes the
 * arrays to CullScene and returns the visible slots. Culling also marks nodes as seen and sends
 * callbacks, so the visibility tests depend on the order of Cull and EndFrameVisibility calls.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class RendererSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = GetRendererScene();
        ASSERT_NE(scene, nullptr);
    }

    TestRenderer& Add(uint32_t type = kRendererMesh, int32_t layer = 0, Vector3f position = Vector3f(0, 0, 0),
                      float extent = 0.5f)
    {
        // The renderers are held through pointers, so references returned by Add stay valid when
        // the vector grows.
        owned.push_back(std::make_unique<TestRenderer>(type, layer));
        TestRenderer& r = *owned.back();
        r.SetPosition(position, extent);
        // The handle is stored on the renderer because a later removal rewrites it when the node
        // changes its slot.
        r.sceneHandle = scene->AddRenderer(r);
        return r;
    }
    std::vector<int32_t> LayersInScene() const
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < scene->GetNodeCount(); ++i)
            out.push_back(scene->GetSceneNodes()[i].layer);
        return out;
    }
    // Culls the scene with the given planes and layer mask (default: a box
    // of planes at distance 10 around the origin), as one camera does.
    std::vector<uint32_t> Cull(SceneCullingParameters* custom = nullptr, uint32_t mask = ~0u)
    {
        CullResults results;
        SceneCullingParameters& p = results.sceneCullParameters;
        if (custom != nullptr)
            p = *custom;
        else
        {
            // A point is inside when the normal times the point plus the distance is not negative:
            // (1, 0, 0, 10) keeps x >= -10 and (-1, 0, 0, 10) keeps x <= 10.
            const Plane planes[6] = {{1, 0, 0, 10},  {-1, 0, 0, 10}, {0, 1, 0, 10},
                                     {0, -1, 0, 10}, {0, 0, 1, 10},  {0, 0, -1, 10}};
            p.Init(false, {}, mask, planes, 6);
        }
        // Pending bounds have to be applied before the arrays are handed over, or the test would
        // cull with old positions.
        scene->UpdateDirtyBounds();
        scene->GetSceneNodeArrays(p.renderers);
        CullScene(p, TestCamera(), Matrix4x4f().SetIdentity(), results);
        const IndexList& list = results.visible.lists[kVisibleDynamic];
        // The indices are copied because the list belongs to results, which ends with this
        // function.
        return std::vector<uint32_t>(list.indices, list.indices + list.count);
    }

    RuntimeForTest runtime;
    RendererScene* scene = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> owned;
};

TEST_F(RendererSceneTest, AddingTakesBoundsAndStoresThePreviousMatrix)
{
    TestRenderer& r = Add(kRendererMesh, 4, Vector3f(3, 0, 0));
    EXPECT_EQ(r.sceneHandle, 0);
    EXPECT_EQ(scene->GetBounds()[0].m_Center.x, 3.0f);
    // Element 12 is the x translation. Storing the current matrix as the previous one means a new
    // renderer shows no movement in its first frame.
    EXPECT_EQ(r.GetRendererData().previousWorldMatrix.m_Data[12], 3.0f);
    const SceneNode& node = scene->GetSceneNodes()[0];
    EXPECT_EQ(node.layer, 4);
    EXPECT_EQ(node.staticIndex, -1);
    EXPECT_EQ(node.pendingRemoval, 0);
    EXPECT_EQ(scene->GetVisibility(0), 0);
}

TEST_F(RendererSceneTest, RemovalMovesTheLastNodeIntoTheFreedSlot)
{
    // The layer doubles as a name for the node, so the order of layers shows where each node went.
    for (int32_t i = 0; i < 5; ++i)
        Add(kRendererMesh, i, Vector3f(static_cast<float>(i), 0, 0));
    // Node 4 was visible in the previous frame and has new bounds pending.
    const uint32_t seen[] = {4};
    SceneCullingVisibleSets visible;
    visible.lists[kVisibleDynamic] = {const_cast<uint32_t*>(seen), 1, 1};
    scene->NotifyVisible(visible);
    scene->EndFrameVisibility();
    ASSERT_EQ(scene->GetVisibility(4), RendererScene::kVisibleLastFrame);
    // This update is recorded for slot 4, and the removal below moves that node to slot 3. The
    // pending mark has to move too, or the position 40 would never reach the bounds.
    owned[4]->SetPosition(Vector3f(40, 0, 0));
    scene->SetBoundsDirty(4);

    EXPECT_EQ(scene->RemoveRenderer(3), owned[3].get());
    EXPECT_EQ(LayersInScene(), (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(owned[4]->sceneHandle, 3);
    EXPECT_EQ(scene->GetVisibility(3), 1);
    scene->UpdateDirtyBounds();
    EXPECT_EQ(scene->GetBounds()[3].m_Center.x, 40.0f);

    // Removing the last node only shrinks the arrays.
    owned[4]->sceneHandle = -7;
    EXPECT_EQ(scene->RemoveRenderer(3), owned[4].get());
    EXPECT_EQ(LayersInScene(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(owned[4]->sceneHandle, -7);

    LogCapture log;
    // With three nodes left the valid handles are 0 to 2, so these are the values just outside
    // both ends.
    for (int32_t bad : {-1, 3})
    {
        log.clear();
        EXPECT_EQ(scene->RemoveRenderer(bad), nullptr);
        EXPECT_TRUE(log.Contains("Invalid SceneHandle", kConsoleError)) << bad;
    }
    EXPECT_EQ(scene->GetNodeCount(), 3u);
}

TEST_F(RendererSceneTest, RemovalsWhileLockedWaitAndAreAppliedFromTheHighestHandle)
{
    for (int32_t i = 0; i < 5; ++i)
        Add(kRendererMesh, i);
    scene->SetRemovalLock(true);
    // A locked removal still returns the renderer but leaves the node in place, so slots do not
    // shift under code that is walking the array. Adding is refused with -1.
    EXPECT_EQ(scene->RemoveRenderer(2), owned[2].get());
    EXPECT_EQ(scene->RemoveRenderer(4), owned[4].get());
    TestRenderer late(kRendererMesh);
    EXPECT_EQ(scene->AddRenderer(late), -1);
    EXPECT_EQ(scene->GetNodeCount(), 5u);
    EXPECT_EQ(scene->GetSceneNodes()[2].pendingRemoval, 1);
    scene->SetRemovalLock(false);

    // Culling skips nodes waiting for their removal.
    EXPECT_EQ(Cull(), (std::vector<uint32_t>{0, 1, 3}));

    LogCapture log;
    // Handle 4 goes first and just shortens the array; then 2 goes and node 3 moves into its slot.
    // In the opposite order node 4 would move into slot 2 and handle 4 would be out of range,
    // which would log an error.
    scene->ApplyPendingRemovals();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(LayersInScene(), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(owned[3]->sceneHandle, 2);
    scene->ApplyPendingRemovals(); // nothing is left pending
    EXPECT_EQ(scene->GetNodeCount(), 3u);

    // A handle removed twice while locked is removed once: the renderer moved
    // into its slot stays.
    scene->SetRemovalLock(true);
    scene->RemoveRenderer(0);
    scene->RemoveRenderer(0);
    scene->SetRemovalLock(false);
    scene->ApplyPendingRemovals();
    // Node 3 moved from the end into slot 0. Had the second request been applied as well, node 3
    // would be gone and {1} would remain.
    EXPECT_EQ(LayersInScene(), (std::vector<int32_t>{3, 1}));
}

TEST_F(RendererSceneTest, VisibilityIsNotifiedOncePerFrameAndClosedByTheNextFrame)
{
    TestRenderer& r = Add();
    // Frame 1: two cameras see it.
    Cull();
    Cull();
    EXPECT_EQ(r.becameVisible, 1);
    EXPECT_TRUE(r.GetFlags() & kVisibleFlag);
    // Frame 2: nobody sees it; nothing is said while its cameras render.
    scene->EndFrameVisibility();
    // A mask of 0 lets no layer pass, so this camera renders without seeing the renderer.
    Cull(nullptr, 0);
    EXPECT_EQ(r.becameInvisible, 0);
    // Closing frame 2 tells it.
    scene->EndFrameVisibility();
    EXPECT_EQ(r.becameInvisible, 1);
    EXPECT_FALSE(r.GetFlags() & kVisibleFlag);
    // Closing another frame unseen must not repeat the message.
    scene->EndFrameVisibility();
    EXPECT_EQ(r.becameInvisible, 1);
    // Frame 4: seen again.
    Cull();
    EXPECT_EQ(r.becameVisible, 2);
}

TEST_F(RendererSceneTest, NodesPassMaskPlanesLayerDistancesAndTheCustomTest)
{
    // A plane x <= 5 and layer distances: layer 1 at 3, layer 2 unlimited.
    SceneCullingParameters p;
    const Plane planes[1] = {{-1, 0, 0, 5}};
    // The mask has bit 3 cleared, which hides layer 3 and nothing else.
    p.Init(false, {}, ~0u & ~(1u << 3), planes, 1);
    p.layerCullDistances[1] = 3.0f;
    p.layerCullDistances[2] = 0.0f;
    // Boxes reach 0.5 to each side. At x = 4.5 the box ends exactly at 5, at 5.6 it starts at 5.1
    // and is out. The spherical limit goes by the centre: 3.1 is dropped although its box begins
    // at 2.6. The planar limit counts the box: at 3.6 it starts at 3.1, beyond 3.
    const struct
    {
        int32_t layer;
        Vector3f position;
        int32_t mode;
        bool visible;
    } cases[] = {
        {0, Vector3f(4.5f, 0, 0), kLayerCullNone, true},  // touches the plane
        {0, Vector3f(5.6f, 0, 0), kLayerCullNone, false}, // just beyond it
        {3, Vector3f(0, 0, 0), kLayerCullNone, false},    // masked out
        {1, Vector3f(0, 2.9f, 0), kLayerCullSpherical, true},
        {1, Vector3f(0, 3.1f, 0), kLayerCullSpherical, false},
        {2, Vector3f(0, -900, 0), kLayerCullSpherical, true}, // L = 0: no limit
        {1, Vector3f(-30, 0, 0), kLayerCullNone, true},       // other modes: no limit
        {1, Vector3f(2.4f, 0, 0), kLayerCullPlanar, true},    // (-1, 0, 0) at 3 on the far normal
        {1, Vector3f(3.6f, 0, 0), kLayerCullPlanar, false},
        {4, Vector3f(0, 0, 0), kLayerCullNone, false}, // the custom test drops layer 4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " x " << c.position.x << " mode " << c.mode);
        owned.clear();
        while (scene->GetNodeCount() > 0)
            scene->RemoveRenderer(0);
        Add(kRendererMesh, c.layer, c.position);
        p.layerCull = c.mode;
        // Init received one plane, so this entry only supplies the normal for the planar mode. It
        // isn't tested as a plane itself, or x = 4.5 would fail in the first case.
        p.cullingPlanes[kFarCullingPlane] = Plane(-1, 0, 0, 0);
        p.customCull = [](const SceneNode* nodes, const AABB*, IndexList& visible, void*)
        {
            // The list is packed in place. kept never runs ahead of i, so no index is overwritten
            // before it has been read.
            uint32_t kept = 0;
            for (uint32_t i = 0; i < visible.count; ++i)
                if (nodes[visible.indices[i]].layer != 4)
                    visible.indices[kept++] = visible.indices[i];
            visible.count = kept;
        };
        EXPECT_EQ(Cull(&p).size(), c.visible ? 1u : 0u);
    }
}

TEST_F(RendererSceneTest, LODMembersPassWhileOneOfTheirLevelsIsActive)
{
    // Manager 1 has level 1 of group 1 active; manager slot 0 selected nothing.
    const uint8_t masks[2] = {0, 0b010};
    const float fades[2] = {0.0f, 0.0f};
    dynamic_array<CameraLODResult> lodResults;
    lodResults.push_back({nullptr, nullptr, 0});
    lodResults.push_back({masks, fades, 2});
    SceneCullingParameters p;
    const Plane planes[1] = {{-1, 0, 0, 5}};
    p.Init(false, {}, ~0u, planes, 1);
    p.lodResults = &lodResults;
    // A mask of 0 means the node belongs to no level and passes. 0b011 shares a bit with 0b010 and
    // passes, 0b001 does not. Nodes whose manager has no result, whose manager index is past the
    // list, or whose group is past the count of 2 are kept as well.
    const struct
    {
        uint16_t system;
        uint16_t group;
        uint32_t mask;
        bool visible;
    } cases[] = {
        {1, 1, 0, true},     {1, 1, 0b010, true}, {1, 1, 0b011, true}, {1, 1, 0b001, false},
        {0, 1, 0b001, true}, {5, 1, 0b001, true}, {1, 7, 0b001, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " group " << c.group << " mask " << c.mask);
        owned.clear();
        while (scene->GetNodeCount() > 0)
            scene->RemoveRenderer(0);
        SceneNode& node = scene->GetSceneNode(Add().sceneHandle);
        node.lodSystemIndex = c.system;
        node.lodGroup = c.group;
        node.lodMask = c.mask;
        EXPECT_EQ(Cull(&p).size(), c.visible ? 1u : 0u);
    }
}

struct CallbackLog
{
    int listenerCalls = 0;
    uint32_t listenerDynamicCount = 0;
    int typeCalls[kRendererTypeCallbackCount] = {};
    int32_t typeCounts[kRendererTypeCallbackCount] = {};
};
// The callbacks are plain functions without a data pointer, so they report through a global that
// the test resets at its start.
CallbackLog g_Callbacks;

void ListenToCulling(CullResults&, SceneCullingVisibleSets& visible)
{
    ++g_Callbacks.listenerCalls;
    g_Callbacks.listenerDynamicCount = visible.lists[kVisibleDynamic].count;
}
void SeeMeshes(BaseRenderer** renderers, int32_t count, Camera&, const void* matrix)
{
    ++g_Callbacks.typeCalls[kRendererMesh];
    g_Callbacks.typeCounts[kRendererMesh] = count;
    EXPECT_NE(matrix, nullptr);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(renderers[i]->GetRendererType(), kRendererMesh);
}
void SeeSprites(BaseRenderer**, int32_t count, Camera&, const void*)
{
    ++g_Callbacks.typeCalls[kRendererSprite];
    g_Callbacks.typeCounts[kRendererSprite] = count;
}

TEST_F(RendererSceneTest, CullingTellsListenersTypeCallbacksAndWillRenderObjects)
{
    g_Callbacks = {};
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.cullingOutputReady.Register(&ListenToCulling);
    callbacks.rendererTypeCallbacks[kRendererMesh].Register(&SeeMeshes);
    callbacks.rendererTypeCallbacks[kRendererSprite].Register(&SeeSprites);

    Add(kRendererMesh, 0);
    // The trail is visible and counts towards the 3, but it has no callback registered and must
    // not appear among the 2 meshes.
    Add(kRendererTrail, 0);
    TestRenderer& wants = Add(kRendererMesh, 0);
    Add(kRendererSprite, 0, Vector3f(50, 0, 0)); // outside: no sprite list
    scene->GetSceneNode(wants.sceneHandle).wantsWillRenderObject = 1;

    EXPECT_EQ(Cull().size(), 3u);
    EXPECT_EQ(g_Callbacks.listenerCalls, 1);
    EXPECT_EQ(g_Callbacks.listenerDynamicCount, 3u);
    EXPECT_EQ(g_Callbacks.typeCalls[kRendererMesh], 1);
    EXPECT_EQ(g_Callbacks.typeCounts[kRendererMesh], 2);
    EXPECT_EQ(g_Callbacks.typeCalls[kRendererSprite], 0);
    EXPECT_EQ(wants.willRender, 1);
    // The message is sent while removals are locked, so a renderer that removes another in
    // response cannot shift the slots. The lock is released again before Cull returns.
    EXPECT_TRUE(wants.willRenderLockedScene);
    EXPECT_EQ(owned[0]->willRender, 0);
    EXPECT_FALSE(scene->IsRemovalLocked());

    // A renderer's own invocation needs the render manager's camera.
    wants.InvokeRendererTypeCallbacks();
    EXPECT_EQ(g_Callbacks.typeCalls[kRendererMesh], 1);
    SetRenderNodeCurrentCameraFunc(
        [](Matrix4x4f& m)
        {
            m.SetIdentity();
            return &TestCamera();
        });
    wants.InvokeRendererTypeCallbacks();
    EXPECT_EQ(g_Callbacks.typeCalls[kRendererMesh], 2);
    // Called for itself, the renderer passes a list of one, not the meshes of the last culling.
    EXPECT_EQ(g_Callbacks.typeCounts[kRendererMesh], 1);
    SetRenderNodeCurrentCameraFunc(nullptr);

    // The callback lists are global; entries left behind would keep running in later tests.
    callbacks.cullingOutputReady.Unregister(&ListenToCulling);
    callbacks.rendererTypeCallbacks[kRendererMesh].Unregister(&SeeMeshes);
    callbacks.rendererTypeCallbacks[kRendererSprite].Unregister(&SeeSprites);

    // Without type callbacks the will-render message is still sent.
    EXPECT_EQ(Cull().size(), 3u);
    EXPECT_EQ(wants.willRender, 2);
    EXPECT_EQ(g_Callbacks.typeCalls[kRendererMesh], 2);
}

TEST_F(RendererSceneTest, StorePreviousMatricesCopiesEveryWorldMatrix)
{
    TestRenderer& r = Add(kRendererMesh, 0, Vector3f(1, 0, 0));
    r.SetPosition(Vector3f(6, 0, 0));
    // Refreshing updates the world matrix but not the previous one, which stays at 1 until the
    // scene stores it and it becomes 6.
    r.RefreshBoundsIfDirty();
    EXPECT_EQ(r.GetRendererData().previousWorldMatrix.m_Data[12], 1.0f);
    scene->StorePreviousMatrices();
    EXPECT_EQ(r.GetRendererData().previousWorldMatrix.m_Data[12], 6.0f);
}
} // namespace
