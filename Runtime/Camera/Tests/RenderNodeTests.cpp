/*
 * Checks how a renderer becomes a render node: the constructor's data, the common fill, the
 * material step, the probe step and the scratch memory they draw on. The fixture's slots are
 * filled with 0xAB bytes before use, so a field that a fill leaves alone shows up as garbage.
 * Fills take references on property sheets and materials, Release gives them back, and the tests
 * count both ends. The material cache, RenderNodeReferences and RenderNodeReleases hold back some
 * of those counts, so their tests read the numbers while work is pending and again after the scope
 * has closed.
 */
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A probe system with one proxy volume per renderer layer above 0, anchors
// that are loaded when positive, and a tetrahedron that is the hint plus one.
class FakeProbes : public RenderNodeProbeSource
{
public:
    bool ResolveProbeAnchor(InstanceID anchor, Vector3f& position, int16_t& anchorProbe) const override
    {
        // Just the one anchor equal to probeAnchor reports a reflection probe, index 7; other
        // anchors get -1 even when they count as loaded.
        anchorProbe = anchor == probeAnchor ? 7 : -1;
        // The position is written even when the function returns false, so a caller that ignored
        // the result would search at (10, 20, 30) for an anchor that is not loaded. The -5 case of
        // the probe test would catch that.
        position = anchorPosition;
        return anchor > 0;
    }
    int16_t FindProxyVolumeIndex(const BaseRenderer& renderer) const override
    {
        // Using the layer as the index lets a test predict the volume: a renderer on layer 3 gets
        // volume 3.
        return proxyVolumes ? static_cast<int16_t>(renderer.GetLayer()) : -1;
    }
    int32_t FindProbeTetrahedron(const Vector3f& position, int32_t hint, float weights[4]) const override
    {
        // Recorded from a const method, hence the mutable member. A test zeroes it first, and a
        // value that is still zero afterwards means no search took place.
        searchedAt = position;
        for (int i = 0; i < 4; ++i)
            weights[i] = 0.25f;
        // Returning a value other than the hint separates a real search from a reused hint: a hint
        // of 4 yields 5 when searched and stays 4 when not.
        return hint + 1;
    }

    bool proxyVolumes = false;
    InstanceID probeAnchor = 99;
    Vector3f anchorPosition = Vector3f(10, 20, 30);
    mutable Vector3f searchedAt = Vector3f(0, 0, 0);
};

class RenderNodeTest : public ::testing::Test
{
protected:
    RenderNode& Node(uint32_t index = 0) { return queue.GetNode(index); }
    // One garbage-filled slot, so that every field the fill leaves alone shows.
    void MakeSlots(uint32_t count)
    {
        queue.GetNodeArray().resize_uninitialized(count);
        // No constructor runs on these slots, so pointers in them are garbage until a step writes
        // them. A node must not be released before its reference-holding fields have been filled
        // or set to null.
        std::memset(static_cast<void*>(queue.GetNodeArray().data()), 0xAB, sizeof(RenderNode) * count);
    }
    int32_t Fill(TestRenderer& renderer, uint32_t slot = 0)
    {
        // The 0.5 reappears as the node's lodFade. The result is the slot number on success and -1
        // when the renderer gets no node.
        return renderer.FillRenderNode(queue, {&renderer, 0.5f, slot, &scratch});
    }
    // Gives the node's references back without a queue cleanup.
    void Release(uint32_t slot = 0) { ReleaseRenderNode(queue, slot); }

    // Members are built from top to bottom and destroyed in reverse. The scratch allocator is
    // built from the queue's page allocator, so it has to come after the queue, and the runtime
    // has to be up before the rest and outlive it.
    RuntimeForTest runtime;
    FakeMaterials materials;
    RenderNodeQueue queue{kMemTempJobAlloc};
    PerThreadPageAllocator scratch{queue.GetPageAllocator()};
};

