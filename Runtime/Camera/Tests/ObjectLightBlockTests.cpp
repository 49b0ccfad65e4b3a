/*
 * Checks how an object's light list becomes its forward light block: which light is the main one,
 * which are lit per pixel or per vertex, and what goes into the spherical harmonics.
 * LightBlockCase holds one node, its lights and the settings; a test adds lights, adjusts
 * settings, calls Build and compares light indexes with the expected ones. Other tests call
 * neighbouring steps directly: adding a light to a probe, building blocks from a scene's own light
 * lists, and setting a light's scissor rectangle.
 */
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ObjectLightBlock.h"
#include "Runtime/Camera/Tests/ObjectLightListTestSupport.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Nothing in the case sorts the list by importance, so a test adds its lights in the order it
// wants them walked.
struct LightBlockCase
{
    ObjectLightListScene scene;
    std::vector<ObjectLightEntry> list;
    ForwardLightSettings settings{};
    ForwardLightData data{kMemTempAlloc};

    LightBlockCase()
    {
        scene.AddNode(Vector3f(0, 0, 0));
        settings.pixelLightCount = 4;
        settings.lightmaps.ambientProbe.SetZero();
        settings.lightmaps.flags = 0;
    }
    // Appends a record and lists it with this importance.
    ActiveLight& Light(int group, float importance, int renderMode = 0)
    {
        // The list entry stores an index into the record array, not a pointer. Callers use the
        // returned reference before they add another light, because the array may move when it
        // grows.
        ActiveLight& light = scene.AddLight(group, Vector3f(1, 0, 0), 10);
        light.renderMode = renderMode;
        light.light->color = Vector3f(1, 1, 1);
        list.push_back({static_cast<uint32_t>(scene.lights.lights.size() - 1), importance});
        return light;
    }
    // Builds one more block into data and looks it up by the offset it got. The result is a
    // reference, so the tests read it before they build again.
    const ForwardLightBlock& Build(bool filterMark = false)
    {
        uint32_t offset = 0;
        BuildObjectLightBlock(data, list.data(), static_cast<int32_t>(list.size()), scene.lights,
                              scene.queue.GetNode(0), filterMark, settings, offset);
        return GetForwardLightBlock(data, offset);
    }
    // Turns a record pointer into its position in the light array, which follows the order of the
    // Light calls; -1 means no light.
    int32_t IndexOf(const ActiveLight* light) const
    {
        return light == nullptr ? -1 : static_cast<int32_t>(light - scene.lights.lights.data());
    }
    std::vector<int32_t> Pixel(const ForwardLightBlock& b) const
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < b.additionalLightCount; ++i)
            v.push_back(IndexOf(b.GetAdditionalLights()[i]));
        return v;
    }
    std::vector<int32_t> Vertex(const ForwardLightBlock& b) const
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < b.vertexLightCount; ++i)
            v.push_back(IndexOf(b.GetVertexLights()[i]));
        return v;
    }
};

bool ShIsZero(const ForwardLightBlock& b)
{
    for (float c : b.sh)
        if (c != 0.0f)
            return false;
    return true;
}
} // namespace

