/*
 * Checks halos at three levels: the manager's list of records, the generator that turns one halo
 * into 21 strip vertices, and the render path that culls halos and gives the survivors to geometry
 * jobs in blocks of up to 64. The fixture tests work on the shared halo manager and a device that
 * records job sizes and vertex chunks. Job output is compared byte for byte with the same
 * generator run serially, so it proves agreement only; the exact geometry and fade are pinned by
 * the vertex test. The last test drives halos and flares from a light's state.
 */
#include "Runtime/Camera/Tests/LensFlareTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
TEST(HaloManagerTest, HandlesStayWithTheirRecords)
{
    HaloManager manager;
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    const Halo& fresh = manager.GetHalos()[2];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layers, 1u);

    manager.UpdateHalo(3, Vector3f(1, 2, 3), ColorRGBA32(9, 8, 7, 6), 4, 2.5f);
    manager.UpdateHalo(7, Vector3f(5, 5, 5), ColorRGBA32(1, 1, 1, 1), 1, 1); // no such halo
    // Handles are not indices. Removing 2 closes the gap in the list, so handle 3 moves from index
    // 2 to index 1 and keeps its data. Updating or deleting the unknown handle 7 changes nothing.
    manager.DeleteHalo(2);
    manager.DeleteHalo(7);
    ASSERT_EQ(manager.GetHalos().size(), 2u);
    EXPECT_EQ(manager.GetHalos()[0].handle, 1);
    EXPECT_EQ(manager.GetHalos()[1].handle, 3);
    EXPECT_EQ(manager.GetHalos()[1].position, Vector3f(1, 2, 3));
    EXPECT_EQ(manager.GetHalos()[1].color, ColorRGBA32(9, 8, 7, 6));
    EXPECT_EQ(manager.GetHalos()[1].size, 2.5f);
    EXPECT_EQ(manager.GetHalos()[1].layers, 4u);
    // A new handle is the last record's handle plus one, not the record count plus one: the list
    // holds 1 and 3, so the next is 4. No counter remembers handles already given out, so deleting
    // 4 makes it available again.
    EXPECT_EQ(manager.AddHalo(), 4) << "one past the last";
    manager.DeleteHalo(4);
    EXPECT_EQ(manager.AddHalo(), 4) << "the last handle comes back";
}

TEST(HaloVertexTest, TheStripFansAroundTheCentreAndFadesNearTheCamera)
{
    HaloJobItem halo{Vector3f(0, 0, -10), ColorRGBA32(255, 200, 100, 255), 2.0f, -10.0f};
    FlareVertex v[kHaloVertexCount];
    GenerateHaloVertices(halo, Vector3f(0, 0, 0), false, v);
    // Facing the camera along +z: right is +x, up is +y.
    const Vector3f c(0, 0, -10.666f);
    // Centre and rim vertices alternate to make a fan out of a strip. The centre is doubled at
    // both ends (0 and 1, 19 and 20), so the triangles that join one halo to the next in a shared
    // strip have no area.
    const int centres[] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20};
    for (int i : centres)
    {
        // The centre is pushed away from the camera by 0.333 of the size, here 0.666 beyond the
        // rim's depth of -10.
        EXPECT_NEAR(v[i].position.z, c.z, 1e-4f) << i;
        EXPECT_EQ(v[i].uv, Vector2f(0.5f, 0.5f)) << i;
    }
    struct Rim
    {
        int index;
        float x, y, u, v;
    };
    // The rim is eight points of a square whose half side is the size, 2. The ninth, index 18,
    // repeats index 2 to close the fan.
    const Rim rims[] = {{2, -2, 0, 0, 0.5f}, {4, -2, -2, 0, 0}, {6, 0, -2, 0.5f, 0}, {8, 2, -2, 1, 0},
                        {10, 2, 0, 1, 0.5f}, {12, 2, 2, 1, 1},  {14, 0, 2, 0.5f, 1}, {16, -2, 2, 0, 1},
                        {18, -2, 0, 0, 0.5f}};
    for (const Rim& r : rims)
    {
        EXPECT_NEAR(v[r.index].position.x, r.x, 1e-5f) << r.index;
        EXPECT_NEAR(v[r.index].position.y, r.y, 1e-5f) << r.index;
        EXPECT_EQ(v[r.index].position.z, -10.0f) << r.index;
        EXPECT_EQ(v[r.index].uv, Vector2f(r.u, r.v)) << r.index;
    }
    for (const FlareVertex& vertex : v)
        EXPECT_EQ(vertex.color, halo.color);

    struct Fade
    {
        float z;
        ColorRGBA32 expected;
    };
    // f = floor(-255 z / size - 255 + 0.5) + 1; channels x f / 256.
    const Fade fades[] = {
        {-4.0f, ColorRGBA32(255, 200, 100, 255)}, // at twice the size: untouched
        {-3.0f, ColorRGBA32(128, 100, 50, 128)},  // f = 129
        {-2.0f, ColorRGBA32(0, 0, 0, 0)},         // f = 1
    };
    for (const Fade& fade : fades)
    {
        // Only the stored view depth changes here; the position stays at -10. The fade therefore
        // has to come from z and not from the distance to the position.
        halo.z = fade.z;
        GenerateHaloVertices(halo, Vector3f(0, 0, 0), false, v);
        EXPECT_EQ(v[0].color, fade.expected) << fade.z;
    }
    // Linear space: red, green and blue from gamma to linear.
    halo.z = -3.0f;
    GenerateHaloVertices(halo, Vector3f(0, 0, 0), true, v);
    // The fade comes first and the conversion second: the expected value converts the colour that
    // has already been faded. Alpha is faded but not converted.
    EXPECT_EQ(v[0].color, GammaToLinearColor32(ColorRGBA32(128, 100, 50, 128)));
    EXPECT_EQ(v[0].color.a, 128);
}

