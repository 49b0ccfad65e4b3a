/*
 * Checks flares from the single quad up to the component that switches them on. The FlareQuadTest
 * cases call the rectangle and quad functions directly, without a device. The FlareTest cases run
 * the manager frame by frame: Frame sets the time step, RenderFlares updates the current camera's
 * visibility values and then writes and draws the quads, so expected values depend on how many
 * such pairs have run. The last fixture builds on the camera tests instead and follows a flare
 * layer through activation and enabling.
 */
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Camera/Tests/LensFlareTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each rectangle is an image's cell with the half-texel inset taken off its edges. Layout 0, image
// 4 has the cell u 0.5..1, v 0.75..1; an inset of (0.01, 0.02) gives 0.51, 0.77, 0.99, 0.98.
TEST(FlareQuadTest, ImageRectanglesOfEveryLayout)
{
    const Vector2f half(0.01f, 0.02f);
    struct Case
    {
        int32_t layout, image;
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        // One large image, the rest small in two columns of quarter rows.
        {0, 0, 0.01f, 0.02f, 0.99f, 0.48f},
        {0, 1, 0.01f, 0.52f, 0.49f, 0.73f},
        {0, 4, 0.51f, 0.77f, 0.99f, 0.98f},
        // Mixed: no inset on the low edges of images 0 to 2.
        {1, 0, 0.0f, 0.0f, 0.99f, 0.48f},
        {1, 1, 0.0f, 0.5f, 0.49f, 0.73f},
        {1, 2, 0.0f, 0.75f, 0.49f, 0.98f},
        {1, 3, 0.51f, 0.52f, 0.74f, 0.605f},
        {1, 6, 0.76f, 0.645f, 0.99f, 0.73f},
        // A grid of layout - 1 cells a side.
        {2, 0, 0.01f, 0.02f, 0.99f, 0.98f},
        {3, 3, 0.51f, 0.52f, 0.99f, 0.98f},
        {5, 6, 0.51f, 0.27f, 0.74f, 0.48f},
    };
    for (const Case& c : cases)
    {
        float rect[4];
        GetFlareImageRect(c.layout, c.image, half, rect);
        const float expected[4] = {c.u0, c.v0, c.u1, c.v1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], expected[i], 1e-6f) << "layout " << c.layout << " image " << c.image << " " << i;
    }
}

// Brightness goes through the sRGB curve before it scales the colour. For 0.5 the curve gives
// 0.7354, so a full channel becomes 188 and the element's green of 0.5 becomes 94. Below the
// curve's threshold the straight part applies: 12.92 x 0.002 = 0.0258, which is 7 of 255.
TEST(FlareQuadTest, ColourSteps)
{
    struct Case
    {
        const char* what;
        float brightness;
        bool useLightColor, fade, linear;
        ColorRGBA32 expected;
    };
    // Element colour (1, 0.5, 1, 1), flare colour (0.5, 1, 1, 1).
    const Case cases[] = {
        {"dark", 0.0f, false, false, false, ColorRGBA32(0, 0, 0, 0)},
        {"linear segment: 12.92 b", 0.002f, false, false, false, ColorRGBA32(7, 3, 7, 7)},
        {"curve", 0.5f, false, false, false, ColorRGBA32(188, 94, 188, 188)},
        {"full", 1.0f, false, false, false, ColorRGBA32(255, 128, 255, 255)},
        {"light colour without fade ignores the brightness", 0.0f, true, false, false, ColorRGBA32(128, 128, 255, 255)},
        {"light colour with fade", 0.5f, true, true, false, ColorRGBA32(94, 94, 188, 188)},
        {"linear space converts red, green and blue only", 0.5f, false, false, true, ColorRGBA32(128, 29, 128, 188)},
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const Case& c : cases)
    {
        FlareQuadInput input{};
        input.element.color = ColorRGBA(1, 0.5f, 1, 1);
        input.element.useLightColor = c.useLightColor;
        input.element.fade = c.fade;
        input.element.size = 10;
        input.brightness = c.brightness;
        input.flareColor = ColorRGBA(0.5f, 1, 1, 1);
        input.cameraSpacePosition = Vector3f(0, 0, -5);
        FlareVertex vertices[4];
        GenerateFlareQuad(input, identity, c.linear, vertices);
        EXPECT_EQ(vertices[0].color, c.expected) << c.what;
        EXPECT_EQ(vertices[3].color, c.expected) << c.what;
    }
}

