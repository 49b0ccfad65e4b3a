#pragma once

// How many passes each built-in shader of the data tools has.

#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdint>

inline int32_t ExpectedPasses(const tools::ShaderAsset& shader)
{
    const struct
    {
        const char* name;
        int32_t passes;
    } kMultiPass[] = {
        {"Hidden/InternalClear", 8},
        {"Hidden/Internal-DeferredLights", 2},
        {"Hidden/Internal-DeferredProbeReflections", 2},
        {"Hidden/Internal-LegacyDeferredLights", 2},
        {"Hidden/Internal-MotionVectors", 3},
    };
    for (const auto& m : kMultiPass)
        if (shader.name == m.name)
            return m.passes;
    return 1;
}
