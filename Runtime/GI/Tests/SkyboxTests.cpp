/*
 * Checks the sky from geometry to lighting: cube and sphere vertices, camera-dependent matrices,
 * the choice of mesh and passes, and the built-in shader values for the sun. The mesh, matrix and
 * pass tests call free functions and compare plain results. The lighting test needs a fixture that
 * installs a fake device, the shader keywords and the shared pass context, and then reads back by
 * name what the setup wrote.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderValues.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST(SkyboxMeshes, TheCubeHasOneFacePerPass)
{
    SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
    BuildSkyboxCubeVertices(cube);
    // 864 bytes is 36 vertices of 24: three position floats, two uv floats and a 32-bit colour.
    EXPECT_EQ(sizeof cube, 864u);
    // A face takes six consecutive vertices as two triangles, with no index buffer: face 1 starts
    // at vertex 6, face 2 at 12, and vertex 3 repeats the corner of vertex 0.
    struct Case
    {
        int32_t vertex;
        Vector3f position;
        Vector2f uv;
    } cases[] = {
        {0, Vector3f(-1, 1, 1), Vector2f(0, 1)},   {1, Vector3f(1, 1, 1), Vector2f(1, 1)},
        {2, Vector3f(1, -1, 1), Vector2f(1, 0)},   {3, Vector3f(-1, 1, 1), Vector2f(0, 1)},
        {5, Vector3f(-1, -1, 1), Vector2f(0, 0)},  {6, Vector3f(1, 1, -1), Vector2f(0, 1)},
        {12, Vector3f(1, 1, 1), Vector2f(0, 1)},   {20, Vector3f(-1, -1, 1), Vector2f(1, 0)},
        {24, Vector3f(-1, 1, -1), Vector2f(0, 1)}, {35, Vector3f(-1, -1, -1), Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(cube[c.vertex].position, c.position) << c.vertex;
        EXPECT_EQ(cube[c.vertex].uv.x, c.uv.x) << c.vertex;
        EXPECT_EQ(cube[c.vertex].uv.y, c.uv.y) << c.vertex;
        EXPECT_EQ(cube[c.vertex].color, 0xFFFFFFFFu);
    }
}

TEST(SkyboxMeshes, TheSphereIsUnitAndDenserAtTheHorizon)
{
    std::vector<SkyboxSphereVertex> sphere;
    BuildSkyboxSphereVertices(sphere);
    ASSERT_EQ(sphere.size() % 3, 0u);
    EXPECT_GT(sphere.size() / 3, 512u);
    for (const SkyboxSphereVertex& v : sphere)
    {
        EXPECT_NEAR(Dot(v.position, v.position), 1.0f, 1e-5f);
        EXPECT_EQ(v.uv, v.position);
    }
    // A triangle counts when all its corners lie in the zone. On a unit sphere the band up to |y|
    // = 0.25 and the two caps from |y| = 0.75 have the same area, pi, so a higher count means
    // smaller triangles.
    int32_t horizon = 0, poles = 0;
    for (size_t i = 0; i < sphere.size(); i += 3)
    {
        float lo = 1, hi = 0;
        for (size_t k = 0; k < 3; ++k)
        {
            lo = std::min(lo, std::fabs(sphere[i + k].position.y));
            hi = std::max(hi, std::fabs(sphere[i + k].position.y));
        }
        horizon += hi <= 0.25f ? 1 : 0;
        poles += lo >= 0.75f ? 1 : 0;
    }
    EXPECT_GT(horizon, poles);
}

TEST(SkyboxDrawing, MatricesFollowTheCamera)
{
    Matrix4x4f projection;
    projection.SetIdentity();
    // A value other than 1 tells the camera modes apart: perspective keeps the 2, orthographic
    // ends with 1.
    projection.Get(0, 0) = 2.0f;
    Matrix4x4f world, sky;
    ComputeSkyboxMatrices(Vector3f(1, 2, 3), 0.5f, 100.0f, false, projection, world, sky);
    EXPECT_EQ(world.Get(0, 0), 1000.0f);
    EXPECT_EQ(world.Get(2, 2), 1000.0f);
    EXPECT_EQ(world.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(sky.Get(0, 0), 2.0f);
    // These terms keep depth just short of the far plane. At distance d, taking w as d, depth is
    // about 0.999999 - 0.01 / d: 0.999989 at d = 1000, and -1 at d = 0.005, which is the near
    // distance scaled by 0.01.
    EXPECT_FLOAT_EQ(sky.Get(2, 2), -0.999999f);
    EXPECT_EQ(sky.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(sky.Get(2, 3), 0.5f * 0.01f * -1.999999f);
    // An orthographic camera starts from identity.
    ComputeSkyboxMatrices(Vector3f(0, 0, 0), 0.5f, 100.0f, true, projection, world, sky);
    EXPECT_EQ(sky.Get(0, 0), 1.0f);
    EXPECT_EQ(sky.Get(3, 3), 1.0f);
}

TEST(SkyboxDrawing, PassesChooseTheMesh)
{
    const int32_t forward[6] = {kShaderLightModeAlways, kShaderLightModeAlways, kShaderLightModeAlways,
                                kShaderLightModeAlways, kShaderLightModeAlways, kShaderLightModeAlways};
    const bool none[6] = {};
    const bool skipTwo[6] = {false, false, true, false, false, false};
    std::vector<SkyboxDraw> draws;

    SelectSkyboxDraws(6, forward, none, false, draws);
    ASSERT_EQ(draws.size(), 6u);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(draws[i].pass, i);
        EXPECT_TRUE(draws[i].cube);
        // Pass i draws face i: pass 2 takes vertices 12 to 17.
        EXPECT_EQ(draws[i].firstVertex, 6 * i);
        EXPECT_EQ(draws[i].vertexCount, 6);
    }
    // The vector still holds six entries from the call before, so a size of 5 also shows that it
    // is replaced, not extended.
    SelectSkyboxDraws(6, forward, skipTwo, false, draws);
    EXPECT_EQ(draws.size(), 5u);
    SelectSkyboxDraws(6, forward, none, true, draws); // forbidden: the sphere
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_FALSE(draws[0].cube);

    // The ForwardAdd and ShadowCaster passes draw nothing, which leaves passes 0, 1 and 3.
    const int32_t modes[5] = {kShaderLightModeAlways, kShaderLightModeVertex, kShaderLightModeForwardAdd,
                              kShaderLightModeForwardBase, kShaderLightModeShadowCaster};
    // Index 3 is the last pass that would draw, not the last in the array; skipping it leaves 0
    // and 1.
    const bool skipLast[5] = {false, false, false, true, false};
    SelectSkyboxDraws(5, modes, none, false, draws);
    std::vector<int32_t> passes;
    for (const SkyboxDraw& d : draws)
        passes.push_back(d.pass);
    EXPECT_EQ(passes, (std::vector<int32_t>{0, 1, 3}));
    SelectSkyboxDraws(5, modes, skipLast, false, draws);
    EXPECT_EQ(draws.size(), 2u);
}

class SkyboxLightingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        InitShaderKeywords();
        CreateSharedPassContext();
    }
    void TearDown() override
    {
        // This global is written by the test and would leak into later ones. TearDown runs even
        // when an ASSERT ends the test early.
        ReflectionProbeRenderDepth = 0;
        DestroySharedPassContext();
        CleanupShaderKeywords();
        // The device is a member of the fixture, so the global pointer is cleared before the
        // object is destroyed.
        SetGfxDevice(nullptr);
    }
    Vector4f Builtin(const char* name) const
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        return device.GetBuiltinValues().vectors[index];
    }

    // Declared first, so it is built before the device and destroyed after it.
    RuntimeForTest m_Runtime;
    FakeThreadableDevice device;
};

TEST_F(SkyboxLightingTest, TheSunLightsTheSkyExceptDuringProbeCaptures)
{
    LightData sun;
    sun.type = kLightDirectional;
    sun.color = Vector3f(1.0f, 0.5f, 0.25f);
    sun.intensity = 2.0f;
    // Forward (z) along +x.
    sun.worldMatrix.SetIdentity();
    // Column 2, the forward axis, becomes (1, 0, 0) and column 0 becomes (0, 0, -1), a quarter
    // turn about y. The shader value points towards the light, hence the expected (-1, 0, 0).
    sun.worldMatrix.Get(0, 0) = 0, sun.worldMatrix.Get(2, 0) = -1;
    sun.worldMatrix.Get(0, 2) = 1, sun.worldMatrix.Get(2, 2) = 0;
    // A depth of 1 blacks out the colour but keeps the direction. With no sun the direction is the
    // reverse of an unrotated forward axis. The zero in w marks a direction rather than a
    // position.
    struct Case
    {
        const LightData* sun;
        int32_t depth;
        Vector4f direction, color;
    } cases[] = {
        {&sun, 0, Vector4f(-1, 0, 0, 0), GetLightShaderColor(sun)},
        {&sun, 1, Vector4f(-1, 0, 0, 0), Vector4f(0, 0, 0, 0)},
        {nullptr, 0, Vector4f(0, 0, -1, 0), Vector4f(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        int32_t shIndex = -1;
        ASSERT_TRUE(GetBuiltinVectorIndex("kavel_SHAr", shIndex));
        // Filled with ones in each round, so the zero expected below must come from the setup call
        // and not from an untouched slot.
        device.GetBuiltinValues().vectors[shIndex] = Vector4f(1, 1, 1, 1);
        ReflectionProbeRenderDepth = c.depth;
        SetupSkyboxLighting(c.sun, device, *GetSharedPassContext());
        EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), c.direction);
        EXPECT_EQ(Builtin("_LightColor0"), c.color);
        for (const char* name : {"kavel_SHAr", "kavel_SHAg", "kavel_SHAb", "kavel_SHBr", "kavel_SHBg", "kavel_SHBb",
                                 "kavel_SHC"})
            EXPECT_EQ(Builtin(name), Vector4f(0, 0, 0, 0)) << name;
    }
}
} // namespace
