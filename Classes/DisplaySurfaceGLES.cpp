/*
 * Builds, rebuilds, resolves, presents and frees the OpenGL ES objects behind one display surface,
 * and hands them to the graphics device as render surfaces. RecreateSurfaceGLES drives
 * construction: UpdateSurfaceParams stores the new sizes and decides what is stale, then the
 * system part, the rendering target, the depth buffer and the engine wrappers follow in that
 * order, as each step reads names the earlier ones left in the surface. A frame goes through
 * PreparePresentGLES, which resolves, captures and blits, and then PresentSurfaceGLES, which shows
 * the result. Most steps make the surface's own context current for their duration and put the
 * earlier context and bindings back. The capability flags set by InitRenderingGLES steer sample
 * counts, depth formats and discards throughout.
 */
#include "Classes/DisplaySurfaceGLES.h"

#include "Classes/DisplaySurfaceMTL.h"
#include "Classes/KavelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/TextureCache.h"
#include "Platform/System/Application.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <cstdio>

// All three stay false until InitRenderingGLES has run. While supportsMSAA is false,
// UpdateSurfaceParams stores a sample count of 0, so a surface set up before then gets no
// multisampling.
bool supportsDiscard = false, supportsMSAA = false, supportsPackedDepthStencil = false;

namespace
{
// The display code's own entry points: the device's GLApi caches bindings,
// so what this changes it puts back.
struct DisplayGL
{
    // Loaded at the ES 3.0 level whatever context is in use, so ES 3 entry points are called only
    // after AboveES2 has approved the surface's context.
    GLApi api;
    // This and the two entries below are looked up by name and can be null; the code tests them
    // before each call.
    GLboolean (*isFramebuffer)(GLuint) = nullptr;
    void (*discardFramebufferEXT)(GLenum, GLsizei, const GLenum*) = nullptr;
    void (*renderbufferStorageMultisampleAPPLE)(GLenum, GLsizei, GLenum, GLsizei, GLsizei) = nullptr;
};

// Gives the one function table, filled on the first call; initialization of a function's static is
// thread-safe in C++.
DisplayGL& GL()
{
    // Allocated once and not freed, so the table stays usable during process exit, whatever the
    // order of static destruction.
    static DisplayGL* gl = []
    {
        DisplayGL* table = new DisplayGL;
        LoadGLFunctionTable(table->api, kGLLevelES30);
        table->isFramebuffer = reinterpret_cast<GLboolean (*)(GLuint)>(GetGLProcAddress("glIsFramebuffer"));
        table->discardFramebufferEXT =
            reinterpret_cast<void (*)(GLenum, GLsizei, const GLenum*)>(GetGLProcAddress("glDiscardFramebufferEXT"));
        table->renderbufferStorageMultisampleAPPLE = reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei)>(
            GetGLProcAddress("glRenderbufferStorageMultisampleAPPLE"));
        return table;
    }();
    return *gl;
}

// Runs one GL call and then reports a pending error with the place of the call. The do-while form
// makes it a single statement, so it can stand as an unbraced branch of an if with an else after
// it.
#define GLES_CHK(call)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckErrorGLES(__FILE__, __LINE__);                                                                            \
    } while (false)

// Decides between core ES 3 calls and their ES 2 extension forms by the context's real API level;
// a surface without a context counts as ES 2.
bool AboveES2(const KavelDisplaySurfaceGLES& surface)
{
    return surface.context != nullptr && surface.context->API() > 2;
}