TEST_F(RenderNodeTest, ConstructorSetsTheInitialRendererData)
{
    for (uint32_t type : {kRendererMesh, kRendererSprite, kRendererIntermediate})
    {
        TestRenderer renderer(type);
        const RendererData& d = renderer.GetRendererData();
        // The type occupies the low bits and the remaining initial bits are the same for the three
        // types tested.
        EXPECT_EQ(d.flags, type | 0x540u);
        EXPECT_EQ(d.sortingKey, 0x80008000u);
        EXPECT_EQ(d.lightmapIndex, 0xFFFF);
        EXPECT_EQ(d.dynamicLightmapIndex, 0xFFFF);
        EXPECT_EQ(d.lightProbeHint, -1);
        // Both marks start set because a new renderer has no computed bounds yet.
        EXPECT_TRUE(d.transformDirty && d.boundsDirty);
        EXPECT_EQ(d.lightmapST.x, 1.0f);
        EXPECT_EQ(d.lightmapST.z, 0.0f);
        EXPECT_EQ(d.customProperties, nullptr);
    }
}

TEST_F(RenderNodeTest, CommonFillCopiesTheRendererAndClearsWhatDerivedFillsSet)
{
    // The test keeps the reference the sheet is created with. A fill with the sheet raises the
    // count to 2, Release brings it back to 1, and the last line of the test drops that one.
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    FastPropertyName name;
    name.Init("_Tint");
    sheet->SetFloat(name, 0, 2.0f);
    sheet->ComputeHash();
    // A zero hash would look the same as the value expected for a renderer without a sheet, and
    // the hash checks below would then prove nothing.
    ASSERT_NE(sheet->GetHash(), 0u);

    const struct
    {
        // The intermediate type is expected to report instance ID 0 although its renderer has 42
        // like the others. Type 8 shows that a different type without a sheet still passes its ID
        // on.
        uint32_t type;
        bool withSheet;
        InstanceID expectedInstanceID;
    } cases[] = {{kRendererMesh, true, 42}, {kRendererIntermediate, false, 0}, {8, false, 42}};
    for (const auto& c : cases)
    {
        // Three slots are made and the last is filled, which shows that the fill honours the
        // requested slot and doesn't simply write the first one.
        MakeSlots(3);
        TestRenderer renderer(c.type, 5);
        renderer.instanceID = 42;
        renderer.SetPosition(Vector3f(1, 2, 3));
        // The node must not receive these upper eight bits: for type 8 the renderer holds
        // 0xFF000548 and the node is expected to hold 0x548.
        renderer.GetRendererData().flags |= 0xFF000000u; // beyond the 24-bit word
        renderer.GetRendererData().customProperties = c.withSheet ? sheet : nullptr;
        EXPECT_EQ(Fill(renderer, 2), 2);

        const RenderNode& node = Node(2);
        // One fill refreshes the bounds once and clears both dirty marks, so a later fill can
        // reuse them until the renderer moves.
        EXPECT_EQ(renderer.boundsUpdates, 1);
        EXPECT_FALSE(renderer.GetRendererData().transformDirty || renderer.GetRendererData().boundsDirty);
        EXPECT_EQ(node.worldAABB.m_Center.y, 2.0f);
        EXPECT_EQ(node.flags, c.type | 0x540u);
        EXPECT_EQ(node.nodeKind, 0u);
        EXPECT_EQ(node.meshSortID, 0u);
        EXPECT_EQ(node.staticBatchID, 0);
        EXPECT_EQ(node.sortingFudge, 0.0f);
        EXPECT_EQ(node.secondarySortValue, 0);
        EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
        EXPECT_EQ(node.reflectionProbeIndices[0], -1);
        EXPECT_EQ(node.lodFade, 0.5f);
        EXPECT_EQ(node.layer, 5);
        EXPECT_EQ(node.rendererInstanceID, c.expectedInstanceID);
        EXPECT_EQ(node.renderer, &renderer);
        // From here on the fields belong to derived fills. They must be null or zero rather than
        // 0xAB bytes, since a garbage callback or data pointer would otherwise reach whoever draws
        // or releases the node.
        EXPECT_EQ(node.customData, nullptr);
        EXPECT_EQ(node.drawCallback, nullptr);
        EXPECT_EQ(node.cleanupCallback, nullptr);
        EXPECT_EQ(node.drawFlags, 0u);
        EXPECT_EQ(node.propertiesHash, c.withSheet ? sheet->GetHash() : 0u);
        EXPECT_EQ(node.propertiesLayoutHash, c.withSheet ? sheet->GetLayoutHash() : 0u);
        // The node owns a reference of its own while it points at the sheet, which keeps the sheet
        // alive even if the renderer lets go of it first.
        EXPECT_EQ(sheet->GetRefCount(), c.withSheet ? 2 : 1);
        Release(2);
        EXPECT_EQ(sheet->GetRefCount(), 1);
    }
    sheet->ReleaseWithLabel(kMemShader);
}

