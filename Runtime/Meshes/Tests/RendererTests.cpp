/*
 * Checks how a renderer component enters and leaves the renderer scene, works out its bounds,
 * materials and sorting key, and is read, written and remapped. A renderer made on an active game
 * object is only queued, so the scene tests call ProcessPendingRenderers before they use its
 * handle; tests of plain fields use a renderer with no game object. The storage tests write the
 * small structs below as bytes and read them into a renderer, which shows what reading changes and
 * what waits for a later call. The pending queue, the scene and the refresh hook are shared by all
 * renderers, so the order of calls inside a test matters.
 */
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Copies the sub-mesh remap into signed integers so that it compares with plain literals. An empty
// result means that the renderer has no remap, not that it has no materials.
std::vector<int32_t> Indices(const Renderer& renderer)
{
    return std::vector<int32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end());
}

// The renderer's fields as they are stored, with values of our choosing.
struct StoredRendererFields
{
    // Each setting takes a whole byte here, while the renderer keeps the shadow, motion vector and
    // probe settings as bits of one flag word. A test can therefore store a value too wide for its
    // bits.
    uint8_t enabled = 1;
    uint8_t castShadows = 1;
    uint8_t receiveShadows = 1;
    uint8_t motionVectors = 1;
    uint8_t lightProbeUsage = 1;
    uint8_t reflectionProbeUsage = 1;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    Vector4f tilingOffset{1, 1, 0, 0};
    Vector4f tilingOffsetDynamic{1, 1, 0, 0};
    std::vector<PPtr<Material>> materials;
    std::vector<uint32_t> subsetIndices;
    PPtr<Transform> staticBatchRoot;
    PPtr<Transform> probeAnchor;
    PPtr<GameObject> volumeOverride;
    int32_t sortingLayerID = 0;
    int16_t sortingOrder = 0;

    static const char* GetTypeString() { return "Renderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order and widths must match the renderer's own transfer, since the plain reader goes
        // by position. The names matter to the converting reader, which finds fields through a
        // type tree.
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(castShadows, "m_CastShadows");
        transfer.Transfer(receiveShadows, "m_ReceiveShadows");
        transfer.Transfer(motionVectors, "m_MotionVectors");
        transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
        transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
        // Six single bytes come before this point, so the padding has to agree with the
        // renderer's. The three fields followed by Align here are the ones whose flags include
        // 0x4000 in the type tree test.
        transfer.Align();
        transfer.Transfer(lightmapIndex, "m_LightmapIndex");
        transfer.Transfer(lightmapIndexDynamic, "m_LightmapIndexDynamic");
        transfer.Transfer(tilingOffset, "m_LightmapTilingOffset");
        transfer.Transfer(tilingOffsetDynamic, "m_LightmapTilingOffsetDynamic");
        transfer.Transfer(materials, "m_Materials");
        transfer.Transfer(subsetIndices, "m_SubsetIndices");
        transfer.Transfer(staticBatchRoot, "m_StaticBatchRoot");
        transfer.Transfer(probeAnchor, "m_ProbeAnchor");
        transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
        transfer.Align();
        transfer.Transfer(sortingLayerID, "m_SortingLayerID");
        transfer.Transfer(sortingOrder, "m_SortingOrder");
        transfer.Align();
    }
};

// Stored data that has nothing but a sorting order.
struct StoredSortingOrderOnly
{
    // Differs from the order of 12 that the target already has when this is read, so the test can
    // tell that the value arrived.
    int16_t sortingOrder = 33;
    static const char* GetTypeString() { return "Renderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sortingOrder, "m_SortingOrder");
    }
};

// Writes the fields without a game object reference, which the struct does not have although a
// renderer's layout starts with one. Whoever reads these bytes must pass the same skip flag, or
// every field would be read from the wrong place.
StoredBytes StoreFields(StoredRendererFields& fields)
{
    return StoredBytes([&](BinaryStreamWriter& writer) { fields.Transfer(writer); }, kTransferSkipGameObjectReference);
}

// Stored tag-manager data with sorting layers "Back" (11), "Default" and
// "Front" (12), in that order.
struct StoredSortingLayers
{
    static const char* GetTypeString() { return "TagManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }

    std::vector<std::string> tags;
    std::vector<std::string> layers;
    // A layer's place is counted from "Default", not from the start of the list: "Back" is 0 - 1 =
    // -1 and "Front" is 2 - 1 = 1. The ids 11 and 12 differ from those places, so a test notices
    // if one is used for the other.
    std::vector<SortingLayerEntry> sortingLayers{{"Back", 11}, {"Default", 0}, {"Front", 12}};
};

// One call to the remapper. The equality operator lets a whole list of visits be compared at once,
// order included.
struct RemapVisit
{
    InstanceID id;
    uint32_t metaFlags;
    bool operator==(const RemapVisit& o) const { return id == o.id && metaFlags == o.metaFlags; }
};

// Records each reference it is asked about and answers with the id plus 1000, so a reference that
// was written back is easy to tell from one that was only visited.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        // Only the lowest flag bit is kept, so the expected lists need not repeat the other flags
        // of each field.
        visits.push_back({id, metaFlags & 0x1});
        return id + 1000;
    }
    std::vector<RemapVisit> visits;
};
} // namespace