// Puts the framebuffer, renderbuffer and 2D texture bindings back as they
// were (a deleted framebuffer is left unbound, as GL leaves it).
class KeptBindings
{
public:
    // Reads the state of the context that is current now. Where it follows a ScopedContextGLES in
    // the same block, it is declared second so that it is destroyed first and restores the
    // bindings while the surface's context is still current.
    KeptBindings()
    {
        GLApi& gl = GL().api;
        // In ES 2 this name has the same value as the single framebuffer binding, so m_Draw holds
        // the right one at either API level.
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_Draw);
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_Read);
        gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_Renderbuffer);
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture);
    }
    ~KeptBindings()
    {
        DisplayGL& table = GL();
        GLApi& gl = table.api;
        // Tells whether a saved framebuffer can be bound again. Name 0 passes as the unbound
        // state; a name deleted during the scope fails and is replaced by 0, as does every nonzero
        // name when the isFramebuffer entry is missing.
        const auto alive = [&table](GLint name)
        { return name == 0 || (table.isFramebuffer != nullptr && table.isFramebuffer(static_cast<GLuint>(name))); };
        // ES 3 has separate draw and read bindings to restore; in ES 2 one bind to GL_FRAMEBUFFER
        // covers both.
        if (GetCurrentContextGLES() != nullptr && GetCurrentContextGLES()->API() > 2)
        {
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, alive(m_Draw) ? static_cast<GLuint>(m_Draw) : 0);
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, alive(m_Read) ? static_cast<GLuint>(m_Read) : 0);
        }
        else
        {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, alive(m_Draw) ? static_cast<GLuint>(m_Draw) : 0);
        }
        gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(m_Renderbuffer));
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_Texture));
        // A binding of a name deleted meanwhile is refused; that is what it should be.
        gl.glGetError();
    }

private:
    GLint m_Draw = 0;
    GLint m_Read = 0;
    GLint m_Renderbuffer = 0;
    GLint m_Texture = 0;
};

// Zeroes the caller's field after the delete, so a second release does nothing and later tests for
// a nonzero name see that the object is gone.
void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        GLES_CHK(GL().api.glDeleteFramebuffers(1, &name));
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        GLES_CHK(GL().api.glDeleteRenderbuffers(1, &name));
    name = 0;
}

// Allocates storage for the renderbuffer bound at the moment, so the caller binds it first. Size
// and sample count come from the surface, which gives the color and depth buffers matching
// storage, as a complete framebuffer needs. On ES 2 without the extension entry it allocates
// nothing.
void MultisampleStorage(const KavelDisplaySurfaceGLES& surface, GLenum format)
{
    DisplayGL& table = GL();
    if (AboveES2(surface))
        GLES_CHK(table.api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface.sampleCount, format,
                                                            surface.targetWidth, surface.targetHeight));
    else if (table.renderbufferStorageMultisampleAPPLE != nullptr)
        GLES_CHK(table.renderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface.sampleCount, format,
                                                           surface.targetWidth, surface.targetHeight));
}

// Tells GL that the contents of the attachments are no longer needed, which spares a tile-based
// GPU from writing them to memory. It is a hint about contents only: the attachments stay in
// place, and without an entry point the call does nothing.
void Discard(const KavelDisplaySurfaceGLES& surface, GLenum target, GLsizei count, const GLenum* attachments)
{
    DisplayGL& table = GL();
    if (AboveES2(surface))
        GLES_CHK(table.api.glInvalidateFramebuffer(target, count, attachments));
    else if (table.discardFramebufferEXT != nullptr)
        GLES_CHK(table.discardFramebufferEXT(target, count, attachments));
}

// The capture reads what the device has bound for drawing, through its
// binding cache; for the capture that is the resolved image.
void CaptureFromFramebuffer(uint32_t framebuffer)
{
    // Without an OpenGL ES device there is no binding cache to keep in step, so a raw bind is
    // enough; the caller's KeptBindings undoes it.
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
    {
        GLES_CHK(GL().api.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
        KavelCaptureScreenshot();
        return;
    }
    // Pending targets are bound first, so that the capture binds nothing of its own.
    device->GetFramebuffers().PrepareRenderPass();
    GLApi& api = device->GetApi();
    // Index 0 is the draw binding and 1 the read binding. Both are taken after the pending targets
    // are bound, so the values put back after the capture are the ones the device expects.
    const uint32_t draw = api.GetFramebufferBinding(0);
    const uint32_t read = api.GetFramebufferBinding(1);
    BindFramebufferGLES(0, framebuffer);
    BindFramebufferGLES(1, framebuffer);
    KavelCaptureScreenshot();
    BindFramebufferGLES(0, draw);
    BindFramebufferGLES(1, read);
}

// A count of 0 or 1 means plain rendering. Color and depth buffers both ask here, so they agree on
// whether they are multisampled.
bool UsesMultisampling(const KavelDisplaySurfaceBase& surface)
{
    return supportsMSAA && surface.sampleCount > 1;
}

GLESSurfaceDescription Description(uint32_t width, uint32_t height, int32_t samples, bool texture)
{
    GLESSurfaceDescription description;
    description.width = static_cast<int32_t>(width);
    description.height = static_cast<int32_t>(height);
    description.samples = samples;
    description.texture = texture;
    return description;
}
} // namespace

