/*
 * Turns a display's Metal textures into engine render surfaces and draws one surface's image over
 * another. The colour, depth and storageless calls all go through Wrap, which describes a record
 * and then swaps its texture references. An existing record keeps its address, so handles to it
 * stay good until DestroyDisplayBufferMTL deletes it. The calls that draw or bind targets first
 * fetch the Metal device and return quietly without one. The blit state is shared by the whole
 * process and is not locked.
 */
#include "Runtime/GfxDevice/metal/DisplayBuffersMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/ClearAndBlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"

#include <algorithm>

namespace
{
// The handle is taken by reference, so a record made here for a null handle reaches the caller. An
// existing record has its fields rewritten in place but keeps its textures until Wrap assigns the
// new ones.
RenderSurfaceMetal& Describe(RenderSurfaceHandle& existing, bool color, uint32_t flags,
                             const MetalSurfaceDescription& description)
{
    if (existing == nullptr)
        existing = new RenderSurfaceMetal{};
    RenderSurfaceMetal& surface = *AsMetalSurface(existing);
    surface.textureID = 0;
    surface.width = description.width;
    surface.height = description.height;
    surface.depth = std::max(description.depth, 1);
    // A sample count of 0 becomes 1 and 8 becomes 4. For colour, a result of 2 or more makes the
    // render pass resolve into the second texture.
    surface.samples = std::clamp(description.samples, 1, 4);
    surface.flags = flags;
    surface.dim = kTexDim2D;
    surface.loadAction = 0;
    surface.discardAfterUse = 0;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = description.backBuffer ? 1 : 0;
    return surface;
}

RenderSurfaceHandle Wrap(RenderSurfaceHandle existing, bool color, MTLTexture* texture, MTLTexture* second,
                         const MetalSurfaceDescription& description)
{
    // Without a main texture the record is flagged as having no storage, and the device's surface
    // creation returns at once for such a record.
    RenderSurfaceMetal& surface =
        Describe(existing, color, texture != nullptr ? 0u : kMetalSurfaceNoStorage, description);
    MTLAssign(&surface.texture, texture);
    MTLAssign(&surface.secondTexture, second);
    return existing;
}

// The final blit is one pipeline for the process; it samples the source
// through a texture id of its own.
struct DisplayBlit
{
    MetalFinalBlit blit;
    TextureID texture = 0;
    // The pixel format the pipeline was made for.
    uint32_t format = 0;
};

DisplayBlit& Blit()
{
    // The heap object is not deleted, so no destructor releases its Metal objects while the
    // process shuts down.
    static DisplayBlit* blit = new DisplayBlit;
    return *blit;
}
} // namespace

RenderSurfaceHandle WrapColorBufferMTL(RenderSurfaceHandle existing, MTLTexture* texture, MTLTexture* resolve,
                                       const MetalSurfaceDescription& description)
{
    return Wrap(existing, true, texture, resolve, description);
}

RenderSurfaceHandle WrapDepthBufferMTL(RenderSurfaceHandle existing, MTLTexture* depth, MTLTexture* stencil,
                                       const MetalSurfaceDescription& description)
{
    return Wrap(existing, false, depth, stencil, description);
}

RenderSurfaceHandle CreateStoragelessRenderSurfaceMTL(RenderSurfaceHandle existing, bool color,
                                                      const MetalSurfaceDescription& description)
{
    return Wrap(existing, color, nullptr, nullptr, description);
}

void DestroyDisplayBufferMTL(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    // The record's texture references are given up by hand before it is deleted. The caller's
    // handle is then cleared, so a second call with it returns at once.
    MTLAssign<MTLTexture>(&metal->texture, nullptr);
    MTLAssign<MTLTexture>(&metal->secondTexture, nullptr);
    delete metal;
    surface = nullptr;
}

void SetRenderTargetsToBuffersMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    if (device == nullptr)
        return;
    RenderSurfaceHandle colors[1] = {color};
    SetRenderTargetsFromSurfaces(*device, color != nullptr ? 1 : 0, colors, depth, 0, -1, 0, 0);
}

void BlitToSystemBuffersMTL(RenderSurfaceHandle source, RenderSurfaceHandle systemColor,
                            RenderSurfaceHandle systemDepth)
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    if (device == nullptr || source == nullptr || systemColor == nullptr)
        return;
    const RenderSurfaceMetal* from = AsMetalSurface(source);
    MTLTexture* texture = from->secondTexture != nullptr ? from->secondTexture : from->texture;
    if (texture == nullptr || AsMetalSurface(systemColor)->texture == nullptr)
        return;
    DisplayBlit& blit = Blit();
    if (blit.texture == 0)
        blit.texture = AllocateTextureID();
    RegisterMetalTexture(blit.texture, texture, true);
    SetRenderTargetsToBuffersMTL(systemColor, systemDepth);
    // Setting an equal target set leaves an open pass running, so it is ended here. The blit draws
    // in a pass of its own, and Metal allows one open encoder at a time on a command buffer.
    device->EndMetalRenderPass();
    // The blit remembers its last target to keep its pipeline; display
    // surfaces come and go, so it is shown the current one (or none when the
    // format changed and the pipeline must be made again).
    const uint32_t format = MTLTexture::pixelFormat(AsMetalSurface(systemColor)->texture);
    blit.blit.target = format == blit.format ? systemColor : nullptr;
    blit.format = format;
    if (PrepareMetalFinalBlit(blit.blit, *device, systemColor))
        DrawMetalFinalBlit(blit.blit, *device, blit.texture);
    // The command buffer keeps what it draws; the id need not.
    RemoveMetalTexture(blit.texture);
}

void RefreshMetalBackBuffers(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    if (device == nullptr)
        return;
    device->RefreshMetalFrameState(color, depth);
}

TextureID GetMetalDisplayBlitTextureID()
{
    return Blit().texture;
}
