/*
 * Builds GL framebuffer objects on demand from sets of surfaces and decides when they are bound,
 * cleared, discarded and deleted. A setup is reduced to a key of object names; the map answers
 * repeated requests for that key, and a miss creates and fills a new framebuffer. SetRenderTargets
 * only records a pending setup, and PrepareRenderPass later binds it, applies the viewport and
 * scissor and consumes the load actions, so state set in between is held back. Releasing a surface
 * purges the framebuffers whose keys share its names, then repairs the active and pending setups
 * before the GL objects are destroyed. GL calls here act on whichever framebuffer is bound, so the
 * order of binding, discarding and purging matters.
 */
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace
{

// Null counts as a placeholder too, so callers that treat "no surface" differently, as Clear does
// for depth, test for null themselves.
bool IsPlaceholder(const RenderSurfaceGLES* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceNoPlatformObject) != 0;
}

void SetRect(int32_t* rect, int32_t x, int32_t y, int32_t width, int32_t height)
{
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
}

bool SameRect(const int32_t* a, const int32_t* b)
{
    return std::memcmp(a, b, 4 * sizeof(int32_t)) == 0;
}

RenderSurfaceGLES EmptySurface(bool color)
{
    RenderSurfaceGLES surface{};
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.depth = 1;
    surface.colorSurface = color ? 1 : 0;
    return surface;
}
} // namespace

