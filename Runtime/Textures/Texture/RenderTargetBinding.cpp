#include "Runtime/Textures/Texture/RenderTargetBinding.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

namespace
{
bool IsScreen(const RenderBufferRef& buffer)
{
    return buffer.surface->backBuffer != 0;
}

} // namespace

const char* CheckSetRenderTargetArguments(int32_t colorCount, const RenderBufferRef* colors,
                                          const RenderBufferRef* depth)
{
    if (colorCount <= 0 || colors == nullptr)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth == nullptr || depth->surface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    const int32_t checked = std::min(colorCount, RenderTargetSetup::kMaxColorSurfaces);
    for (int32_t i = 0; i < checked; ++i)
    {
        if (colors[i].surface == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        if (colors[0].surface != nullptr && IsScreen(colors[i]) != IsScreen(colors[0]))
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
                   "from-Screen RenderBuffers.";
        if (IsScreen(colors[i]) != IsScreen(*depth))
            return IsScreen(colors[i]) ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and "
                                         "depth RenderBuffer from RenderTexture"
                                       : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and "
                                         "color RenderBuffer from RenderTexture";
    }
    return nullptr;
}

void SetRenderTargetsFromScript(int32_t colorCount, const RenderBufferRef* colors, const RenderBufferRef& depth,
                                int32_t mipLevel, int32_t face, int32_t depthSlice)
{
    const int32_t count = std::clamp(colorCount, 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    RenderTargetSetup setup;
    for (int32_t i = 0; i < count; ++i)
        TakeSurfaceActions(colors[i].surface, setup.colorLoadAction[i], setup.colorDiscard[i]);
    TakeSurfaceActions(depth.surface, setup.depthLoadAction, setup.depthDiscard);

    RenderTexture* first = count > 0 ? FindLiveRenderTexture(colors[0].instanceID) : nullptr;
    if (!GetGraphicsCaps().hasRenderTextures || first == nullptr || first->GetColorSurface() == nullptr ||
        first->GetColorSurface()->backBuffer != 0)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return;
    }
    RenderTexture* textures[RenderTargetSetup::kMaxColorSurfaces] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        setup.color[i] = colors[i].surface;
        textures[i] = FindLiveRenderTexture(colors[i].instanceID);
    }
    setup.colorCount = count;
    setup.depth = depth.surface;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    RenderTexture::SetActive(setup, textures, count, 0);
}