// Checks the corners against axes computed separately for the expected centre. The camera stands
// at (10, 0, 0), so each expected centre is the camera-space point shifted by 10 in x.
TEST(FlareQuadTest, CornersFollowSizeRotationAndPosition)
{
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTranslate(Vector3f(10, 0, 0));
    FlareQuadInput input{};
    input.element.size = 10;
    input.element.color = ColorRGBA(1, 1, 1, 1);
    input.brightness = 0.5f;
    input.cameraSpacePosition = Vector3f(3, 4, 20); // half size s = 10 x 20 x 0.01 = 2
    // Layout 2 is a grid of a single cell, so the uv checks below can expect the full 0..1 range.
    input.textureLayout = 2;
    struct Case
    {
        const char* what;
        bool rotate, zoom;
        float t;
        Vector3f centre;
        // Corner 0 lies at (-ax, -ay) along the right and up axes, and each further corner is the
        // one before turned by 90 degrees. Equal values give an upright square, unequal ones a
        // turned square.
        float ax, ay;
    };
    const Case cases[] = {
        {"plain", false, false, 0.0f, Vector3f(13, 4, 20), 2, 2},
        {"zoom scales by the brightness", false, true, 0.0f, Vector3f(13, 4, 20), 1, 1},
        {"rotate along the screen direction (0.6, 0.8)", true, false, 0.0f, Vector3f(13, 4, 20), 1.68f, 2.24f},
        {"position 1 lies at the screen centre", false, false, 1.0f, Vector3f(10, 0, 20), 2, 2},
        {"halfway", false, false, 0.5f, Vector3f(11.5f, 2, 20), 2, 2},
    };
    for (const Case& c : cases)
    {
        input.element.rotate = c.rotate;
        input.element.zoom = c.zoom;
        input.element.position = c.t;
        FlareVertex v[4];
        GenerateFlareQuad(input, cameraToWorld, false, v);
        Vector3f right, up;
        GetBillboardAxes(c.centre, Vector3f(10, 0, 0), right, up, nullptr);
        const Vector3f expected[4] = {c.centre - right * c.ax - up * c.ay, c.centre + right * c.ay - up * c.ax,
                                      c.centre + right * c.ax + up * c.ay, c.centre - right * c.ay + up * c.ax};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(v[i].position.x, expected[i].x, 1e-4f) << c.what << " " << i;
            EXPECT_NEAR(v[i].position.y, expected[i].y, 1e-4f) << c.what << " " << i;
            EXPECT_NEAR(v[i].position.z, expected[i].z, 1e-4f) << c.what << " " << i;
        }
        // The whole texture, v flipped: corner 0 at (0, 1), corner 2 at (1, 0).
        EXPECT_EQ(v[0].uv.x, 0.0f);
        EXPECT_EQ(v[0].uv.y, 1.0f);
        EXPECT_EQ(v[2].uv.x, 1.0f);
        EXPECT_EQ(v[2].uv.y, 0.0f);
    }
    // Straight ahead the screen direction is (1, 0).
    input.cameraSpacePosition = Vector3f(0, 0, 20);
    input.element.rotate = true;
    input.element.zoom = false;
    input.element.position = 0;
    FlareVertex v[4];
    GenerateFlareQuad(input, cameraToWorld, false, v);
    Vector3f right, up;
    GetBillboardAxes(Vector3f(10, 0, 20), Vector3f(10, 0, 0), right, up, nullptr);
    const Vector3f corner = Vector3f(10, 0, 20) - right * 2.8f;
    EXPECT_NEAR(v[0].position.x, corner.x, 1e-4f);
    EXPECT_NEAR(v[0].position.y, corner.y, 1e-4f);
}

