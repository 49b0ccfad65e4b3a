/*
 * Runs CullLights and its helper functions on small hand-placed scenes and compares the outcome
 * with numbers that can be worked out on paper. A typical test registers lights in
 * TestLightRegistry, culls them for a 90 degree camera at the origin looking down -z, and reads
 * the active light list from the fixture's results. Filtering, main light choice and screen
 * rectangles are also tested alone, without a cull. The shadow tests install a fake hook that
 * supplies the culling sphere and the caster answer. The camera's near and far planes lie at z =
 * -1 and z = -100, and the light positions are chosen around them.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Stands in for the shadow culling hook: it installs itself on construction and clears the hook on
// destruction, so two instances must not overlap. Tests set its fields to steer the answers, and
// it records the calls it receives.
class FakeShadowCulling : public LightShadowCulling
{
public:
    FakeShadowCulling() { SetLightShadowCulling(this); }
    ~FakeShadowCulling() override { SetLightShadowCulling(nullptr); }

    bool GetShadowCullingSphere(const CullResults&, Vector4f& out) const override
    {
        // The sphere is written even when the answer is false, so a caller has to go by the return
        // value.
        out = sphere;
        return hasSphere;
    }
    bool LightHasVisibleCasters(const CullResults&, const AABB&) const override { return casters; }
    void CullShadowCasters(CullResults&, int32_t first) const override { cullFirsts.push_back(first); }

    bool hasSphere = false;
    Vector4f sphere = {};
    bool casters = true;
    // Mutable because CullShadowCasters is const. Holds the first index passed by each call, so an
    // empty list means the hook was not called.
    mutable std::vector<int32_t> cullFirsts;
};

// Members are destroyed in reverse order: results drops its light references first, then the
// registry releases its lights, and the runtime goes last. Keep this order when adding members.
class LightCullingTest : public ::testing::Test
{
protected:
    // Culls into the same results every time, so a second call in one test also shows that the
    // previous lights are replaced.
    void Cull() { CullLights(view.camera, view.parameters, results); }

    RuntimeForTest runtime;
    TestLightRegistry registry;
    TestLightCamera view;
    CullResults results;
};

TEST_F(LightCullingTest, TheFilterSkipsLightsThatCannotLightTheCamerasLayers)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t bakeIndex, lightmappingMode;
        uint32_t mask;
        float intensity, range, spotAngle;
        bool kept;
        int32_t bakeState;
    };
    // Every light has culling mask 1, so a camera mask of 2 shares no layer with it. A bakeIndex
    // of 0 already counts as baked, and -1 as not baked. Mode 1 turns a baked light into a mixed
    // one, which is kept. The area light is reported as baked even with index -1. The intensity
    // limit is inclusive at 0.001. Points accept much smaller ranges than spots: 1e-4 passes for a
    // point while 0.0009 fails for a spot. NaN has to fail the filter although each comparison
    // with it is false.
    const Case cases[] = {
        {"point", kLightPoint, -1, 0, 1, 1, 1, 30, true, kLightBakeRealtime},
        {"area", kLightArea, -1, 0, 1, 1, 1, 30, false, kLightBakeBaked},
        {"baked, mode 0", kLightPoint, 0, 0, 1, 1, 1, 30, false, kLightBakeBaked},
        {"baked, mode 2", kLightPoint, 3, 2, 1, 1, 1, 30, false, kLightBakeBaked},
        {"baked, mode 1", kLightPoint, 0, 1, 1, 1, 1, 30, true, kLightBakeMixed},
        {"no shared layer", kLightPoint, -1, 0, 2, 1, 1, 30, false, kLightBakeRealtime},
        {"intensity just below", kLightPoint, -1, 0, 1, 0.0009f, 1, 30, false, kLightBakeRealtime},
        {"intensity at limit", kLightPoint, -1, 0, 1, 0.001f, 1, 30, true, kLightBakeRealtime},
        {"tiny point range", kLightPoint, -1, 0, 1, 1, 1e-9f, 30, false, kLightBakeRealtime},
        {"small point range", kLightPoint, -1, 0, 1, 1, 1e-4f, 30, true, kLightBakeRealtime},
        {"small spot range", kLightSpot, -1, 0, 1, 1, 0.0009f, 30, false, kLightBakeRealtime},
        {"small spot angle", kLightSpot, -1, 0, 1, 1, 1, 0.0009f, false, kLightBakeRealtime},
        {"directional, no range", kLightDirectional, -1, 0, 1, 1, 0, 0, true, kLightBakeRealtime},
        {"NaN intensity", kLightPoint, -1, 0, 1, std::numeric_limits<float>::quiet_NaN(), 1, 30, false,
         kLightBakeRealtime},
    };
    for (const Case& c : cases)
    {
        LightData light;
        light.type = c.type;
        light.bakeIndex = c.bakeIndex;
        light.lightmappingMode = c.lightmappingMode;
        light.cullingMask = 1;
        light.intensity = c.intensity;
        light.range = c.range;
        light.spotAngle = c.spotAngle;
        EXPECT_EQ(LightPassesFilter(light, c.mask), c.kept) << c.name;
        EXPECT_EQ(GetLightBakeState(light), c.bakeState) << c.name;
    }
}

TEST_F(LightCullingTest, TheMainLightIsTheFirstBrightestImportantLight)
{
    struct Case
    {
        const char* name;
        float intensities[3];
        int32_t shadowTypes[3];
        int32_t renderModes[3];
        int32_t count;
        int32_t main;
    };
    // The score is luminance times 16 for a light with shadows: in the shadow case 1 x 16 = 16
    // beats 15 and 10. In the skipped case the first light would score 5 x 16 = 80, but render
    // mode 2 rules it out and index 1 wins with 1. A tie keeps the earlier index. A score of 0
    // still beats having no light, so the black light is chosen.
    const Case cases[] = {
        {"none", {}, {}, {}, 0, -1},
        {"equal: the first", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 3, 0},
        {"brightest", {1, 3, 2}, {0, 0, 0}, {0, 0, 0}, 3, 1},
        {"shadows count 16 times", {10, 1, 15}, {0, 1, 0}, {0, 0, 0}, 3, 1},
        {"never important alone", {1}, {0}, {2}, 1, -1},
        {"never important skipped", {5, 1}, {1, 0}, {2, 1}, 2, 1},
        {"black light still counts", {0}, {0}, {0}, 1, 0},
    };
    for (const Case& c : cases)
    {
        LightData lights[3];
        // FindMainLight takes an array of pointers and a count; entries past c.count are filled in
        // but must not influence the result.
        const LightData* pointers[3];
        for (int i = 0; i < 3; ++i)
        {
            lights[i].color = Vector3f(1.0f, 1.0f, 1.0f);
            lights[i].intensity = c.intensities[i];
            lights[i].shadowType = c.shadowTypes[i];
            lights[i].renderMode = c.renderModes[i];
            pointers[i] = &lights[i];
        }
        EXPECT_EQ(FindMainLight(pointers, c.count), c.main) << c.name;
    }
    LightData green;
    green.color = Vector3f(0.0f, 1.0f, 0.0f);
    green.intensity = 2.0f;
    // Green weighs 0.59 in the luminance, so intensity 2 gives 1.18.
    EXPECT_FLOAT_EQ(GetLightLuminance(green), 1.18f);
}

TEST_F(LightCullingTest, DirectionalLightsComeFirstWithTheMainLightLeading)
{
    // The position is nonzero to show that it survives in worldPosition while the bounds stay
    // centred at the origin.
    LightData& dim = registry.Add(kLightDirectional, Vector3f(1, 2, 3));
    dim.intensity = 0.5f;
    dim.shadowType = 1;
    LightData& bright = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    bright.intensity = 2.0f;
    LightData& third = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    third.intensity = 0.1f;
    Cull();

    const ActiveLights& active = results.activeLights;
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_TRUE(active.anyLightCastsShadows);
    ASSERT_EQ(active.numDirLights, 3);
    ASSERT_EQ(active.lights.size(), 3u);
    // dim x16 for its shadows (8) beats bright (2).
    const LightData* order[] = {&dim, &bright, &third};
    for (size_t i = 0; i < 3; ++i)
    {
        const ActiveLight& l = active.lights[i];
        EXPECT_EQ(l.light, order[i]) << i;
        // castsShadows is set here even for the two lights without a shadow type, so it does not
        // by itself mean that a shadow map exists; shadowMapSlot tells that.
        EXPECT_TRUE(l.isOnScreen && l.castsShadows && !l.isOffScreen) << i;
        EXPECT_EQ(l.fade, 1.0f);
        // Directional lights are not part of the gathered spot and point list, hence no index into
        // it.
        EXPECT_EQ(l.lightIndex, -1);
        EXPECT_EQ(l.worldBounds.m_Center, Vector3f(0, 0, 0));
        // A directional light reaches everywhere, so its bounds are infinite and its screen
        // rectangles cover the full view.
        EXPECT_TRUE(std::isinf(l.worldBounds.m_Extent.x) && std::isinf(l.worldBounds.m_Extent.z));
        for (const Rectf& r : l.screenRects)
            EXPECT_TRUE(r.x == 0 && r.y == 0 && r.width == 1 && r.height == 1);
    }
    EXPECT_EQ(active.lights[0].worldPosition, Vector3f(1, 2, 3));
    // Only the shadowed directional light gets a shadow map.
    ASSERT_EQ(results.shadowCastingLights.size(), 1u);
    EXPECT_EQ(active.lights[0].shadowMapSlot, 0);
    EXPECT_EQ(active.lights[1].shadowMapSlot, -1);
}

TEST_F(LightCullingTest, WithoutAnImportantLightOrAnyLightThereIsNoMainLight)
{
    // Stale flags are planted first, because a cull that finds no lights must still reset them.
    results.activeLights.hasMainLight = true;
    results.activeLights.anyLightCastsShadows = true;
    Cull();
    EXPECT_FALSE(results.activeLights.hasMainLight);
    EXPECT_FALSE(results.activeLights.anyLightCastsShadows);
    EXPECT_TRUE(results.activeLights.lights.empty());

    // With no registry installed the cull finds nothing. The light is still linked, since Add goes
    // to the fixture's own manager and not through the global pointer.
    SetLightManager(nullptr);
    registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    Cull();
    EXPECT_TRUE(results.activeLights.lights.empty());

    SetLightManager(&registry.manager);
    // A light that is not important stays active and counted; it just cannot become the main
    // light.
    registry.lights.back()->renderMode = kLightRenderModeNotImportant;
    Cull();
    EXPECT_FALSE(results.activeLights.hasMainLight);
    EXPECT_EQ(results.activeLights.numDirLights, 1);
}

TEST_F(LightCullingTest, AnUnknownLightTypeIsReportedAndSkipped)
{
    LogCapture log;
    // Type 7 is none of the known kinds. The point light registered after it shows that one bad
    // entry does not stop the rest from being culled.
    registry.Add(7, Vector3f(0, 0, -10));
    registry.Add(kLightPoint, Vector3f(0, 0, -10));
    Cull();
    EXPECT_EQ(log.Count("Unsupported light type"), 1);
    EXPECT_TRUE(log.Contains("Unsupported light type", kConsoleError));
    ASSERT_EQ(results.activeLights.lights.size(), 1u);
    EXPECT_EQ(results.activeLights.lights[0].light, registry.lights[1]);
}

TEST_F(LightCullingTest, LightsJustOutsideTheViewFadeWithTheirDistance)
{
    // Beyond the far plane (z = -100) by d, radius 2.
    struct Case
    {
        float d;
        int32_t onScreen, offScreen;
        float fade;
    };
    // The fade is 1 - (d - radius) / radius, held at 1 while the sphere still reaches the plane.
    // With radius 2, d = 3 leaves a gap of 1 and gives 1 - 1/2 = 0.5, and d = 3.9 gives 1 - 1.9/2
    // = 0.05. At d = 4.1 the gap exceeds the radius, the fade would be negative, and the light is
    // dropped from the list.
    const Case cases[] = {
        {1.0f, 1, 0, 1.0f}, {2.002f, 0, 1, 0.999f}, {3.0f, 0, 1, 0.5f}, {3.9f, 0, 1, 0.05f}, {4.1f, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        // This registry replaces the fixture's for one pass, so each case sees a single light. The
        // active lights in results keep their own reference on it after the registry has gone,
        // until the next cull replaces them.
        TestLightRegistry lights;
        lights.Add(kLightPoint, Vector3f(0, 0, -100 - c.d), 2.0f);
        Cull();
        const ActiveLights& active = results.activeLights;
        EXPECT_EQ(active.numOnScreenPointLights, c.onScreen) << c.d;
        EXPECT_EQ(active.numOffScreenPointLights, c.offScreen) << c.d;
        ASSERT_EQ(active.lights.size(), static_cast<size_t>(c.onScreen + c.offScreen)) << c.d;
        if (active.lights.empty())
            continue;
        const ActiveLight& l = active.lights[0];
        EXPECT_NEAR(l.fade, c.fade, 1e-3f) << c.d;
        EXPECT_EQ(l.isOnScreen, c.onScreen == 1) << c.d;
        EXPECT_EQ(l.isOffScreen, c.offScreen == 1) << c.d;
        // Also expected when the sphere lies wholly beyond the far plane, as with d = 3, so the
        // flag covers more than spheres that straddle it.
        EXPECT_TRUE(l.intersectsFar) << c.d;
        if (c.offScreen == 1)
            EXPECT_TRUE(l.screenRects[0].width == 0 && l.screenRects[0].height == 0) << c.d;
    }
}

TEST_F(LightCullingTest, ScreenRectsCoverTheProjectedVolumeUnclamped)
{
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f position, forward;
        float range;
        bool valid;
        float x, y, width, height;
    };
    // At 90 degrees the half width of the view equals the depth. The point ahead has its nearest
    // face at depth 9, so it spans 0.5 +- 1/18, which is 4/9 to 5/9. The point at the right spans
    // x from 8 at depth 12 to 12 at depth 8, that is 5/6 to 1.25, beyond the edge at 1 because
    // nothing is clamped. The spot's base at depth 20 has half width 10, giving 0.25 to 0.75.
    const Case cases[] = {
        {"point ahead", kLightPoint, {0, 0, -10}, {}, 1, true, 4.0f / 9, 4.0f / 9, 1.0f / 9, 1.0f / 9},
        {"point past the right edge", kLightPoint, {10, 0, -10}, {}, 2, true, 5.0f / 6, 0.375f, 5.0f / 12, 0.25f},
        {"spot away from the camera", kLightSpot, {0, 0, -10}, {0, 0, -1}, 10, true, 0.25f, 0.25f, 0.5f, 0.5f},
        {"spot behind the camera", kLightSpot, {0, 0, 5}, {0, 0, 1}, 3, false, 0, 0, 0, 0},
        {"directional", kLightDirectional, {0, 0, -10}, {}, 1, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        LightData& light = c.type == kLightSpot ? registry.AddSpot(c.position, c.forward, c.range)
                                                : registry.Add(c.type, c.position, c.range);
        // Room for two views; the camera is not stereo and the checks read entry 0.
        LightScreenRect rects[2];
        CalculateLightScreenRect(light, view.camera, rects);
        // Where no rectangle can be given, valid is false and the rectangle is all zero.
        EXPECT_EQ(rects[0].valid, c.valid) << c.name;
        EXPECT_NEAR(rects[0].rect.x, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(rects[0].rect.y, c.y, 1e-5f) << c.name;
        EXPECT_NEAR(rects[0].rect.width, c.width, 1e-5f) << c.name;
        EXPECT_NEAR(rects[0].rect.height, c.height, 1e-5f) << c.name;
    }
}

TEST_F(LightCullingTest, SpotLightsThatCannotShowEndOffScreen)
{
    // Its cone starts beyond the far plane although its sphere reaches in.
    LightData& beyondFar = registry.AddSpot(Vector3f(0, 0, -120), Vector3f(0, 0, -1), 30.0f);
    Cull();
    // The light is counted among the on-screen spots although its own flag says otherwise below.
    // The counts give the sections of the list, so use isOnScreen to learn whether a light shows.
    ASSERT_EQ(results.activeLights.numOnScreenSpotLights, 1);
    const ActiveLight& far = results.activeLights.lights[0];
    EXPECT_EQ(far.light, &beyondFar);
    EXPECT_FALSE(far.isOnScreen);
    EXPECT_TRUE(far.isOffScreen);
    EXPECT_TRUE(far.screenRects[0].width == 0 && far.screenRects[0].height == 0 && far.screenRects[0].x == 0);
    EXPECT_TRUE(far.intersectsFar);

    // Its sphere reaches into the view, its cone lies behind the camera.
    beyondFar.cullingMask = 0;
    LightData& behind = registry.AddSpot(Vector3f(0, 0, 2), Vector3f(0, 0, 1), 3.0f);
    behind.spotSphereFactor = 2.0f;
    Cull();
    EXPECT_EQ(results.activeLights.numOnScreenSpotLights, 0);
    ASSERT_EQ(results.activeLights.numOffScreenSpotLights, 1);
    const ActiveLight& hidden = results.activeLights.lights[0];
    EXPECT_EQ(hidden.light, &behind);
    // Being off screen does not imply fading: this light keeps its full strength.
    EXPECT_EQ(hidden.fade, 1.0f);
    EXPECT_FALSE(hidden.isOnScreen);
    EXPECT_TRUE(hidden.intersectsNear);
}

TEST_F(LightCullingTest, ActiveLightsAreOrderedByKindAndVisibility)
{
    // Registered out of the expected order on purpose, with points before spots. The two lights at
    // z = -103 are 3 beyond the far plane with radius 2, near enough to stay as off-screen lights,
    // while the one at -200 is much too far.
    LightData& pointOn = registry.Add(kLightPoint, Vector3f(0, 0, -10));
    LightData& dir = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    LightData& spotOn = registry.AddSpot(Vector3f(0, 0, -10), Vector3f(0, 0, -1), 5.0f);
    LightData& pointNear = registry.Add(kLightPoint, Vector3f(0, 0, -103), 2.0f);
    LightData& spotNear = registry.AddSpot(Vector3f(0, 0, -103), Vector3f(0, 0, -1), 2.0f);
    registry.Add(kLightPoint, Vector3f(0, 0, -200), 2.0f); // culled
    Cull();

    const ActiveLights& active = results.activeLights;
    // Directional lights lead, then on-screen spots, on-screen points, off-screen spots and
    // off-screen points. The gathered list keeps registration order instead, so spotOn, registered
    // after pointOn, has index 1 there but comes before it here.
    const LightData* order[] = {&dir, &spotOn, &pointOn, &spotNear, &pointNear};
    const int32_t indices[] = {-1, 1, 0, 3, 2}; // in the gathered spot/point list
    ASSERT_EQ(active.lights.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(active.lights[i].light, order[i]) << i;
        EXPECT_EQ(active.lights[i].lightIndex, indices[i]) << i;
    }
    EXPECT_EQ(active.numDirLights, 1);
    EXPECT_EQ(active.numOnScreenSpotLights, 1);
    EXPECT_EQ(active.numOnScreenPointLights, 1);
    EXPECT_EQ(active.numOffScreenSpotLights, 1);
    EXPECT_EQ(active.numOffScreenPointLights, 1);
    ASSERT_EQ(active.boundingSpheres.size(), 5u);
    // A spot's bounding sphere is centred on its position, not on the middle of its cone.
    EXPECT_EQ(active.boundingSpheres[3].center, Vector3f(0, 0, -103));

    const ActiveLight& point = active.lights[2];
    EXPECT_EQ(point.worldBounds.m_Center, Vector3f(0, 0, -10));
    EXPECT_EQ(point.worldBounds.m_Extent, Vector3f(1, 1, 1));
    EXPECT_FALSE(point.intersectsNear || point.intersectsFar);
    const ActiveLight& spot = active.lights[1];
    // The cone runs from z = -10 to -15, so its centre is at -12.5 with half depth 2.5. With a
    // cone factor of 1 the base is as wide to each side as the range, which gives 5 in x and y.
    EXPECT_EQ(spot.worldBounds.m_Center, Vector3f(0, 0, -12.5f));
    EXPECT_EQ(spot.worldBounds.m_Extent, Vector3f(5, 5, 2.5f));
    EXPECT_EQ(spot.range, 5.0f);
}

TEST_F(LightCullingTest, ShadowsHereFollowTheShadowDistanceAndCullingSphere)
{
    FakeShadowCulling shadows;
    // A point light at depth 10, radius 1: its near edge at 9.
    struct Case
    {
        const char* name;
        float shadowDistance;
        bool enabled, hasSphere;
        Vector4f sphere;
        bool casters;
        bool expected;
    };
    // The first case has no visible casters and still casts, because that answer matters only when
    // there is a culling sphere. A near edge of 9 must be strictly below the shadow distance. The
    // touching sphere is 3 away, equal to the radii 2 + 1, and counts as overlapping; at 3.1 it no
    // longer does.
    const Case cases[] = {
        {"no culling sphere", 50, true, false, {}, false, true},
        {"near edge at the distance", 9, true, false, {}, true, false},
        {"shadows disabled", 50, false, false, {}, true, false},
        {"sphere touching", 50, true, true, {0, 0, -13, 2}, true, true},
        {"sphere too far", 50, true, true, {0, 0, -13.1f, 2}, true, false},
        {"no visible casters", 50, true, true, {0, 0, -10, 1}, false, false},
    };
    LightData& point = registry.Add(kLightPoint, Vector3f(0, 0, -10));
    point.shadowType = 1;
    for (const Case& c : cases)
    {
        view.camera.shadowDistance = c.shadowDistance;
        view.camera.shadowsEnabled = c.enabled;
        shadows.hasSphere = c.hasSphere;
        shadows.sphere = c.sphere;
        shadows.casters = c.casters;
        // Slots index this list, so it is emptied to let each case expect slot 0.
        results.shadowCastingLights.clear();
        Cull();
        ASSERT_EQ(results.activeLights.lights.size(), 1u);
        const ActiveLight& l = results.activeLights.lights[0];
        EXPECT_EQ(l.castsShadows, c.expected) << c.name;
        EXPECT_EQ(l.shadowMapSlot, c.expected ? 0 : -1) << c.name;
        // A realtime light stays on screen whether or not it casts shadows, unlike the mixed light
        // below.
        EXPECT_TRUE(l.isOnScreen) << c.name;
    }

    // A mixed-baked light without shadows here only lights from off screen,
    // also when the culling sphere takes its shadows away.
    point.bakeIndex = 0;
    point.lightmappingMode = 1;
    struct MixedCase
    {
        bool enabled, hasSphere;
        Vector4f sphere;
        bool onScreen;
    };
    // Shadows are lost in the second case because they are disabled, and in the fourth because the
    // sphere is 3.1 away from a light that it reaches only up to 3.
    const MixedCase mixed[] = {
        {true, false, {}, true},
        {false, false, {}, false},
        {true, true, {0, 0, -10, 1}, true},
        {true, true, {0, 0, -13.1f, 2}, false},
    };
    shadows.casters = true;
    for (const MixedCase& c : mixed)
    {
        view.camera.shadowsEnabled = c.enabled;
        shadows.hasSphere = c.hasSphere;
        shadows.sphere = c.sphere;
        Cull();
        const ActiveLight& l = results.activeLights.lights[0];
        EXPECT_EQ(l.isOnScreen, c.onScreen) << c.enabled << c.hasSphere;
        EXPECT_EQ(l.isOffScreen, !c.onScreen) << c.enabled << c.hasSphere;
        // Moving the light off screen also clears its rectangle, even though its volume lies in
        // the middle of the view.
        EXPECT_EQ(l.screenRects[0].width > 0, c.onScreen) << c.enabled << c.hasSphere;
    }
}

TEST_F(LightCullingTest, SpotAndPointShadowSlotsFollowTheDirectionalOnesWhenShadowsAreAllowed)
{
    FakeShadowCulling shadows;
    registry.Add(kLightDirectional, Vector3f(0, 0, 0)).shadowType = 1;
    registry.Add(kLightPoint, Vector3f(0, 0, -10)).shadowType = 2;
    registry.Add(kLightPoint, Vector3f(0, 0, -10)); // no shadow type
    for (bool allowed : {true, false})
    {
        view.camera.allowShadows = allowed;
        shadows.cullFirsts.clear();
        // Fresh results start with an empty shadow list, so the slot numbers of the two passes do
        // not add up.
        CullResults fresh;
        CullLights(view.camera, view.parameters, fresh);
        const ActiveLights& active = fresh.activeLights;
        ASSERT_EQ(active.lights.size(), 3u);
        // The directional light keeps its slot even when allowShadows is false; that switch
        // affects the spot and point lights.
        EXPECT_EQ(active.lights[0].shadowMapSlot, 0);
        EXPECT_EQ(active.lights[1].shadowMapSlot, allowed ? 1 : -1);
        EXPECT_EQ(active.lights[2].shadowMapSlot, -1);
        EXPECT_EQ(fresh.shadowCastingLights.size(), allowed ? 2u : 1u);
        // Casters are culled with one call that starts at index 1, the first entry after the
        // directional light. Without spot or point shadows the call is left out.
        EXPECT_EQ(shadows.cullFirsts, allowed ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
}

TEST_F(LightCullingTest, ActiveLightsHoldOneReferencePerHolder)
{
    LightData& point = registry.Add(kLightPoint, Vector3f(0, 0, -10));
    LightData& dir = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    {
        CullResults culled;
        CullLights(view.camera, view.parameters, culled);
        // One reference belongs to the registry and one to the active lights. A copy made with
        // CopyFrom adds its own and gives it back when it is destroyed.
        EXPECT_EQ(point.GetRefCount(), 2);
        {
            ActiveLights copy;
            copy.CopyFrom(culled.activeLights);
            EXPECT_EQ(copy.numOnScreenPointLights, 1);
            EXPECT_TRUE(copy.hasMainLight);
            EXPECT_EQ(dir.GetRefCount(), 3);
        }
        EXPECT_EQ(dir.GetRefCount(), 2);
        CullLights(view.camera, view.parameters, culled); // culling again replaces the lights
        // Still 2: the references of the earlier cull are released when its lights are replaced,
        // so repeated culls do not pile them up.
        EXPECT_EQ(point.GetRefCount(), 2);
    }
    EXPECT_EQ(point.GetRefCount(), 1);
    EXPECT_EQ(dir.GetRefCount(), 1);
}

TEST_F(LightCullingTest, TheGlobalMainLightIsChosenAmongAllDirectionalLights)
{
    // An empty registry gives null. No camera is passed, so neither view nor layers take part in
    // this choice.
    EXPECT_EQ(FindGlobalMainLight(registry.manager, false), nullptr);
    // Brighter than the directional lights, but a point light is not a candidate.
    registry.Add(kLightPoint, Vector3f(0, 0, 0)).intensity = 10.0f;
    LightData& baked = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    baked.intensity = 3.0f;
    baked.bakeIndex = 0;
    LightData& realtime = registry.Add(kLightDirectional, Vector3f(0, 0, 0));
    EXPECT_EQ(FindGlobalMainLight(registry.manager, false), &baked);
    // Passing true leaves the baked light out, so the realtime one wins although the baked one was
    // preferred before.
    EXPECT_EQ(FindGlobalMainLight(registry.manager, true), &realtime);
}

TEST_F(LightCullingTest, TheRegistryKeepsLinkOrderAndUnlinksOnDestruction)
{
    LightData a, b, c;
    LightManager manager;
    LightListNode na(&a), nb(&b);
    {
        // Lives in an inner scope so that its destructor runs while it is still linked; the node
        // must take itself out of the list, leaving 2.
        LightListNode nc(&c);
        manager.AddLight(na);
        manager.AddLight(nb);
        manager.AddLight(nc);
        // Adding a linked node again moves it and makes no duplicate: a, b, c becomes b, c, a and
        // the count stays 3.
        manager.AddLight(na); // moves to the end
        EXPECT_EQ(manager.GetLightCount(), 3);
        const LightData* expected[] = {&b, &c, &a};
        int i = 0;
        for (const LightListNode* n = manager.First(); n != nullptr; n = manager.Next(*n))
            EXPECT_EQ(n->GetData(), expected[i++]);
    }
    EXPECT_EQ(manager.GetLightCount(), 2);
    manager.RemoveLight(nb);
    EXPECT_FALSE(nb.IsInList());
    EXPECT_EQ(manager.GetLightCount(), 1);
    EXPECT_EQ(manager.First()->GetData(), &a);

    // A node linked into another registry leaves this one.
    {
        LightManager other;
        other.AddLight(na);
        EXPECT_EQ(manager.GetLightCount(), 0);
        EXPECT_EQ(manager.First(), nullptr);
        EXPECT_EQ(other.GetLightCount(), 1);
        other.AddLight(nb);
        EXPECT_EQ(other.GetLightCount(), 2);
    }
    // Destroying the other registry unlinks the nodes still in it, so they hold no pointer into it
    // and can join another list.
    EXPECT_FALSE(na.IsInList());
    manager.AddLight(na);
    EXPECT_EQ(manager.GetLightCount(), 1);
}
} // namespace