// Importances 5, 3 and 1 meet a limit of two: lights 0 and 1 go per pixel, and light 1 is listed
// again as a vertex light to make up for its fade. The fade is its lead over the first light left
// out, divided by the strongest light's lead plus 0.001: (3 - 1) / (5 - 1 + 0.001), about 0.5.
TEST(ObjectLightBlock, PixelLimitFadesTheLastPixelLightIntoTheVertexLights)
{
    LightBlockCase c;
    c.settings.pixelLightCount = 2;
    c.Light(2, 5);
    c.Light(2, 3);
    c.Light(2, 1);
    const ForwardLightBlock& b = c.Build();
    EXPECT_EQ(c.Pixel(b), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(c.Vertex(b), (std::vector<int32_t>{1, 2}));
    EXPECT_NEAR(b.lastAdditionalLightFade, 2.0f / 4.001f, 1e-6f);
    EXPECT_EQ(b.lastVertexLightFade, 1.0f);
    EXPECT_EQ(b.mainLight, nullptr);
    EXPECT_EQ(b.mainLightOcclusion, 1.0f);
}

// Two directional lights compete, and expected is the index of the winner. When the first is ruled
// out, the second takes its place although its importance of 8 is lower than 10.
TEST(ObjectLightBlock, MainLightChoice)
{
    struct Case
    {
        const char* what;
        bool sceneMain;
        bool cookieOnFirst;
        uint32_t firstMask;
        int32_t expected;
    } cases[] = {
        {"the scene's main light", true, false, 0xFFFFFFFFu, 0},
        {"no main-light flag: the walk picks the first directional", false, false, 0xFFFFFFFFu, 0},
        {"a cookie never makes a main light", true, true, 0xFFFFFFFFu, 1},
        // The lists leave out a light whose mask lacks the object's layer.
        {"the object's layer outside the main light's mask", true, false, 0u, 1},
    };
    for (const Case& k : cases)
    {
        LightBlockCase c;
        ActiveLight& first = c.Light(0, 10);
        first.cullingMask = k.firstMask;
        // The address is not a texture and must not be followed; it is there to make the cookie
        // non-null. The end of the row clears it again before the case is destroyed.
        if (k.cookieOnFirst)
            first.light->cookie = reinterpret_cast<const Texture*>(&c);
        c.Light(0, 8);
        if (k.firstMask == 0u)
            c.list.erase(c.list.begin());
        c.scene.lights.hasMainLight = k.sceneMain;
        const ForwardLightBlock& b = c.Build();
        EXPECT_EQ(c.IndexOf(b.mainLight), k.expected) << k.what;
        c.scene.data[0]->cookie = nullptr;
    }
}

TEST(ObjectLightBlock, VertexLitLightmappedAndOverflowingObjects)
{
    {
        LightBlockCase c; // vertex-lit: eight lights in list order, nothing else
        c.settings.flags = kForwardLightsVertexLit;
        c.settings.lightmaps.ambientProbe.sh[0] = 1.0f;
        // Ten lights are listed and eight kept, the directional one at the front as an ordinary
        // vertex light. The main-light flag and the ambient probe are set on purpose, since
        // neither may reach a vertex-lit block.
        c.Light(0, 20);
        for (int i = 0; i < 9; ++i)
            c.Light(2, 10.0f - i);
        c.scene.lights.hasMainLight = true;
        const ForwardLightBlock& b = c.Build();
        EXPECT_EQ(b.vertexLightCount, 8);
        EXPECT_EQ(b.additionalLightCount, 0);
        EXPECT_EQ(c.Vertex(b).front(), 0);
        EXPECT_EQ(b.mainLight, nullptr);
        EXPECT_TRUE(ShIsZero(b));
    }
    {
        LightBlockCase c; // a static lightmap keeps pixel lights only
        c.settings.flags = kForwardLightsLightmapped;
        c.settings.pixelLightCount = 1;
        // The three lights beyond the pixel limit are dropped. Were they added to the spherical
        // harmonics, sh[0] would no longer equal this ambient value.
        c.settings.lightmaps.ambientProbe.sh[0] = 0.25f;
        for (int i = 0; i < 4; ++i)
            c.Light(2, 10.0f - i);
        c.Light(0, 1.0f).bakeState = kLightBakeRealtime; // excluded: never the main light
        const ForwardLightBlock& b = c.Build();
        EXPECT_EQ(b.additionalLightCount, 1);
        EXPECT_EQ(b.vertexLightCount, 0);
        EXPECT_EQ(b.mainLight, nullptr);
        EXPECT_EQ(b.sh[0], 0.25f);
        EXPECT_EQ(b.lastAdditionalLightFade, 1.0f); // the first light never fades
    }
    {
        LightBlockCase c; // no pixel lights: four vertex lights, the fifth into the SH
        c.settings.pixelLightCount = 0;
        for (int i = 0; i < 5; ++i)
            c.Light(2, 10.0f - i);
        // Render mode 1 puts light 5 among the pixel lights despite the limit of 0, and it takes
        // none of the four vertex places.
        c.Light(2, 50.0f, 1); // important lights stay per-pixel
        const ForwardLightBlock& b = c.Build();
        EXPECT_EQ(c.Pixel(b), (std::vector<int32_t>{5}));
        EXPECT_EQ(c.Vertex(b), (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_FALSE(ShIsZero(b));
    }
    {
        LightBlockCase c; // the filter mark drops second-pass lights
        c.Light(2, 5);
        c.Light(4, 4);
        EXPECT_EQ(c.Pixel(c.Build(true)), (std::vector<int32_t>{0}));
        EXPECT_EQ(c.Pixel(c.Build(false)), (std::vector<int32_t>{0, 1}));
        // For a vertex-lit object the filter mark makes no difference: the group 4 light stays in
        // the list.
        c.settings.flags = kForwardLightsVertexLit;
        EXPECT_EQ(c.Vertex(c.Build(true)), (std::vector<int32_t>{0, 1}));
    }
}

// The four probes hold 1, 2, 3 and 4 in their first coefficient and weigh 0.25 each, so blending
// gives 10 / 4 = 2.5. With proxy-volume usage the same data yields zero harmonics and an occlusion
// of 1, and the ambient 100 shows up in neither case.
TEST(ObjectLightBlock, ProbeLightingAndOcclusion)
{
    Tetrahedron cell = {};
    for (int k = 0; k < 4; ++k)
        cell.indices[k] = k;
    SphericalHarmonicsL2 coefficients[4];
    LightProbeOcclusion occlusion[4];
    for (int k = 0; k < 4; ++k)
    {
        coefficients[k].SetZero();
        coefficients[k].sh[0] = float(k + 1);
        // The 7 matches the bakeIndex given to the light below, which is how its occlusion is
        // found. Four equal values of 0.5 blend to 0.5.
        occlusion[k] = {7, 0.5f};
    }
    for (uint32_t usage : {kLightProbeUsageBlendProbes, kLightProbeUsageProxyVolume})
    {
        LightBlockCase c;
        c.settings.lightmaps.flags = kSnapshotHasLightProbes | kSnapshotSecondProbeCondition;
        c.settings.lightmaps.ambientProbe.sh[0] = 100.0f; // not used with probes
        LightProbeDataView& view = c.settings.lightmaps.probes;
        view.tetrahedra = &cell;
        view.tetrahedronCount = 1;
        view.coefficients = coefficients;
        view.probeCount = 4;
        view.occlusion = occlusion;
        view.occlusionCount = 4;
        RenderNode& node = c.scene.queue.GetNode(0);
        node.flags = usage << kLightProbeUsageShift;
        node.lightProbeSampling = {{0.25f, 0.25f, 0.25f, 0.25f}, 0};
        c.Light(0, 5).light->bakeIndex = 7;
        const ForwardLightBlock& b = c.Build();
        ASSERT_EQ(c.IndexOf(b.mainLight), 0);
        if (usage == kLightProbeUsageBlendProbes)
        {
            EXPECT_FLOAT_EQ(b.sh[0], 2.5f);
            EXPECT_FLOAT_EQ(b.mainLightOcclusion, 0.5f);
        }
        else
        {
            EXPECT_TRUE(ShIsZero(b));
            EXPECT_EQ(b.mainLightOcclusion, 1.0f);
        }
    }
}

// The light adds colour times intensity, (2, 1, 0.5), times the scale. Point lights also divide by
// 1 + 25 * d / r, with d the squared distance and r the squared range: 4 away with range 10 gives
// 0.5 / (1 + 25 * 16 / 100) = 0.1. The squared length of the extents is the lower bound for d, so
// 0.5 away within unit extents uses 3 instead of 0.25 and gives about 0.286.
TEST(ObjectLightBlock, AddLightToProbe)
{
    LightData light;
    light.color = Vector3f(1.0f, 0.5f, 0.25f);
    light.intensity = 2.0f;
    auto expected = [](const Vector3f& direction, float scale) {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.AddDirectionalLight(direction, ColorRGBA(2.0f * scale, 1.0f * scale, 0.5f * scale, 1.0f));
        return sh;
    };
    // Nine coefficients for each of the three colour channels make 27.
    auto check = [](const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b, const char* what) {
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(a.sh[i], b.sh[i], 1e-6f) << what << " " << i;
    };
    struct Case
    {
        const char* what;
        int32_t type;
        Vector3f position;
        float range;
        AABB bounds;
        Vector3f direction;
        float scale;
    } cases[] = {
        {"directional: against the forward axis", kLightDirectional, {0, 0, 0}, 1, AABB({0, 0, 0}, {1, 1, 1}),
         {0, 0, -1}, 0.5f},
        {"point far away", kLightPoint, {0, 4, 0}, 10, AABB({0, 0, 0}, {0.1f, 0.1f, 0.1f}), {0, 1, 0},
         0.5f / (1.0f + 25.0f * 16.0f / 100.0f)},
        {"point inside the extents", kLightPoint, {0, 0.5f, 0}, 10, AABB({0, 0, 0}, {1, 1, 1}), {0, 1, 0},
         0.5f / (1.0f + 25.0f * 3.0f / 100.0f)},
        {"extents beyond the range", kLightPoint, {1, 0, 0}, 1, AABB({0, 0, 0}, {2, 2, 2}), {1, 0, 0},
         0.5f / (1.0f + 25.0f * 12.0f) / 12.0f},
        {"at the centre: no direction", kLightPoint, {0, 0, 0.001f}, 10, AABB({0, 0, 0}, {1, 1, 1}), {0, 0, 0},
         0.5f / (1.0f + 25.0f * 3.0f / 100.0f)},
    };
    // When d exceeds the squared range, the result is divided by d / r once more: extents of 2
    // give d = 12 against r = 1, hence 0.5 / 301 / 12. A light 0.001 from the centre has no usable
    // direction, so a zero vector is expected while the falloff still applies.
    for (const Case& k : cases)
    {
        light.type = k.type;
        light.range = k.range;
        light.worldMatrix.SetTranslate(k.position);
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        AddLightToProbe(k.bounds, light, sh, 0.5f);
        check(sh, expected(k.direction, k.scale), k.what);
    }
}

// The light at x = 1 with range 5 spans -4 to 6. It reaches the first node at 0 and misses the
// second, whose bounds start at 49.5. Both blocks are built into the same data and told apart by
// their offsets.
TEST(ObjectLightBlock, SceneBlocksReadTheSceneLightLists)
{
    SharedRendererScene* scene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
    for (float x : {0.0f, 50.0f})
    {
        RenderNode node{};
        node.worldMatrix.SetTranslate(Vector3f(x, 0, 0));
        node.worldAABB = AABB(Vector3f(x, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
        scene->queue.GetNodeArray().push_back(node);
    }
    scene->queue.SetNodeCounts(2, 0);
    LightData point;
    point.range = 5.0f;
    ActiveLight record{};
    record.light = &point;
    record.lightType = kLightPoint;
    record.cullingMask = 0xFFFFFFFFu;
    record.range = 5.0f;
    record.luminance = 1.0f;
    record.worldPosition = Vector3f(1, 0, 0);
    record.worldBounds = AABB(Vector3f(1, 0, 0), Vector3f(5, 5, 5));
    scene->lights.lights.push_back(record);
    // This count has to agree with the single point light record pushed above.
    scene->lights.numOnScreenPointLights = 1;
    // Produces the lists that BuildSceneObjectLightBlock reads, so it has to come first. The test
    // does not wait on the fence itself.
    ScheduleObjectLightListJobs(1, scene->queue, scene->lights, scene->objectLights, scene->objectLightsFence);
    ForwardLightSettings settings{};
    settings.pixelLightCount = 1;
    settings.lightmaps.ambientProbe.SetZero();
    ForwardLightData data(kMemTempAlloc);
    uint32_t near = 0, far = 0;
    BuildSceneObjectLightBlock(data, *scene, 0, settings, near);
    BuildSceneObjectLightBlock(data, *scene, 1, settings, far);
    EXPECT_EQ(GetForwardLightBlock(data, near).additionalLightCount, 1);
    EXPECT_EQ(GetForwardLightBlock(data, near).GetAdditionalLights()[0], &scene->lights.lights[0]);
    EXPECT_EQ(GetForwardLightBlock(data, far).additionalLightCount, 0);
    scene->lights.lights.clear(); // the light is this test's
    scene->ReleaseWithLabel(kMemTempJobAlloc);
}

// Screen rectangles are fractions of the viewport: 0.25 * 200 + 10 = 60 and 0.5 * 100 + 20 = 70,
// with size 100 by 25. Passing true leaves the viewport origin out, which gives 50 and 50. Index 1
// selects the second rectangle once the light is marked stereo; until then the first is used.
TEST(ObjectLightBlock, LightScissorInTheViewport)
{
    RecordingGfxDevice device;
    ActiveLight light{};
    light.screenRects[0] = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    light.screenRects[1] = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
    const Rectf viewport(10, 20, 200, 100);
    auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        const RectInt r = {x, y, w, h};
        return "SetScissorRect " + RecordingGfxDevice::Hash(&r, sizeof r);
    };
    SetLightScissor(light, viewport, false, device);
    SetLightScissor(light, viewport, true, device);
    SetLightScissor(light, viewport, false, device, 1); // not a stereo record: the first rectangle
    light.stereo = true;
    SetLightScissor(light, viewport, true, device, 1);
    // With true the given rectangle is put back; with false the scissor is switched off and the
    // rectangle is ignored.
    EndLightScissor(true, RectInt{1, 2, 3, 4}, device);
    EndLightScissor(false, RectInt{1, 2, 3, 4}, device);
    const std::vector<std::string> expected = {rect(60, 70, 100, 25), rect(50, 50, 100, 25), rect(60, 70, 100, 25),
                                               rect(0, 0, 20, 10),    rect(1, 2, 3, 4),      "DisableScissor"};
    EXPECT_EQ(device.calls, expected);
}