// --- Scene membership ------------------------------------------------------------

TEST_F(RendererTest, AwakeQueuesAndTheNextProcessingRegistersMostRecentFirst)
{
    // The order of creation matters: A is queued before B, and the handles checked below come out
    // the other way round.
    TestRendererComponent& a = MakeRenderer("A");
    TestRendererComponent& b = MakeRenderer("B");
    TestRendererComponent& hidden = MakeRenderer("Hidden", false);
    EXPECT_FALSE(a.IsInScene());
    EXPECT_TRUE(a.IsPendingRegistration());
    // A renderer on an inactive game object is not even queued, so processing has nothing to skip
    // for it.
    EXPECT_FALSE(hidden.IsPendingRegistration());

    // The queue is taken from its newest entry, so B gets handle 0 and A gets handle 1. The handle
    // checks are fatal because the lines after them use 1 as an index.
    Renderer::ProcessPendingRenderers(false);
    ASSERT_EQ(b.GetSceneHandle(), 0);
    ASSERT_EQ(a.GetSceneHandle(), 1);
    EXPECT_FALSE(hidden.IsInScene());
    EXPECT_FALSE(a.IsPendingRegistration());
    // The node stores a BaseRenderer pointer. The cast gives the address of that part of the
    // component, which need not be the address of the component itself.
    EXPECT_EQ(Scene().GetSceneNode(1).renderer, static_cast<BaseRenderer*>(&a));
    // The record holds the world bounds: local (0, 1, 0) ± 1 at the origin.
    EXPECT_TRUE(Near(Scene().GetBounds()[1].m_Center, Vector3f(0, 1, 0)));
    EXPECT_EQ(Scene().GetSceneNode(1).boundsDirty, 0);
}

// Processing works on the entries it found when it started. One that arrives meanwhile is put
// aside, and only a later call with true picks it up.
TEST_F(RendererTest, ARendererQueuedDuringProcessingWaitsForACallThatTakesTheDeferredOnes)
{
    TestRendererComponent& late = MakeRenderer("Late");
    TestRendererComponent& first = MakeRenderer("First");
    Renderer::ProcessPendingRenderers(true);
    // Both renderers are registered by now. Disabling both and enabling only the first leaves a
    // single entry in the queue, so the second can only come in through the hook.
    late.SetEnabled(false);
    first.SetEnabled(false);
    first.SetEnabled(true);
    // Runs while the first renderer is being registered, which makes the second one join the queue
    // in the middle of the processing call.
    TestRendererComponent::s_RefreshHook = [&](TestRendererComponent& r)
    {
        if (&r == &first)
            late.SetEnabled(true);
    };
    // Passing true does not help here, because the second renderer is queued only after this call
    // has begun.
    Renderer::ProcessPendingRenderers(true);
    EXPECT_TRUE(first.IsInScene());
    EXPECT_FALSE(late.IsInScene());
    TestRendererComponent::s_RefreshHook = nullptr;

    // With false the deferred entry is left where it is, and it is still there for the call with
    // true that follows.
    Renderer::ProcessPendingRenderers(false);
    EXPECT_FALSE(late.IsInScene());
    Renderer::ProcessPendingRenderers(true);
    EXPECT_TRUE(late.IsInScene());
}

