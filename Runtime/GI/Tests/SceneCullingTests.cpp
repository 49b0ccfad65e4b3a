/*
 * Tests scene culling on small hand-made inputs whose answers can be worked out on paper. The
 * first tests call the per-node and list functions directly, with parameters filled by
 * InitCullingBox and nodes and boxes from two small builders. The last test schedules the whole
 * job chain against a recording occlusion module and compares both the surviving index lists and
 * the calls made on the module. That module is registered globally, so it has to be unregistered
 * before it goes out of scope.
 */
#include "Runtime/Core/Modules/OcclusionCullingInterface.h"
#include "Runtime/GI/SceneCulling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A non-null address with no object behind it: culling may compare it with null but must not
// dereference it.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x40});

// The zero defaults put the node outside any LOD group. The initialiser is positional, so a field
// inserted into SceneNode would shift the values after it.
SceneNode MakeCullingNode(int32_t layer, uint32_t lodMask = 0, uint16_t lodGroup = 0)
{
    return {kSomeRenderer, layer, -1, 0, lodGroup, lodMask, 0, 0, 0};
}

// The extent is half the edge: BoxAt(4.5f, 0, 0) spans x from 4 to 5.
AABB BoxAt(float x, float y, float z, float extent = 0.5f)
{
    return AABB(Vector3f(x, y, z), Vector3f(extent, extent, extent));
}

// Planes of a box from -10 to 10 on every axis.
void InitCullingBox(SceneCullingParameters& p, uint32_t mask = ~0u)
{
    // Normals point inwards: a point is inside while its dot product with the normal plus the
    // distance is not negative. For x = 11 the second plane gives -11 + 10 = -1, so it is outside.
    const Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10},
                             {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
    p.Init(false, {}, mask, planes, 6);
}
} // namespace

// The mask, the renderer, removal and the LOD level each hide a node; a node
// outside every LOD group ignores the group's mask.
TEST(SceneCullingTest, VisibilityFollowsMaskRendererRemovalAndLODLevel)
{
    // Entries are picked by the node's group number and hold one bit per shown level. The two
    // entries give opposite answers for the masks below, so reading the wrong one fails: 0b110 &
    // 0b100 is non-zero, 0b110 & 0b001 is zero.
    const uint8_t shownLevels[2] = {0b001, 0b100};
    const float fades[2] = {};
    dynamic_array<CameraLODResult> lod;
    lod.push_back({shownLevels, fades, 2});
    SceneCullingParameters p;
    // Lets layers 0, 1 and 3 through, which leaves layer 2 as the hidden one.
    InitCullingBox(p, 0b1011);
    p.lodResults = &lod;

    SceneNode noRenderer = MakeCullingNode(0);
    noRenderer.renderer = nullptr;
    SceneNode removing = MakeCullingNode(0);
    removing.pendingRemoval = 1;
    const struct
    {
        const char* name;
        SceneNode node;
        bool visible;
    } cases[] = {
        {"layer in mask", MakeCullingNode(3), true},
        {"layer outside mask", MakeCullingNode(2), false},
        {"no renderer", noRenderer, false},
        {"being removed", removing, false},
        {"no LOD group, group 1 shows level 2", MakeCullingNode(0, 0, 1), true},
        {"shown level of group 1", MakeCullingNode(0, 0b110, 1), true},
        {"hidden level of group 1", MakeCullingNode(0, 0b001, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNodeVisible(c.node, p), c.visible) << c.name;
}

TEST(SceneCullingTest, LayerDistancesCullSphericallyOrOnTheViewNormal)
{
    SceneCullingParameters p;
    InitCullingBox(p);
    p.position = Vector3f(0, 0, 0);
    // The normal faces back along x towards the camera at the origin, so a distance of 4 puts the
    // planar limit at x = 4.
    p.cullingPlanes[kFarCullingPlane] = Plane(-1, 0, 0, 0);
    p.layerCullDistances[1] = 4.0f;
    // Spherical mode measures to the box centre: the box at y = 4.01 is culled although it starts
    // at 3.51. Planar mode culls a box only when all of it is past the plane, as with the one
    // spanning 4.1 to 5.1. The bare mode 3 sets no limit.
    const struct
    {
        int32_t mode;
        int32_t layer;
        AABB box;
        bool within;
    } cases[] = {
        {kLayerCullSpherical, 1, BoxAt(0, 4, 0), true},       // centre exactly at the distance
        {kLayerCullSpherical, 1, BoxAt(0, 4.01f, 0), false},
        {kLayerCullSpherical, 2, BoxAt(900, 0, 0), true},     // distance 0: no limit
        {kLayerCullPlanar, 1, BoxAt(3.4f, 0, 0), true},       // straddles x = 4
        {kLayerCullPlanar, 1, BoxAt(4.5f, 0, 0), true},       // touches it
        {kLayerCullPlanar, 1, BoxAt(4.6f, 0, 0), false},      // wholly behind
        {kLayerCullNone, 1, BoxAt(900, 0, 0), true},
        {3, 1, BoxAt(900, 0, 0), true},
    };
    for (const auto& c : cases)
    {
        p.layerCull = c.mode;
        EXPECT_EQ(IsWithinLayerCullDistance(c.box, MakeCullingNode(c.layer), p), c.within)
            << "mode " << c.mode << " x " << c.box.m_Center.x << " y " << c.box.m_Center.y;
    }
}

// Filling from a range keeps positions in order; compacting keeps the order
// of what stays.
TEST(SceneCullingTest, RangeAndListFormsKeepPositionsInOrder)
{
    SceneCullingParameters p;
    // Node 1 is on layer 1, which this mask hides, so it drops out wherever visibility is tested.
    InitCullingBox(p, 0b1);
    p.layerCull = kLayerCullSpherical;
    p.layerCullDistances[0] = 5.0f;
    const SceneNode nodes[6] = {MakeCullingNode(0), MakeCullingNode(1), MakeCullingNode(0),
                                MakeCullingNode(0), MakeCullingNode(0), MakeCullingNode(0)};
    const AABB bounds[6] = {BoxAt(0, 0, 0), BoxAt(0, 0, 0), BoxAt(11, 0, 0),
                            BoxAt(0, 6, 0), BoxAt(9, 0, 0), BoxAt(1, 1, 1)};
    uint32_t out[6] = {};
    // The arguments are a first position and a count: 1 and 5 cover nodes 1 to 5. Results are
    // positions in the whole array, not offsets from the first.
    EXPECT_EQ(CullNodesByVisibility(1, 5, nodes, p, out), 4u);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), (std::vector<uint32_t>{2, 3, 4, 5}));

    // The list wraps out rather than copying it, so the compacting calls below change out as well
    // as list.count.
    IndexList list = {out, 4, 6};
    EXPECT_EQ(CullNodesAgainstPlanes(list, bounds, p.optimizedPlanes, p.optimizedPlaneCount), 3u);
    EXPECT_EQ(std::vector<uint32_t>(out, out + list.count), (std::vector<uint32_t>{3, 4, 5}));
    // With a limit of 5, the centres at 6 and 9 go, and the one at (1, 1, 1), about 1.73 away,
    // moves down to slot 0.
    EXPECT_EQ(CullNodesByLayerDistance(list, nodes, bounds, p), 1u);
    EXPECT_EQ(out[0], 5u);

    // Refills out from its start, so list no longer describes the contents after this call.
    EXPECT_EQ(CullNodesByVisibilityAndDistance(0, 6, nodes, bounds, p, out), 2u);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 2), (std::vector<uint32_t>{0, 5}));
    // The planes alone ignore layer and distance: node 1 counts again and just box 2, starting at
    // x = 10.5, is lost.
    EXPECT_EQ(CullNodesAgainstPlanes(0, 6, bounds, p.optimizedPlanes, p.optimizedPlaneCount, out), 5u);
}

