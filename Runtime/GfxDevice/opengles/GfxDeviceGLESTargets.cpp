// The GL device's render targets, render surfaces and texture bookkeeping.

#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kLabelTexture = 8;

RenderTargetSetupGLES ToGLES(const RenderTargetSetup& setup)
{
    RenderTargetSetupGLES out;
    out.colorCount = static_cast<uint32_t>(std::clamp(setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces));
    for (uint32_t i = 0; i < out.colorCount; ++i)
        out.color[i] = static_cast<RenderSurfaceGLES*>(setup.color[i]);
    out.depth = static_cast<RenderSurfaceGLES*>(setup.depth);
    out.mipLevel = setup.mipLevel;
    out.cubeFace = setup.cubemapFace;
    out.depthSlice = setup.depthSlice;
    out.colorLoadAction = setup.colorLoadAction[0];
    out.depthLoadAction = setup.depthLoadAction;
    return out;
}
} // namespace

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferCacheGLES& framebuffers = GetFramebuffers();
    const RenderTargetSetupGLES glSetup = ToGLES(setup);
    if ((setup.flags & kRenderTargetForceSet) == 0 && glSetup.MakeKey() == framebuffers.GetPendingSetup().MakeKey())
        return;
    ++m_Stats.draw.renderTargetChanges;
    framebuffers.SetRenderTargets(glSetup);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    const RenderTargetSetupGLES& pending = GetFramebuffers().GetPendingSetup();
    return index >= 0 && index < 8 ? pending.color[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return GetFramebuffers().GetPendingSetup().depth;
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return static_cast<int32_t>(GetFramebuffers().GetPendingSetup().colorCount);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceHandle surface)
{
    GetFramebuffers().ReleaseSurface(static_cast<RenderSurfaceGLES*>(surface), m_Contexts.get());
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (color != nullptr && depth != nullptr)
        GetFramebuffers().SetDefaultSurfacesOwned(*static_cast<RenderSurfaceGLES*>(color),
                                                  *static_cast<RenderSurfaceGLES*>(depth));
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        GetFramebuffers().MarkDiscard(static_cast<RenderSurfaceGLES*>(surface));
}

bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    GetFramebuffers().PrepareRenderPass();
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (entry == nullptr)
        return;
    uint32_t name = entry->name;
    // The GL layer unbinds the texture from every unit; the device's records must agree.
    if (name != 0)
        for (uint32_t& bound : m_Units.names)
            if (bound == name)
                bound = 0;
    DeleteGLTextureEntry(texture);
    m_Api.DeleteTexture(name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    if (GLTextureEntry* entry = GetOrCreateGLTextureEntry(texture))
    {
        entry->name = static_cast<uint32_t>(nativeTexture);
        entry->dimension = dimension;
    }
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture is its owner's: only the entry goes.
    DeleteGLTextureEntry(texture);
}

void* GfxDeviceGLES::GetNativeTexture(TextureID texture)
{
    const GLTextureEntry* entry = FindGLTextureEntry(texture);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(entry != nullptr ? entry->name : 0));
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (entry != nullptr && entry->name != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelTexture, entry->name, static_cast<int32_t>(std::strlen(name)), name);
}