TEST_F(RendererTest, LeavingIsImmediateAndComingBackWaitsForProcessing)
{
    // Pairs a way of leaving the scene with its reverse, so that the same checks run for the
    // enabled state, the renderable state and the active state of the game object.
    struct Case
    {
        const char* name;
        std::function<void(TestRendererComponent&)> leave;
        std::function<void(TestRendererComponent&)> comeBack;
    };
    const Case cases[] = {
        {"enabled", [](TestRendererComponent& r) { r.SetEnabled(false); },
         [](TestRendererComponent& r) { r.SetEnabled(true); }},
        {"renderable", [](TestRendererComponent& r) { r.SetRenderable(false); },
         [](TestRendererComponent& r) { r.SetRenderable(true); }},
        {"active", [](TestRendererComponent& r) { r.GetGameObject().SetActive(false); },
         [](TestRendererComponent& r) { r.GetGameObject().SetActive(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRendererComponent& r = MakeRenderer(c.name);
        Renderer::ProcessPendingRenderers(true);
        ASSERT_TRUE(r.IsInScene());
        c.leave(r);
        EXPECT_FALSE(r.IsInScene());
        EXPECT_FALSE(r.IsPendingRegistration());
        // Coming back only queues the renderer. It has no place in the scene until the next
        // processing call.
        c.comeBack(r);
        EXPECT_FALSE(r.IsInScene());
        Renderer::ProcessPendingRenderers(true);
        EXPECT_TRUE(r.IsInScene());
        // Left pending but no longer wanted: processing does not register it.
        c.leave(r);
        c.comeBack(r);
        // The last change decides: processing looks at the renderer's state when it runs, not at
        // the fact that it was once queued.
        c.leave(r);
        Renderer::ProcessPendingRenderers(true);
        EXPECT_FALSE(r.IsInScene());
    }
}

TEST_F(RendererTest, RemovingAVisibleRendererSendsBecameInvisible)
{
    TestRendererComponent& seen = MakeRenderer("Seen");
    TestRendererComponent& unseen = MakeRenderer("Unseen");
    Renderer::ProcessPendingRenderers(true);
    // Visibility is reported by hand, as no culling runs in this test.
    seen.OnBecameVisible();
    EXPECT_TRUE(seen.IsVisible());
    // Taking the deliveries also empties the record, so the second check below sees only what was
    // sent after this point.
    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnBecameVisible", "Seen", 0}}));

    // This renderer was never visible, so its removal sends nothing. Were a message sent, it would
    // come before the one for "Seen" in the list checked below.
    unseen.SetEnabled(false);
    seen.SetEnabled(false);
    EXPECT_FALSE(seen.IsVisible());
    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnBecameInvisible", "Seen", 0}}));
}

TEST_F(RendererTest, TheSceneRecordFollowsBoundsTransformAndLayer)
{
    TestRendererComponent& r = MakeRenderer("R");
    TestRendererComponent& other = MakeRenderer("Other");
    Renderer::ProcessPendingRenderers(true);
    const int32_t handle = r.GetSceneHandle();

    r.localBounds = AABB(Vector3f(0, 0, 2), Vector3f(1, 1, 1));
    // The second call finds the record already marked and must leave the mark at 1.
    r.BoundsChanged();
    r.BoundsChanged();
    EXPECT_EQ(Scene().GetSceneNode(handle).boundsDirty, 1);
    // The record's centre is the new position plus the new local centre: (5, 0, 0) + (0, 0, 2) =
    // (5, 0, 2). Neither change shows in the scene bounds until the dirty ones are updated.
    TransformOf(&r.GetGameObject()).SetPosition(Vector3f(5, 0, 0));
    Scene().UpdateDirtyBounds();
    EXPECT_EQ(Scene().GetSceneNode(handle).boundsDirty, 0);
    EXPECT_TRUE(Near(Scene().GetBounds()[handle].m_Center, Vector3f(5, 0, 2)));

    // The layer goes straight into the scene record, with no processing or bounds update, and the
    // other renderer's record keeps its own.
    r.GetGameObject().SetLayer(5);
    EXPECT_EQ(Scene().GetSceneNode(handle).layer, 5);
    EXPECT_EQ(Scene().GetSceneNode(other.GetSceneHandle()).layer, 0);

    // A renderer moved into a freed place learns its new handle.
    r.SetEnabled(false);
    EXPECT_EQ(other.GetSceneHandle(), handle < other.GetSceneHandle() ? handle : other.GetSceneHandle());
    // Handle and record must point at each other: the scene finds the renderer by handle, and the
    // renderer finds its record the same way.
    EXPECT_EQ(Scene().GetSceneNode(other.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&other));
}

// --- World matrix and bounds ----------------------------------------------------------

TEST_F(RendererTest, AStaticallyBatchedRendererWithoutRootUsesTheIdentityTransform)
{
    TestRendererComponent& r = MakeRenderer("Batched");
    TransformOf(&r.GetGameObject()).SetPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(Near(r.GetWorldAABB().m_Center, Vector3f(5, 1, 0)));

    r.SetMaterialCount(1);
    // The remap is what makes the renderer count as statically batched here. From then on its own
    // position of x = 5 no longer moves its bounds.
    r.SetSubMeshIndex(0, 2);
    // The renderer now follows another transform, though nothing has moved, so the test reports
    // the change itself.
    r.TransformChanged();
    EXPECT_EQ(r.GetTransformForRendering(), Renderer::GetIdentityTransform());
    EXPECT_TRUE(Near(r.GetWorldAABB().m_Center, Vector3f(0, 1, 0)));
    // Two null pointers would also pass the comparison above. This rules that out before the
    // pointer is used.
    ASSERT_NE(Renderer::GetIdentityTransform(), nullptr);
    EXPECT_EQ(Renderer::GetIdentityTransform()->GetGameObject().GetHideFlags(), 61);

    GameObject* root = MakeGameObject("Root");
    TransformOf(root).SetPosition(Vector3f(0, 0, 7));
    // With a root set, the bounds follow the root: local (0, 1, 0) plus (0, 0, 7) gives (0, 1, 7),
    // and the renderer's own x = 5 still plays no part.
    r.SetStaticBatchRoot(&TransformOf(root));
    r.TransformChanged();
    EXPECT_TRUE(Near(r.GetWorldAABB().m_Center, Vector3f(0, 1, 7)));
}

// --- Materials and sub-mesh remap -------------------------------------------------------

TEST_F(RendererTest, MaterialCountAndRemapStayInStep)
{
    TestRendererComponent& r = MakeDetachedRenderer();
    r.SetMaterialCount(2);
    // Asking for the world bounds computes them and clears the dirty flag, so the check after the
    // next call shows that setting the same count changes nothing.
    r.GetWorldAABB();
    r.SetMaterialCount(2);
    EXPECT_FALSE(r.GetRendererData().boundsDirty);
    EXPECT_TRUE(Indices(r).empty());

    // An index outside the remap stores nothing but still fills it.
    r.SetSubMeshIndex(-1, 3);
    EXPECT_EQ(Indices(r), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(r.GetRendererData().boundsDirty);
    r.SetSubMeshIndex(1, 4);
    EXPECT_EQ(r.GetSubMeshIndex(1), 4);

    r.GetWorldAABB();
    // Growing marks the bounds dirty and gives each new slot its own index, so {0, 4} becomes {0,
    // 4, 2, 3}. Shrinking only cuts the end off, which leaves {0} for one material.
    r.SetMaterialCount(4);
    EXPECT_TRUE(r.GetRendererData().boundsDirty);
    EXPECT_EQ(Indices(r), (std::vector<int32_t>{0, 4, 2, 3}));
    r.SetMaterialCount(1);
    EXPECT_EQ(Indices(r), (std::vector<int32_t>{0}));

    r.ClearSubsetIndices();
    EXPECT_TRUE(Indices(r).empty());
    // Without a remap an index answers with itself, even 3 on a renderer that has one material.
    EXPECT_EQ(r.GetSubMeshIndex(3), 3);
    r.ResetFromContext();
    EXPECT_EQ(r.GetMaterialCount(), 1);
}

TEST_F(RendererTest, TheRenderLoopsReadMaterialsAndSubMeshesThroughTheBaseRenderer)
{
    struct Case
    {
        std::vector<std::pair<int32_t, int32_t>> remapEdits;
        std::vector<int32_t> subMeshes;
    };
    // The second case edits only slots 1 and 2. Slot 0 gets its own index when the remap is first
    // filled, which gives {0, 0, 1}.
    const Case cases[] = {
        {{}, {0, 1, 2}},
        {{{1, 0}, {2, 1}}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        TestRendererComponent& r = MakeDetachedRenderer();
        r.SetMaterialCount(3);
        // No materials with these ids are created. The base renderer hands out ids, so the slots
        // can be checked without real objects.
        for (int32_t i = 0; i < 3; ++i)
            r.SetMaterial(PPtr<Material>(InstanceID(20 + i)), i);
        for (const auto& [index, subMesh] : c.remapEdits)
            r.SetSubMeshIndex(index, subMesh);
        const BaseRenderer& base = r;
        ASSERT_EQ(base.GetMaterialCount(), 3);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(base.GetMaterial(i), 20 + i);
            EXPECT_EQ(base.GetSubMeshIndex(i), c.subMeshes[static_cast<size_t>(i)]) << i;
        }
    }
}

TEST_F(RendererTest, DestroyingARendererReleasesItsPropertySheet)
{
    // Made directly rather than through MakeDetachedRenderer, because the fixture calls
    // RemoveFromScene on every renderer it keeps, and this one is gone before then.
    auto* r = Produce<TestRendererComponent>();
    ShaderPropertySheet& sheet = r->GetPropertyBlockForWriting();
    // A render node in flight keeps the sheet alive past the renderer.
    sheet.AddRef();
    DestroySingleObject(r);
    // The count was 2 with the test's own reference. Destroying the renderer gives back one, and
    // the test must release the other itself.
    EXPECT_EQ(sheet.GetRefCount(), 1);
    sheet.ReleaseWithLabel(sheet.GetMemoryLabel());
}

TEST_F(RendererTest, SharedMaterialAccess)
{
    TestRendererComponent& r = MakeDetachedRenderer();
    EXPECT_EQ(r.GetSharedMaterial(), nullptr);
    // Setting the shared material on an empty list makes the first slot, even for id 0. On a list
    // of three it replaces the first entry and keeps the length.
    r.SetSharedMaterial(PPtr<Material>(InstanceID(0)));
    EXPECT_EQ(r.GetMaterialCount(), 1);
    r.SetMaterialCount(3);
    r.SetSharedMaterial(PPtr<Material>(InstanceID(0)));
    EXPECT_EQ(r.GetMaterialCount(), 3);
}

// --- Property overrides --------------------------------------------------------------------

TEST_F(RendererTest, ASharedPropertySheetIsCopiedBeforeWriting)
{
    TestRendererComponent& r = MakeDetachedRenderer();
    EXPECT_EQ(r.GetPropertyBlock(), nullptr);
    ShaderPropertySheet& own = r.GetPropertyBlockForWriting();
    EXPECT_EQ(own.GetRefCount(), 1);
    // While the renderer is the only holder it writes in place, so the same sheet comes back.
    EXPECT_EQ(&r.GetPropertyBlockForWriting(), &own);

    // A render node in flight holds the sheet.
    own.AddRef();
    // A second holder forces a copy. The renderer moves its reference to the new sheet, which
    // leaves one reference on each, and the old contents stay unchanged for the other holder.
    ShaderPropertySheet& copy = r.GetPropertyBlockForWriting();
    EXPECT_NE(&copy, &own);
    EXPECT_EQ(own.GetRefCount(), 1);
    EXPECT_EQ(copy.GetRefCount(), 1);
    own.ReleaseWithLabel(own.GetMemoryLabel());

    r.ClearPropertyBlock();
    EXPECT_EQ(r.GetPropertyBlock(), nullptr);
}

// --- Sorting -------------------------------------------------------------------------------

TEST_F(RendererTest, SortingKeysOrderByLayerThenOrder)
{
    struct Case
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    };
    // The layer fills the upper 16 bits and the order the lower 16, each raised by 0x8000 so that
    // negative values sort first as unsigned numbers. Layer 1 with order -32768 gives 0x8001 and
    // 0x0000, hence 0x80010000.
    const Case cases[] = {
        {0, 0, 0x80008000u}, {0, -1, 0x80007FFFu}, {0, 1, 0x80008001u}, {-1, 0, 0x7FFF8000u}, {1, -32768, 0x80010000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSortingKey(c.layer, c.order), c.key) << c.layer << ", " << c.order;
    // The highest order in layer -1 gives 0x7FFFFFFF and the lowest in layer 0 gives 0x80000000,
    // so no order can lift a renderer out of its layer.
    EXPECT_LT(ComputeSortingKey(-1, 32767), ComputeSortingKey(0, -32768));

    TestRendererComponent& r = MakeDetachedRenderer();
    EXPECT_EQ(r.GetSortingKey(), 0x80008000u);
    // The order is kept in 16 signed bits, so 40000 wraps to 40000 - 65536 = -25536, and the key
    // is built from the wrapped value.
    r.SetSortingOrderFromScript(40000);
    EXPECT_EQ(r.GetSortingOrder(), -25536);
    EXPECT_EQ(r.GetSortingKey(), ComputeSortingKey(0, -25536));
}

TEST_F(RendererTest, UnknownSortingLayersAreRefusedAndNamedAsUnknown)
{
    TestRendererComponent& r = MakeDetachedRenderer();
    EXPECT_EQ(r.GetSortingLayerName(), "Default");
    LogCapture log;
    // No layer has this id, so the call logs one error and leaves the renderer on layer 0.
    r.SetSortingLayerID(7);
    EXPECT_EQ(r.GetSortingLayerID(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].kind, kConsoleError);
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and accepts anything after it.
    EXPECT_EQ(log.lines()[0].text.rfind("Invalid layer id. Please use the unique id of the layer (which is not the "
                                        "same as its index in the list).\n",
                                        0),
              0u);

    // An unknown id that came from storage stays, and setting it again logs nothing.
    StoredRendererFields fields;
    fields.sortingLayerID = 7;
    ReadObject(r, StoreFields(fields), kTransferSkipGameObjectReference);
    log.clear();
    r.SetSortingLayerID(7);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(r.GetSortingLayerName(), "<unknown layer>");
    // An unknown name puts the renderer back on layer 0 without a log line, whereas an unknown id
    // is refused with an error.
    r.SetSortingLayerName("no such layer");
    EXPECT_EQ(r.GetSortingLayerID(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(RendererTest, SortingLayersGiveTheirPlaceRelativeToTheDefaultLayer)
{
    StoredSortingLayers stored;
    ReadObject(*m_Tags, StoredBytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); }));
    ASSERT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(11), -1);

    TestRendererComponent& r = MakeDetachedRenderer();
    r.SetSortingOrder(5);
    r.SetSortingLayerID(12);
    EXPECT_EQ(r.GetSortingLayerName(), "Front");
    // The key is built from the layer's place, 1, and not from its id, 12.
    EXPECT_EQ(r.GetSortingKey(), ComputeSortingKey(1, 5));
    r.SetSortingLayerName("Back");
    EXPECT_EQ(r.GetSortingLayerID(), 11);
    EXPECT_EQ(r.GetSortingKey(), ComputeSortingKey(-1, 5));
    EXPECT_LT(r.GetSortingKey(), ComputeSortingKey(0, -32768));
    r.SetSortingLayerName("");
    EXPECT_EQ(r.GetSortingLayerID(), 0);
    EXPECT_EQ(r.GetSortingKey(), ComputeSortingKey(0, 5));

    // Loaded data: the layer's place is fetched when the renderer wakes.
    StoredRendererFields fields;
    fields.sortingLayerID = 12;
    TestRendererComponent& loaded = MakeDetachedRenderer();
    ReadObject(loaded, StoreFields(fields), kTransferSkipGameObjectReference);
    EXPECT_EQ(loaded.GetSortingKey(), 0x80008000u);
    // Until this call the key still stands for layer 0 and order 0, although id 12 has been read.
    // Waking looks up the place and rebuilds the key.
    loaded.AwakeAfterLoad(1);
    EXPECT_EQ(loaded.GetSortingLayerValue(), 1);
    EXPECT_EQ(loaded.GetSortingKey(), ComputeSortingKey(1, 0));
}

// --- Transfer ----------------------------------------------------------------------------

TEST_F(RendererTest, TypeTreeListsTheFieldsInOrder)
{
    TestRendererComponent& r = MakeDetachedRenderer();
    std::unique_ptr<TypeTree> tree = BuildObjectTree(r);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
        // A size of -2 is this table's own mark for "not checked". The -1 of the two vectors is
        // compared like any other size.
        int32_t byteSize;
    };
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041, -2},
        {"m_Enabled", "bool", 0x1, 1},
        {"m_CastShadows", "UInt8", 0, 1},
        {"m_ReceiveShadows", "UInt8", 0x100, 1},
        {"m_MotionVectors", "UInt8", 0x100, 1},
        {"m_LightProbeUsage", "UInt8", 0, 1},
        {"m_ReflectionProbeUsage", "UInt8", 0x4000, 1},
        {"m_LightmapIndex", "UInt16", 0x800001, 2},
        {"m_LightmapIndexDynamic", "UInt16", 0x800001, 2},
        {"m_LightmapTilingOffset", "Vector4f", 0xA00001, 16},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", 0xA00001, 16},
        {"m_Materials", "vector", 0, -1},
        {"m_SubsetIndices", "vector", 0x1, -1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 0x1, -2},
        {"m_ProbeAnchor", "PPtr<Transform>", 0, -2},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0x4000, -2},
        {"m_SortingLayerID", "int", 0x1, 4},
        {"m_SortingOrder", "SInt16", 0x4001, 2},
    };
    TypeTreeIterator child = tree->Root().Children();
    for (const Field& f : fields)
    {
        SCOPED_TRACE(f.name);
        // Stops the test if the tree has fewer fields than the table, before the iterator is read
        // past its end.
        ASSERT_TRUE(child);
        EXPECT_EQ(std::string(child.Name()), f.name);
        EXPECT_EQ(std::string(child.Type()), f.type);
        EXPECT_EQ(child->m_MetaFlag, f.metaFlags);
        if (f.byteSize != -2)
        {
            EXPECT_EQ(child->m_ByteSize, f.byteSize);
        }
        child = child.Next();
    }
    // A field added after the last row would leave the iterator valid, so extra fields fail the
    // test too.
    EXPECT_FALSE(child);
    TypeTreeIterator materials = FindChild(tree->Root(), "m_Materials");
    EXPECT_EQ(std::string(materials.Children().Name()), "Array");
    // The vector's only inspected child is its array node, and the second child of that node
    // describes one element.
    EXPECT_EQ(std::string(materials.Children().Children().Next().Type()), "PPtr<Material>");
}