TEST_F(RenderNodeTest, MaterialSlotsTakeOneReferenceEachAndEmptySlotsUseTheDefault)
{
    // Material 10 is loaded and ready, 11 is not loaded, and 12 is loaded but not ready. ID 77 in
    // the table below is never added, so it cannot be resolved.
    materials.Add(10, 2450);
    materials.Add(11, 3000, /*loaded*/ false);
    materials.Add(12, 3100, true, /*ready*/ false);
    const struct
    {
        std::vector<InstanceID> slots;
        bool threaded;
        bool succeeds;
        std::vector<int32_t> queues; // -1 for the default material
    } cases[] = {
        {{}, false, true, {}},
        {{}, true, true, {}},
        {{0, 10}, false, true, {-1, 2450}},
        {{0, 10}, true, true, {-1, 2450}},
        {{77}, false, true, {-1}},             // unresolvable: the default material
        {{11, 12}, false, true, {3000, 3100}}, // the main thread loads and builds
        {{10, 0, 12}, true, false, {}},        // one unready slot fails the job step
        {{10, 11}, true, false, {}},           // as does an unloaded one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slots.size() << " slots, threaded " << c.threaded);
        MakeSlots(1);
        TestRenderer renderer(kRendererMesh, 0, c.slots);
        // The main-thread variant can load and build what is missing. The threaded one cannot, so
        // it returns false for materials 11 and 12 and leaves that renderer to be handled
        // elsewhere.
        const bool ok = c.threaded ? FillRenderNodeMaterialsThreaded(renderer, scratch, Node())
                                   : FillRenderNodeMaterials(renderer, scratch, Node());
        ASSERT_EQ(ok, c.succeeds);
        if (!ok)
        {
            // With slots {10, 0, 12} the failure comes at the third slot, after two usable ones.
            // Whatever was taken for those has to be returned, since a failed node is not released
            // later.
            EXPECT_EQ(materials.Outstanding(), 0);
            continue;
        }
        EXPECT_EQ(Node().materialCount, static_cast<int32_t>(c.slots.size()));
        if (c.slots.empty())
        {
            // Without slots nothing is allocated, and both pointers are set to null so that the
            // 0xAB pattern is not mistaken for an array.
            EXPECT_EQ(Node().materials, nullptr);
            EXPECT_EQ(Node().subMeshIndices, nullptr);
        }
        for (size_t i = 0; i < c.queues.size(); ++i)
        {
            EXPECT_EQ(Node().materials[i].customRenderQueue, c.queues[i]);
            EXPECT_EQ(Node().subMeshIndices[i], static_cast<int32_t>(i));
            if (c.queues[i] == -1)
                EXPECT_EQ(Node().materials[i].sharedMaterialData, FakeMaterials::AsData(materials.defaultMaterial));
        }
        // The default material is counted like the others: slots {0, 10} leave two references
        // outstanding, one for the default and one for material 10.
        EXPECT_EQ(materials.Outstanding(), static_cast<int>(c.slots.size()));
        // Only the material step ran on this slot, so these two fields can still hold the 0xAB
        // pattern. They are set to null to keep Release from using garbage as a sheet or a
        // callback.
        Node().customProperties = nullptr;
        Node().cleanupCallback = nullptr;
        Release();
        EXPECT_EQ(materials.Outstanding(), 0);
    }
}