// True when the image can't be rendered straight into the screen's buffer. A 1024 x 768 target on
// a 2048 x 1536 screen needs its own texture to be scaled from; at equal sizes one is made only
// when a texture cache is asked for.
bool NeedsOffscreenTarget(const KavelDisplaySurfaceBase& surface)
{
    return surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
           surface.useTextureCache != 0;
}

// Returns the cache texture, or null when no cache is wanted or none could be made, and the caller
// then makes a plain texture. The cache, the texture and the pixel buffer are kept in the surface,
// which ReleaseCachedRenderTarget later clears; the returned pointer is not a further reference to
// release.
void* CreateCachedRenderTarget(KavelDisplaySurfaceBase& surface)
{
    if (surface.useTextureCache != 0)
        surface.cvTextureCache = CreateTextureCache();
    if (surface.cvTextureCache == nullptr)
        return nullptr;
    CVPixelBufferRef buffer = nullptr;
    surface.cvTextureCacheTexture =
        CreateRenderTargetFromCache(surface.cvTextureCache, surface.targetWidth, surface.targetHeight, &buffer);
    surface.cvPixelBuffer = buffer;
    return surface.cvTextureCacheTexture;
}

void ReleaseCachedRenderTarget(KavelDisplaySurfaceBase& surface)
{
    for (void** reference : {&surface.cvTextureCacheTexture, &surface.cvPixelBuffer, &surface.cvTextureCache})
    {
        CFRelease(*reference);
        *reference = nullptr;
    }
}

// Gives the field itself under the other pointer type, so functions that replace or clear a
// RenderSurface pointer write directly into the surface. The cast adjusts no address, so both
// types must share the same start address.
RenderSurface*& SurfaceSlot(RenderSurfaceBase*& slot)
{
    return reinterpret_cast<RenderSurface*&>(slot);
}

// Takes the device's ownership only when there is a device and this thread doesn't own it already.
// m_Device is set in that case alone, so the destructor gives back just what was taken here and a
// caller that already owned the device keeps it.
DeviceOwnershipScope::DeviceOwnershipScope()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && !IsRealGfxDeviceThreadOwner())
    {
        m_Device = device;
        m_Device->AcquireThreadOwnership();
    }
}

DeviceOwnershipScope::~DeviceOwnershipScope()
{
    if (m_Device != nullptr)
        m_Device->ReleaseThreadOwnership();
}

RenderSurface* KavelCreateColorBufferGLES(RenderSurface* existing, uint32_t name, uint32_t format,
                                          const GLESSurfaceDescription& description)
{
    return WrapRenderSurfaceGLES(existing, true, name, format, description);
}

RenderSurface* KavelCreateDepthBufferGLES(RenderSurface* existing, uint32_t name, uint32_t format,
                                          const GLESSurfaceDescription& description)
{
    return WrapRenderSurfaceGLES(existing, false, name, format, description);
}

KavelDisplaySurfaceGLES::KavelDisplaySurfaceGLES() = default;
KavelDisplaySurfaceGLES::~KavelDisplaySurfaceGLES() = default;

// Reads one pending error, which also clears it, and prints it without stopping; an invalid
// operation shows as 0x0502. The flush gets the line out even if the process dies soon after.
void CheckErrorGLES(const char* file, int line)
{
    const GLenum error = GL().api.glGetError();
    if (error != GL_NO_ERROR)
    {
        std::printf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
        std::fflush(stdout);
    }
}

