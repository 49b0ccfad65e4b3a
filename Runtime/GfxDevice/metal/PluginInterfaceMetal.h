#pragma once

// The Metal objects native plug-ins draw with, published in the plug-in
// interface registry. Plug-ins call the entries by position: their order and
// signatures must not change.

#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

class MTLCommandBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLTexture;
namespace sys
{
class FrameworkBundle;
}

struct MetalPluginInterface
{
    sys::FrameworkBundle* (*metalBundle)();
    MTLDevice* (*metalDevice)();
    // Null between a commit and the next begin.
    MTLCommandBuffer* (*commandBuffer)();
    // Null while no pass is open.
    MTLRenderCommandEncoder* (*commandEncoder)();
    // Ends the open pass; the back buffer becomes the target again.
    void (*endEncoding)();
    RenderSurfaceMetal* (*realSurface)(RenderSurfaceHandle surface);
    MTLTexture* (*surfaceTexture)(RenderSurfaceMetal* surface);
    // The multisample resolve texture of a colour surface, else null.
    MTLTexture* (*resolveTexture)(RenderSurfaceMetal* surface);
    // The stencil texture of a depth surface, else null.
    MTLTexture* (*stencilTexture)(RenderSurfaceMetal* surface);
};

constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};

// Fills the table and registers it; runs once at start-up.
void RegisterMetalPluginInterface();