class HaloTest : public FlareTest
{
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        // Bits 0 and 1: halos whose layers are 1 or 2 are seen, those with 4 or 8 are not.
        camera->SetCullingMask(0x3);
    }
    void Render()
    {
        GetHaloManager()->Render(cullResults, *GetSharedPassContext(), camera->GetWorldToCameraMatrix());
    }
    int32_t AddHalo(const Vector3f& position, uint32_t layers, float size = 1.0f)
    {
        const int32_t handle = GetHaloManager()->AddHalo();
        GetHaloManager()->UpdateHalo(handle, position, ColorRGBA32(255, 255, 255, 255), layers, size);
        return handle;
    }
};

// The vertices of the halos drawn on layers 0x3 under view, generated halo by
// halo on the calling thread: what the jobs must leave in the chunk.
std::vector<FlareVertex> GeneratedHaloByHalo(HaloManager& halos, const Matrix4x4f& view,
                                             const Matrix4x4f& cameraToWorld, bool linear)
{
    std::vector<FlareVertex> expected;
    for (const Halo& halo : halos.GetHalos())
    {
        // View space looks down negative z, so a halo in front has a negative depth and one behind
        // a positive one.
        const float z = view.MultiplyPoint3(halo.position).z;
        // A depth of exactly minus the size is kept. One rule thus drops both the halos behind the
        // camera and those nearer than their size.
        if (z > -halo.size || (halo.layers & 0x3u) == 0)
            continue;
        expected.resize(expected.size() + kHaloVertexCount);
        // The camera's position is the translation of the inverse view matrix. The output pointer
        // is taken after the resize and used only during this call, because the next resize may
        // move the storage.
        GenerateHaloVertices(HaloJobItem{halo.position, halo.color, halo.size, z}, cameraToWorld.GetPosition(), linear,
                             &expected[expected.size() - kHaloVertexCount]);
    }
    return expected;
}

TEST_F(HaloTest, OnlyHalosInFrontOnTheCameraLayersAreDrawn)
{
    AddHalo(Vector3f(0, 0, -5), 4);         // another layer
    AddHalo(Vector3f(0, 0, -0.5f), 1);      // closer than its size
    AddHalo(Vector3f(0, 0, 5), 1);          // behind
    Render();
    EXPECT_TRUE(flareDevice.jobCounts.empty()) << "no job when none is left";
    EXPECT_TRUE(flareDevice.scheduledHandles.empty());

    // This one passes the cull on its boundary but its fade factor is 1 of 256, so it still takes
    // up 21 vertices, all with colour zero.
    AddHalo(Vector3f(0, 0, -1), 2); // exactly its size in front
    for (int i = 0; i < 64; ++i)
        AddHalo(Vector3f(0, 0, -5), 1);
    Render();
    // 65 halos survive: a full block of 64 and a block of one. Each job is sized in vertices, 21
    // to a halo.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{64 * 21, 0}, {21, 0}};
    EXPECT_EQ(flareDevice.jobCounts, expected);
    ASSERT_EQ(flareDevice.chunks->draws.size(), 1u);
    EXPECT_TRUE(flareDevice.chunks->draws[0].ranges.empty()) << "the whole chunk as one strip";
    const std::vector<FlareVertex> vertices = ChunkVertices(flareDevice.chunks->chunks.size() - 1);
    ASSERT_EQ(vertices.size(), 65u * 21);
    EXPECT_EQ(vertices[0].color, ColorRGBA32(0, 0, 0, 0)) << "the first halo fades out at its size";
    // Vertex 21 starts the second surviving halo. It is five times its size away, beyond the fade
    // range, so its colour is unchanged.
    EXPECT_EQ(vertices[21].color, ColorRGBA32(255, 255, 255, 255));

    // A replacement shader draws none.
    cullResults.replacementShader = always;
    Render();
    cullResults.replacementShader = nullptr;
    // The count is still the two jobs of the earlier draw, since the list is not cleared in
    // between.
    EXPECT_EQ(flareDevice.jobCounts.size(), 2u);
    // Nor does a missing halo shader.
    settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader.SetInstanceID(0);
    Render();
    EXPECT_EQ(flareDevice.jobCounts.size(), 2u);
}