// A flare handle is an index into the slots, and each camera's visibility list must have one value
// per slot at the same index. The test checks this when flares come first, when cameras come
// first, and when a freed slot is taken again.
TEST_F(FlareTest, SlotsAreReusedAndEveryCameraFollowsTheSlots)
{
    auto* other = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    made.push_back(other);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_EQ(manager.AddFlare(), 2);
    const FlareRecord& fresh = manager.GetFlares()[2];
    // The fade speed comes from the lighting source's 3, and all layer bits start set. The asset
    // id is 0 until UpdateFlare fills the slot.
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.layers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoredLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.flare, 0);
    EXPECT_TRUE(fresh.used);
    manager.AddCamera(*other);
    ASSERT_EQ(manager.GetVisibility(*other)->size(), 3u);
    ASSERT_EQ(manager.GetVisibility(*camera)->size(), 3u);

    // Lit values, then a delete and an add: the slot comes back dark.
    const_cast<std::vector<float>&>(*manager.GetVisibility(*camera))[1] = 0.7f;
    const_cast<std::vector<float>&>(*manager.GetVisibility(*other))[1] = 0.4f;
    const_cast<std::vector<float>&>(*manager.GetVisibility(*camera))[2] = 0.9f;
    manager.RemoveFlare(1);
    EXPECT_FALSE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_TRUE(manager.GetFlares()[1].used);
    // Without this reset a new flare would inherit the 0.7 of the deleted one and show up at once
    // instead of fading in. Both cameras' lists have to be cleared.
    EXPECT_EQ((*manager.GetVisibility(*camera))[1], 0.0f);
    EXPECT_EQ((*manager.GetVisibility(*other))[1], 0.0f);
    EXPECT_EQ((*manager.GetVisibility(*camera))[2], 0.9f) << "other slots keep their values";
    EXPECT_EQ(manager.AddFlare(), 3);
    EXPECT_EQ(manager.GetVisibility(*other)->size(), 4u);

    // Adding a camera again starts it over; removing forgets it.
    manager.AddCamera(*camera);
    EXPECT_EQ(*manager.GetVisibility(*camera), std::vector<float>(4, 0.0f));
    manager.RemoveCamera(*other);
    EXPECT_EQ(manager.GetVisibility(*other), nullptr);
    // Handles outside the slots change nothing.
    manager.UpdateFlare(9, 5, Vector3f(1, 1, 1), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1, 1);
    manager.RemoveFlare(-1);
    EXPECT_EQ(manager.GetFlares().size(), 4u);
}

// One flare is added per case, so the slot index equals the case index and a single render checks
// all of them.
TEST_F(FlareTest, OcclusionFadesInTwiceAsFastAsOut)
{
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 1);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    struct Case
    {
        const char* what;
        Vector3f position;
        bool directional;
        float expected;
    };
    // fadeSpeed 3, delta 0.1: +0.3 a frame towards 1, -0.15 towards 0.
    const Case cases[] = {
        {"inside the viewport", Vector3f(1, 0.5f, -5), false, 0.3f},
        {"at viewport x = 0", Vector3f(-2, 0, -5), false, 0.0f},
        {"at viewport x = 1", Vector3f(2, 0, -5), false, 0.0f},
        {"at viewport y = 1", Vector3f(0, 1, -5), false, 0.0f},
        {"beyond the far plane", Vector3f(0, 0, -101), false, 0.0f},
        {"directional, ahead whatever the far plane", Vector3f(0, 0, 1), true, 0.3f},
    };
    for (const Case& c : cases)
    {
        const int32_t handle = manager.AddFlare();
        manager.UpdateFlare(handle, 5, c.position, c.directional, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 3.0f);
    }
    Frame(0.1);
    // No ray test is installed yet, and the flares inside the viewport still fade in: a missing
    // ray test counts as an unblocked view.
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR((*manager.GetVisibility(*camera))[i], cases[i].expected, 1e-6f) << cases[i].what;

    // Now hidden by the ray test: the visible ones lose 0.15 a frame.
    FlareTestRaycast raycast;
    raycast.hit = true;
    SetIRaycast(&raycast);
    // The first flare goes 0.3, 0.15, 0, so two hidden frames bring it exactly back to dark.
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame(0.1);
        GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    }
    EXPECT_NEAR((*manager.GetVisibility(*camera))[0], 0.0f, 1e-6f);
    SetIRaycast(nullptr);
    // Five steps of 0.3 would add up to 1.5, which makes the cap at 1 visible. The next hidden
    // frame then starts from 1 and loses 0.15.
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.1);
        GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    }
    EXPECT_EQ((*manager.GetVisibility(*camera))[0], 1.0f) << "capped at 1";
    raycast.hit = true;
    SetIRaycast(&raycast);
    Frame(0.1);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_NEAR((*manager.GetVisibility(*camera))[0], 0.85f, 1e-6f);
    SetIRaycast(nullptr);
}