// Sets the capability flags from the selected API; with any other API it asserts and leaves them
// as they were.
void InitRenderingGLES()
{
    const int32_t api = KavelSelectedRenderingAPI();
    if (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3)
    {
        sys::ReportAssertionFailure("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    // Framebuffer invalidation, multisampled renderbuffers and packed depth-stencil are core in ES
    // 3, so no extension is looked up; ES 2 has to ask for each one.
    if (api == kRenderingAPIOpenGLES3)
    {
        supportsDiscard = supportsMSAA = supportsPackedDepthStencil = true;
        return;
    }
    supportsDiscard = KavelGLESExtensionSupported("GL_EXT_discard_framebuffer");
    supportsMSAA = KavelGLESExtensionSupported("GL_APPLE_framebuffer_multisample");
    supportsPackedDepthStencil = KavelGLESExtensionSupported("GL_OES_packed_depth_stencil");
}

// The new context uses the same API level as the given one, which sharing GL objects between EAGL
// contexts requires. The caller owns the result; a null context gives null.
std::unique_ptr<sys::EAGLContext> CreateSharedContextGLES(const sys::EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    return sys::EAGLContext::Create(context->API(), context);
}

void SetCurrentContextGLES(sys::EAGLContext* context)
{
    if (context != nullptr)
        context->MakeCurrent();
    else
        sys::EAGLContext::ClearCurrent();
}

sys::EAGLContext* GetCurrentContextGLES()
{
    return sys::EAGLContext::GetCurrent();
}

// Makes the wanted context current for the life of the object; a null one clears the current
// context. When it is current already, neither end switches, so nested scopes over the same
// surface cost little.
ScopedContextGLES::ScopedContextGLES(sys::EAGLContext* context)
    : m_Previous(GetCurrentContextGLES()), m_Wanted(context)
{
    if (m_Wanted != m_Previous)
        SetCurrentContextGLES(m_Wanted);
}

// For a Metal surface the wanted context is the one already current, which turns the scope into a
// no-op. The API test also guards the downcast, which is valid only for an OpenGL ES surface.
ScopedContextGLES::ScopedContextGLES(const KavelDisplaySurfaceBase& surface)
    : ScopedContextGLES(surface.api == kRenderingAPIMetal
                            ? GetCurrentContextGLES()
                            : static_cast<const KavelDisplaySurfaceGLES&>(surface).context.get())
{
}

ScopedContextGLES::~ScopedContextGLES()
{
    if (m_Wanted != m_Previous)
        SetCurrentContextGLES(m_Previous);
}

// Makes the renderbuffer the screen shows and a framebuffer over it. The surface needs its context
// and layer by now. It also sets colorFormat, which the multisampled color buffer and the engine
// wrappers use later, so it runs before them.
void BuildSystemSurfaceGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    // Runs before the bindings are saved, so that KeptBindings records the state left after the
    // old objects are gone.
    ReleaseSystemSurfaceGLES(surface);
    KeptBindings kept;
    GLApi& gl = GL().api;
    // The layer's properties are set before its storage is requested below, because the storage is
    // allocated according to them.
    surface.layer->opaque = true;
    surface.layer->retainedBacking = false;
    surface.layer->colorFormat = "EAGLColorFormatRGBA8";
    surface.colorFormat = GL_RGBA8_OES;
    GLES_CHK(gl.glGenRenderbuffers(1, &surface.systemColorRenderbuffer));
    GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
    // Gives the bound renderbuffer the layer's storage, so its size comes from the layer and not
    // from systemWidth and systemHeight.
    surface.layer->RenderbufferStorage(true);
    GLES_CHK(gl.glGenFramebuffers(1, &surface.systemFramebuffer));
    GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer));
    GLES_CHK(gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          surface.systemColorRenderbuffer));
}

void ReleaseSystemSurfaceGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    KeptBindings kept;
    GLApi& gl = GL().api;
    GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, 0));
    if (surface.systemColorRenderbuffer != 0)
    {
        // The renderbuffer has to be bound while the layer lets go of its storage, and the name is
        // deleted only after that.
        GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
        if (surface.layer != nullptr)
            surface.layer->RenderbufferStorage(false);
        GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, 0));
        DeleteRenderbuffer(surface.systemColorRenderbuffer);
    }
    // Without off-screen framebuffers the depth buffer hangs on this one.
    if (surface.targetFramebuffer == 0 && surface.msaaFramebuffer == 0)
        DeleteRenderbuffer(surface.depthRenderbuffer);
    DeleteFramebuffer(surface.systemFramebuffer);
}