// ---------------------------------------------------------------------------
// Keys and setups

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    // Strict ordering for the map, and the base of operator==. Only the first colorCount slots are
    // compared, and depth names only when hasDepth is set, so leftovers in unused fields cannot
    // split one attachment set into two entries.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (uint32_t i = 0; i < colorCount && i < 8; ++i)
    {
        if (colorTextures[i] != o.colorTextures[i])
            return colorTextures[i] < o.colorTextures[i];
        if (colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return colorRenderbuffers[i] < o.colorRenderbuffers[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    return std::tie(mipLevel, depthSlice, cubeFace) < std::tie(o.mipLevel, o.depthSlice, o.cubeFace);
}

bool FramebufferKeyGLES::UsesTexture(uint32_t textureID) const
{
    // Zero means "no texture" in a key. Without this return, a surface with no texture would match
    // every key that has a renderbuffer-only colour slot, and a purge would take unrelated
    // framebuffers.
    if (textureID == 0)
        return false;
    for (uint32_t i = 0; i < colorCount && i < 8; ++i)
        if (colorTextures[i] == textureID)
            return true;
    return hasDepth && depthTexture == textureID;
}

bool FramebufferKeyGLES::UsesRenderbuffer(uint32_t renderbuffer) const
{
    // Zero is an empty slot here as well, so a surface without a separate stencil buffer does not
    // match every key lacking one.
    if (renderbuffer == 0)
        return false;
    for (uint32_t i = 0; i < colorCount && i < 8; ++i)
        if (colorRenderbuffers[i] == renderbuffer)
            return true;
    return hasDepth && (depthRenderbuffer == renderbuffer || stencilRenderbuffer == renderbuffer);
}

// Compares names, not record addresses: a different record over the same GL object matches too,
// and one shared name is enough.
bool FramebufferKeyGLES::Uses(const RenderSurfaceGLES& surface) const
{
    return UsesTexture(surface.textureID) || UsesRenderbuffer(surface.renderbuffer) ||
           UsesRenderbuffer(surface.stencilRenderbuffer);
}

// Sets slice 0 in place of the default -1, which would ask for a layered attachment on volumes and
// arrays. The cube face stays -1. Both values enter the key, so a hand-filled setup must agree on
// them to find the same framebuffer.
RenderTargetSetupGLES RenderTargetSetupGLES::Single(RenderSurfaceGLES* color, RenderSurfaceGLES* depth)
{
    RenderTargetSetupGLES setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depthSlice = 0;
    return setup;
}

// Load actions are left out of the key, so changing them never leads to a second framebuffer for
// the same attachments.
FramebufferKeyGLES RenderTargetSetupGLES::MakeKey() const
{
    FramebufferKeyGLES key;
    key.colorCount = std::min<uint32_t>(colorCount, 8);
    // A lone placeholder colour is the same as no colour. For example, a placeholder with depth
    // renderbuffer 7 gives colorCount 0 and depthRenderbuffer 7, the key GetFramebufferForDepth
    // makes for that depth surface. With two or more colours a placeholder keeps its slot, because
    // the slot index is the attachment index.
    if (key.colorCount == 1 && IsPlaceholder(color[0]))
        key.colorCount = 0;
    for (uint32_t i = 0; i < key.colorCount; ++i)
        if (color[i] != nullptr)
        {
            key.colorTextures[i] = color[i]->textureID;
            key.colorRenderbuffers[i] = color[i]->renderbuffer;
        }
    if (!IsPlaceholder(depth))
    {
        key.hasDepth = 1;
        key.depthTexture = depth->textureID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    key.mipLevel = mipLevel;
    key.depthSlice = depthSlice;
    key.cubeFace = cubeFace;
    return key;
}

// Compares record addresses, unlike FramebufferKeyGLES::Uses: this asks whether the setup points
// at this very record, which matters when the record is about to go away.
bool RenderTargetSetupGLES::Uses(const RenderSurfaceGLES* surface) const
{
    if (surface == nullptr)
        return false;
    if (depth == surface)
        return true;
    for (uint32_t i = 0; i < colorCount && i < 8; ++i)
        if (color[i] == surface)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Cache

FramebufferCacheGLES::FramebufferCacheGLES(GLApi& api, FramebufferDeviceGLES& device)
    : m_Api(api), m_Device(device), m_DefaultColor(EmptySurface(true)), m_DefaultDepth(EmptySurface(false))
{
}

// Returns the cached framebuffer for the setup's key, or creates one, attaches the surfaces and
// stores it. The draw binding is the same before and after, so it can be called in the middle of
// other work.
uint32_t FramebufferCacheGLES::GetFramebuffer(const RenderTargetSetupGLES& setup)
{
    const FramebufferKeyGLES key = setup.MakeKey();
    const auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;

    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGL& gl = caps.gl;
    const uint32_t target = gl.framebufferBindTarget != 0 ? gl.framebufferBindTarget : GL_FRAMEBUFFER;
    const uint32_t framebuffer = m_Api.CreateFramebuffer();
    // The attachment calls below work on the bound framebuffer, so the current binding is saved
    // here and put back once the new one is complete.
    const uint32_t previous = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(0, framebuffer);

    // Names whose labels decide the framebuffer's label.
    std::vector<std::pair<int32_t, uint32_t>> labelled;
    const uint32_t colorCount = std::min<uint32_t>(setup.colorCount, 8);
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceGLES* surface = setup.color[i];
        if (IsPlaceholder(surface))
            continue;
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + i;
        const uint32_t texture = m_Device.GetTextureName(surface->textureID);
        // A surface attaches as a texture when the device has a GL name for its texture id;
        // otherwise its renderbuffer is used.
        if (texture != 0 && surface->format != kGLFormatNone)
        {
            labelled.emplace_back(kGLLabelTexture, texture);
            // The texture's shape picks the attach call: volumes and arrays go by layer, cubes by
            // face. A cube face of -1 is clamped to 0, the +X face; face 3 gives
            // GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, which is -Y.
            if (surface->dim == kTexDim3D || surface->dim == kTexDim2DArray)
            {
                // Slice -1 attaches the whole level as a layered target when the entry point
                // exists. Without it, -1 is clamped to layer 0, so only the first layer is drawn
                // to.
                if (setup.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
                    m_Api.glFramebufferTexture(target, attachment, texture, setup.mipLevel);
                else
                    m_Api.glFramebufferTextureLayer(target, attachment, texture, setup.mipLevel,
                                                    std::max(setup.depthSlice, 0));
            }
            else if (surface->dim == kTexDimCUBE)
                m_Api.glFramebufferTexture2D(target, attachment,
                                             GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubeFace, 0, 5), texture,
                                             setup.mipLevel);
            else if (surface->samples > 1 && caps.hasAutoResolvingMultisample &&
                     m_Api.glFramebufferTexture2DMultisample != nullptr)
                m_Api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, setup.mipLevel,
                                                        surface->samples);
            else
                m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, setup.mipLevel);
        }
        else
        {
            labelled.emplace_back(kGLLabelRenderbuffer, surface->renderbuffer);
            m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
        }
    }

    RenderSurfaceGLES* depth = setup.depth;
    if (!IsPlaceholder(depth))
    {
        // Stencil is attached only when the depth surface's format carries it and the device
        // supports it; the surface's own stencil field is not consulted here.
        const bool stencil = caps.hasStencil && m_Api.GetTranslation().IsDepthStencilGLFormat(depth->format);
        const uint32_t texture = m_Device.GetTextureName(depth->textureID);
        if (texture != 0)
        {
            labelled.emplace_back(kGLLabelTexture, texture);
            m_Api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            if (stencil && caps.hasDepthCubemaps)
            {
                // A separate stencil renderbuffer takes precedence; otherwise the packed
                // depth-stencil texture is attached at both points.
                if (depth->stencilRenderbuffer != 0)
                    m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                    depth->stencilRenderbuffer);
                else
                    m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            }
            else
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        else
        {
            labelled.emplace_back(kGLLabelRenderbuffer, depth->renderbuffer);
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // Picks one of three names. With depth renderbuffer 5 and a stencil format, the result
            // is 5 for a packed buffer, or the separate stencil buffer's name if there is one;
            // without stencil it is 0, which leaves the stencil point empty.
            const uint32_t stencilName =
                !stencil ? 0 : (depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer : depth->renderbuffer);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
        }
    }

    // The draw-buffer list is stored in the framebuffer object, so it is set once here, while the
    // new framebuffer is bound.
    if (colorCount > 0 && gl.hasDrawBuffers)
    {
        uint32_t buffers[8];
        // Placeholders become GL_NONE instead of being skipped, which keeps shader outputs lined
        // up with their slots: surface, placeholder, surface gives attachment 0, none, attachment
        // 2.
        for (uint32_t i = 0; i < colorCount; ++i)
            buffers[i] = IsPlaceholder(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        m_Api.DrawBuffers(static_cast<int32_t>(colorCount), buffers);
    }
    else if (colorCount == 0 && gl.needsDrawBufferNoneForDepthOnly)
    {
        const uint32_t none = GL_NONE;
        m_Api.DrawBuffers(1, &none);
    }

    if (gl.hasDebugLabel && !labelled.empty())
    {
        // The framebuffer takes the label its attachments share.
        char first[128] = {};
        bool same = true;
        // Stops at the first label that differs from the first attachment's, so one mismatch
        // leaves the framebuffer unlabelled.
        for (size_t i = 0; i < labelled.size() && same; ++i)
        {
            char label[128] = {};
            int32_t length = 0;
            m_Api.GetObjectLabel(labelled[i].first, labelled[i].second, sizeof(label), &length, label);
            if (i == 0)
                std::memcpy(first, label, sizeof(first));
            else
                same = std::strncmp(first, label, sizeof(label)) == 0;
        }
        if (same && first[0] != '\0')
            m_Api.SetObjectLabel(kGLLabelFramebuffer, framebuffer, -1, first);
    }

    m_Api.BindFramebuffer(0, previous);
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

uint32_t FramebufferCacheGLES::GetFramebufferForColor(RenderSurfaceGLES* surface)
{
    return GetFramebuffer(RenderTargetSetupGLES::Single(surface, nullptr));
}

uint32_t FramebufferCacheGLES::GetFramebufferForDepth(RenderSurfaceGLES* surface)
{
    return GetFramebuffer(RenderTargetSetupGLES::Single(nullptr, surface));
}

// Replaces any entry under the same key without a GL call. The name is not noted as owned
// elsewhere, so a purge that matches this key deletes the framebuffer.
void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetSetupGLES& setup, uint32_t framebuffer)
{
    m_Framebuffers[setup.MakeKey()] = framebuffer;
}

void FramebufferCacheGLES::RegisterOwnedElsewhere(const RenderTargetSetupGLES& setup, uint32_t framebuffer)
{
    // The owner may have made it again under a name GL gave out before.
    if (IsOwnedElsewhere(framebuffer))
        std::erase_if(m_Framebuffers, [framebuffer](const auto& entry) { return entry.second == framebuffer; });
    const FramebufferKeyGLES key = setup.MakeKey();
    const auto found = m_Framebuffers.find(key);
    // A framebuffer the cache built itself for this key is displaced and nothing else would refer
    // to it, so it is deleted; a foreign one is merely replaced.
    if (found != m_Framebuffers.end() && !IsOwnedElsewhere(found->second))
    {
        uint32_t previous = found->second;
        m_Api.DeleteFramebuffer(previous, m_DefaultFramebuffer);
    }
    m_Framebuffers[key] = framebuffer;
    // Each name is listed once, however often its owner registers it.
    if (!IsOwnedElsewhere(framebuffer))
        m_OwnedElsewhere.push_back(framebuffer);
}

bool FramebufferCacheGLES::IsOwnedElsewhere(uint32_t framebuffer) const
{
    return std::find(m_OwnedElsewhere.begin(), m_OwnedElsewhere.end(), framebuffer) != m_OwnedElsewhere.end();
}

void FramebufferCacheGLES::SetRenderTargets(const RenderTargetSetupGLES& setup)
{
    // Must come before anything changes: it invalidates the outgoing targets, which are described
    // by m_Active and still bound.
    DiscardStoredContents();
    m_Pending = setup;
    m_PendingValid = true;
    m_PendingDirty = true;
    // Viewport and scissor restart at the full size of the first colour surface, or of the depth
    // surface if there is none, or 0 by 0 with neither. A caller wanting a smaller area has to set
    // it after the targets.
    const RenderSurfaceGLES* first = setup.colorCount > 0 ? setup.color[0] : nullptr;
    const int32_t width = first != nullptr ? first->width : (setup.depth != nullptr ? setup.depth->width : 0);
    const int32_t height = first != nullptr ? first->height : (setup.depth != nullptr ? setup.depth->height : 0);
    SetRect(m_RequestedViewport, 0, 0, width, height);
    SetRect(m_RequestedScissor, 0, 0, width, height);
    // The framebuffer is looked up or built now but not bound; binding waits for
    // PrepareRenderPass.
    m_PendingFramebuffer = GetFramebuffer(setup);
}

void FramebufferCacheGLES::SetRenderTargetsByIndex(int32_t which, bool discard)
{
    // Works on a copy, so the discard flags below are not written into the stored default or
    // active setup. The surface records are shared through pointers, though, and their load
    // actions do change.
    RenderTargetSetupGLES setup = which == 0 ? m_Default : (which == 1 ? m_Pending : m_Active);
    if (discard)
    {
        setup.colorLoadAction = setup.depthLoadAction = kSurfaceLoadDontCare;
        if (setup.colorCount > 0 && setup.color[0] != nullptr)
            setup.color[0]->loadAction = kSurfaceLoadDontCare;
        if (setup.depth != nullptr)
            setup.depth->loadAction = kSurfaceLoadDontCare;
    }
    SetRenderTargets(setup);
}

// Makes a setup the active one and binds its framebuffer. It leaves m_PendingDirty alone, so the
// next PrepareRenderPass still handles the load actions after an activation made elsewhere.
void FramebufferCacheGLES::Activate(int32_t which)
{
    if (which == 0)
    {
        m_Active = m_Default;
        m_ActiveFramebuffer = m_DefaultFramebuffer;
    }
    else if (which == 1)
    {
        m_Active = m_Pending;
        m_ActiveFramebuffer = m_PendingFramebuffer;
    }
    m_ActiveValid = true;
    m_Api.BindFramebuffer(0, m_ActiveFramebuffer);
    ApplyViewportAndScissor();
}

// m_Viewport and m_Scissor mirror what was last sent to GL, so unchanged rectangles cost no call.
// Code that changes these behind the cache's back has to be followed by Invalidate.
void FramebufferCacheGLES::ApplyViewportAndScissor()
{
    if (!SameRect(m_Viewport, m_RequestedViewport))
    {
        std::memcpy(m_Viewport, m_RequestedViewport, sizeof(m_Viewport));
        m_Api.glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    }
    if (!SameRect(m_Scissor, m_RequestedScissor))
    {
        std::memcpy(m_Scissor, m_RequestedScissor, sizeof(m_Scissor));
        m_Api.glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
    }
}

void FramebufferCacheGLES::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetRect(m_RequestedViewport, x, y, width, height);
    // While a setup is pending, the old framebuffer is still in use, so the rectangle is only
    // remembered; Activate sends it along with the new binding.
    if (!m_PendingDirty && !SameRect(m_Viewport, m_RequestedViewport))
    {
        std::memcpy(m_Viewport, m_RequestedViewport, sizeof(m_Viewport));
        m_Api.glViewport(x, y, width, height);
    }
}

void FramebufferCacheGLES::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetRect(m_RequestedScissor, x, y, width, height);
    if (!m_PendingDirty && !SameRect(m_Scissor, m_RequestedScissor))
    {
        std::memcpy(m_Scissor, m_RequestedScissor, sizeof(m_Scissor));
        m_Api.glScissor(x, y, width, height);
    }
}

