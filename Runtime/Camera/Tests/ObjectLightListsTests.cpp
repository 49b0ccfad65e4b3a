/*
 * Checks which lights a node is given, in what order and under which rendering path. The list
 * tests build a scene by hand, run the jobs through Build and compare light indices worked out
 * from range, layer mask, bake state and spot cone. The deferred cases also need real shaders and
 * materials, since a node's passes decide whether it is drawn forward. A test that installs a
 * lighting scene source must take it out again before returning, because the source is shared
 * state pointing at a local object.
 */
#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/Tests/ObjectLightListTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Keeps the stored order, which runs from most to least important, so tests about membership alone
// sort the result first.
std::vector<uint32_t> ListedLights(const ObjectLightLists& lists, uint32_t node)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < lists.GetLightCount(node); ++i)
        out.push_back(lists.GetLights(node)[i].lightIndex);
    return out;
}

class ProbesEverywhereScene : public LightingSceneSource
{
public:
    bool HasLightProbes() const override { return true; }
    bool SecondLightProbeConditionHolds() const override { return true; }
};
} // namespace

TEST(LightHelpers, ImportanceBiasAndAttenuation)
{
    EXPECT_EQ(GetRenderModeImportanceBias(0), 0.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(2), -1000.0f);
    // The argument is not squared inside the curve: 0.3 gives 1 / (1 + 25 * 0.3) = 1 / 8.5.
    // Towards the end the curve drops faster to reach zero at 1: the formula alone would give 1 /
    // 23.5 = 0.0426 at 0.9, but 0.0118 is expected.
    const struct
    {
        float x, value;
    } curve[] = {{0.0f, 1.0f}, {0.3f, 1.0f / 8.5f}, {0.9f, 0.0118203f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& c : curve)
        EXPECT_NEAR(LightAttenuationCurve(c.x), c.value, 1e-6f) << c.x;
    // Each lane divides the first vector by the second, 4 / 16 = 0.25 and 9 / 0.25 = 36, and has
    // no cut-off: a ratio of 1 still gives 1 / 26 where the curve above gives 0.
    const Vector4f a = LightAttenuation4(Vector4f(0, 1, 4, 9), Vector4f(1, 1, 16, 0.25f));
    EXPECT_FLOAT_EQ(a.x, 1.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(a.z, 1.0f / (1.0f + 25.0f * 0.25f));
    EXPECT_FLOAT_EQ(a.w, 1.0f / (1.0f + 25.0f * 36.0f));
}

// The limits differ by type: a point light passes at range 1e-8, while a spot fails at 0.0005 and
// also needs enough angle, with 0.001 passing and 0.0005 failing. A NaN range must be refused, so
// the check has to ask whether the range is large enough, not whether it is too small. Directional
// and area lights pass with a range of 0.
TEST(LightHelpers, IsLightRenderable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int32_t type;
        float range, angle;
        bool renderable;
    } cases[] = {
        {kLightPoint, 1e-9f, 30, false}, {kLightPoint, 1e-8f, 30, true},  {kLightPoint, 0.0f, 30, false},
        {kLightPoint, nan, 30, false},   {kLightSpot, 0.01f, 0.0005f, false}, {kLightSpot, 0.0005f, 30, false},
        {kLightSpot, 0.01f, 0.001f, true}, {kLightDirectional, 0.0f, 0, true}, {kLightArea, 0.0f, 0, true},
    };
    for (const auto& c : cases)
    {
        LightData light;
        light.type = c.type;
        light.range = c.range;
        light.spotAngle = c.angle;
        EXPECT_EQ(IsLightRenderable(light), c.renderable) << c.type << " " << c.range << " " << c.angle;
    }
}

// One node or one light is present each time, yet the lists report no nodes, so a reader can't
// take GetNodeCount to equal the queue's count.
TEST(ObjectLightLists, NothingWithoutNodesOrLights)
{
    ObjectLightLists lists;
    ObjectLightListScene noLights;
    noLights.AddNode(Vector3f(0, 0, 0));
    noLights.Build(lists);
    EXPECT_EQ(lists.GetNodeCount(), 0u);
    ObjectLightListScene noNodes;
    noNodes.AddLight(0, Vector3f(0, 0, 0), 1);
    noNodes.Build(lists);
    EXPECT_EQ(lists.GetNodeCount(), 0u);
}

// Node 1 loses light 1 to the layer mask, node 2 loses the mixed light 2 because it is
// lightmapped, and node 3, 100 units away, keeps just the two directional lights. Light 4 sits 20
// units off with a range of 5 and reaches no node.
TEST(ObjectLightLists, TestsMasksAndBakeStates)
{
    ObjectLightListScene scene;
    scene.AddNode(Vector3f(0, 0, 0));                        // 0: plain
    scene.AddNode(Vector3f(0, 0, 0)).layer = 3;              // 1: a layer only light 1 lacks
    scene.AddNode(Vector3f(0, 0, 0)).lightmapIndex = 2;      // 2: lightmapped
    scene.AddNode(Vector3f(100, 0, 0));                      // 3: far from the spatial lights
    scene.AddNode(Vector3f(0, 0, 0)).lightProbeSampling = {}; // 4: probe-lit on the deferred path only
    scene.queue.GetNode(4).flags = kLightProbeUsageBlendProbes << kLightProbeUsageShift;
    scene.AddLight(0, Vector3f(0, 0, 0), 1).bakeState = kLightBakeRealtime;  // 0
    scene.AddLight(0, Vector3f(0, 0, 0), 1).cullingMask = ~(1u << 3);        // 1
    scene.AddLight(2, Vector3f(1, 0, 0), 5).bakeState = kLightBakeMixed;     // 2
    scene.AddLight(2, Vector3f(0, 1, 0), 5).bakeState = kLightBakeBaked;     // 3
    scene.AddLight(2, Vector3f(0, 20, 0), 5);                                // 4: out of range of all
    ObjectLightLists lists;
    scene.Build(lists);
    ASSERT_EQ(lists.GetNodeCount(), 5u);
    auto sorted = [&](uint32_t node) {
        std::vector<uint32_t> v = ListedLights(lists, node);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(0), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(sorted(1), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(sorted(2), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(sorted(3), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(sorted(4), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Node n owns the entries from offsets[n] up to offsets[n + 1], so there is one offset more
    // than there are nodes and the last equals the number of entries.
    EXPECT_EQ(lists.offsets[5], static_cast<int32_t>(lists.entries.size()));

    // On a deferred path a probe-lit node counts as baked-lit, and nodes
    // without materials drawn forward get no lights at all.
    ProbesEverywhereScene probes;
    SetLightingSceneSource(&probes);
    scene.Build(lists, 3);
    SetLightingSceneSource(nullptr);
    for (uint32_t node = 0; node < 5; ++node)
        EXPECT_EQ(lists.GetLightCount(node), 0) << node;
}

// Importance is luminance, attenuated by distance for the point light, plus the render mode's
// bias. Light 4 is 3 units away with a range of 10, so 9 / 100 = 0.09 is the ratio and 4 / 3.25 =
// 1.23 the result, below light 0. The shadow caster of luminance 2 ranks at 32, and a bias of
// -1000 puts a luminance of 50 last.
TEST(ObjectLightLists, ImportanceOrderAndRenderModes)
{
    ObjectLightListScene scene;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.AddLight(0, Vector3f(0, 0, 0), 1, 2.0f);                             // 0: 2
    scene.AddLight(0, Vector3f(0, 0, 0), 1, 2.0f).castsShadows = true;         // 1: 32
    scene.AddLight(0, Vector3f(0, 0, 0), 1, 0.5f).renderMode = 1;              // 2: 1000.5
    scene.AddLight(0, Vector3f(0, 0, 0), 1, 50.0f).renderMode = 2;             // 3: -950
    scene.AddLight(2, Vector3f(3, 0, 0), 10, 4.0f);                            // 4: 4 / (1 + 25 * 0.09)
    ObjectLightLists lists;
    scene.Build(lists);
    ASSERT_EQ(lists.GetLightCount(0), 5);
    const ObjectLightEntry* e = lists.GetLights(0);
    const struct
    {
        uint32_t light;
        float importance;
    } expected[] = {{2, 1000.5f}, {1, 32.0f}, {0, 2.0f}, {4, 4.0f / (1.0f + 25.0f * 0.09f)}, {3, -950.0f}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(e[i].lightIndex, expected[i].light) << i;
        EXPECT_NEAR(e[i].importance, expected[i].importance, 1e-4f) << i;
    }
}

TEST(ObjectLightLists, SpotFrustumAndTheSecondPassMark)
{
    ObjectLightListScene scene;
    scene.AddNode(Vector3f(0, 0, 5));  // 0: in front of the spots
    scene.AddNode(Vector3f(0, 0, -5)); // 1: behind them
    scene.AddNode(Vector3f(30, 0, 0)); // 2: only the second-pass point light
    scene.AddLight(1, Vector3f(0, 0, 0), 10);  // 0: looks along +z
    scene.AddLight(2, Vector3f(0, 0, 0), 7);   // 1
    scene.AddLight(3, Vector3f(0, 0, 0), 10);  // 2: second pass
    scene.AddLight(4, Vector3f(30, 1, 0), 3);  // 3: second pass
    // With bounds this wide no node lies outside a light's box, so the results below come from
    // range and spot cone.
    for (ActiveLight& light : scene.lights.lights)
        light.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(100, 100, 100));
    ObjectLightLists lists;
    scene.Build(lists);
    auto sorted = [&](uint32_t node) {
        std::vector<uint32_t> v = ListedLights(lists, node);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(sorted(1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(sorted(2), (std::vector<uint32_t>{3}));
    // A node is marked when one of its listed lights is off screen: light 2 for node 0 and light 3
    // for node 2. Node 1 lists just the on-screen light 1.
    EXPECT_TRUE(lists.HasFilterMark(0));
    EXPECT_FALSE(lists.HasFilterMark(1));
    EXPECT_TRUE(lists.HasFilterMark(2));
}

// Shaders with one pass of a light mode, their materials in the nodes' slots.
class ObjectLightListsDeferredTest : public MaterialTest
{
protected:
    // Passes of the deferred paths are kept only where the device has them.
    void SetUp() override
    {
        MaterialTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        savedCaps[0] = caps.hasDeferredShading;
        savedCaps[1] = caps.hasDeferredLighting;
        caps.hasDeferredShading = caps.hasDeferredLighting = true;
    }
    void TearDown() override
    {
        // Gives back what Slot acquired while the base fixture is still up. The caps are shared
        // state, so the saved values are restored as well.
        for (SharedMaterialData* data : held)
            data->ReleaseWithLabel(kMemMaterial);
        GetGraphicsCaps().hasDeferredShading = savedCaps[0];
        GetGraphicsCaps().hasDeferredLighting = savedCaps[1];
        MaterialTest::TearDown();
    }
    Shader* PassShader(const char* lightMode)
    {
        Shader* shader =
            MakeShader(std::string("Shader \"Test/") + lightMode + "\" { SubShader { " +
                       MaterialTestPass(std::string("Tags { \"LightMode\" = \"") + lightMode + "\" }") + " } }");
        // Relies on SetUp having turned the deferred caps on; without them the deferred passes
        // would be dropped.
        shader->GetRuntimeShader()->ChooseSubShaders();
        return shader;
    }
    // The node keeps a bare pointer to slot, so the caller's slot must outlive each Build that
    // reads the node.
    void Slot(RenderNode& node, RenderNodeMaterial& slot, Shader* shader, int32_t customQueue)
    {
        held.push_back(Material::CreateMaterial(shader, 0)->AcquireSharedMaterialData());
        slot = {held.back(), customQueue};
        node.materials = &slot;
        node.materialCount = 1;
    }
    std::vector<SharedMaterialData*> held;
    bool savedCaps[2] = {};
};

// On path 3 node 0 is drawn deferred and gets no lights, while node 1 has the same shader but its
// custom queue sends it forward with the full list. On path 2 the prepass shader of node 4 is the
// one left out and node 0 is drawn forward. Node 3 loses the mixed light 1 on both deferred paths,
// since it counts as baked-lit there.
TEST_F(ObjectLightListsDeferredTest, DeferredPathsListOnlyNodesDrawnForwardAndProbeLitOnesAsBaked)
{
    Shader* deferred = PassShader("Deferred");
    Shader* prepass = PassShader("PrePassBase");
    Shader* forward = PassShader("ForwardBase");
    ObjectLightListScene scene;
    RenderNodeMaterial slots[5];
    const struct
    {
        Shader* shader;
        int32_t customQueue;
        bool probeLit;
    } nodes[] = {{deferred, -1, false},
                 {deferred, 3000, false},
                 {forward, -1, false},
                 {forward, -1, true},
                 {prepass, -1, false}};
    for (int32_t i = 0; i < 5; ++i)
    {
        RenderNode& node = scene.AddNode(Vector3f(0, 0, 0));
        if (nodes[i].probeLit)
            node.flags = kLightProbeUsageBlendProbes << kLightProbeUsageShift;
    }
    for (int32_t i = 0; i < 5; ++i)
        Slot(scene.queue.GetNode(i), slots[i], nodes[i].shader, nodes[i].customQueue);
    scene.AddLight(0, Vector3f(0, 0, 0), 1).bakeState = kLightBakeRealtime;
    scene.AddLight(2, Vector3f(1, 0, 0), 5).bakeState = kLightBakeMixed;
    scene.AddLight(2, Vector3f(0, 1, 0), 5).bakeState = kLightBakeBaked;

    const std::vector<uint32_t> all = {0, 1, 2}, bakedLit = {0, 2}, none = {};
    const struct
    {
        int32_t path;
        std::vector<uint32_t> expected[5];
    } cases[] = {
        {3, {none, all, all, bakedLit, all}}, // deferred shading: pass table entry 4
        {2, {all, all, all, bakedLit, none}}, // deferred lighting: entry 3
        {1, {all, all, all, all, all}},       // forward: every node, probes do not count
    };
    ProbesEverywhereScene probes;
    SetLightingSceneSource(&probes);
    for (const auto& c : cases)
    {
        ObjectLightLists lists;
        scene.Build(lists, c.path);
        for (uint32_t node = 0; node < 5; ++node)
        {
            std::vector<uint32_t> listed = ListedLights(lists, node);
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, c.expected[node]) << "path " << c.path << " node " << node;
        }
    }
    SetLightingSceneSource(nullptr);
}