TEST_F(RendererTest, ReadingKeepsOnlyTheFlagWordBitsInEveryReader)
{
    StoredRendererFields fields;
    fields.enabled = 0;
    // Only the low two bits of the three usage settings survive: 5 becomes 1, 6 becomes 2 and 7
    // stays 3 less its third bit. The on/off settings keep the lowest bit, so 2 reads as off and 3
    // as on.
    fields.castShadows = 5;
    fields.receiveShadows = 2;
    fields.motionVectors = 3;
    fields.lightProbeUsage = 6;
    fields.reflectionProbeUsage = 7;
    fields.lightmapIndex = 3;
    // The bytes of this value differ, so a forgotten byte swap would show up as 0x3412. The
    // sorting layer id below serves the same purpose for 32 bits.
    fields.lightmapIndexDynamic = 0x1234;
    fields.tilingOffset = Vector4f(2, 3, 0.5f, 0.25f);
    fields.subsetIndices = {4, 5};
    fields.sortingLayerID = 0x01020304;
    fields.sortingOrder = -2;
    const StoredBytes stored = StoreFields(fields);

    const auto check = [](const TestRendererComponent& r)
    {
        const RendererData& d = r.GetRendererData();
        EXPECT_FALSE(r.GetEnabled());
        EXPECT_EQ(GetShadowCastingMode(d.flags), 1u);
        EXPECT_EQ(d.flags & kReceiveShadowsFlag, 0u);
        EXPECT_NE(d.flags & kMotionVectorsFlag, 0u);
        EXPECT_EQ(GetLightProbeUsage(d.flags), 2u);
        EXPECT_EQ(GetReflectionProbeUsage(d.flags), 3u);
        // The renderer type shares the flag word but is not stored, so reading must leave those
        // bits as the constructor set them.
        EXPECT_EQ(GetRendererType(d.flags), kRendererMesh);
        EXPECT_EQ(d.lightmapIndex, 3);
        EXPECT_EQ(d.dynamicLightmapIndex, 0x1234);
        EXPECT_EQ(d.lightmapST, Vector4f(2, 3, 0.5f, 0.25f));
        EXPECT_EQ(Indices(r), (std::vector<int32_t>{4, 5}));
        EXPECT_EQ(r.GetSortingLayerID(), 0x01020304);
        EXPECT_EQ(r.GetSortingOrder(), -2);
        // Reading registers nothing and recomputes nothing.
        EXPECT_EQ(r.GetSortingKey(), 0x80008000u);
        EXPECT_FALSE(r.IsPendingRegistration());
    };
    {
        SCOPED_TRACE("plain");
        TestRendererComponent& r = MakeDetachedRenderer();
        // The number of bytes read must equal the stored size, which shows that the reader and the
        // struct agree on fields and padding.
        EXPECT_EQ(ReadObject(r, stored, kTransferSkipGameObjectReference), stored.Size());
        check(r);
    }
    {
        SCOPED_TRACE("swapped");
        // The swap flag is needed for both writing and reading. Given on one side only, it would
        // turn every wider number around.
        const StoredBytes swapped = StoredBytes([&](BinaryStreamWriter& writer) { fields.Transfer(writer); },
                                                kTransferSkipGameObjectReference | kTransferSwapEndianness);
        TestRendererComponent& r = MakeDetachedRenderer();
        ReadObject(r, swapped, kTransferSkipGameObjectReference | kTransferSwapEndianness);
        check(r);
    }
    {
        SCOPED_TRACE("converting");
        TestRendererComponent& r = MakeDetachedRenderer();
        // The tree describes the stored struct, not the renderer, and the converting reader uses
        // it to find each field in the bytes.
        TypeTree storedTree;
        TypeTreeBuilder builder(kTransferSkipGameObjectReference, storedTree, nullptr, 0);
        builder.Transfer(fields, "Base");
        ReadObjectConverting(r, storedTree, stored, kTransferSkipGameObjectReference);
        check(r);
    }
}

