#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
TEST(LightProbeProxyVolume, ClosestPowerOfTwoTakesTheHigherOnATie)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{-3, 1}, {0, 1}, {1, 1}, {2, 2},   {3, 4},
                                                            {5, 4},  {6, 8}, {7, 8}, {12, 16}, {32, 32}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ClosestPowerOfTwo(value), expected) << value;
}

TEST(LightProbeProxyVolume, ResolutionFromCustomSettingsOrDensityStaysWithinTheGrid)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t custom[3];
        float density;
        Vector3f size;
        int32_t expected[3];
    };
    const Case cases[] = {
        {"custom (0, 1, 40)", 1, {0, 1, 40}, 1, Vector3f(1, 1, 1), {1, 1, 32}},
        {"custom kept", 1, {2, 7, 16}, 1, Vector3f(1, 1, 1), {2, 7, 16}},
        {"damaged custom", 1, {-5, -2147483647 - 1, 1000}, 1, Vector3f(1, 1, 1), {1, 1, 32}},
        {"density 0.35 on 10", 0, {}, 0.35f, Vector3f(10, 10, 10), {4, 4, 4}},
        {"density 0.25 on 10: 3 rounds up", 0, {}, 0.25f, Vector3f(10, 10, 10), {4, 4, 4}},
        {"axes apart", 0, {}, 1.0f, Vector3f(1, 6, 20), {1, 8, 16}},
        {"density clamped to 1", 0, {}, 5.0f, Vector3f(2, 2, 2), {2, 2, 2}},
        {"unbounded or damaged sizes", 0, {}, 1.0f, Vector3f(inf, -inf, nan), {32, 1, 1}},
        {"huge size", 0, {}, 1.0f, Vector3f(1e30f, 1e9f, 100), {32, 32, 32}},
    };
    for (const Case& c : cases)
    {
        LightProbeProxyVolumeSettings settings;
        settings.resolutionMode = c.mode;
        for (int axis = 0; axis < 3; ++axis)
            settings.customResolution[axis] = c.custom[axis];
        settings.probeDensity = c.density;
        int32_t resolution[3] = {};
        ComputeProxyVolumeResolution(settings, c.size, resolution);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(resolution[axis], c.expected[axis]) << c.name << ", axis " << axis;
    }
}

TEST(LightProbeProxyVolume, CornerProbesStretchTheBoxSoTheOuterProbesLieOnItsFaces)
{
    const AABB bounds(Vector3f(1, 2, 3), Vector3f(2, 2, 2));
    const int32_t resolution[3] = {4, 1, 2};
    const AABB corners = ComputeProxyVolumeSamplingBox(bounds, resolution, kProxyVolumeProbesOnCorners);
    EXPECT_EQ(corners.m_Center, bounds.m_Center);
    EXPECT_FLOAT_EQ(corners.m_Extent.x, 2.0f * 4 / 3);
    EXPECT_EQ(corners.m_Extent.y, 2.0f) << "one cell: no stretch";
    EXPECT_EQ(corners.m_Extent.z, 4.0f);
    // The first and last probes on x sit on the faces of the bounds.
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 0, 0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 3, 0, 1).x, 3.0f);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 3, 0, 1).z, 5.0f);
    EXPECT_EQ(ProxyVolumeCellPosition(corners, resolution, 0, 0, 0).y, 2.0f);

    const AABB centres = ComputeProxyVolumeSamplingBox(bounds, resolution, kProxyVolumeProbesOnCentres);
    EXPECT_EQ(centres.m_Extent, bounds.m_Extent);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(centres, resolution, 0, 0, 0).x, -0.5f);
}

TEST(LightProbeProxyVolume, TexelPackingFollowsTheTextureFormat)
{
    const float c[9] = {10, 1, 2, 3, 4, 5, 6, 7, 8};
    float texel[4];
    PackProxyVolumeTexel(c, true, texel);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{3, 1, 2, 4}));
    PackProxyVolumeTexel(c, false, texel);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{4, 3, 1, 2}));
}

TEST(LightProbeProxyVolume, SupportNeedsVolumesFloatTexturesAndShaderLevel40)
{
    struct Case
    {
        bool volumes, argb, rgba;
        int32_t level;
        bool supported;
    };
    const Case cases[] = {{true, true, false, 40, true},
                          {true, false, true, 50, true},
                          {false, true, true, 50, false},
                          {true, false, false, 50, false},
                          {true, true, true, 35, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.has3DTextures = c.volumes;
        caps.textureFormatSupported[kTexFormatARGBFloat] = c.argb;
        caps.textureFormatSupported[kTexFormatRGBAFloat] = c.rgba;
        caps.shaderLevel = c.level;
        EXPECT_EQ(IsProxyVolumeSupported(caps), c.supported) << c.volumes << c.argb << c.rgba << " level " << c.level;
    }
}
} // namespace