TEST(SceneCullingTest, SphereBitsAreSetInsideAndClearedOutsideOnlyWhenAsked)
{
    SceneCullingParameters p;
    InitCullingBox(p);
    // Centre in xyz, radius in w. The second sphere is centred outside the box but reaches back to
    // x = 9.5; the third reaches no further than 11.
    const Vector4f spheres[4] = {{0, 0, 0, 1}, {10.5f, 0, 0, 1}, {12, 0, 0, 1}, {0, 30, 0, 1}};
    for (const bool clear : {false, true})
    {
        // Bit 0x01 is not in the mask 0x80 and must survive both ways: setting turns 0x01 into
        // 0x81, clearing turns 0x81 into 0x01.
        uint8_t states[4] = {0x01, 0x81, 0x81, 0x81};
        SetSphereVisibilityBits(p, spheres, 0, 3, states, 0x80, clear);
        EXPECT_EQ(states[0], 0x81);
        EXPECT_EQ(states[1], 0x81); // reaches into the box
        EXPECT_EQ(states[2], clear ? 0x01 : 0x81);
        EXPECT_EQ(states[3], 0x81); // outside the range given
    }
}

TEST(SceneCullingTest, TheSceneSettingsAreNullWhileNoSceneLoadedThem)
{
    EXPECT_EQ(GetSceneSettingsIfLoaded(), nullptr);
}