// Makes the texture target when the image can't go straight to the screen, and the multisampled
// buffer when samples are wanted. The two are independent: with both, the multisampled image
// resolves into the texture; with the second alone, into the screen's buffer.
void BuildRenderingTargetGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    ReleaseRenderingTargetGLES(surface);
    KeptBindings kept;
    GLApi& gl = GL().api;
    if (NeedsOffscreenTarget(surface))
    {
        if (void* cached = CreateCachedRenderTarget(surface))
            surface.targetColorRT = GetGLTextureFromCVTextureCache(cached);
        // Without a cache, or when it yields no texture, a plain texture.
        const bool fromCache = surface.targetColorRT != 0;
        if (!fromCache)
            GLES_CHK(gl.glGenTextures(1, &surface.targetColorRT));
        GLES_CHK(gl.glBindTexture(GL_TEXTURE_2D, surface.targetColorRT));
        // The texture has a single level, and the default minification filter expects mipmaps,
        // without which it could not be sampled. Linear filtering also smooths the scaling to the
        // screen's size.
        GLES_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        // ES 2 samples textures whose sides are not powers of two only with clamped edges, and
        // screen sizes rarely are such powers.
        GLES_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        if (!fromCache)
            GLES_CHK(gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface.targetWidth, surface.targetHeight, 0, GL_RGBA,
                                     GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(gl.glGenFramebuffers(1, &surface.targetFramebuffer));
        GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer));
        GLES_CHK(gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetColorRT,
                                           0));
    }
    if (UsesMultisampling(surface))
    {
        GLES_CHK(gl.glGenRenderbuffers(1, &surface.msaaColorRenderbuffer));
        GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRenderbuffer));
        GLES_CHK(gl.glGenFramebuffers(1, &surface.msaaFramebuffer));
        GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.msaaFramebuffer));
        // Works on the renderbuffer bound above; binding the framebuffer in between leaves that
        // binding alone.
        MultisampleStorage(surface, surface.colorFormat);
        GLES_CHK(gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                              surface.msaaColorRenderbuffer));
    }
}

void ReleaseRenderingTargetGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    KeptBindings kept;
    GLApi& gl = GL().api;
    // A cache's texture goes with the cache texture that holds it.
    if (surface.targetColorRT != 0 && surface.cvTextureCacheTexture == nullptr)
        GLES_CHK(gl.glDeleteTextures(1, &surface.targetColorRT));
    // Cleared for a cache texture too, since BuildRenderingTargetGLES takes a nonzero name after
    // this release as proof that the cache supplied one.
    surface.targetColorRT = 0;
    GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, 0));
    ReleaseCachedRenderTarget(surface);
    DeleteFramebuffer(surface.targetFramebuffer);
    DeleteRenderbuffer(surface.msaaColorRenderbuffer);
    DeleteFramebuffer(surface.msaaFramebuffer);
}

// Makes one renderbuffer for depth and, where packed formats exist, stencil as well, and attaches
// it to the framebuffer the engine renders into. That framebuffer has to exist already, so the
// system part and the rendering target are built first.
void BuildDepthBufferGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    ReleaseDepthBufferGLES(surface);
    // Tested after the release, so switching depth off also frees the old buffer. The zero name
    // left behind makes WrapEngineBuffersGLES use a depth surface without storage.
    if (surface.disableDepthAndStencil != 0)
        return;
    KeptBindings kept;
    GLApi& gl = GL().api;
    surface.depthFormat = supportsPackedDepthStencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT24_OES;
    GLES_CHK(gl.glGenRenderbuffers(1, &surface.depthRenderbuffer));
    GLES_CHK(gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer));
    // Follows the color buffer's choice, because attachments with different sample counts make a
    // framebuffer incomplete.
    if (UsesMultisampling(surface))
        MultisampleStorage(surface, surface.depthFormat);
    else
        GLES_CHK(gl.glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, surface.targetWidth,
                                          surface.targetHeight));
    GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, RenderingFramebufferGLES(surface)));
    GLES_CHK(gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          surface.depthRenderbuffer));
    if (supportsPackedDepthStencil)
        GLES_CHK(gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                              surface.depthRenderbuffer));
}

void ReleaseDepthBufferGLES(KavelDisplaySurfaceGLES& surface)
{
    ScopedContextGLES scope(surface.context.get());
    DeleteRenderbuffer(surface.depthRenderbuffer);
}

// Picks the framebuffer the engine draws into: the multisampled one first, then the texture
// target, then the screen's own. With 4 samples and a scaled target all three exist, and the
// multisampled one wins.
uint32_t RenderingFramebufferGLES(const KavelDisplaySurfaceGLES& surface)
{
    if (surface.msaaFramebuffer != 0)
        return surface.msaaFramebuffer;
    return surface.targetFramebuffer != 0 ? surface.targetFramebuffer : surface.systemFramebuffer;
}