// The geometry jobs leave in the chunk exactly the bytes of the generator run
// halo by halo on the calling thread, block joins and culled halos included.
TEST_F(HaloTest, TheJobsWriteTheGeneratorsBytesInHaloOrder)
{
    HaloManager& halos = *GetHaloManager();
    for (int i = 0; i < 200; ++i)
    {
        // Some behind the camera, some nearer than their size, some fading,
        // some on a layer outside the mask.
        const float z = i % 17 == 4 ? 3.0f : -1.5f - 0.75f * float(i % 13);
        // Layer value 4 lies outside the mask 0x3; the other halos alternate between 1 and 2. The
        // different periods of 17, 13, 7 and 4 scatter the culled halos through the list, so the
        // jobs' input has gaps at irregular places.
        const uint32_t layers = i % 7 == 3 ? 4u : 1u << (i % 2);
        halos.UpdateHalo(halos.AddHalo(), Vector3f(float(i % 9) - 4.0f, float(i % 5) - 2.0f, z),
                         ColorRGBA32(uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i), uint8_t(i * 5)), layers,
                         0.5f + 0.5f * float(i % 4));
    }
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1.0f, 0.5f, -0.25f));
    Matrix4x4f cameraToWorld;
    ASSERT_TRUE(view.InvertGeneral(cameraToWorld));
    for (const bool linear : {false, true})
    {
        const std::vector<FlareVertex> expected = GeneratedHaloByHalo(halos, view, cameraToWorld, linear);
        const size_t drawn = expected.size() / kHaloVertexCount;
        // Between 129 and 191 survivors give two full blocks and a partial third, which the block
        // list below depends on.
        ASSERT_GT(drawn, 128u) << "the drawn halos fill three blocks";
        ASSERT_LT(drawn, 192u);

        flareDevice.jobCounts.clear();
        const DynamicVBOChunkHandle chunk = halos.WriteGeometry(flareDevice, view, 0x3, linear);
        ASSERT_NE(chunk.vbPtr, nullptr);
        const std::vector<std::pair<uint32_t, uint32_t>> blocks = {
            {64 * 21, 0}, {64 * 21, 0}, {uint32_t(drawn - 128) * 21, 0}};
        EXPECT_EQ(flareDevice.jobCounts, blocks) << linear;
        const std::vector<uint8_t>& written = flareDevice.chunks->chunks.at(size_t(chunk.id))->vertices;
        ASSERT_EQ(written.size(), expected.size() * sizeof(FlareVertex)) << linear;
        // Comparing bytes rather than floats with a tolerance also catches a halo written into
        // another's slot or a result that is rounded differently.
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), written.size()), 0) << linear;
    }
}

// Under a view that turns and scales, every term of the depth row counts: the
// cull and the depths the jobs take are those of Matrix4x4f::MultiplyPoint3,
// halo for halo, whether the halos are looked at one at a time or not.
TEST_F(HaloTest, DepthsUnderATurnedViewAreThoseOfTheViewMatrix)
{
    HaloManager& halos = *GetHaloManager();
    for (int i = 0; i < 300; ++i)
    {
        const float a = 0.37f * float(i);
        halos.UpdateHalo(halos.AddHalo(),
                         Vector3f(7.0f * std::sin(a), 0.31f * float(i % 23) - 3.0f, -3.0f * std::cos(a)),
                         ColorRGBA32(uint8_t(i * 13), uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)),
                         i % 11 == 5 ? 8u : 1u, 0.25f + 0.125f * float(i % 9));
    }
    Matrix4x4f view;
    // Rotation makes view depth depend on x, y and z together, and the uneven scale weights each
    // axis differently. A pure translation would not notice a dropped x or y term.
    view.SetTRS(Vector3f(0.3f, -1.7f, -2.9f), Quaternionf(0.2281f, -0.3423f, 0.1141f, 0.9037f),
                Vector3f(1.25f, 0.8f, 1.1f));
    Matrix4x4f cameraToWorld;
    ASSERT_TRUE(view.InvertGeneral(cameraToWorld));
    const std::vector<FlareVertex> expected = GeneratedHaloByHalo(halos, view, cameraToWorld, false);
    const uint32_t drawn = uint32_t(expected.size() / kHaloVertexCount);
    ASSERT_GT(drawn, 64u) << "more than one block";
    ASSERT_LT(drawn, 280u) << "some culled";

    flareDevice.jobCounts.clear();
    const DynamicVBOChunkHandle chunk = halos.WriteGeometry(flareDevice, view, 0x3, false);
    ASSERT_NE(chunk.vbPtr, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    // For example, 150 drawn halos give blocks of 64, 64 and 22, that is 1344, 1344 and 462
    // vertices.
    for (uint32_t first = 0; first < drawn; first += 64)
        blocks.emplace_back(std::min(64u, drawn - first) * 21, 0u);
    EXPECT_EQ(flareDevice.jobCounts, blocks);
    const std::vector<uint8_t>& written = flareDevice.chunks->chunks.at(size_t(chunk.id))->vertices;
    ASSERT_EQ(written.size(), expected.size() * sizeof(FlareVertex));
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), written.size()), 0);
}

