#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
enum class ColorSpace : int32_t
{
    Gamma = 0,
    Linear = 1,
};

// The rendering code names the formats; here they only cross to the engine
// as their numbers.
enum class RenderTextureFormat : int32_t;

struct QualitySettings : srt::Object
{
    KV_CLASS(QualitySettings);
    // The project's colour space when the device supports sRGB, else gamma.
    static ColorSpace get_activeColorSpace();
};

// The graphics device's capabilities.
struct SystemInfo : srt::Object
{
    KV_CLASS(SystemInfo);
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    // Format numbers of 23 or more raise ArgumentException in the engine.
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
};
} // namespace KavelEngine
