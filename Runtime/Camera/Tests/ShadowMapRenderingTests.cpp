/*
 * Checks the small calculations behind drawing a shadow map, each with fixed inputs: how many
 * commands share the casters, how a caster's sort key is packed, and the fade, bias, cascade scale
 * and soft filter values. The last test runs the parallel sort on records with such 64-bit keys
 * and compares it with a standard sort. Only that test needs the job system, which it creates and
 * destroys itself.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/ShadowShaderState.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TEST(ShadowMapRendering, CommandCounts)
{
    struct Case
    {
        int32_t type;
        int32_t workers;
        int32_t casters;
        int32_t commands;
    };
    // The count never exceeds the workers and is 1 even with no casters. The point light rows give
    // 1, 2, 3 or 6, numbers that divide a cube's six faces evenly.
    const Case cases[] = {
        {kLightDirectional, 2, 300, 2}, {kLightDirectional, 4, 1000, 4}, {kLightDirectional, 1, 5000, 1},
        {kLightDirectional, 8, 0, 1},   {kLightSpot, 8, 200, 2},         {kLightPoint, 4, 270, 2},
        {kLightPoint, 6, 800, 6},       {kLightPoint, 2, 300, 2},        {kLightPoint, 6, 500, 3},
        {kLightPoint, 8, 256, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeShadowCommandCount(c.type, c.workers, c.casters), c.commands)
            << c.type << " " << c.workers << " " << c.casters;
}

TEST(ShadowMapRendering, SortKeyBits)
{
    // From the low end the key holds 15 bits of depth, 8, 16, 1, 23 and 1, together 64. Keys
    // compare as plain integers, so the top bit decides first and depth only breaks ties. Values
    // too wide for their field lose their upper bits: 0x12345 is kept as 0x2345.
    const uint64_t key = MakeShadowCasterSortKey(0.5f, 0x1FF, 0x12345, true, 0xABCDEF12u, true);
    EXPECT_EQ(key & 0x7FFFu, static_cast<uint64_t>(0.5f * 16383.0f));
    EXPECT_EQ((key >> 15) & 0xFFu, 0xFFu);
    EXPECT_EQ((key >> 23) & 0xFFFFu, 0x2345u);
    EXPECT_EQ((key >> 39) & 1u, 1u);
    EXPECT_EQ((key >> 40) & 0x7FFFFFu, 0xABCDEF12u & 0x7FFFFFu);
    EXPECT_EQ(key >> 63, 1u);
    // Depth clamps to [0, 1]; NaN counts as 0.
    EXPECT_EQ(MakeShadowCasterSortKey(2.0f, 0, 0, false, 0, false), 16383u);
    EXPECT_EQ(MakeShadowCasterSortKey(-1.0f, 0, 0, false, 0, false), 0u);
    EXPECT_EQ(MakeShadowCasterSortKey(std::nanf(""), 0, 0, false, 0, false), 0u);
}

TEST(ShadowMapRendering, FadeAndBiasValues)
{
    // x is the size of the fade without its sign, and y is x rounded down to sixteenths: 0.99 * 16
    // = 15.84 gives 15 / 16 = 0.9375, and 0.3 * 16 = 4.8 gives 4 / 16.
    const Vector4f fade = ComputeShadowLODFade(-0.99f);
    EXPECT_FLOAT_EQ(fade.x, 0.99f);
    EXPECT_FLOAT_EQ(fade.y, 0.9375f);
    EXPECT_FLOAT_EQ(ComputeShadowLODFade(0.3f).y, 0.25f);

    // x is 0.05 * 0.02, positive although the second input is negative, and z is 0.4 * 0.2. The
    // flag alone lifts z to 0.2.
    const Vector4f bias = ComputeDirectionalShadowBias(0.05f, -0.02f, 0.4f, 0.1f, 0.2f, false);
    EXPECT_FLOAT_EQ(bias.x, 0.001f);
    EXPECT_FLOAT_EQ(bias.y, 1.0f);
    EXPECT_FLOAT_EQ(bias.z, 0.08f);
    EXPECT_FLOAT_EQ(bias.w, 0.0f);
    EXPECT_FLOAT_EQ(ComputeDirectionalShadowBias(0.05f, -0.02f, 0.4f, 0.1f, 0.2f, true).z, 0.2f);
}

TEST(ShadowShaderState, CascadeScalesAndSoftFilter)
{
    Matrix4x4f m[4];
    for (int i = 0; i < 4; ++i)
    {
        m[i].SetIdentity();
        m[i].Get(0, 0) = static_cast<float>(i + 1);
    }
    // Each scale is the first cascade's size over its own. The 0.000001 above and below keeps a
    // zero element from giving 0 / 0.
    const Vector4f scales = ComputeShadowCascadeScales(m);
    EXPECT_FLOAT_EQ(scales.x, 1.0f);
    EXPECT_NEAR(scales.y, 1.000001f / 2.000001f, 1e-6f);
    EXPECT_NEAR(scales.w, 1.000001f / 4.000001f, 1e-6f);

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.shadowWorkaroundA;
    // Each refused call differs from the accepted one in a single condition.
    caps.shadowWorkaroundA = false;
    EXPECT_TRUE(IsSoftShadowFilterAvailable(2, 50.0f));
    EXPECT_FALSE(IsSoftShadowFilterAvailable(1, 50.0f));
    EXPECT_FALSE(IsSoftShadowFilterAvailable(2, 0.0f));
    caps.shadowWorkaroundA = true;
    EXPECT_FALSE(IsSoftShadowFilterAvailable(2, 50.0f));
    caps.shadowWorkaroundA = saved;
}

TEST(ShadowMapRendering, CasterRecordsSortByKey)
{
    CreateJobSystem();
    for (size_t count : {size_t(0), size_t(31), size_t(100), size_t(20000)})
    {
        std::mt19937_64 random(count);
        // Keys stay below 5000, so 20,000 records must contain duplicates. The order among equal
        // keys is not checked, hence the comparison of keys alone.
        std::vector<ShadowCasterSortRecord> records(count);
        for (size_t i = 0; i < count; ++i)
            records[i] = ShadowCasterSortRecord{random() % 5000, static_cast<int32_t>(i), i};
        std::vector<ShadowCasterSortRecord> expected = records;
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        JobFence fence = ParallelSort(records.data(), records.size(), JobFence());
        SyncFence(fence);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(records[i].key, expected[i].key) << count << " " << i;
    }
    DestroyJobSystem();
}