TEST_F(HaloTest, LightHooksAddUpdateAndDelete)
{
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 1);
    lighting.haloStrength = 0.5f;
    lighting.flareStrength = 0.75f;
    lighting.flareFadeSpeed = 2.0f;
    LightHaloFlareState light;
    light.drawHalo = true;
    light.activeAndEnabled = true;
    light.color = ColorRGBA(1, 0.5f, 0.25f, 1);
    light.intensity = 1.0f;
    light.range = 8.0f;
    light.position = Vector3f(1, 2, 3);
    light.direction = Vector3f(0, -1, 0);
    light.layer = 4;
    light.flare = 5;
    struct Case
    {
        const char* what;
        void (*change)(LightHaloFlareState&);
        int32_t haloHandle;
        float size;
        int32_t flareHandle;
    };
    // The cases run in order on one light and their changes add up. Size is range times strength,
    // 8 x 0.5 = 4, except for the area light, which uses its larger side, 6 x 0.5 = 3.
    const Case cases[] = {
        {"added", [](LightHaloFlareState&) {}, 1, 4.0f, 0},
        {"updated, area light sized by its larger side",
         [](LightHaloFlareState& l) { l.type = 3, l.areaSize = Vector2f(2, 6); }, 1, 3.0f, 0},
        {"directional", [](LightHaloFlareState& l) { l.type = 1; }, 1, 4.0f, 0},
        {"no halo, flare asset gone",
         [](LightHaloFlareState& l) { l.drawHalo = false, l.flare = 9; }, 0, 0, -1},
        {"back", [](LightHaloFlareState& l) { l.drawHalo = true, l.flare = 5, l.type = 2; }, 1, 4.0f, 0},
        {"disabled", [](LightHaloFlareState& l) { l.activeAndEnabled = false; }, 0, 0, -1},
    };
    HaloManager& halos = *GetHaloManager();
    for (const Case& c : cases)
    {
        c.change(light);
        SetupLightHalo(light);
        SetupLightFlare(light);
        // The values for "none" differ: halo handles start at 1, so 0 means no halo, while 0 is a
        // valid flare handle and -1 means no flare.
        EXPECT_EQ(light.haloHandle, c.haloHandle) << c.what;
        EXPECT_EQ(light.flareHandle, c.flareHandle) << c.what;
        EXPECT_EQ(halos.GetHalos().size(), c.haloHandle != 0 ? 1u : 0u) << c.what;
        if (c.haloHandle != 0)
        {
            const Halo& halo = halos.GetHalos()[0];
            EXPECT_EQ(halo.size, c.size) << c.what;
            EXPECT_EQ(halo.position, light.position) << c.what;
            // Layer 4 becomes the mask 1 << 4 = 16.
            EXPECT_EQ(halo.layers, 16u) << c.what;
            // Strength 0.5 in gamma: 0.7354; times the colour, packed.
            EXPECT_EQ(halo.color, ColorRGBA32(188, 94, 47, 188)) << c.what;
        }
        // A removed flare leaves its record in place with used cleared, so index 0 can be read in
        // each case. A removed halo, in contrast, leaves the list.
        const FlareRecord& flare = GetFlareManager().GetFlares()[0];
        EXPECT_EQ(flare.used, c.flareHandle == 0) << c.what;
        if (c.flareHandle == 0)
        {
            const bool directional = light.type == 1;
            EXPECT_EQ(flare.directional, directional) << c.what;
            // For a directional light the position field holds the direction instead.
            EXPECT_EQ(flare.position, directional ? light.direction : light.position) << c.what;
            EXPECT_EQ(flare.flare, 5) << c.what;
            EXPECT_EQ(flare.color, ColorRGBA(1, 0.5f, 0.25f, 1)) << c.what;
            EXPECT_EQ(flare.layers, 16u) << c.what;
            EXPECT_EQ(flare.ignoredLayers, 6u) << c.what;
            EXPECT_EQ(flare.brightness, 0.75f) << c.what;
            EXPECT_EQ(flare.fadeSpeed, 2.0f) << c.what;
        }
    }
}
} // namespace
