#include "ScriptAPI/Platform/SystemInfo.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
ColorSpace QualitySettings::get_activeColorSpace()
{
    return static_cast<ColorSpace>(KV_BINDING(int32_t(), "KavelEngine.QualitySettings::get_activeColorSpace()")());
}

int32_t SystemInfo::get_graphicsShaderLevel()
{
    return KV_BINDING(int32_t(), "KavelEngine.SystemInfo::get_graphicsShaderLevel()")();
}

bool SystemInfo::get_supportsRenderTextures()
{
    return KV_BINDING(bool(), "KavelEngine.SystemInfo::get_supportsRenderTextures()")();
}

bool SystemInfo::get_supportsImageEffects()
{
    return KV_BINDING(bool(), "KavelEngine.SystemInfo::get_supportsImageEffects()")();
}

bool SystemInfo::get_supports3DTextures()
{
    return KV_BINDING(bool(), "KavelEngine.SystemInfo::get_supports3DTextures()")();
}

bool SystemInfo::get_supportsComputeShaders()
{
    return KV_BINDING(bool(), "KavelEngine.SystemInfo::get_supportsComputeShaders()")();
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    return KV_BINDING(bool(int32_t),
                      "KavelEngine.SystemInfo::SupportsRenderTextureFormat(KavelEngine.RenderTextureFormat)")(
        static_cast<int32_t>(format));
}
} // namespace KavelEngine