// Id 5 has no asset in this test, yet the rays are cast: visibility is worked out whether or not
// the flare has anything to draw.
TEST_F(FlareTest, RaysRunFromTheCameraPastTheIgnoredLayers)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10)); // the camera stands at z = 10
    camera->SetWorldToCameraMatrix(view);
    FlareTestRaycast raycast;
    SetIRaycast(&raycast);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    manager.UpdateFlare(manager.AddFlare(), 5, Vector3f(0, 0, 6), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1, 3);
    manager.UpdateFlare(manager.AddFlare(), 5, Vector3f(0, 0, 1), true, ColorRGBA(1, 1, 1, 1), 1, 0xF0, 1, 3);
    // Outside the viewport: no ray.
    manager.UpdateFlare(manager.AddFlare(), 5, Vector3f(9, 0, 6), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1, 3);
    manager.RenderFlares(view);
    ASSERT_EQ(raycast.casts.size(), 2u);
    const FlareTestRaycast::Cast& toPoint = raycast.casts[0];
    EXPECT_EQ(toPoint.ray.origin.z, 10.0f);
    EXPECT_EQ(toPoint.ray.direction.z, -1.0f);
    // The ray stops at the flare itself: from z = 10 to z = 6 is 4 units. A longer ray would let
    // objects behind the flare hide it.
    EXPECT_EQ(toPoint.distance, 4.0f);
    // The ignored layers are inverted into the cast's mask, so ignoring bits 1 and 2 (6) leaves
    // every other layer able to block.
    EXPECT_EQ(toPoint.mask, ~6u);
    const FlareTestRaycast::Cast& directional = raycast.casts[1];
    EXPECT_EQ(directional.ray.direction.z, -1.0f) << "against the light's direction";
    // A directional flare has no position to measure to, so the ray gets a fixed long range.
    EXPECT_EQ(directional.distance, 10000.0f);
    EXPECT_EQ(directional.mask, ~0xF0u);
    SetIRaycast(nullptr);
}