// Wraps the current GL names as the surfaces the device uses. For a 2048 x 1536 screen, a 1024 x
// 768 target and 4 samples, the engine color is the multisampled buffer at 1024 x 768, the system
// color is the screen's buffer at full size, and the resolved color is the texture with 1 sample.
// It switches no context itself: the one current at the call decides whether framebuffers are
// handed to the device.
void WrapEngineBuffersGLES(KavelDisplaySurfaceGLES& surface)
{
    const int32_t samples = UsesMultisampling(surface) ? surface.sampleCount : 1;
    const uint32_t framebuffer = RenderingFramebufferGLES(surface);
    const bool offscreen = framebuffer != surface.systemFramebuffer;
    // With samples but no texture target the resolve goes straight to the screen's buffer, so
    // there is no separate resolved image to wrap.
    const bool resolves = surface.msaaFramebuffer != 0 && surface.targetFramebuffer != 0;
    RenderSurface*& engineColor = SurfaceSlot(surface.engineColorBuffer);
    RenderSurface*& engineDepth = SurfaceSlot(surface.engineDepthBuffer);
    RenderSurface*& systemColor = SurfaceSlot(surface.systemColorBuffer);
    RenderSurface*& systemDepth = SurfaceSlot(surface.systemDepthBuffer);
    RenderSurface*& resolved = SurfaceSlot(surface.resolvedColorBuffer);
    // Surfaces no longer wanted go first: their release forgets framebuffers
    // over their GL objects, which the engine surfaces may now use.
    if (!offscreen)
    {
        DestroyDisplayBufferGLES(systemColor);
        DestroyDisplayBufferGLES(systemDepth);
    }
    if (!resolves)
        DestroyDisplayBufferGLES(resolved);

    // Follows the same priority as RenderingFramebufferGLES, so the wrapped color is the one
    // attached to the framebuffer handed over below.
    uint32_t color = surface.systemColorRenderbuffer;
    if (surface.msaaFramebuffer != 0)
        color = surface.msaaColorRenderbuffer;
    else if (surface.targetFramebuffer != 0)
        color = surface.targetColorRT;
    const bool colorIsTexture = surface.msaaFramebuffer == 0 && surface.targetFramebuffer != 0;
    engineColor = KavelCreateColorBufferGLES(engineColor, color, surface.colorFormat,
                                             Description(surface.targetWidth, surface.targetHeight, samples,
                                                         colorIsTexture));
    const GLESSurfaceDescription renderingDepth = Description(surface.targetWidth, surface.targetHeight, samples, false);
    if (surface.depthRenderbuffer != 0)
        engineDepth = KavelCreateDepthBufferGLES(engineDepth, surface.depthRenderbuffer, surface.depthFormat,
                                                 renderingDepth);
    else
        engineDepth = CreateStoragelessRenderSurfaceGLES(engineDepth, false, renderingDepth);
    // The display's framebuffers are this context's: the device may take
    // them only when it renders in it (the main display's context).
    const bool deviceContext = surface.context != nullptr && surface.context.get() == GetCurrentContextGLES();
    if (deviceContext)
        SetRenderBuffersFramebufferGLES(engineColor, engineDepth, framebuffer);

    if (offscreen)
    {
        const GLESSurfaceDescription system = Description(surface.systemWidth, surface.systemHeight, 1, false);
        systemColor = KavelCreateColorBufferGLES(systemColor, surface.systemColorRenderbuffer, surface.colorFormat,
                                                 system);
        // The screen's framebuffer has no depth buffer when rendering happens elsewhere, but
        // PreparePresentGLES blits only when it finds both a color and a depth surface, so one
        // without storage fills the place.
        systemDepth = CreateStoragelessRenderSurfaceGLES(systemDepth, false, system);
        if (deviceContext)
            SetRenderBuffersFramebufferGLES(systemColor, systemDepth, surface.systemFramebuffer);
    }
    // The resolved image is a plain texture, whatever the sample count.
    if (resolves)
        resolved = KavelCreateColorBufferGLES(resolved, surface.targetColorRT, surface.colorFormat,
                                              Description(surface.targetWidth, surface.targetHeight, 1, true));
}

void ReleaseEngineBuffersGLES(KavelDisplaySurfaceGLES& surface)
{
    // Walks over the addresses of the fields, so that the destroy call gets the surface's own
    // pointers and not copies of them.
    for (RenderSurfaceBase** slot : {&surface.engineColorBuffer, &surface.systemColorBuffer, &surface.engineDepthBuffer,
                                     &surface.systemDepthBuffer, &surface.resolvedColorBuffer})
        DestroyDisplayBufferGLES(SurfaceSlot(*slot));
}