TEST_F(RenderNodeTest, AWalksMaterialCacheLooksASharedMaterialUpOnceAndEveryNodeHoldsItsReference)
{
    FakeMaterials::Record& shared = materials.Add(10, 2450);
    materials.Add(12, 3100, true, /*ready*/ false);
    MakeSlots(3);
    TestRenderer first(kRendererMesh, 0, {10});
    TestRenderer withEmptySlot(kRendererMesh, 0, {10, 0});
    TestRenderer unready(kRendererMesh, 0, {12});
    TestRenderer last(kRendererMesh, 0, {10});
    {
        // The inner scope matters: the cache holds a reference of its own, and the counts are
        // compared before and after it is destroyed.
        RenderNodeMaterialCache cache;
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(first, scratch, Node(0), &cache));
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(withEmptySlot, scratch, Node(1), &cache));
        // A failing renderer between them leaks nothing and keeps the cached one.
        ASSERT_FALSE(FillRenderNodeMaterialsThreaded(unready, scratch, Node(2), &cache));
        // Slot 2 is reused after the failed attempt, which shows that a failure leaves neither the
        // slot nor the cache in a state that blocks the next renderer.
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(last, scratch, Node(2), &cache));
        // Material 10 is named by three filled nodes but looked up once; the other lookup is for
        // material 12. The empty slot costs none.
        EXPECT_EQ(materials.lookups.load(), 2);
        // Three nodes and the cache.
        EXPECT_EQ(shared.references.load(), 4);
    }
    // Destroying the cache returns its own reference, 4 - 1 = 3, one for each node.
    EXPECT_EQ(shared.references.load(), 3);
    for (uint32_t slot : {0u, 1u, 2u})
    {
        EXPECT_EQ(Node(slot).materials[0].sharedMaterialData, FakeMaterials::AsData(shared));
        EXPECT_EQ(Node(slot).materials[0].customRenderQueue, 2450);
    }
    EXPECT_EQ(Node(1).materials[1].customRenderQueue, -1);
    for (uint32_t slot : {0u, 1u, 2u})
    {
        Node(slot).customProperties = nullptr;
        Node(slot).cleanupCallback = nullptr;
        Release(slot);
    }
    EXPECT_EQ(materials.Outstanding(), 0);
}

TEST_F(RenderNodeTest, ADeferringMaterialCacheAddsTheNodesReferencesWhenItEndsAndFailuresLeakNothing)
{
    FakeMaterials::Record& shared = materials.Add(10, 2450);
    materials.Add(12, 3100, true, /*ready*/ false);
    MakeSlots(3);
    TestRenderer first(kRendererMesh, 0, {10});
    TestRenderer second(kRendererMesh, 0, {10});
    // Its first slot finds the cached material, its second is not ready.
    TestRenderer halfReady(kRendererMesh, 0, {10, 12});
    TestRenderer last(kRendererMesh, 0, {10});
    {
        // Passing true makes the cache hold back the references of nodes that reuse the cached
        // material and add them in one go later. The nodes are therefore not fully counted until
        // the cache ends.
        RenderNodeMaterialCache cache(true);
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(first, scratch, Node(0), &cache));
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(second, scratch, Node(1), &cache));
        // The first node's and the cache's own; the second node's waits.
        EXPECT_EQ(shared.references.load(), 2);
        ASSERT_FALSE(FillRenderNodeMaterialsThreaded(halfReady, scratch, Node(2), &cache));
        // The failure brings the waiting reference of the second node in and leaves none for
        // halfReady: the cache, node 0 and node 1 make 3.
        EXPECT_EQ(shared.references.load(), 3);
        ASSERT_TRUE(FillRenderNodeMaterialsThreaded(last, scratch, Node(2), &cache));
        EXPECT_EQ(materials.lookups.load(), 2);
    }
    // Ending the cache adds the waiting reference of node 2 and returns the cache's own: 3 + 1 - 1
    // = 3, one per node.
    EXPECT_EQ(shared.references.load(), 3);
    for (uint32_t slot : {0u, 1u, 2u})
    {
        EXPECT_EQ(Node(slot).materials[0].sharedMaterialData, FakeMaterials::AsData(shared));
        Node(slot).customProperties = nullptr;
        Node(slot).cleanupCallback = nullptr;
        Release(slot);
    }
    EXPECT_EQ(materials.Outstanding(), 0);
}

