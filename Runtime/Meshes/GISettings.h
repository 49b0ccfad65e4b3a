#pragma once

#include <cstdint>

// The global-illumination switches and scales a scene's lightmap settings
// serialize as m_GISettings.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    // Whether realtime GI lights the environment: realtime lightmaps on, and
    // environment mode 0 or no baked lightmaps to carry it instead.
    bool IsRealtimeEnvironmentLighting() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }
};