// Turns the rendered image into the one on the screen's buffer; PresentSurfaceGLES shows it
// afterwards. The order matters: resolve, capture, plugin callback, blit, and discards last, once
// nothing reads the discarded images any more.
void PreparePresentGLES(KavelDisplaySurfaceGLES& surface)
{
    // The screen's buffer also sits on a generated framebuffer, so the attachment names of
    // framebuffer objects apply to all targets here.
    const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    // Receives the resolve and is also what a capture reads. Without multisampling nothing is
    // resolved, and this is then the framebuffer the engine drew into.
    const uint32_t resolveTarget = surface.targetFramebuffer != 0 ? surface.targetFramebuffer : surface.systemFramebuffer;
    {
        // The block ends before the callback and the blit, so that the caller's context and
        // bindings are back when the device draws.
        ScopedContextGLES scope(surface.context.get());
        KeptBindings kept;
        GLApi& gl = GL().api;
        // A scissor the engine left on would clip the resolve.
        const GLboolean scissor = gl.glIsEnabled(GL_SCISSOR_TEST);
        if (scissor)
            gl.glDisable(GL_SCISSOR_TEST);
        if (UsesMultisampling(surface) && surface.msaaFramebuffer != 0)
        {
            GLES_CHK(gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFramebuffer));
            GLES_CHK(gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveTarget));
            // Only color is resolved, so the multisampled depth and stencil can be dropped before
            // the copy.
            Discard(surface, GL_READ_FRAMEBUFFER, 2, depthStencil);
            // A resolving blit needs equal source and destination rectangles. They also fit when
            // the screen's buffer is the target, because without a texture target the target size
            // equals the system size.
            if (AboveES2(surface))
                GLES_CHK(gl.glBlitFramebuffer(0, 0, surface.targetWidth, surface.targetHeight, 0, 0,
                                              surface.targetWidth, surface.targetHeight, GL_COLOR_BUFFER_BIT,
                                              GL_NEAREST));
            else if (gl.glResolveMultisampleFramebufferAPPLE != nullptr)
                GLES_CHK(gl.glResolveMultisampleFramebufferAPPLE());
        }
        // The scissor test isn't among the states KeptBindings restores, so it is switched back on
        // by hand.
        if (scissor)
            gl.glEnable(GL_SCISSOR_TEST);
        // The capture belongs to the main thread; a device on a render thread
        // presents there, and the request then stays pending.
        if (surface.allowScreenshot != 0 && IsMainThread() && KavelIsScreenshotPending())
            CaptureFromFramebuffer(resolveTarget);
    }
    RenderPluginDelegate* delegate = GetAppRenderDelegate();
    if (delegate != nullptr && delegate->RespondsTo(kOnFrameResolved))
        delegate->onFrameResolved();
    // The off-screen image is drawn onto the screen's buffer by the device,
    // in its own context (the main display's).
    if (surface.targetColorRT != 0)
    {
        if (surface.systemColorBuffer == nullptr || surface.systemDepthBuffer == nullptr)
            sys::ReportAssertionFailure("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
            BlitToSystemBuffers(surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer
                                                                       : surface.engineColorBuffer,
                                surface.systemColorBuffer, surface.systemDepthBuffer);
    }
    // The rest only drops contents that are no longer needed, so the frame is complete without it.
    if (!supportsDiscard)
        return;
    ScopedContextGLES scope(surface.context.get());
    KeptBindings kept;
    GLApi& gl = GL().api;
    if (surface.msaaFramebuffer != 0)
    {
        GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.msaaFramebuffer));
        Discard(surface, GL_FRAMEBUFFER, 3, all);
    }
    if (surface.targetFramebuffer != 0)
    {
        GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer));
        Discard(surface, GL_FRAMEBUFFER, 3, all);
    }
    // Color is left out here, unlike above: the screen's color buffer holds the finished image
    // that is still to be presented.
    GLES_CHK(gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer));
    Discard(surface, GL_FRAMEBUFFER, 2, depthStencil);
}