TEST_F(RendererTest, WrittenRenderersReadBackAndMissingFieldsKeepTheirValues)
{
    TestRendererComponent& source = MakeDetachedRenderer();
    source.SetEnabled(false);
    source.GetRendererData().flags &= ~kReceiveShadowsFlag;
    source.GetRendererData().lightmapIndex = 9;
    source.SetMaterialCount(2);
    source.SetSubMeshIndex(1, 6);
    source.SetSortingOrder(12);
    const StoredBytes stored = StoreObject(source, kTransferSkipGameObjectReference);
    TestRendererComponent& copy = MakeDetachedRenderer();
    EXPECT_EQ(ReadObject(copy, stored, kTransferSkipGameObjectReference), stored.Size());
    // Writing the copy again and comparing the bytes covers every stored field, without a separate
    // check for each.
    EXPECT_EQ(StoreObject(copy, kTransferSkipGameObjectReference).Bytes(), stored.Bytes());

    // Stored data with only a sorting order leaves the rest alone.
    StoredSortingOrderOnly only;
    // The tree names one field only. The others are absent for the reader, so they must keep what
    // the earlier read left in them.
    TypeTree storedTree;
    TypeTreeBuilder builder(kTransferSkipGameObjectReference, storedTree, nullptr, 0);
    builder.Transfer(only, "Base");
    const StoredBytes partial([&](BinaryStreamWriter& writer) { only.Transfer(writer); },
                              kTransferSkipGameObjectReference);
    ReadObjectConverting(copy, storedTree, partial, kTransferSkipGameObjectReference);
    EXPECT_EQ(copy.GetSortingOrder(), 33);
    EXPECT_EQ(copy.GetRendererData().lightmapIndex, 9);
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{0, 6}));
    EXPECT_FALSE(copy.GetEnabled());

    // A stored remap shorter than the material list answers past its end
    // until the load-time check fills it.
    StoredRendererFields fields;
    fields.materials.resize(3);
    fields.subsetIndices = {5};
    ReadObject(copy, StoreFields(fields), kTransferSkipGameObjectReference);
    EXPECT_EQ(copy.GetSubMeshIndex(0), 5);
    EXPECT_EQ(copy.GetSubMeshIndex(2), 2);
    // Fills the missing slots with their own indices and keeps the stored one, so {5} becomes {5,
    // 1, 2} for three materials.
    copy.CheckConsistency();
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{5, 1, 2}));
}

