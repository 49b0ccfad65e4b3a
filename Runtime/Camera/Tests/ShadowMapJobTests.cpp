/*
 * Feeds hand-built lights and settings to the steps of the shadow map job and checks the numbers
 * that come out: cascade splits, map size, format, memory budget and matrices. The projection
 * tests share a fixture that owns a light and a header. Directional tests call SetUpDirectional
 * before ComputeShadowMapMatrices, because the matrix step works from the splits, size and casters
 * left in the header and writes matrices, spheres and cascade bits back into it.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// A light record and a header over it, freed together.
struct HeaderFixture
{
    explicit HeaderFixture(int32_t type, const ShadowCameraValues& camera = MakeShadowTestCamera())
    {
        light = KavelNew<LightData>(kMemRenderer);
        light->type = type;
        PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, cull);
        header = KavelNew<ShadowMapJobHeader>(kMemTempJobAlloc, *light, cull);
    }
    // The header holds its own reference to the light, so it goes first and the fixture's
    // reference is dropped last.
    ~HeaderFixture()
    {
        ReleaseShadowMapJobHeader(header);
        light->ReleaseWithLabel(kMemRenderer);
    }
    // A directional light looking down, the header set for cascades.
    void SetUpDirectional(int32_t cascades, int32_t projection, int32_t size = 1024)
    {
        Vector3f forward = Normalize(Vector3f(0.3f, -1.0f, -0.2f));
        // Forward is not parallel to z, so this cross product has a length to normalize; forward x
        // right then completes a unit basis.
        const Vector3f right = Normalize(Cross(Vector3f(0, 0, 1), forward));
        light->worldMatrix.SetPositionAndBasis(Vector3f(0, 20, 0), right, Cross(forward, right), forward);
        ShadowMapSettings settings;
        settings.useCascadedShadowMaps = true;
        settings.shadowCascades = cascades;
        ComputeShadowCascadeSplits(kLightDirectional, false, cull.nearClip, cull.shadowDistance, settings, *header);
        header->shadowProjection = projection;
        header->stableFitProjection = cull.shadowProjection;
        header->stableFitCameraToWorld = cull.cameraToWorld;
        header->width = size;
        // Two cascades get a map of 1024 x 512, room for two square 512 tiles. One or four
        // cascades fill a square.
        header->height = cascades == 2 ? size / 2 : size;
        header->lightDirection = forward;
        header->lightType = kLightDirectional;
        // w holds a squared radius, so minus infinity is below any computed one until the matrix
        // step writes the sphere.
        for (int i = 0; i < 4; ++i)
            header->splitSpheres[i] = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
        AddCaster(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)));
        AddCaster(AABB(Vector3f(5, 0, -40), Vector3f(1, 1, 1)));
        receivers = MinMaxAABB(Vector3f(-30, -1, -50), Vector3f(30, 1, 0));
        header->casterBounds = &receivers;
    }
    void AddCaster(const AABB& box)
    {
        // The entry keeps a pointer to the box. A fixed array never moves its elements, but it
        // limits the fixture to eight casters, and a fixture must not be copied or moved once it
        // has some.
        boxes[casterCount] = box;
        header->casters.push_back(CasterEntry{&boxes[casterCount], 0.0f, casterCount, 1, 0, 1});
        ++casterCount;
        for (int i = 0; i < 3; ++i)
        {
            // The minimum starts at infinity, so the first box replaces it. The two casters of
            // SetUpDirectional leave it at (-1, -1, -41).
            header->casterBoundsMin[i] = std::min(header->casterBoundsMin[i], box.GetMin()[i]);
            header->casterBoundsMax[i] = std::max(header->casterBoundsMax[i], box.GetMax()[i]);
        }
    }

    LightData* light;
    ShadowCasterCullContext cull;
    ShadowMapJobHeader* header;
    AABB boxes[8];
    int32_t casterCount = 0;
    MinMaxAABB receivers;
};

// The comparison is exact, so a tiny leftover or a NaN makes the matrix count as not zero.
bool IsZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(ShadowMapJob, CascadeSplits)
{
    RuntimeForTest runtime;
    HeaderFixture f(kLightDirectional);
    ShadowMapSettings settings;
    settings.useCascadedShadowMaps = true;
    settings.shadowCascades = 4;
    ComputeShadowCascadeSplits(kLightDirectional, false, 0.3f, 50.0f, settings, *f.header);
    ASSERT_EQ(f.header->cascadeCount, 4);
    // Each cascade is twice as long as the one before: the 49.7 units are cut into 15 parts and
    // shared out 1, 2, 4, 8. The second split is 0.3 + 49.7 * 3 / 15 = 10.24.
    const float expected4[5] = {0.3f, 3.61333f, 10.24f, 23.49333f, 50.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(f.header->splitDistances[i], expected4[i], 1e-4f) << i;

    settings.shadowCascades = 2;
    ComputeShadowCascadeSplits(kLightDirectional, false, 0.3f, 50.0f, settings, *f.header);
    ASSERT_EQ(f.header->cascadeCount, 2);
    EXPECT_NEAR(f.header->splitDistances[1], 0.3f + 49.7f / 3.0f, 1e-4f);
    // Ends past the last cascade keep growing, each 1.01 times the one before: 50, 50.5, 51.005.
    // They also replace what the four-cascade call left in the same header, where this slot held
    // 23.49333.
    EXPECT_NEAR(f.header->splitDistances[3], 50.5f, 1e-4f);
    EXPECT_NEAR(f.header->splitDistances[4], 51.005f, 1e-4f);
    // The fraction is itself 1.01. Worked back from the distance it would be 50.2 / 49.7 =
    // 1.01006, outside the tolerance.
    EXPECT_NEAR(f.header->splitFractions[3], 1.01f, 1e-6f);

    // Orthographic cameras, tiers without cascades and other lights: one.
    settings.shadowCascades = 4;
    // Each of the three calls has a single reason to refuse cascades, and the header is reused, so
    // the count has to be written every time.
    ComputeShadowCascadeSplits(kLightDirectional, true, 0.3f, 50.0f, settings, *f.header);
    EXPECT_EQ(f.header->cascadeCount, 1);
    ComputeShadowCascadeSplits(kLightSpot, false, 0.3f, 50.0f, settings, *f.header);
    EXPECT_EQ(f.header->cascadeCount, 1);
    settings.useCascadedShadowMaps = false;
    ComputeShadowCascadeSplits(kLightDirectional, false, 0.3f, 50.0f, settings, *f.header);
    EXPECT_EQ(f.header->cascadeCount, 1);
    EXPECT_EQ(f.header->splitDistances[1], 50.0f);
}

TEST(ShadowMapJob, MapSizes)
{
    struct Case
    {
        int32_t type;
        int32_t custom;
        int32_t shift;
        float w, h, W, H;
        int32_t cascades;
        float videoMB;
        int32_t maxTexture;
        int32_t width, height;
    };
    // A custom size rounds up to a power of two and ignores the shift: 300 gives 512 despite a
    // shift of 2. Tiny views stop at 16 for a spot and at 32 for a directional light. From 480 to
    // 479 MB the directional result drops from 4096 to 2048, and a smaller maximum texture size
    // lowers it further. With two cascades the height is half the width.
    const Case cases[] = {
        {kLightSpot, 300, 2, 0.1f, 0.1f, 800, 600, 1, 512, 4096, 512, 512},
        {kLightSpot, 700, 3, 0.1f, 0.1f, 800, 600, 1, 512, 4096, 1024, 1024},
        {kLightPoint, 0, 0, 0.25f, 0.4f, 800, 600, 1, 512, 4096, 256, 256},
        {kLightArea, 0, 0, 1.0f, 1.0f, 800, 600, 1, 512, 4096, 128, 128},
        {kLightSpot, 0, 3, 0.001f, 0.001f, 800, 600, 1, 512, 4096, 16, 16},
        {kLightDirectional, 0, 3, 0, 0, 4, 4, 1, 512, 4096, 32, 32},
        {kLightDirectional, 0, 0, 0, 0, 1136, 640, 1, 480, 8192, 4096, 4096},
        {kLightDirectional, 0, 0, 0, 0, 1136, 640, 1, 479, 8192, 2048, 2048},
        {kLightDirectional, 0, 0, 0, 0, 1136, 640, 1, 480, 1024, 1024, 1024},
        {kLightDirectional, 0, 2, 0, 0, 1136, 640, 2, 480, 8192, 2048, 1024},
        {kLightSpot, 0, 0, 1.0f, 1.0f, 1136, 640, 1, 479, 8192, 1024, 1024},
        {kLightPoint, 0, 0, 1.0f, 1.0f, 1136, 640, 1, 480, 8192, 512, 512}, // the cube maximum
    };
    for (const Case& c : cases)
    {
        ShadowMapSettings settings;
        settings.videoMemoryMB = c.videoMB;
        settings.maxTextureSize = c.maxTexture;
        // Lower than the 1024 that the full-view spot gets, so the last row shows this limit
        // binding point lights and not spots.
        settings.maxCubemapSize = 512;
        int32_t width = 0;
        int32_t height = 0;
        ComputeShadowMapSize(c.type, c.custom, c.shift, c.w, c.h, c.W, c.H, c.cascades, settings, width, height);
        EXPECT_EQ(width, c.width) << c.type << " " << c.W << " " << c.videoMB;
        EXPECT_EQ(height, c.height) << c.type << " " << c.W << " " << c.videoMB;
    }
}

TEST(ShadowMapJob, FormatChoice)
{
    ShadowMapSettings settings;
    EXPECT_EQ(ChooseShadowMapFormat(kLightSpot, settings), 3);
    settings.hasNativeShadowMaps = false;
    EXPECT_EQ(ChooseShadowMapFormat(kLightDirectional, settings), 1);

    // Support flags are added below and never cleared, so each step shows the new format winning
    // over the earlier ones: 14 before 12 before 15. With none supported a point light gets -1.
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), -1);
    settings.renderTextureFormatSupported[15] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), 15);
    settings.renderTextureFormatSupported[12] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), 12);
    settings.renderTextureFormatSupported[14] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), 14);
    // 12, 14 and 15 are still flagged here but no longer count; a point light now has to have
    // format 0.
    settings.openGLESLevels = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), -1);
    settings.renderTextureFormatSupported[0] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), 0);
    settings.hasCubemapRenderTextures = false;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, settings), -1);
}

TEST(ShadowMapJob, MemoryBudgetHalvesUntilTheMapFits)
{
    // Native shadow maps hold depth only: 2 bytes a texel.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so the old value is put back at the end.
    // The checks are EXPECTs, which do not leave the test early and skip that.
    const bool savedShadowMaps = caps.hasShadowMaps;
    caps.hasShadowMaps = true;
    ShadowMapSettings settings;
    // Plenty: nothing changes, even with gigabytes of counters in 64 bits.
    settings.videoMemoryMB = 8192.0f;
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int.
    settings.graphicsBytesInUse = int64_t(3) << 30;
    int32_t width = 2048;
    int32_t height = 2048;
    ApplyShadowMapMemoryBudget(kRTFormatShadowmap, false, settings, width, height);
    EXPECT_EQ(width, 2048);

    // 1 MB of video memory, 300 KB of budget: a 2048 map (8 MB of depth) halves to 256 (128 KB).
    settings.videoMemoryMB = 1.0f;
    settings.graphicsBytesInUse = 0;
    // Width and height are both input and output, so this starts from the 2048 that the call above
    // left alone. At 512 the map still needs 512 KB, over the budget, hence one more halving.
    ApplyShadowMapMemoryBudget(kRTFormatShadowmap, false, settings, width, height);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);

    // Nothing free: the halving stops after the step that began under 10 pixels.
    settings.graphicsBytesInUse = int64_t(2) << 20;
    // With 2 MB in use out of 1 MB no size can fit. The sizes run 64, 32, 16, 8, 4, and the step
    // from 8 is the last because 8 is under 10.
    width = 64;
    height = 64;
    ApplyShadowMapMemoryBudget(kRTFormatShadowmap, false, settings, width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    caps.hasShadowMaps = savedShadowMaps;
}

TEST(ShadowMapJob, HeaderHoldsOneLightReferenceAndStartsCleared)
{
    RuntimeForTest runtime;
    LightData* light = KavelNew<LightData>(kMemRenderer);
    ShadowCasterCullContext cull;
    PrepareShadowCasterCullContext(MakeShadowTestCamera(), nullptr, -1, nullptr, cull);
    auto* header = KavelNew<ShadowMapJobHeader>(kMemTempJobAlloc, *light, cull);
    // One reference is the test's and one the header's; releasing the header must give back
    // exactly its own.
    EXPECT_EQ(light->GetRefCount(), 2);
    EXPECT_EQ(header->format, 3);
    EXPECT_EQ(header->lightDirection.z, 1.0f);
    // Starting at infinity lets std::min take the first caster's bounds without a special case.
    EXPECT_EQ(header->casterBoundsMin.x, std::numeric_limits<float>::infinity());
    for (const Matrix4x4f& m : header->worldToShadow)
        EXPECT_TRUE(IsZero(m));
    ReleaseShadowMapJobHeader(header);
    EXPECT_EQ(light->GetRefCount(), 1);
    light->ReleaseWithLabel(kMemRenderer);
}

TEST(ShadowMapJob, SpotAndPointProjections)
{
    RuntimeForTest runtime;
    HeaderFixture spot(kLightSpot);
    spot.light->range = 20.0f;
    spot.light->shadowNearPlane = 0.05f;
    spot.light->spotAngle = 90.0f;
    spot.light->worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    // The fixture built the header before the light got these values, so the header's own fields
    // are filled in by hand.
    spot.header->lightRange = 20.0f;
    spot.header->lightShadowNearPlane = 0.05f;
    spot.header->lightType = kLightSpot;
    ComputeShadowMapMatrices(*spot.header);
    Matrix4x4f expectedView;
    // The light shines along its local +z while view space looks down -z, so z flips after the
    // move into light space: a point 10 units ahead ends at z = -10.
    expectedView.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    expectedView = expectedView * worldToLocal;
    EXPECT_TRUE(CompareApproximately(spot.header->spotView, expectedView, 1e-6f));
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    GetProjectionNearFar(spot.header->spotProjection, false, nearPlane, farPlane);
    // The near plane of 0.05 comes out as 0.1, and so does the point light's 0 further down.
    EXPECT_NEAR(nearPlane, 0.1f, 1e-5f);
    EXPECT_NEAR(farPlane, 20.0f, 1e-3f);
    // The spot's axis lands in the middle of the map.
    const Vector3f ahead = Vector3f(1, 2, 3 + 10);
    const Matrix4x4f& m = spot.header->worldToShadow[0];
    // MultiplyPoint3 leaves out the perspective divide, so w is taken from the matrix's bottom
    // row. Map coordinates run from 0 to 1, which puts the axis at 0.5.
    const float w = m.Get(3, 0) * ahead.x + m.Get(3, 1) * ahead.y + m.Get(3, 2) * ahead.z + m.Get(3, 3);
    EXPECT_NEAR(m.MultiplyPoint3(ahead).x / w, 0.5f, 1e-5f);

    HeaderFixture point(kLightPoint);
    point.header->lightRange = 10.0f;
    point.header->lightType = kLightPoint;
    point.header->lightShadowNearPlane = 0.0f;
    point.header->lightPosition = Vector3f(0, 5, 0);
    ComputeShadowMapMatrices(*point.header);
    const Matrix4x4f& view = point.header->cubeFaceView[2]; // +Y
    // The last row turns world +Y into view -z, the direction a view looks in. The light's
    // position affects only the fourth column, which is not compared here.
    const float rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(view.Get(r, c), rows[r][c]);
    EXPECT_EQ(point.header->cubeFaceDirection[2].y, 1.0f);
    GetProjectionNearFar(point.header->cubeFaceProjection[2], false, nearPlane, farPlane);
    EXPECT_NEAR(nearPlane, 0.1f, 1e-5f);
    // For the point light the far plane lies past the range, 10.1 for 10, while the spot's stayed
    // at its range of 20.
    EXPECT_NEAR(farPlane, 10.1f, 1e-3f);
    EXPECT_NEAR(point.header->cubeFaceProjection[2].Get(0, 0), 1.0f, 1e-6f); // 90 degrees
}

TEST(ShadowMapJob, DirectionalCascadesTilesAndSpheres)
{
    RuntimeForTest runtime;
    HeaderFixture f(kLightDirectional);
    f.SetUpDirectional(4, kShadowProjectionStableFit);
    ComputeShadowMapMatrices(*f.header);
    EXPECT_EQ(f.header->columns, 2);
    EXPECT_EQ(f.header->rows, 2);
    for (int s = 0; s < 4; ++s)
    {
        ASSERT_TRUE(f.header->cascades[s].enabled) << s;
        const float r = f.header->cascades[s].sphereRadius;
        EXPECT_NEAR(f.header->splitSpheres[s].w, r * r, 1e-3f * r * r);
        // The tile's matrix is the cascade's, scaled by a half and moved to its tile.
        const int column = s % 2;
        const int row = s / 2;
        const Matrix4x4f& tile = f.header->worldToShadow[s];
        const Matrix4x4f& cascade = f.header->cascades[s].shadowMatrix;
        for (int c = 0; c < 4; ++c)
        {
            // The tile offset multiplies the w row, so it holds after a divide by w as well. In
            // tile 3, column 1 and row 1, an x of 0.5 becomes 0.25 + 0.5 = 0.75.
            EXPECT_NEAR(tile.Get(0, c), 0.5f * cascade.Get(0, c) + 0.5f * column * cascade.Get(3, c), 1e-5f);
            EXPECT_NEAR(tile.Get(1, c), 0.5f * cascade.Get(1, c) + 0.5f * row * cascade.Get(3, c), 1e-5f);
        }
    }
    // Casters far from a cascade's sphere lose its bit, and each is in some cascade.
    EXPECT_NE(f.header->casters[0].visibleCascades, 0);
    EXPECT_NE(f.header->casters[1].visibleCascades, 0);
    // Bit s stands for cascade s. The cascades end near 3.6, 10.2, 23.5 and 50, so the box at z =
    // -40 belongs to the last, bit value 8, and is far from the first, bit value 1.
    EXPECT_EQ(f.header->casters[1].visibleCascades & 1, 0);
    EXPECT_NE(f.header->casters[1].visibleCascades & 8, 0);

    HeaderFixture close(kLightDirectional);
    close.SetUpDirectional(1, kShadowProjectionCloseFit);
    ComputeShadowMapMatrices(*close.header);
    ASSERT_TRUE(close.header->cascades[0].enabled);
    // A squared radius of 1e18 is a radius of 1e9, so a test against this sphere passes for
    // anything in an ordinary scene.
    EXPECT_FLOAT_EQ(close.header->splitSpheres[0].w, 1e18f);
    // Unused slots copy the lowest enabled one.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(CompareApproximately(close.header->worldToShadow[i], close.header->worldToShadow[0], 0.0f));
    EXPECT_EQ(close.header->casters[0].visibleCascades, 1);
}

TEST(ShadowMapJob, DisabledCascadesGetZeroTiles)
{
    RuntimeForTest runtime;
    // A shadow distance at the near plane leaves no range to cover.
    HeaderFixture f(kLightDirectional, MakeShadowTestCamera(60.0f, 0.3f, 1000.0f, 0.3f, kShadowProjectionCloseFit));
    f.SetUpDirectional(2, kShadowProjectionCloseFit);
    ComputeShadowMapMatrices(*f.header);
    for (int s = 0; s < 2; ++s)
        EXPECT_FALSE(f.header->cascades[s].enabled);
    // With no enabled cascade there is none to copy from, so slots 2 and 3 are zero too.
    for (const Matrix4x4f& m : f.header->worldToShadow)
        EXPECT_TRUE(IsZero(m));
}

TEST(ShadowMapJob, StableFitSnapsToTexelsSoSmallCameraMovesChangeNothing)
{
    RuntimeForTest runtime;
    HeaderFixture first(kLightDirectional);
    first.SetUpDirectional(1, kShadowProjectionStableFit);
    ComputeShadowMapMatrices(*first.header);
    const CascadeViewRecord& a = first.header->cascades[0];
    ASSERT_TRUE(a.enabled);
    const Vector3f right = a.lightMatrix.GetAxisX();
    const Vector3f up = a.lightMatrix.GetAxisY();
    const Vector3f origin = a.lightMatrix.GetPosition();
    // The origin's right and up coordinates are whole texels.
    const double rx = std::fmod(double(Dot(origin, right)), double(a.texelSizeX));
    const double uy = std::fmod(double(Dot(origin, up)), double(a.texelSizeY));
    EXPECT_TRUE(std::fabs(rx) < 0.02 * a.texelSizeX || std::fabs(std::fabs(rx) - a.texelSizeX) < 0.02 * a.texelSizeX);
    EXPECT_TRUE(std::fabs(uy) < 0.02 * a.texelSizeY || std::fabs(std::fabs(uy) - a.texelSizeY) < 0.02 * a.texelSizeY);

    // The texel's middle: move the sphere there, then 0.3 texel across it.
    const double centerAlong = Dot(a.sphereCenter, right);
    // With a texel of 0.1 and the center at 0.234, floor gives 2, the middle is 0.25 and the move
    // is 0.016.
    const double toMiddle = a.texelSizeX * (std::floor(centerAlong / a.texelSizeX) + 0.5) - centerAlong;
    Matrix4x4f results[2];
    for (int i = 0; i < 2; ++i)
    {
        // The two cameras put the center at 0.35 and 0.65 of the same texel, so rounding down
        // gives both the same origin. Started near a texel's edge, the same move could cross it
        // and shift the map by a whole texel.
        const double shift = toMiddle + (i == 0 ? -0.15 : 0.15) * a.texelSizeX;
        ShadowCameraValues camera = MakeShadowTestCamera();
        // Moving along the light's right axis leaves the sphere's up coordinate unchanged. The
        // position, the inverse and the clip matrix derive from this matrix and have to follow it.
        camera.cameraToWorld.SetTranslate(right * float(shift));
        camera.position = camera.cameraToWorld.GetPosition();
        camera.cameraToWorld.InvertAffine(camera.worldToCamera);
        camera.worldToClip = camera.projection * camera.worldToCamera;
        HeaderFixture moved(kLightDirectional, camera);
        moved.SetUpDirectional(1, kShadowProjectionStableFit);
        ComputeShadowMapMatrices(*moved.header);
        // Copied out, because the fixture and its header are gone at the end of each pass.
        results[i] = moved.header->cascades[0].viewProjection;
    }
    EXPECT_TRUE(CompareApproximately(results[0], results[1], 1e-4f));
}