TEST(RenderNodeReferencesTest, ReferencesOnOneRecordArriveTogetherAndAnotherRecordCommitsThem)
{
    auto* a = new ThreadSharedObject();
    auto* b = new ThreadSharedObject();
    {
        RenderNodeReferences references;
        // A null record is ignored, so callers can pass an optional sheet without a check.
        references.Take(nullptr);
        references.Take(a);
        references.Take(a);
        references.Take(a);
        // The first at once, keeping it alive; the others wait.
        EXPECT_EQ(a->GetRefCount(), 2);
        // Changing the record commits what waits for the old one: a goes from 2 to 4 with its
        // second and third references, while b gets its first at once and goes from 1 to 2.
        references.Take(b);
        EXPECT_EQ(a->GetRefCount(), 4);
        EXPECT_EQ(b->GetRefCount(), 2);
        references.Take(b);
        // An explicit commit has the same effect without a change of record. The Take that follows
        // it must be counted by the end of the scope at the latest, giving 4.
        references.Commit();
        EXPECT_EQ(b->GetRefCount(), 3);
        references.Take(b);
    }
    EXPECT_EQ(b->GetRefCount(), 4);
    // Each record now has four references, the one from its creation and three taken, so four
    // releases are needed to destroy it.
    for (int i = 0; i < 4; ++i)
        ThreadSharedObject::ReleaseAndDelete(a);
    for (int i = 0; i < 4; ++i)
        ThreadSharedObject::ReleaseAndDelete(b);
}

int g_ReleasedRecordsDestroyed = 0;
class DestroyCountedRecord : public ThreadSharedObject
{
public:
    // Counting here tells the test that a record is gone without reading the record's own count,
    // which would touch freed memory.
    ~DestroyCountedRecord() override { ++g_ReleasedRecordsDestroyed; }
};

TEST(RenderNodeReleasesTest, ReleasesOfOneRecordGoBackTogetherAndTheLastDestroysIt)
{
    g_ReleasedRecordsDestroyed = 0;
    FakeMaterials materials;
    FakeMaterials::Record& material = materials.Add(5);
    // Three of these references are returned below, and the fourth keeps the material's count
    // above zero.
    material.references = 4;
    SharedMaterialData* data = FakeMaterials::AsData(material);
    // Records with 3 references each, all held by nodes.
    DestroyCountedRecord* records[5];
    for (DestroyCountedRecord*& record : records)
    {
        record = KavelNew<DestroyCountedRecord>(kMemDefault);
        // A new record starts with one reference, so adding two gives the three that the nodes are
        // meant to hold.
        record->AddRef(2);
    }
    {
        RenderNodeReleases releases;
        // Null records and null materials are skipped and must not use up a slot, or the record
        // that gets pushed out below would be a different one.
        releases.Release(nullptr, kMemDefault);
        releases.ReleaseMaterial(materials, nullptr);
        for (int node = 0; node < 3; ++node)
        {
            releases.Release(records[0], kMemDefault);
            releases.ReleaseMaterial(materials, data);
        }
        releases.Release(records[1], kMemDefault);
        // Nothing is given back while the slots hold the records.
        EXPECT_EQ(records[0]->GetRefCount(), 3);
        EXPECT_EQ(records[1]->GetRefCount(), 3);
        EXPECT_EQ(material.references.load(), 4);
        // A fifth record wants a slot: the oldest taken one goes back first,
        // its last reference destroying it.
        releases.Release(records[2], kMemDefault);
        // Records 0, the material, 1 and 2 occupy the four slots, so record 3 pushes out record 0.
        // Its three collected releases take it from 3 to 0 in one step. The material, next in age,
        // stays untouched at 4.
        releases.Release(records[3], kMemDefault);
        EXPECT_EQ(g_ReleasedRecordsDestroyed, 1);
        EXPECT_EQ(material.references.load(), 4);
        releases.Commit();
        // Three collected releases go back together, 4 - 3 = 1, while record 1 had one waiting and
        // drops from 3 to 2.
        EXPECT_EQ(material.references.load(), 1);
        EXPECT_EQ(records[1]->GetRefCount(), 2);
        releases.Release(records[4], kMemDefault);
    }
    // The walk's end commits what is left.
    EXPECT_EQ(records[4]->GetRefCount(), 2);
    EXPECT_EQ(g_ReleasedRecordsDestroyed, 1);
    // Record 0 is already destroyed, so the loop starts at 1. The count is copied into held up
    // front because the record must not be read after its last release.
    for (int i = 1; i < 5; ++i)
        for (int held = records[i]->GetRefCount(); held > 0; --held)
            records[i]->ReleaseWithLabel(kMemDefault);
    EXPECT_EQ(g_ReleasedRecordsDestroyed, 5);
}