TEST_F(RendererTest, RemappingVisitsTheReferencesInOrder)
{
    TestRendererComponent& r = MakeRenderer("R");
    r.SetMaterialCount(2);
    r.SetMaterial(PPtr<Material>(InstanceID(11)), 0);
    r.SetMaterial(PPtr<Material>(InstanceID(12)), 1);
    r.SetStaticBatchRoot(PPtr<Transform>(InstanceID(13)));
    r.GetRendererData().probeAnchor = 14;
    r.GetRendererData().lightProbeVolumeOverride = 15;
    RecordingRemapper remapper;
    // This renderer does have a game object, so the skip flag is what keeps that reference out of
    // the visits.
    PointerRemapTransfer transfer(kTransferSkipGameObjectReference, true);
    transfer.SetGenerateIDFunctor(&remapper);
    r.TransferRemapPointers(transfer);
    // Of the five references only the static batch root carries the lowest flag bit, as its row in
    // the type tree test does.
    EXPECT_EQ(remapper.visits, (std::vector<RemapVisit>{{11, 0}, {12, 0}, {13, 1}, {14, 0}, {15, 0}}));
    EXPECT_EQ(r.GetMaterial(1), 1012);
    EXPECT_EQ(r.GetRendererData().probeAnchor, 1014);
    EXPECT_EQ(r.GetRendererData().lightProbeVolumeOverride, 1015);
}