// The element counts are picked to hit the block limit, which is 64 quads here (256 vertices, 384
// indices), in different ways. The flares with no asset and off screen must add neither vertices
// nor draws.
TEST_F(FlareTest, QuadsAreWrittenInBlocksAndDrawnPerTexture)
{
    Texture2D& a = MakeFlareTexture(8, 8);
    Texture2D& b = MakeFlareTexture(16, 16);
    AddAsset(5, &a, 40);
    AddAsset(6, &b, 2);
    AddAsset(7, &a, 70);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    AddVisibleFlare(5, Vector3f(0, 0, -5));
    AddVisibleFlare(5, Vector3f(0.5f, 0, -5));
    AddVisibleFlare(6, Vector3f(0, 0.5f, -5));
    AddVisibleFlare(7, Vector3f(-0.5f, 0, -5));
    AddVisibleFlare(8, Vector3f(0, 0, -5)); // no asset
    const int32_t dark = AddVisibleFlare(5, Vector3f(0, 0, -5));
    manager.UpdateFlare(dark, 5, Vector3f(50, 0, -5), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1, 1000); // off screen
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    flareDevice.SetWorldMatrix(world);
    Frame(0.1);
    manager.RenderFlares(camera->GetWorldToCameraMatrix());

    // 40 | 40 + 2 | 70 over two blocks: a flare that does not fit starts
    // the next block, one larger than a block fills several.
    const std::vector<std::pair<uint32_t, uint32_t>> expectedJobs = {
        {160, 240}, {168, 252}, {256, 384}, {24, 36}};
    EXPECT_EQ(flareDevice.jobCounts, expectedJobs);
    ASSERT_EQ(flareDevice.chunks->draws.size(), 3u);
    // 40 + 40 + 2 + 70 = 152 quads. All blocks share one chunk, so each draw reports the full
    // vertex count and differs only in its index range.
    const uint32_t totalVertices = 4 * 152;
    const uint32_t firstQuads[] = {0, 80, 82};
    // Only neighbours with the same texture are joined: the two flares of 40 make one draw of 80,
    // but the 70 with that texture stay separate because the other texture comes between them.
    const uint32_t quads[] = {80, 2, 70};
    for (size_t i = 0; i < 3; ++i)
    {
        const KeptChunks::Draw& draw = flareDevice.chunks->draws[i];
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].stride, 24u);
        EXPECT_EQ(draw.ranges[0].vertexCount, totalVertices);
        // A quad's six 16-bit indices take 12 bytes, so the second draw starts at byte 80 x 12 =
        // 960.
        EXPECT_EQ(draw.ranges[0].firstIndexByte, firstQuads[i] * 12) << i;
        EXPECT_EQ(draw.ranges[0].indexCount, quads[i] * 6) << i;
    }
    // Indices address the whole chunk's vertices, block after block.
    const KeptChunks::Chunk& chunk = *flareDevice.chunks->chunks.back();
    const uint16_t expectedIndices[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(chunk.indices[size_t(i)], expectedIndices[i]);
    const size_t lastQuad = 151;
    // The last index is 151 x 4 + 3 = 607. Indices counted from the start of the last block would
    // end at 23 instead and draw the wrong quads.
    EXPECT_EQ(chunk.indices[lastQuad * 6 + 5], lastQuad * 4 + 3);
    // The last group's texture stays in the global properties.
    const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
    const int32_t offset = globals.GetTextureValueOffset(MaterialTestName("_FlareTexture"));
    ASSERT_GE(offset, 0);
    EXPECT_EQ(globals.GetTextureEntryAt(offset).texID, a.GetTextureID());
    // Drawn with the identity world matrix, the old one back afterwards.
    EXPECT_EQ(flareDevice.GetWorldMatrix().GetPosition(), Vector3f(1, 2, 3));
}

// Removes one condition at a time and ends with a case that does draw, which shows that the empty
// results before it came from the missing condition.
TEST_F(FlareTest, NothingIsDrawnWithoutCameraEntryShaderOrVisibility)
{
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 1);
    const int32_t handle = AddVisibleFlare(5, Vector3f(0, 0, -5));
    Frame(0.1);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(flareDevice.jobCounts.empty()) << "the camera has no flare layer";

    GetFlareManager().AddCamera(*camera);
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.SetInstanceID(0);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(flareDevice.jobCounts.empty()) << "no shader";
    // The flare is on screen, so a fade step would have raised this value. It stays 0 because the
    // shader is checked before visibility is updated.
    EXPECT_EQ((*GetFlareManager().GetVisibility(*camera))[0], 0.0f) << "nor any fading";

    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.SetInstanceID(flareShader->GetInstanceID());
    GetFlareManager().UpdateFlare(handle, 5, Vector3f(9, 0, -5), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1, 1000);
    Frame(0.1);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(flareDevice.jobCounts.empty()) << "off screen, visibility 0";
    GetFlareManager().UpdateFlare(handle, 5, Vector3f(0, 0, -5), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1, 1000);
    Frame(0.1);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_EQ(flareDevice.jobCounts.size(), 1u);
}

