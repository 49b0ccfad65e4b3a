#pragma once

#include "Classes/DisplaySurfaceGLES.h"

#include <cstdint>

class CAMetalDrawable;
class CAMetalLayer;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
struct RenderSurface;

// A display's Metal surface: the layer whose drawable is fetched once per
// frame, an off-screen colour texture when the rendering size differs from
// the screen's (or a pixel buffer must back it), a multisampled colour
// texture, depth and stencil textures, and the engine surfaces over them.
// Every Metal object here is held retained.
struct KavelDisplaySurfaceMTL : KavelDisplaySurfaceBase
{
    CAMetalLayer* layer = nullptr;
    MTLDevice* device = nullptr;
    MTLCommandQueue* commandQueue = nullptr;
    CAMetalDrawable* drawable = nullptr;
    MTLTexture* drawableTexture = nullptr;
    MTLTexture* targetColorRT = nullptr;
    MTLTexture* targetAAColorRT = nullptr;
    MTLTexture* depthTexture = nullptr;
    MTLTexture* stencilTexture = nullptr;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0; // not used

    KavelDisplaySurfaceMTL() = default;
    // Releases every part and reference.
    ~KavelDisplaySurfaceMTL();
    KavelDisplaySurfaceMTL(const KavelDisplaySurfaceMTL&) = delete;
    KavelDisplaySurfaceMTL& operator=(const KavelDisplaySurfaceMTL&) = delete;
};

// Metal resolves multisampled targets itself: multisampling is supported.
// Requires Metal to be the selected API (an assertion otherwise).
void InitRenderingMTL();

// The surface parts, on the thread that owns the Metal device.
void BuildSystemSurfaceMTL(KavelDisplaySurfaceMTL& surface);
void ReleaseSystemSurfaceMTL(KavelDisplaySurfaceMTL& surface);
void BuildRenderingTargetMTL(KavelDisplaySurfaceMTL& surface);
void ReleaseRenderingTargetMTL(KavelDisplaySurfaceMTL& surface);
void BuildDepthBufferMTL(KavelDisplaySurfaceMTL& surface);
void ReleaseDepthBufferMTL(KavelDisplaySurfaceMTL& surface);
void WrapEngineBuffersMTL(KavelDisplaySurfaceMTL& surface);
void ReleaseEngineBuffersMTL(KavelDisplaySurfaceMTL& surface);

// Per frame: the drawable is fetched at the device's frame start, the
// off-screen image moved onto it and the drawable presented at the
// device's present, both dropped right after.
void BeginDisplayFrameMTL(KavelDisplaySurfaceMTL& surface);
void PreparePresentMTL(KavelDisplaySurfaceMTL& surface);
void PresentSurfaceMTL(KavelDisplaySurfaceMTL& surface);
void EndDisplayFrameMTL(KavelDisplaySurfaceMTL& surface);

// UpdateSurfaceParams, then the rebuilds it asks for, in order; the engine
// surfaces are wrapped again when any part was rebuilt.
SurfaceRebuild RecreateSurfaceMTL(KavelDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params,
                                  uint32_t systemWidth, uint32_t systemHeight);
void DestroySurfaceMTL(KavelDisplaySurfaceMTL& surface);

// The engine surfaces as the display record keeps them.
RenderSurface* AsEngineSurface(RenderSurfaceBase* surface);

// Cameras rendering into either surface lose their target buffers and
// render into the default target again.
void DetachCamerasFromDisplayBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Makes the pair the real device's render targets.
void SetRenderTargetsToBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the source onto the on-screen buffers with the final-blit pass.
void BlitToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// After a main-display surface change under Metal: the pair becomes the
// device's back buffer, the screen manager gets the colour surface's size,
// the pair becomes the render targets, and the device refreshes its frame
// state. The device's thread ownership is taken for the call when another
// thread has it.
void KavelSetBackBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