// Starts a pass on the pending setup. Draws and clears go through here first; when nothing has
// changed since the last pass it returns at once.
void FramebufferCacheGLES::PrepareRenderPass()
{
    if (!m_PendingDirty)
        return;
    Activate(1);
    // Mips queued by earlier passes are built after the switch, when their surfaces are no longer
    // the bound targets. Those queued further down for this pass wait until the next one starts.
    m_Device.GenerateQueuedMips();

    bool colorDontCare[8] = {};
    bool depthDontCare = false;
    // A don't-care load can come from the surface or from the setup; either is enough. The
    // surface's request is used up here, so it affects one pass.
    if (m_Active.depth != nullptr &&
        (m_Active.depth->loadAction == kSurfaceLoadDontCare || m_Active.depthLoadAction == kSurfaceLoadDontCare))
    {
        depthDontCare = true;
        m_Active.depth->loadAction = kSurfaceLoadKeep;
    }
    const uint32_t colorCount = std::min<uint32_t>(m_Active.colorCount, 8);
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceGLES* surface = m_Active.color[i];
        if (surface == nullptr)
            continue;
        // The setup-wide colour load action applies to slot 0 only; the other slots depend on
        // their own surface's load action.
        if (surface->loadAction == kSurfaceLoadDontCare || (i == 0 && m_Active.colorLoadAction == kSurfaceLoadDontCare))
        {
            colorDontCare[i] = true;
            surface->loadAction = kSurfaceLoadKeep;
        }
        // Both flags are needed: the surface must have automatic mips and want them made after
        // rendering.
        if ((surface->flags & kSurfaceGLESMipsAfterRender) && (surface->flags & kSurfaceGLESAutoMips))
            m_Device.QueueMipGeneration(surface);
    }
    // The loads apply to this pass only: a later pass on the same setup keeps what this one drew.
    m_Active.colorLoadAction = m_Active.depthLoadAction = kSurfaceLoadKeep;
    m_Pending.colorLoadAction = m_Pending.depthLoadAction = kSurfaceLoadKeep;
    // Cleared first: the clear below comes back here.
    m_PendingDirty = false;

    const GraphicsCapsGL& gl = GetGLCaps();
    // Runs after Activate, because Discard invalidates whatever framebuffer is bound.
    if (gl.adrenoFramebufferWorkaround)
        Discard(colorDontCare, depthDontCare);
    if (gl.powerVRorMaliFramebufferWorkaround)
    {
        // Tile-based GPUs: a clear is cheaper than loading contents nobody wants.
        const uint32_t flags = (colorDontCare[0] ? kGfxClearColor : 0u) |
                               (depthDontCare ? static_cast<uint32_t>(kGfxClearDepth | kGfxClearStencil) : 0u);
        if (flags != 0)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            m_Device.ClearBound(flags, black, 1.0f, 0);
        }
    }
}

