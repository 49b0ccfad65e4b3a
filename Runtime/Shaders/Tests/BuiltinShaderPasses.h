#pragma once

// How many passes each built-in shader of the data tools has, and how many
// keyword variants each GLES program of it carries.

#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstddef>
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

// The UI shaders add an alpha-clip variant.
inline size_t KeywordVariants(const tools::ShaderAsset& asset)
{
    return asset.name == "UI/Default" || asset.name == "UI/DefaultETC1" ? 2 : 1;
}