// --- Materials for render nodes ------------------------------------------------------------

TEST_F(RendererTest, RenderNodesReachMaterialsThroughTheirSharedData)
{
    RenderNodeMaterialSource* source = GetRenderNodeMaterialSource();
    ASSERT_NE(source, nullptr);
    Material* material = Material::CreateMaterialObject();
    ASSERT_NE(material, nullptr);
    material->SetCustomRenderQueue(2500);
    // An id that belongs to no material made here, for the two failing lookups.
    const InstanceID unknown = material->GetInstanceID() + 1000;

    // Starts at a value that no call here should report, so the 2500 checked below must have come
    // from Acquire.
    int32_t queue = -1;
    SharedMaterialData* data = nullptr;
    EXPECT_FALSE(source->AcquireIfReady(unknown, data, queue));
    EXPECT_EQ(source->Acquire(unknown, queue), nullptr);

    // A successful Acquire hands the caller a reference, which the test gives back at the end.
    SharedMaterialData* built = source->Acquire(material->GetInstanceID(), queue);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(queue, 2500);
    // Without a shader the data is never built, and jobs must not build it.
    EXPECT_FALSE(built->IsBuilt());
    EXPECT_FALSE(source->AcquireIfReady(material->GetInstanceID(), data, queue));
    // The count is compared with the one read just before the release, so the check holds however
    // many references others keep.
    const int32_t held = built->GetRefCount();
    source->Release(built);
    EXPECT_EQ(built->GetRefCount(), held - 1);
}