void FramebufferCacheGLES::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    // Applies when a pass is about to start and the requested viewport covers the whole first
    // colour surface. With a 1280x720 target, {0, 0, 1280, 720} qualifies and {0, 0, 640, 720}
    // does not. Dropping the don't-care loads here stops PrepareRenderPass from clearing once just
    // before the real clear.
    if (GetGLCaps().powerVRorMaliFramebufferWorkaround && m_PendingDirty && m_PendingValid &&
        m_Pending.colorCount > 0 && m_Pending.color[0] != nullptr && m_RequestedViewport[0] == 0 &&
        m_RequestedViewport[1] == 0 && m_RequestedViewport[2] == m_Pending.color[0]->width &&
        m_RequestedViewport[3] == m_Pending.color[0]->height)
    {
        // A full clear replaces the don't-care loads.
        m_Pending.colorLoadAction = m_Pending.depthLoadAction = kSurfaceLoadKeep;
        for (uint32_t i = 0; i < std::min<uint32_t>(m_Pending.colorCount, 8); ++i)
            if (m_Pending.color[i] != nullptr)
                m_Pending.color[i]->loadAction = kSurfaceLoadKeep;
        if (m_Pending.depth != nullptr)
            m_Pending.depth->loadAction = kSurfaceLoadKeep;
    }
    // Binds the pending targets first; the mask below is worked out from m_Active, which this call
    // may replace.
    PrepareRenderPass();

    uint32_t mask = 0;
    // Colour is dropped only when slot 0 holds a placeholder; a setup with no colour slots lets
    // the flag through.
    if ((flags & kGfxClearColor) && !(m_Active.colorCount > 0 && IsPlaceholder(m_Active.color[0])))
        mask |= kGfxClearColor;
    // A missing depth surface is not a placeholder here, so its depth flag passes, while stencil
    // below requires a depth surface that has a stencil part.
    const bool depthPlaceholder = m_Active.depth != nullptr && IsPlaceholder(m_Active.depth);
    if ((flags & kGfxClearDepth) && !depthPlaceholder)
        mask |= kGfxClearDepth;
    if ((flags & kGfxClearStencil) && m_Active.depth != nullptr &&
        (m_Active.depth->stencil || m_Api.GetTranslation().IsDepthStencilGLFormat(m_Active.depth->format)))
        mask |= kGfxClearStencil;
    if (mask != 0)
        m_Device.ClearBound(mask, color, depth, stencil);
}

