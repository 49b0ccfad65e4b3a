#pragma once

#include <cstdint>
#include <memory>

class GfxDevice;
struct GLESSurfaceDescription;
struct RenderSurface;
struct RenderSurfaceBase;
namespace sys
{
class EAGLContext;
class EAGLLayer;
} // namespace sys

// What every display surface holds, whichever API renders into it.
struct KavelDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t sampleCount = 0;
    int32_t useTextureCache = 0;
    int32_t sRGB = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t api = 0;
};

// A display's OpenGL ES surface: the on-screen colour renderbuffer with
// storage from the layer, an off-screen texture target when the rendering
// size differs from the screen's, a multisampled framebuffer, and depth.
struct KavelDisplaySurfaceGLES : KavelDisplaySurfaceBase
{
    sys::EAGLLayer* layer = nullptr; // the view's, not owned
    // This display's context, sharing the main context's objects.
    std::unique_ptr<sys::EAGLContext> context;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorRT = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;

    KavelDisplaySurfaceGLES();
    ~KavelDisplaySurfaceGLES();
};

// The parameters of a surface rebuild. A rendering width or height of 0 or
// less means the system size.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    int32_t sRGB = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useTextureCache = 0;
};

// What both APIs' display surfaces share. An off-screen target is needed
// when the rendering size differs from the screen's or a pixel buffer must
// back it.
bool NeedsOffscreenTarget(const KavelDisplaySurfaceBase& surface);
// With useTextureCache: the texture cache, a target-sized pixel buffer and
// its cache texture, kept in the surface; the cache texture, or null when
// there is none (the caller then makes a plain texture).
void* CreateCachedRenderTarget(KavelDisplaySurfaceBase& surface);
// Lets go of the cache texture, pixel buffer and cache.
void ReleaseCachedRenderTarget(KavelDisplaySurfaceBase& surface);

// The capability flags, set once by InitRenderingGLES: all three under
// OpenGL ES 3, each from its extension under OpenGL ES 2.
extern bool supportsDiscard, supportsMSAA, supportsPackedDepthStencil;

// Requires the selected API to be OpenGL ES 2 or 3 (an assertion otherwise,
// leaving the flags as they are). The extension query needs the context it
// asks about current.
void InitRenderingGLES();

// A context of the same API version sharing the given one's objects; an
// unset context gives none.
std::unique_ptr<sys::EAGLContext> CreateSharedContextGLES(const sys::EAGLContext* context);
void SetCurrentContextGLES(sys::EAGLContext* context);
sys::EAGLContext* GetCurrentContextGLES();

// Makes a context current for a scope and puts the caller's back at its end.
class ScopedContextGLES
{
public:
    explicit ScopedContextGLES(sys::EAGLContext* context);
    // The surface's context; a surface of another API changes nothing.
    explicit ScopedContextGLES(const KavelDisplaySurfaceBase& surface);
    ~ScopedContextGLES();
    ScopedContextGLES(const ScopedContextGLES&) = delete;
    ScopedContextGLES& operator=(const ScopedContextGLES&) = delete;

private:
    sys::EAGLContext* m_Previous;
    sys::EAGLContext* m_Wanted;
};

// The display record keeps engine surfaces under the shell's opaque type.
RenderSurface*& SurfaceSlot(RenderSurfaceBase*& slot);

// Surface work belongs to the thread that owns the graphics device; another
// thread borrows it for the scope (a render thread hands it over and waits).
class DeviceOwnershipScope
{
public:
    DeviceOwnershipScope();
    ~DeviceOwnershipScope();
    DeviceOwnershipScope(const DeviceOwnershipScope&) = delete;
    DeviceOwnershipScope& operator=(const DeviceOwnershipScope&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};

// A GL renderbuffer or texture of a display as an engine colour (depth)
// surface of the OpenGL ES device; an existing surface is re-described in
// place. The GL object stays the display's.
RenderSurface* KavelCreateColorBufferGLES(RenderSurface* existing, uint32_t name, uint32_t format,
                                          const GLESSurfaceDescription& description);
RenderSurface* KavelCreateDepthBufferGLES(RenderSurface* existing, uint32_t name, uint32_t format,
                                          const GLESSurfaceDescription& description);
// Prints "OpenGLES error 0x%04X in %s:%i\n" for a pending GL error; work goes on.
void CheckErrorGLES(const char* file, int line);

// The surface parts, each built in the surface's own context.
void BuildSystemSurfaceGLES(KavelDisplaySurfaceGLES& surface);
void ReleaseSystemSurfaceGLES(KavelDisplaySurfaceGLES& surface);
void BuildRenderingTargetGLES(KavelDisplaySurfaceGLES& surface);
void ReleaseRenderingTargetGLES(KavelDisplaySurfaceGLES& surface);
void BuildDepthBufferGLES(KavelDisplaySurfaceGLES& surface);
void ReleaseDepthBufferGLES(KavelDisplaySurfaceGLES& surface);
// The engine surfaces cameras render into (the multisampled, else the
// off-screen, else the system buffers), the system buffers an off-screen
// image is blitted onto, and the resolved image; on the device's thread, in
// its context.
void WrapEngineBuffersGLES(KavelDisplaySurfaceGLES& surface);
void ReleaseEngineBuffersGLES(KavelDisplaySurfaceGLES& surface);
// The framebuffer the engine renders into: the multisampled one, else the
// off-screen one, else the system one.
uint32_t RenderingFramebufferGLES(const KavelDisplaySurfaceGLES& surface);

// Resolves the multisampled image, moves an off-screen image onto the system
// framebuffer and discards what need not be stored.
void PreparePresentGLES(KavelDisplaySurfaceGLES& surface);
// Shows the system colour renderbuffer through the layer.
void PresentSurfaceGLES(KavelDisplaySurfaceGLES& surface);

// Which parts a rebuild with these parameters at this system size makes
// again, from the surface's state before the rebuild.
struct SurfaceRebuild
{
    bool systemPart = false;
    bool renderingTarget = false;
    bool depthBuffer = false;
    bool engineBuffers = false;
};
// Stores the parameters and the size in the surface (the sample count only
// where multisampled framebuffers are supported) and answers what must be
// rebuilt. hasSystemPart tells whether the on-screen part exists yet.
SurfaceRebuild UpdateSurfaceParams(KavelDisplaySurfaceBase& surface, const RenderingSurfaceParams& params,
                                   uint32_t systemWidth, uint32_t systemHeight, bool hasSystemPart);
// UpdateSurfaceParams, then the rebuilds it asks for, in order, the engine
// surfaces wrapped again when any part was rebuilt.
SurfaceRebuild RecreateSurfaceGLES(KavelDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params,
                                   uint32_t systemWidth, uint32_t systemHeight);
// Releases every part, in the order they were built.
void DestroySurfaceGLES(KavelDisplaySurfaceGLES& surface);
