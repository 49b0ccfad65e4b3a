#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"

#include <cstdint>
#include <map>
#include <vector>

class GLApi;
class BlitProgramGLES;

// The GL device's render-surface record: the shared head and the GL objects
// behind it.
struct RenderSurfaceGLES : RenderSurface
{
    uint8_t stencil = 0; // the surface has a stencil part
    // The GL objects are the platform layer's (a display's buffers): the
    // surface's release leaves them alone.
    uint8_t external = 0;
    uint32_t renderbuffer = 0;
    GLFormat format = kGLFormatNone;
    uint32_t stencilRenderbuffer = 0;
    // Shared with every alias of the surface's texture; accessed atomically.
    int32_t* refCount = nullptr;
};

// Surface flags the framebuffer layer reads.
enum RenderSurfaceGLESFlags : uint32_t
{
    kSurfaceGLESAutoMips = 0x02,
    kSurfaceGLESMipsAfterRender = 0x80,
};

constexpr uint8_t kSurfaceStoreDontCare = 1;

// The exact set of attachments of one framebuffer object.
struct FramebufferKeyGLES
{
    uint32_t colorCount = 0;
    uint32_t colorTextures[8] = {};
    uint32_t colorRenderbuffers[8] = {};
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = 0;
    uint8_t hasDepth = 0;

    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const { return !(*this < other) && !(other < *this); }
    bool Uses(const RenderSurfaceGLES& surface) const;
    bool UsesTexture(uint32_t textureID) const;
    bool UsesRenderbuffer(uint32_t renderbuffer) const;
};

struct RenderTargetSetupGLES
{
    RenderSurfaceGLES* color[8] = {};
    RenderSurfaceGLES* depth = nullptr;
    uint32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = -1;
    uint8_t colorLoadAction = 0;
    uint8_t depthLoadAction = 0;

    // One colour surface (or none) and a depth surface: level 0, no face, slice 0.
    static RenderTargetSetupGLES Single(RenderSurfaceGLES* color, RenderSurfaceGLES* depth);
    FramebufferKeyGLES MakeKey() const;
    bool Uses(const RenderSurfaceGLES* surface) const;
};

// What the framebuffer layer needs of the device that owns the surfaces.
class FramebufferDeviceGLES
{
public:
    virtual ~FramebufferDeviceGLES() = default;
    // The GL name of a device texture; 0 when there is none.
    virtual uint32_t GetTextureName(TextureID texture) = 0;
    // Clears the bound framebuffer (flags: 1 colour, 2 depth, 4 stencil).
    virtual void ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil) = 0;
    virtual void QueueMipGeneration(RenderSurfaceGLES* surface) = 0;
    virtual void GenerateQueuedMips() = 0;
    // The surface is being released: the device forgets it, then destroys its GL objects.
    virtual void ForgetSurface(RenderSurfaceGLES* surface) = 0;
    virtual void DestroySurfaceObjects(RenderSurfaceGLES* surface) = 0;
};

// Where a released surface is announced to the other contexts.
class SurfacePurgeQueueGLES
{
public:
    virtual ~SurfacePurgeQueueGLES() = default;
    virtual void QueueSurfacePurgeInOthers(RenderSurfaceGLES* surface) = 0;
};

// One per GL context, used only while that context is current: maps
// attachment sets to framebuffer objects and holds the default, active and
// pending render-target setups, applying a pending one only when a pass
// starts.
class FramebufferCacheGLES
{
public:
    FramebufferCacheGLES(GLApi& api, FramebufferDeviceGLES& device);
    FramebufferCacheGLES(const FramebufferCacheGLES&) = delete;
    FramebufferCacheGLES& operator=(const FramebufferCacheGLES&) = delete;

    uint32_t GetFramebuffer(const RenderTargetSetupGLES& setup);
    uint32_t GetFramebufferForColor(RenderSurfaceGLES* surface);
    uint32_t GetFramebufferForDepth(RenderSurfaceGLES* surface);
    void RegisterFramebuffer(const RenderTargetSetupGLES& setup, uint32_t framebuffer);
    // A framebuffer its owner made for these surfaces (a display's): used
    // for them, forgotten but never deleted when they are purged. Any key it
    // stood for before is forgotten.
    void RegisterOwnedElsewhere(const RenderTargetSetupGLES& setup, uint32_t framebuffer);

    void SetRenderTargets(const RenderTargetSetupGLES& setup);
    // 0 default, 1 pending, 2 active.
    void SetRenderTargetsByIndex(int32_t which, bool discard);
    // 0 default, 1 pending, anything else keeps the active setup.
    void Activate(int32_t which);
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void PrepareRenderPass();
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void Discard(const bool colorFlags[8], bool depth);
    void DiscardStoredContents();
    void DiscardDefaultDepth();
    void MarkDiscard(RenderSurfaceGLES* surface);

    void SetDefaultFramebuffer(uint32_t framebuffer);
    void SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t framebuffer);
    void SetDefaultSurfacesOwned(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth);
    uint32_t GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    const RenderTargetSetupGLES& GetDefaultSetup() const { return m_Default; }

    void Invalidate();
    void OnContextCurrent();
    void ReleaseSurface(RenderSurfaceGLES* surface, SurfacePurgeQueueGLES* others);
    void QueueSurfacePurge(RenderSurfaceGLES* surface);
    void ProcessPendingPurges();
    void PurgeTexture(uint32_t textureID);
    void PurgeRenderbuffer(uint32_t renderbuffer);
    // Forgets every framebuffer without GL calls (the context is gone).
    void Release();

    uint32_t GetActiveFramebuffer() const { return m_ActiveFramebuffer; }
    const RenderTargetSetupGLES& GetActiveSetup() const { return m_Active; }
    const RenderTargetSetupGLES& GetPendingSetup() const { return m_Pending; }
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    void SetBlitProgram(BlitProgramGLES* program) { m_BlitProgram = program; }
    BlitProgramGLES* GetBlitProgram() const { return m_BlitProgram; }

private:
    void ApplyViewportAndScissor();
    bool IsOwnedElsewhere(uint32_t framebuffer) const;
    void DeleteFramebufferAttachments(uint32_t framebuffer, const FramebufferKeyGLES& key);
    template <typename Match> void PurgeMatching(Match match);
    void Reconcile(bool pendingWasValid);

    GLApi& m_Api;
    FramebufferDeviceGLES& m_Device;
    std::map<FramebufferKeyGLES, uint32_t> m_Framebuffers;
    RenderTargetSetupGLES m_Default, m_Active, m_Pending;
    uint32_t m_ActiveFramebuffer = 0;
    uint32_t m_PendingFramebuffer = 0;
    int32_t m_Viewport[4] = {}, m_Scissor[4] = {};
    int32_t m_RequestedViewport[4] = {}, m_RequestedScissor[4] = {};
    bool m_ActiveValid = false, m_PendingValid = false, m_PendingDirty = true;
    BlitProgramGLES* m_BlitProgram = nullptr;
    uint32_t m_DefaultFramebuffer = 0;
    RenderSurfaceGLES m_DefaultColor, m_DefaultDepth;
    std::vector<uint32_t> m_PurgeTextures, m_PurgeRenderbuffers;
    std::vector<uint32_t> m_OwnedElsewhere;
};