void FramebufferCacheGLES::Discard(const bool colorFlags[8], bool depth)
{
    if (!GetGLCaps().hasInvalidateFramebuffer)
        return;
    // Ten entries are the most there can be: eight colours, depth and stencil.
    uint32_t entries[10];
    int32_t count = 0;
    // GL names the parts of framebuffer 0 differently: GL_COLOR, GL_DEPTH and GL_STENCIL instead
    // of attachment points. It has one colour entry, so the loop below stops after the first
    // flagged slot.
    const bool windowSystem = m_Api.GetFramebufferBinding(0) == 0;
    for (int i = 0; i < 8; ++i)
        if (colorFlags[i])
        {
            if (windowSystem)
            {
                entries[count++] = GL_COLOR;
                break;
            }
            entries[count++] = GL_COLOR_ATTACHMENT0 + i;
        }
    if (depth)
    {
        // Depth and stencil are invalidated together, so stencil contents do not survive a depth
        // discard.
        if (!windowSystem)
        {
            entries[count++] = GL_DEPTH_ATTACHMENT;
            entries[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (m_Active.depth != nullptr &&
                 (m_Api.GetTranslation().GetGLFormatDesc(m_Active.depth->format).flags & kGLFormatDepth))
        {
            entries[count++] = GL_DEPTH;
            entries[count++] = GL_STENCIL;
        }
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, entries);
}

// Invalidates active surfaces marked by MarkDiscard. Each mark is cleared as it is read, so it
// works once, and the active framebuffer must still be bound.
void FramebufferCacheGLES::DiscardStoredContents()
{
    bool colorFlags[8] = {};
    bool depth = false, any = false;
    for (uint32_t i = 0; i < std::min<uint32_t>(m_Active.colorCount, 8); ++i)
        if (m_Active.color[i] != nullptr && m_Active.color[i]->discardAfterUse == kSurfaceStoreDontCare)
        {
            m_Active.color[i]->discardAfterUse = 0;
            colorFlags[i] = any = true;
        }
    if (m_Active.depth != nullptr && m_Active.depth->discardAfterUse == kSurfaceStoreDontCare)
    {
        m_Active.depth->discardAfterUse = 0;
        depth = any = true;
    }
    if (any)
        Discard(colorFlags, depth);
}

void FramebufferCacheGLES::DiscardDefaultDepth()
{
    // Does nothing unless the default framebuffer is the active one, as Discard would otherwise
    // hit another target's depth.
    if (!GetGLCaps().hasInvalidateFramebuffer || m_ActiveFramebuffer != m_DefaultFramebuffer)
        return;
    const bool none[8] = {};
    Discard(none, true);
}

// Gives up a surface's contents at both ends: they are invalidated when the targets change, if it
// is among the pending targets and GL can do it, and in any case not loaded by the next pass that
// uses it. The surface must not be null.
void FramebufferCacheGLES::MarkDiscard(RenderSurfaceGLES* surface)
{
    surface->discardAfterUse =
        (m_Pending.Uses(surface) && GetGLCaps().hasInvalidateFramebuffer) ? kSurfaceStoreDontCare : 0;
    surface->loadAction = kSurfaceLoadDontCare;
}

void FramebufferCacheGLES::SetDefaultFramebuffer(uint32_t framebuffer)
{
    m_DefaultColor = EmptySurface(true);
    m_DefaultDepth = EmptySurface(false);
    // m_Default points at the two member records, so later changes to the default surfaces are
    // written into the same records and setups copied from m_Default see them.
    m_Default = RenderTargetSetupGLES::Single(&m_DefaultColor, &m_DefaultDepth);
    m_Default.cubeFace = -1;
    RegisterFramebuffer(m_Default, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferCacheGLES::SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                              uint32_t framebuffer)
{
    // The records are copied into the members, so the setup does not depend on the caller's
    // records staying alive.
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    m_Default = RenderTargetSetupGLES::Single(&m_DefaultColor, &m_DefaultDepth);
    RegisterFramebuffer(m_Default, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferCacheGLES::SetDefaultSurfacesOwned(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    m_Default = RenderTargetSetupGLES::Single(&m_DefaultColor, &m_DefaultDepth);
    // Here no framebuffer is supplied: the cache builds or finds one for the pair, which needs
    // m_Default filled in first.
    m_DefaultFramebuffer = GetFramebuffer(m_Default);
}

// For use after GL state was changed outside the cache: the real binding is read back, the pending
// setup is applied again at the next pass, and the zeroed mirrors make any non-zero viewport or
// scissor be sent again.
void FramebufferCacheGLES::Invalidate()
{
    m_PendingDirty = true;
    m_ActiveFramebuffer = m_Api.GetFramebufferBinding(0);
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_Scissor, 0, sizeof(m_Scissor));
}

void FramebufferCacheGLES::OnContextCurrent()
{
    // Resets the default pair to empty records while keeping the same default framebuffer name.
    SetDefaultFramebuffer(m_DefaultFramebuffer);
    Invalidate();
    // Passing the flag's current value means only a missing active setup is repaired here; the
    // branch for a just-lost pending setup cannot be taken.
    Reconcile(m_PendingValid);
    // Purges queued by other contexts wait until now because framebuffers can be deleted only in
    // the context that owns them.
    ProcessPendingPurges();
}

// Restores usable targets after a release. A lost active setup is replaced by the pending one if
// that is still valid, otherwise by the default; a pending setup lost just now falls back to the
// default.
void FramebufferCacheGLES::Reconcile(bool pendingWasValid)
{
    if (!m_ActiveValid)
    {
        if (m_PendingValid)
            Activate(1);
        else
        {
            // The default is activated before SetRenderTargets, which looks through m_Active for
            // stored discards; the old active setup may still point at the surface being released.
            Activate(0);
            SetRenderTargets(m_Default);
        }
    }
    else if (pendingWasValid && !m_PendingValid)
        SetRenderTargets(m_Default);
}

void FramebufferCacheGLES::DeleteFramebufferAttachments(uint32_t framebuffer, const FramebufferKeyGLES& key)
{
    // Leaves its victim bound or deleted, so the caller restores the binding. Attaching texture 0
    // empties a point whether it held a texture or a renderbuffer.
    m_Api.BindFramebuffer(0, framebuffer);
    const uint32_t target = GL_FRAMEBUFFER;
    for (uint32_t i = 0; i < key.colorCount && i < 8; ++i)
        m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    if (key.hasDepth)
    {
        m_Api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    }
    uint32_t name = framebuffer;
    m_Api.DeleteFramebuffer(name, m_DefaultFramebuffer);
}

// Removes every entry whose key matches. Deleting binds each victim in turn, so the earlier
// binding is restored at the end, unless it was itself deleted: with 4 bound, purging 6 rebinds 4,
// but purging 4 and 6 does not.
template <typename Match> void FramebufferCacheGLES::PurgeMatching(Match match)
{
    const uint32_t previous = m_Api.GetFramebufferBinding(0);
    bool previousDeleted = false;
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!match(it->first))
        {
            ++it;
            continue;
        }
        if (IsOwnedElsewhere(it->second))
        {
            // The name also leaves the foreign list, since GL may hand the same number out again
            // for a framebuffer the cache creates and must delete itself.
            std::erase(m_OwnedElsewhere, it->second);
            it = m_Framebuffers.erase(it);
            continue;
        }
        previousDeleted = previousDeleted || it->second == previous;
        DeleteFramebufferAttachments(it->second, it->first);
        it = m_Framebuffers.erase(it);
    }
    if (!previousDeleted)
        m_Api.BindFramebuffer(0, previous);
}

// The order matters: other contexts note the names while the record still has them, framebuffers
// go before the objects attached to them, and the setups are moved off the surface before its
// objects are destroyed.
void FramebufferCacheGLES::ReleaseSurface(RenderSurfaceGLES* surface, SurfacePurgeQueueGLES* others)
{
    if (others != nullptr)
        others->QueueSurfacePurgeInOthers(surface);
    m_Device.ForgetSurface(surface);

    PurgeMatching([surface](const FramebufferKeyGLES& key) { return key.Uses(*surface); });

    m_ActiveFramebuffer = m_Api.GetFramebufferBinding(0);
    // Saved before the flag is cleared, so Reconcile can tell a pending setup lost in this call
    // from one that was already invalid.
    const bool pendingWasValid = m_PendingValid;
    const bool pendingUsed = m_Pending.Uses(surface);
    if (pendingUsed)
        m_PendingValid = false;
    if (m_Active.Uses(surface))
        m_ActiveValid = false;
    if (pendingUsed)
        LogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__,
                   __LINE__, kLogModeError);
    Reconcile(pendingWasValid);

    m_Device.DestroySurfaceObjects(surface);
}

namespace
{
// Removes the surface from a setup; true when it was there.
bool RemoveFromSetup(RenderTargetSetupGLES& setup, const RenderSurfaceGLES* surface)
{
    // Closes the gap by moving later colours down a slot: removing the second of three leaves two,
    // with the third now in slot 1 and the rest null.
    bool removed = false;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(setup.colorCount, 8); ++i)
    {
        if (setup.color[i] == surface)
        {
            removed = true;
            continue;
        }
        setup.color[kept++] = setup.color[i];
    }
    for (uint32_t i = kept; i < 8; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        removed = true;
    }
    return removed;
}
} // namespace