// Shows the screen's color buffer, and does nothing for a surface whose context or system part
// doesn't exist yet.
void PresentSurfaceGLES(KavelDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr || surface.systemColorRenderbuffer == 0)
        return;
    ScopedContextGLES scope(surface.context.get());
    KeptBindings kept;
    // EAGL presents whichever renderbuffer is bound, so the screen's must be bound just before the
    // call.
    GLES_CHK(GL().api.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
    surface.layer->PresentRenderbuffer();
}

// Stores the new parameters and reports which parts no longer fit them. All comparisons come
// before the first assignment, as they need the old values.
SurfaceRebuild UpdateSurfaceParams(KavelDisplaySurfaceBase& surface, const RenderingSurfaceParams& params,
                                   uint32_t systemWidth, uint32_t systemHeight, bool hasSystemPart)
{
    const bool systemSizeChanged = systemWidth != surface.systemWidth || systemHeight != surface.systemHeight;
    // Without multisampling the stored count is 0, so a request for 4 would look like a change on
    // each call and rebuild the surface every time; the flag prevents that.
    const bool sampleCountChanged = supportsMSAA && params.sampleCount != surface.sampleCount;
    const bool textureCacheChanged = params.useTextureCache != surface.useTextureCache;
    const bool depthChanged = params.disableDepthAndStencil != surface.disableDepthAndStencil;
    // A positive size is compared with the stored target; zero or less asks for the screen's size,
    // so a target that differed from the old system size counts as changed. On a 2048 x 1536
    // screen with a full-size target, asking for 1024 x 768 sets this; repeating the request
    // doesn't; asking for 0 x 0 then sets it again.
    const bool renderSizeChanged =
        (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != surface.targetWidth) ||
        (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != surface.targetHeight) ||
        (params.renderWidth <= 0 && surface.targetWidth != surface.systemWidth) ||
        (params.renderHeight <= 0 && surface.targetHeight != surface.systemHeight);

    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : systemWidth;
    surface.targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : systemHeight;
    surface.sampleCount = supportsMSAA ? params.sampleCount : 0;
    surface.useTextureCache = params.useTextureCache;
    surface.sRGB = params.sRGB;

    SurfaceRebuild rebuild;
    // A surface without a system framebuffer gets its system part even when the size is unchanged.
    rebuild.systemPart = systemSizeChanged || !hasSystemPart;
    rebuild.renderingTarget = sampleCountChanged || textureCacheChanged || systemSizeChanged || renderSizeChanged;
    rebuild.depthBuffer = sampleCountChanged || depthChanged || systemSizeChanged || renderSizeChanged;
    // A new depth buffer must be wrapped again too, or cameras keep the deleted one.
    rebuild.engineBuffers = rebuild.systemPart || rebuild.renderingTarget || rebuild.depthBuffer;
    return rebuild;
}

// Applies new parameters by rebuilding only the stale parts, and returns what was rebuilt so that
// the caller can react.
SurfaceRebuild RecreateSurfaceGLES(KavelDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params,
                                   uint32_t systemWidth, uint32_t systemHeight)
{
    // Held until the return, because replacing the engine buffers changes surfaces and
    // framebuffers that the device uses.
    DeviceOwnershipScope owner;
    const SurfaceRebuild rebuild =
        UpdateSurfaceParams(surface, params, systemWidth, systemHeight, surface.systemFramebuffer != 0);
    // The steps depend on each other: the target uses the system part's color format, the depth
    // buffer attaches to the resulting rendering framebuffer, and the wrappers take the final
    // names.
    if (rebuild.systemPart)
        BuildSystemSurfaceGLES(surface);
    if (rebuild.renderingTarget)
        BuildRenderingTargetGLES(surface);
    if (rebuild.depthBuffer)
        BuildDepthBufferGLES(surface);
    if (rebuild.engineBuffers)
        WrapEngineBuffersGLES(surface);
    return rebuild;
}

// Releases all parts but keeps the context itself. Without a context it returns at once, since the
// GL parts are built in that context.
void DestroySurfaceGLES(KavelDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr)
        return;
    DeviceOwnershipScope owner;
    // The system part goes first, while the off-screen names still tell it whether the depth
    // buffer belongs to it; the depth release later finds a zero name if it was already deleted.
    ReleaseSystemSurfaceGLES(surface);
    ReleaseRenderingTargetGLES(surface);
    ReleaseDepthBufferGLES(surface);
    ReleaseEngineBuffersGLES(surface);
}
