/*
 * Checks the default GI settings and how the lighting mode and the two lightmap switches together
 * decide whether environment lighting is realtime.
 */
#include "Runtime/Meshes/GISettings.h"

#include <gtest/gtest.h>

namespace
{
TEST(GISettingsTest, DefaultsAndRealtimeEnvironmentLighting)
{
    const GISettings defaults;
    EXPECT_EQ(defaults.m_BounceScale, 1.0f);
    EXPECT_EQ(defaults.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(defaults.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(defaults.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(defaults.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(defaults.m_EnableBakedLightmaps);
    EXPECT_TRUE(defaults.m_EnableRealtimeLightmaps);

    struct Case
    {
        uint32_t mode;
        bool baked, realtime;
        bool expected;
    };
    // With realtime lightmaps on, mode 0 gives true, mode 1 gives true once baked lightmaps are
    // off, and mode 2 gives false. With them off, the rows tried give false.
    const Case cases[] = {
        {0, true, true, true},   {1, true, true, false},  {1, false, true, true},
        {0, true, false, false}, {1, false, false, false}, {2, true, true, false},
    };
    for (const Case& c : cases)
    {
        GISettings s;
        s.m_EnvironmentLightingMode = c.mode;
        s.m_EnableBakedLightmaps = c.baked;
        s.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(s.IsRealtimeEnvironmentLighting(), c.expected) << c.mode << c.baked << c.realtime;
    }
}
} // namespace