// Called for a context that may not be current, so it makes no GL calls. Pointers to the record
// are dropped from the setups at once, and only its names are kept, because the record may be gone
// when the purge runs.
void FramebufferCacheGLES::QueueSurfacePurge(RenderSurfaceGLES* surface)
{
    if (RemoveFromSetup(m_Pending, surface))
        m_PendingValid = false;
    if (RemoveFromSetup(m_Active, surface))
        m_ActiveValid = false;
    if (surface->textureID != 0)
        m_PurgeTextures.push_back(surface->textureID);
    for (uint32_t name : {surface->renderbuffer, surface->stencilRenderbuffer})
        if (name != 0)
            m_PurgeRenderbuffers.push_back(name);
}

void FramebufferCacheGLES::ProcessPendingPurges()
{
    for (uint32_t texture : m_PurgeTextures)
        PurgeTexture(texture);
    for (uint32_t renderbuffer : m_PurgeRenderbuffers)
        PurgeRenderbuffer(renderbuffer);
    m_PurgeTextures.clear();
    m_PurgeRenderbuffers.clear();
}

// Takes the device's texture id, which is what keys store, not the GL name.
void FramebufferCacheGLES::PurgeTexture(uint32_t textureID)
{
    PurgeMatching([textureID](const FramebufferKeyGLES& key) { return key.UsesTexture(textureID); });
}

void FramebufferCacheGLES::PurgeRenderbuffer(uint32_t renderbuffer)
{
    PurgeMatching([renderbuffer](const FramebufferKeyGLES& key) { return key.UsesRenderbuffer(renderbuffer); });
}

// Deletes nothing in GL and only drops the pointer to the blit program. The setups and queued
// purges are left as they are.
void FramebufferCacheGLES::Release()
{
    m_Framebuffers.clear();
    m_OwnedElsewhere.clear();
    m_BlitProgram = nullptr;
}