TEST_F(FlareTest, BrightnessTakesVisibilityAndFog)
{
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 1);
    // The view held by the lighting source is changed directly, and the colour below through the
    // element storage it points to, so neither needs another AddAsset.
    lighting.assets[5].useFog = true;
    assetElements[5][0].color = ColorRGBA(1, 1, 1, 1);
    lighting.fog = 0.75f;
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    const int32_t handle = manager.AddFlare();
    manager.UpdateFlare(handle, 5, Vector3f(0, 0, -5), false, ColorRGBA(1, 1, 1, 1), 1, 0, 0.8f, 5.0f);
    // One step at fade speed 5 gives 5 x 0.1 = 0.5, a partial value that keeps visibility apart
    // from the other factors.
    Frame(0.1); // visibility 0.5
    manager.RenderFlares(camera->GetWorldToCameraMatrix());
    // The fog factor is asked for once, with the signed camera-space z rather than a positive
    // distance.
    ASSERT_EQ(lighting.fogDistances, std::vector<float>{-5.0f});
    // b = 0.5 x 0.8 x (1 - 0.75) = 0.1, in gamma 0.3492: 89.
    const std::vector<FlareVertex> vertices = ChunkVertices(flareDevice.chunks->chunks.size() - 1);
    EXPECT_EQ(vertices[0].color, ColorRGBA32(89, 89, 89, 89));
}

TEST_F(FlareTest, FlareLayerHooksDrawOnlyForItsCamera)
{
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 1);
    AddVisibleFlare(5, Vector3f(0, 0, -5));
    Frame(0.1);
    // Clears the hooks first, so the checks for null below can only pass through what the install
    // call sets.
    SetRenderModuleHooks(nullptr);
    InstallHaloAndFlareHooks();
    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    ASSERT_NE(hooks.renderFlares, nullptr);
    ASSERT_NE(hooks.renderHalos, nullptr);
    // A camera without a game object has no flare layer.
    hooks.renderFlares(*camera, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(flareDevice.jobCounts.empty());
    SetRenderModuleHooks(nullptr);
}
} // namespace

namespace
{
// Uses real game objects, since a flare layer finds its camera on the object that owns it. The
// class is registered before the base SetUp so that MakeGameObject can create the component.
class FlareLayerTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
        CameraRenderTest::SetUp();
    }
};

TEST_F(FlareLayerTest, TheLayerAddsItsCameraWhileEnabled)
{
    // One slot exists before the layer wakes, so its camera must receive a list of length 1 rather
    // than an empty one.
    GetFlareManager().AddFlare();
    GameObject* owner = MakeGameObject("Lens", {Camera::kClassID, FlareLayer::kClassID}, false);
    auto& camera = *static_cast<Camera*>(owner->QueryComponentExactClassID(Camera::kClassID));
    auto& layer = *static_cast<FlareLayer*>(owner->QueryComponentExactClassID(FlareLayer::kClassID));
    EXPECT_EQ(GetFlareManager().GetVisibility(camera), nullptr) << "inactive";
    owner->Activate();
    ASSERT_NE(GetFlareManager().GetVisibility(camera), nullptr);
    EXPECT_EQ(GetFlareManager().GetVisibility(camera)->size(), 1u);
    // Disabling removes the camera's whole list, not just its values. Enabling adds the camera
    // anew, so its flares fade in from 0 again.
    layer.SetEnabled(false);
    EXPECT_EQ(GetFlareManager().GetVisibility(camera), nullptr);
    layer.SetEnabled(true);
    EXPECT_NE(GetFlareManager().GetVisibility(camera), nullptr);
}
} // namespace
