#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLTexture;

// The Metal device's render-surface record: the common head, then the
// surface's texture and its second texture (the multisample resolve texture
// of a colour surface, the stencil texture of a depth surface). Both are
// strong references.
struct RenderSurfaceMetal : RenderSurface
{
    MTLTexture* texture;
    MTLTexture* secondTexture;
};
static_assert(sizeof(RenderSurfaceMetal) == 48);
static_assert(sizeof(RenderSurface) == 32);

inline RenderSurfaceMetal* AsMetalSurface(RenderSurfaceHandle surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Surface flags this device reads.
enum RenderSurfaceMetalFlags : uint32_t
{
    kMetalSurfaceMipmapped = 0x02,
    kMetalSurfaceSRGB = 0x04,
    kMetalSurfaceNoStorage = 0x40,
    kMetalSurfaceAutoMips = 0x80,
};
