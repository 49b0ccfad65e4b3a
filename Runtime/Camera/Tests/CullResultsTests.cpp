/*
 * Checks culling setup and results with no cull run: the tests fill parameters, light arrays and
 * visible lists by hand and check what is derived from them. The longest path goes from a visible
 * list to the shared renderer scene, which is built on the first request and holds material
 * references until its last owner lets go. The proxy volume cases use another fixture and compare
 * that scene's copy with the manager's records for the frame.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/Tests/LightProbeProxyVolumeTestSupport.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
class CullResultsTest : public ::testing::Test
{
protected:
    RuntimeForTest runtime;
    FakeMaterials materials;
};

TEST_F(CullResultsTest, SetPlanesGroupsPlanesInBlocksOfFourRepeatingTheLast)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(static_cast<float>(i), 10.0f + i, 20.0f + i, 30.0f + i);
    CullingParameters p;
    // A stale value on purpose: Init has to reset it to kLayerCullNone, so the check below fails
    // if Init leaves the field as it found it.
    p.layerCull = kLayerCullSpherical;
    p.Init(true, {}, 0x5u, planes, 6);
    EXPECT_EQ(p.cullingPlaneCount, 6);
    EXPECT_EQ(p.layerCull, kLayerCullNone);
    EXPECT_EQ(p.cullingMask, 0x5u);
    // Six planes need two blocks of four lanes. Plane i has normal x of i and distance 30 + i, so
    // block 1 reads 4, 5, 5, 5 with distances 34, 35, 35, 35. Filling the spare lanes with a real
    // plane cannot change which boxes pass a four-wide test.
    const float expectedX[2][4] = {{0, 1, 2, 3}, {4, 5, 5, 5}};
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(p.optimizedPlanes[b].normalX[i], expectedX[b][i]);
            EXPECT_EQ(p.optimizedPlanes[b].distance[i], 30.0f + expectedX[b][i]);
        }
}

TEST_F(CullResultsTest, ShadowCastingLightsAreNumberedInOrder)
{
    dynamic_array<ActiveLight> lights(kMemTempAlloc);
    struct Case
    {
        bool onScreen, castsShadows;
        int32_t shadowType;
    };
    const Case given[] = {{true, true, 1}, {false, true, 1}, {true, false, 2},
                          {true, true, 0}, {true, true, 2},  {true, true, 1}};
    for (const Case& c : given)
    {
        ActiveLight& l = lights.push_back({});
        l.isOnScreen = c.onScreen;
        l.castsShadows = c.castsShadows;
        l.shadowType = c.shadowType;
        // A marker that no call here should produce: a rejected light is overwritten with -1,
        // while a light outside the range keeps 9.
        l.shadowMapSlot = 9;
    }
    dynamic_array<ShadowCastingLight> casters(kMemTempAlloc);
    // The calls cover the half-open ranges [0, 3) and [3, 5). Numbering continues from what
    // casters already holds, so light 4 gets slot 1 and does not start again at 0.
    AssignShadowCastingLights(lights, casters, 0, 3);
    AssignShadowCastingLights(lights, casters, 3, 5);
    // Light 1 is off screen, light 2 casts no shadows and light 3 has shadow type 0; one failed
    // condition is enough for -1.
    const int32_t expectedSlots[] = {0, -1, -1, -1, 1, 9}; // the last is outside both calls
    for (size_t i = 0; i < lights.size(); ++i)
        EXPECT_EQ(lights[i].shadowMapSlot, expectedSlots[i]) << i;
    ASSERT_EQ(casters.size(), 2u);
    EXPECT_EQ(casters[0].activeLightIndex, 0);
    EXPECT_EQ(casters[1].activeLightIndex, 4);
}

TEST_F(CullResultsTest, TheSharedSceneIsBuiltOnceOnRequestAndReleasedWithTheResults)
{
    materials.Add(10);
    std::vector<std::unique_ptr<TestRenderer>> owned;
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        owned.push_back(std::make_unique<TestRenderer>(kRendererMesh, i, std::vector<InstanceID>{10}));
        renderers.push_back(owned.back().get());
    }
    const TestVisibleSet set(renderers);
    {
        CullResults results; // never asked: nothing is built or released
        results.sceneCullParameters.renderers[kVisibleDynamic] = set.arrays[kVisibleDynamic];
        results.AllocateVisibleLists(set.arrays);
        EXPECT_EQ(results.visible.lists[kVisibleDynamic].capacity, 3u);
        EXPECT_EQ(results.visible.lists[kVisibleStatic].capacity, 0u);
    }
    EXPECT_EQ(materials.Outstanding(), 0);
    auto results = std::make_unique<CullResults>();
    results->sceneCullParameters.renderers[kVisibleDynamic] = set.arrays[kVisibleDynamic];
    results->AllocateVisibleLists(set.arrays);
    IndexList& list = results->visible.lists[kVisibleDynamic];
    // Takes the place of a cull by marking all three renderers visible. The three writes exactly
    // fill the capacity that these arrays gave above.
    for (uint32_t i = 0; i < 3; ++i)
        list.indices[list.count++] = i;
    SharedRendererScene& shared = results->GetOrCreateSharedRendererScene();
    EXPECT_EQ(shared.queue.GetNodeCount(), 3u);
    EXPECT_EQ(materials.Outstanding(), 3);
    shared.AddRef(); // a render-loop context keeps it
    // A rebuild would show up as a different address or as more than three outstanding references.
    EXPECT_EQ(&results->GetOrCreateSharedRendererScene(), &shared);
    EXPECT_EQ(materials.Outstanding(), 3);
    // Destroying the results drops only their own reference. The one from AddRef keeps shared
    // valid for the checks below, and releasing it gives the three materials back.
    results.reset();
    EXPECT_EQ(materials.Outstanding(), 3);
    EXPECT_EQ(shared.GetRefCount(), 1);
    shared.ReleaseWithLabel(kMemTempJobAlloc);
    EXPECT_EQ(materials.Outstanding(), 0);
}

using SharedSceneProxyVolumeTest = ProxyVolumeFixture;

TEST_F(SharedSceneProxyVolumeTest, TheSceneKeepsItsOwnCopyOfTheFramesVolumesWhileTheSceneHasLightProbes)
{
    struct Case
    {
        const char* name;
        uint32_t probes;
        size_t copied;
    };
    // Both cases register two volumes; the probe count alone decides whether the scene copies
    // them.
    const Case cases[] = {{"light probes", 4, 2}, {"no light probes", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field.probeCount = c.probes;
        FakeVolumeHost first;
        FakeVolumeHost second;
        second.localToWorld.SetTranslate(Vector3f(5, 0, 0));
        for (FakeVolumeHost* host : {&first, &second})
        {
            host->settings.boundingBoxMode = kProxyVolumeBoundsCustom;
            host->settings.customBoxSize = Vector3f(2, 2, 2);
            Manager().AddVolume(*host);
        }
        Frame();
        const dynamic_array<ProxyVolumeData> frame = Manager().GetRecords();
        ASSERT_EQ(frame.size(), 2u);

        CullResults results;
        const SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
        ASSERT_EQ(scene.proxyVolumes.size(), c.copied);
        if (c.copied != 0)
        {
            EXPECT_EQ(std::memcmp(scene.proxyVolumes.data(), frame.data(), frame.size() * sizeof(ProxyVolumeData)), 0);
        }
        // Holds in both cases: with nothing copied, the source still returns the scene's own empty
        // array, not null or the manager's list.
        EXPECT_EQ(GetSceneProbeSource().GetProxyVolumes(scene), &scene.proxyVolumes);

        // The next frame's list leaves this render's copy alone.
        Manager().RemoveVolume(first);
        // The hosts are locals of this loop pass, so both must leave the manager before they are
        // destroyed. It also lets the next case find exactly two records.
        Manager().RemoveVolume(second);
        Frame();
        EXPECT_TRUE(Manager().GetRecords().empty());
        EXPECT_EQ(scene.proxyVolumes.size(), c.copied);
    }
}
} // namespace