TEST_F(RenderNodeTest, ProbeStepResolvesUsageAnchorsAndSampling)
{
    FakeProbes probes;
    const uint32_t blend = kLightProbeUsageBlendProbes << kLightProbeUsageShift;
    const uint32_t proxy = kLightProbeUsageProxyVolume << kLightProbeUsageShift;
    // With a hint of 4 a search is expected to give 5. A proxy volume request falls back to
    // blending when no volume exists, the single-probe flag reuses the hint without searching, and
    // usage off leaves both the sampling and the hint alone.
    const struct
    {
        uint32_t flags;
        bool proxyVolumes;
        InstanceID anchor;
        uint32_t expectedUsage;
        int16_t expectedVolume;
        int32_t expectedSampling; // -2: left unset
        int32_t expectedHint;
        Vector3f searchedAt;
    } cases[] = {
        {proxy, false, 0, kLightProbeUsageBlendProbes, -1, 5, 5, Vector3f(1, 2, 3)},
        {proxy, true, 0, kLightProbeUsageProxyVolume, 3, 5, 5, Vector3f(1, 2, 3)},
        {blend | kSingleLightProbeFlag, false, 0, kLightProbeUsageBlendProbes, -1, 4, 4, Vector3f(0, 0, 0)},
        {blend, false, -5, kLightProbeUsageBlendProbes, -1, 5, 5, Vector3f(1, 2, 3)}, // not loaded: no anchor
        {blend, false, 6, kLightProbeUsageBlendProbes, -1, 5, 5, Vector3f(10, 20, 30)},
        {0, false, 0, kLightProbeUsageOff, -1, -2, 4, Vector3f(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " anchor " << c.anchor);
        MakeSlots(1);
        // The value -2 is produced by none of the paths, so finding it afterwards proves that the
        // sampling index was not written.
        Node().lightProbeSampling.index = -2;
        probes.proxyVolumes = c.proxyVolumes;
        probes.searchedAt = Vector3f(0, 0, 0);
        TestRenderer renderer(kRendererMesh, 3);
        renderer.SetPosition(Vector3f(1, 2, 3));
        RendererData& d = renderer.GetRendererData();
        d.flags |= c.flags;
        d.lightProbeHint = 4;
        d.probeAnchor = c.anchor;
        // The steps are called directly here instead of through Fill, so the bounds have to be
        // refreshed by hand. The transform step then has to run before the probe step, which works
        // on the flags and bounds it put in the node.
        renderer.RefreshBoundsIfDirty();
        FillRenderNodeTransformData(renderer, Node(), 0.0f);
        FillRenderNodeProbeData(renderer, probes, Node());

        EXPECT_EQ(GetLightProbeUsage(Node().flags), c.expectedUsage);
        EXPECT_EQ(Node().lightProbeProxyVolumeIndex, c.expectedVolume);
        EXPECT_EQ(Node().lightProbeSampling.index, c.expectedSampling);
        // The tetrahedron found is written back to the renderer, so the next search starts from 5
        // instead of 4.
        EXPECT_EQ(d.lightProbeHint, c.expectedHint);
        EXPECT_EQ(probes.searchedAt.x, c.searchedAt.x);
        // The fake would have written 0.25 to each weight; a zero shows that this path sets the
        // weights itself and makes no search.
        if (c.flags & kSingleLightProbeFlag)
            EXPECT_EQ(Node().lightProbeSampling.weights[2], 0.0f);
        const bool anchored = c.anchor > 0;
        // An anchor moves the centre of the lookup box to its own position, but the extent remains
        // that of the renderer.
        EXPECT_EQ(Node().probeLookupBounds.m_Center.x, anchored ? 10.0f : 1.0f);
        EXPECT_EQ(Node().probeLookupBounds.m_Extent.x, 0.5f);
        EXPECT_EQ(Node().reflectionProbeIndices[1], -1);
    }

    // An anchor that holds an accepted reflection probe fixes it and keeps the world bounds.
    MakeSlots(1);
    TestRenderer renderer(kRendererMesh);
    renderer.SetPosition(Vector3f(1, 2, 3));
    // ID 99 is positive, so it counts as loaded, and it also matches probeAnchor. The probe index
    // 7 then takes precedence over the anchor's position, and the lookup centre stays at 1 instead
    // of moving to 10.
    renderer.GetRendererData().probeAnchor = 99;
    renderer.RefreshBoundsIfDirty();
    FillRenderNodeTransformData(renderer, Node(), 0.0f);
    FillRenderNodeProbeData(renderer, probes, Node());
    EXPECT_EQ(Node().reflectionProbeIndices[0], 7);
    EXPECT_EQ(Node().probeLookupBounds.m_Center.x, 1.0f);

    // Nodes that take no probe lighting.
    Node().flags |= kReflectionProbeUsageMask | kLightProbeUsageMask;
    Node().lightProbeProxyVolumeIndex = 2;
    RenderNode::ClearProbeUsage(Node());
    EXPECT_EQ(Node().flags & (kReflectionProbeUsageMask | kLightProbeUsageMask), 0u);
    EXPECT_EQ(Node().lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(Node().reflectionProbeIndices[0], -1);
}

TEST_F(RenderNodeTest, ScratchRoundsRequestsAndStartsPagesOfAtLeast32KiB)
{
    // Sizes are rounded up to 8: a request for 1 uses 8, then 12 becomes 16 and brings the total
    // to 24. The third request fills the page to its last byte, so the next one needs a new page.
    // 0x9001 rounds to 0x9008 and leaves no room behind, which is why the 16 bytes after it start
    // another page.
    const struct
    {
        int32_t request;
        int32_t expectedUsedAfter;
        int32_t expectedCapacity;
        bool newPage;
    } cases[] = {
        {1, 8, 0x8000, false},          {12, 24, 0x8000, false}, {0x8000 - 24, 0x8000, 0x8000, false},
        {1, 8, 0x8000, true},           // the full page is left behind
        {0x9001, 0x9008, 0x9008, true}, // larger than a page: a page of its own size
        {16, 16, 0x8000, true},
    };
    for (const auto& c : cases)
    {
        // Comparing the buffer pointer before and after reveals a page change even when used and
        // capacity have the same values as earlier.
        const char* before = scratch.buffer;
        char* p = static_cast<char*>(AllocateFromScratch(scratch, c.request));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_EQ(scratch.used, c.expectedUsedAfter) << c.request;
        EXPECT_EQ(scratch.capacity, c.expectedCapacity) << c.request;
        EXPECT_EQ(scratch.buffer != before, c.newPage) << c.request;
    }
}

TEST_F(RenderNodeTest, ExhaustedPageMemoryLogsAndTheRendererGetsNoNode)
{
    materials.Add(10);
    PageAllocator& pages = queue.GetPageAllocator();
    // The limit is a number of pages, not bytes, so tiny pages are enough to reach it.
    while (pages.GetPageCount() < PageAllocator::kMaxPages)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    // Without this the material arrays would still fit in the current page and the fill would
    // succeed.
    scratch.used = scratch.capacity; // the current page is full

    MakeSlots(1);
    TestRenderer renderer(kRendererMesh, 0, {10});
    LogCapture log;
    EXPECT_EQ(Fill(renderer), -1);
    EXPECT_TRUE(log.Contains("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory:"));
    // The failed fill must not keep a reference on material 10, because there is no node to
    // release it later.
    EXPECT_EQ(materials.Outstanding(), 0);

    // A renderer without materials needs no page memory.
    TestRenderer bare(kRendererMesh);
    EXPECT_EQ(Fill(bare), 0);
}

TEST_F(RenderNodeTest, TexturePropertiesOfARendererSheetCheckTheirDimension)
{
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    FastPropertyName anyName;
    anyName.Init("_ByID");
    LogCapture log;
    // None of the four dimensions may log a mismatch, since a property added by ID has no required
    // dimension to compare with.
    for (int32_t dimension : {2, 3, 4, 5})
        sheet->SetTextureByID(anyName, 7, dimension); // added by id: any dimension
    EXPECT_TRUE(log.lines().empty());

    TexturePropertyValue value = {};
    value.requiredDim = 4;
    FastPropertyName cube;
    cube.Init("_Cube");
    // Clearing the texture is allowed whatever dimension is required, so 0 against 4 logs nothing.
    value.Set(0, 0, cube);
    EXPECT_TRUE(log.lines().empty());
    value.Set(5, 2, cube);
    EXPECT_TRUE(log.Contains("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match",
                             kConsoleError));
    // The mismatch is reported but does not reject the assignment: texture 5 with dimension 2 is
    // stored all the same.
    EXPECT_EQ(value.texID, 5u);
    EXPECT_EQ(value.texDim, 2);
    sheet->ReleaseWithLabel(kMemShader);
}
} // namespace