namespace
{
// Records the calls the culling makes; keeps the static nodes with even
// positions and the dynamic boxes left of x = 0.
class RecordingOcclusion : public IOcclusionCulling
{
public:
    // Hands out a distinct address per call from an array of eight, so one instance can serve at
    // most eight creations. The test below makes two per round, four in total.
    void* CreateQueryContext(const void*, const void*) override
    {
        calls.push_back("create");
        return &contexts[created++];
    }
    void DestroyQueryContext(void*) override { calls.push_back("destroy"); }
    bool CullStaticShare(void*, int32_t job, int32_t jobCount) override
    {
        calls.push_back("share " + std::to_string(job) + "/" + std::to_string(jobCount));
        return !failShares;
    }
    uint32_t MergeStaticResults(void* const*, int32_t count, uint32_t* indices) override
    {
        calls.push_back("merge " + std::to_string(count));
        uint32_t kept = 0;
        for (uint32_t i = 0; i < staticCount; i += 2)
            indices[kept++] = i;
        return kept;
    }
    // Compacts in place: kept never passes i, so an index is read before its slot can be
    // overwritten.
    uint32_t CullBoxes(void*, const void* boxes, uint32_t* indices, uint32_t count) override
    {
        calls.push_back("boxes " + std::to_string(count));
        const AABB* bounds = static_cast<const AABB*>(boxes);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (bounds[indices[i]].m_Center.x < 0)
                indices[kept++] = indices[i];
        return kept;
    }
    void CullSpheres(void*, const float*, uint32_t, uint8_t*, uint8_t) override {}

    int contexts[8] = {};
    int created = 0;
    uint32_t staticCount = 0;
    bool failShares = false;
    // Has no lock, so calls must not arrive from several threads at once.
    std::vector<std::string> calls;
};
} // namespace

// With occlusion data the static list comes from the module's merged result,
// still tested for visibility, and the other lists go through the module's
// box test after the visibility test; without workers the queries are one
// job. A failed query leaves the static list to the planes.
TEST(SceneCullingTest, OcclusionDataHandsTheStaticListToTheModule)
{
    RecordingOcclusion module;
    SetIOcclusionCulling(&module);
    // Node 2 is on the masked layer 3 and box 4 lies outside the planes at x = 50, so the module's
    // path and the plane path leave different lists.
    const SceneNode staticNodes[5] = {MakeCullingNode(0), MakeCullingNode(0), MakeCullingNode(3),
                                      MakeCullingNode(0), MakeCullingNode(0)};
    const AABB staticBounds[5] = {BoxAt(0, 0, 0), BoxAt(0, 0, 0), BoxAt(0, 0, 0), BoxAt(0, 0, 0), BoxAt(50, 0, 0)};
    const SceneNode dynamicNodes[4] = {MakeCullingNode(0), MakeCullingNode(3), MakeCullingNode(0),
                                       MakeCullingNode(0)};
    const AABB dynamicBounds[4] = {BoxAt(-1, 0, 0), BoxAt(-2, 0, 0), BoxAt(1, 0, 0), BoxAt(-3, 0, 0)};
    module.staticCount = 5;
    int dataToken = 0;

    for (const bool fail : {false, true})
    {
        module.calls.clear();
        module.failShares = fail;
        SceneCullingParameters p;
        InitCullingBox(p, 0b1);
        p.occlusionData = &dataToken;
        p.renderers[kVisibleStatic] = {staticBounds, staticNodes, 5};
        p.renderers[kVisibleDynamic] = {dynamicBounds, dynamicNodes, 4};
        SceneCullingVisibleSets visible;
        uint32_t staticIndices[5] = {}, dynamicIndices[4] = {};
        visible.lists[kVisibleStatic] = {staticIndices, 0, 5};
        visible.lists[kVisibleDynamic] = {dynamicIndices, 0, 4};

        JobFence occlusionFence, sceneFence;
        // Scene culling depends on the occlusion fence because it starts from the static result of
        // those queries. Both fences are waited on before the arrays they use leave scope.
        ScheduleOcclusionCulling(occlusionFence, p, visible, JobFence());
        ScheduleSceneCulling(sceneFence, p, visible, occlusionFence);
        SyncFence(sceneFence);
        SyncFence(occlusionFence);

        // Index 4 survives a successful query although its box is at x = 50: the merged result is
        // not tested against the planes again.
        const IndexList& s = visible.lists[kVisibleStatic];
        // Merged: 0, 2, 4, of which layer 3 is masked. Planes: all but the far box and layer 3.
        EXPECT_EQ(std::vector<uint32_t>(s.indices, s.indices + s.count),
                  fail ? (std::vector<uint32_t>{0, 1, 3}) : (std::vector<uint32_t>{0, 4}))
            << fail;
        // Masking removes node 1, so the module receives three boxes, 0, 2 and 3, and its x < 0
        // rule drops 2.
        const IndexList& d = visible.lists[kVisibleDynamic];
        EXPECT_EQ(std::vector<uint32_t>(d.indices, d.indices + d.count), (std::vector<uint32_t>{0, 3})) << fail;
        // A failed share skips the merge but still destroys its context. The box test runs in a
        // second context of its own.
        const std::vector<std::string> expected =
            fail ? std::vector<std::string>{"create", "share 0/1", "destroy", "create", "boxes 3", "destroy"}
                 : std::vector<std::string>{"create", "share 0/1", "merge 1", "destroy", "create", "boxes 3",
                                            "destroy"};
        EXPECT_EQ(module.calls, expected) << fail;
    }
    // The checks above are EXPECTs, which do not leave the function, so the pointer to the local
    // module is dropped even after a mismatch.
    SetIOcclusionCulling(nullptr);
}
