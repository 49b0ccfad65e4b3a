// The GL device's render-surface storage, shared surface textures, resolves,
// grabs into render textures and readback into CPU images.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"

#include <atomic>
#include <cstdio>
#include <vector>

// The record keeps the size the device reports for it.
static_assert(sizeof(RenderSurfaceGLES) <= 56);

namespace
{
constexpr uint32_t kSurfaceHasMips = 0x2;
constexpr uint32_t kSurfaceSRGB = 0x4;
constexpr uint32_t kSurfaceShadowMap = 0x8;
constexpr GLFormat kGLFormatRGBA8 = 3;
constexpr GLFormat kGLFormatStencil8 = 32;
constexpr int32_t kBlitMaskColor = 0, kBlitMaskDepth = 1;
// ResolveInto adds the attachment index to this, so colour attachment 2 is passed to
// CopyFramebuffer as 5.
constexpr int32_t kReadBufferColor0 = 3;

void LogWarning(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeWarningWithLocation);
}

// The count lives on the heap so that surfaces sharing one GL object can share it. It starts at 1
// for the creator, and the last user frees it in DestroySurfaceObjects.
int32_t* NewRefCount()
{
    return new int32_t(1);
}

// Gives the count after the change, whereas fetch_add gives the one before: a count of 2 with
// delta -1 returns 1. Callers rely on 0 meaning that the last user has gone.
int32_t AddRef(int32_t* count, int32_t delta)
{
    return std::atomic_ref<int32_t>(*count).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

// Colour channel count and alpha of a format; false when its external
// format says neither.
bool ChannelTest(const GLEnumTranslation& translation, GLFormat format, int32_t& channels, bool& alpha)
{
    const GLFormatDesc& desc = translation.GetGLFormatDesc(format);
    alpha = false;
    // Depth and stencil formats count as known formats without colour, so the test succeeds with
    // zero channels. Callers that need real colour have to check for that themselves, as FitsInto
    // does on request.
    if ((desc.flags & (kGLFormatDepth | kGLFormatStencil)) != 0)
    {
        channels = 0;
        return true;
    }
    switch (desc.externalFormat)
    {
    case GL_RGB:
    case GL_SRGB_EXT:
    case GL_RGB_INTEGER:
        channels = 3;
        return true;
    case GL_RGBA:
    case GL_SRGB_ALPHA_EXT:
    case GL_RGBA_INTEGER:
        channels = 3;
        alpha = true;
        return true;
    case GL_RG:
    case GL_RG_INTEGER:
        channels = 2;
        return true;
    case GL_RED:
    case GL_RED_INTEGER:
        channels = 1;
        return true;
    case GL_ALPHA:
        channels = 0;
        alpha = true;
        return true;
    default:
        return false;
    }
}

// The target holds no channel the source lacks.
bool FitsInto(const GLEnumTranslation& translation, GLFormat source, GLFormat target, bool needsSomeChannel)
{
    int32_t sourceChannels = 0, targetChannels = 0;
    bool sourceAlpha = false, targetAlpha = false;
    if (!ChannelTest(translation, source, sourceChannels, sourceAlpha) ||
        !ChannelTest(translation, target, targetChannels, targetAlpha))
        return false;
    // Two depth formats would otherwise pass as 0 <= 0 channels. Callers that need colour data set
    // the flag to refuse them.
    if (needsSomeChannel && ((sourceChannels == 0 && !sourceAlpha) || (targetChannels == 0 && !targetAlpha)))
        return false;
    // RGBA into RG fits, since 2 <= 3 and no alpha is wanted. RGB into RGBA doesn't, because the
    // source has no alpha to give.
    return targetChannels <= sourceChannels && (!targetAlpha || sourceAlpha);
}

// When this is false, NeedsResolve reports false and ResolveInto returns without copying, so both
// have to agree on this one test.
bool HasMultisampleResolve()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMultisampledRenderTextures && !caps.hasAutoResolvingMultisample;
}

// Size of one pixel in the CPU image. The result 0 marks a format that ReadbackImage refuses, so a
// new format needs an entry here before it can be read back.
int32_t ReadBytesPerPixel(int32_t imageFormat)
{
    switch (imageFormat)
    {
    case 1:
        return 1;
    case 3:
        return 3;
    case 4:
        return 4;
    case 5:
        return 4;
    case 6:
        return 16;
    case 7:
        return 2;
    case 17:
        return 8;
    case 20:
        return 16;
    default:
        return 0;
    }
}

// Whether the driver's read format delivers the image format's layout.
bool ReadFormatMatches(int32_t imageFormat, uint32_t readFormat)
{
    switch (imageFormat)
    {
    case 1:
        return readFormat == GL_ALPHA;
    case 3:
        return readFormat == GL_RGB;
    case 4:
    case 17:
    case 20:
        return readFormat == GL_RGBA;
    // These two formats accept just the layouts outside the three plain ones. A match alone
    // doesn't allow a direct read: ReadbackImage also compares the exact external format and type.
    case 5:
    case 6:
        return readFormat != GL_ALPHA && readFormat != GL_RGB && readFormat != GL_RGBA;
    default:
        return false;
    }
}
} // namespace

// The back buffer's format comes from the device caps and the surface's sRGB flag, not from its
// own format field. Comparisons between surfaces should therefore go through this method.
GLFormat GfxDeviceGLES::GetSurfaceGLFormat(const RenderSurfaceGLES& surface) const
{
    if (surface.backBuffer == 0)
        return surface.format;
    return m_Api.GetTranslation().GetGLFormatFromRenderTextureFormat(GetGLCaps().backBufferRenderTextureFormat,
                                                                     (surface.flags & kSurfaceSRGB) != 0);
}

namespace
{
// The GL device's side of surfaces that needs its protected members.
struct SurfaceStorageGLES
{
    GfxDeviceGLES& device;
    GLApi& api;

    // Format, reference count, sample limit and texture entry; storage unless the surface has none of its own.
    GLTextureEntry* Prepare(RenderSurfaceGLES& surface, GLFormat format)
    {
        surface.format = format;
        surface.refCount = NewRefCount();
        // The inner max keeps the limit at 1 or more even if the device reports 0. A request for 8
        // samples on a device limited to 4 is stored as 4, and later resolve decisions use that
        // stored value.
        surface.samples = std::min(surface.samples, std::max(GetGLCaps().maxSamples, 1));
        GLTextureEntry* entry = nullptr;
        // A surface with a texture id and no renderbuffer gets a texture entry. Otherwise the
        // entry stays null, which sends Allocate down the renderbuffer path.
        if (surface.textureID != 0 && surface.renderbuffer == 0)
        {
            entry = GetOrCreateGLTextureEntry(surface.textureID);
            if (entry != nullptr)
            {
                // A name is generated only if the entry has none, so a GL texture already
                // registered under this id is kept instead of being leaked.
                if (entry->name == 0)
                {
                    entry->name = api.GenTexture();
                    entry->dimension = surface.dim;
                }
                entry->format = format;
            }
        }
        // A surface flagged this way still has its format, count and texture name set, but gets no
        // storage.
        if ((surface.flags & kSurfaceNoPlatformObject) == 0)
            Allocate(surface, entry);
        return entry;
    }

    void Allocate(RenderSurfaceGLES& surface, GLTextureEntry* entry)
    {
        // The texture is bound first because sampler state is set through a target rather than a
        // texture name, and so lands on whatever is bound there.
        GfxTextureBinding binding;
        binding.textureID = surface.textureID;
        device.SetTextures(kShaderFragment, 1, &binding);
        const GLEnumTranslation& translation = api.GetTranslation();
        if (entry != nullptr && entry->name != 0)
        {
            // A VR device module would be offered flag 0x400 surfaces here; this player has none.
            entry->internalFormat = translation.GetGLFormatDesc(surface.format).internalFormat;
            // Depth lengthens the mip chain only for volume textures. For other dimensions it is
            // replaced by 1, so a large depth value can't add levels beyond what width and height
            // allow.
            const int32_t volumeDepth = surface.dim == kTexDim3D ? surface.depth : 1;
            const int32_t mipCount = (surface.flags & kSurfaceHasMips) != 0
                                         ? CalculateMipMapCount3D(surface.width, surface.height, volumeDepth)
                                         : 1;
            api.TextureStorage(entry->name, surface.dim, surface.format, mipCount, surface.width, surface.height,
                               surface.depth);
            entry->dimension = surface.dim;
            entry->width = surface.width;
            entry->height = surface.height;
            // A cube map is recorded with its six faces, whatever depth the surface carries.
            entry->depth = surface.dim == kTexDimCUBE ? 6 : surface.depth;
            entry->mipCount = mipCount;
            if (surface.dim == kTexDim2D)
                api.TextureSampler(kTexDim2D, 1, 1, 0, false, 2, 0.0f, (surface.flags & kSurfaceSRGB) != 0 ? 1 : 0);
            return;
        }
        // Reached when there is no named texture to hold the pixels. A renderbuffer that already
        // exists is kept, so only missing ones are created.
        if (surface.renderbuffer == 0)
            surface.renderbuffer =
                api.CreateRenderbuffer(surface.samples, surface.format, surface.width, surface.height);
        // Without packed depth-stencil, stencil needs its own buffer.
        if (surface.stencilRenderbuffer == 0 && GetGraphicsCaps().hasDepthCubemaps &&
            !GetGLCaps().hasPackedDepthStencil && translation.IsDepthStencilGLFormat(surface.format))
            surface.stencilRenderbuffer =
                api.CreateRenderbuffer(surface.samples, kGLFormatStencil8, surface.width, surface.height);
    }
};
} // namespace

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat)
{
    auto& glSurface = *static_cast<RenderSurfaceGLES*>(surface);
    const GLFormat format =
        m_Api.GetTranslation().GetGLFormatFromRenderTextureFormat(colorFormat, (surface->flags & kSurfaceSRGB) != 0);
    SurfaceStorageGLES{*this, m_Api}.Prepare(glSurface, format);
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat)
{
    auto& glSurface = *static_cast<RenderSurfaceGLES*>(surface);
    const GLFormat format = m_Api.GetTranslation().GetGLFormatFromDepthFormat(depthFormat);
    GLTextureEntry* entry = SurfaceStorageGLES{*this, m_Api}.Prepare(glSurface, format);
    // Comparison sampling is set up only where a real texture exists. A multisampled shadow map
    // qualifies only if the device has multisample textures; otherwise this state is skipped.
    if (entry != nullptr && entry->name != 0 && (surface->flags & kSurfaceShadowMap) != 0 &&
        (surface->samples < 2 || GetGLCaps().hasMultisampleTextures))
    {
        // Bound again here because glTexParameteri acts on the bound texture, and Prepare skips
        // its own binding for surfaces without a platform object.
        GfxTextureBinding binding;
        binding.textureID = surface->textureID;
        SetTextures(kShaderFragment, 1, &binding);
        const uint32_t target = m_Api.GetTranslation().GetTextureTarget(surface->dim);
        m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // With this comparison a sample passes when the reference is not greater than the stored
        // depth: reference 0.4 against stored 0.5 gives 1, and 0.6 gives 0.
        m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID sourceTexture)
{
    auto* glSurface = static_cast<RenderSurfaceGLES*>(surface);
    if (glSurface == nullptr || glSurface->refCount == nullptr)
        return;
    // The extra reference is taken even when no texture id is given. Each one has to be matched by
    // a DestroySurfaceObjects call, or the GL objects are never freed.
    AddRef(glSurface->refCount, 1);
    if (sourceTexture == 0)
        return;
    const GLTextureEntry* original = FindGLTextureEntry(surface->textureID);
    // Copied by value before the new entry is created, so the insertion can't disturb what is
    // copied. Afterwards both ids name the same GL texture; if the surface has no entry, the new
    // id gets a blank one.
    const GLTextureEntry copy = original != nullptr ? *original : GLTextureEntry{};
    if (GLTextureEntry* entry = GetOrCreateGLTextureEntry(sourceTexture))
        *entry = copy;
}

void GfxDeviceGLES::DestroySurfaceObjects(RenderSurfaceGLES* surface)
{
    // For an external surface just the lookup entry goes. Its GL objects and reference count are
    // left untouched.
    if (surface->external != 0)
    {
        DeleteGLTextureEntry(surface->textureID);
        return;
    }
    // With two users, the first release brings the count to 1 and stops here. The second brings it
    // to 0 and goes on to delete the counter, the texture and the renderbuffers.
    if (surface->refCount != nullptr && AddRef(surface->refCount, -1) > 0)
    {
        // Other users keep the GL texture; only this id's entry goes.
        DeleteGLTextureEntry(surface->textureID);
        surface->refCount = nullptr;
        return;
    }
    delete surface->refCount;
    surface->refCount = nullptr;
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    m_Api.DeleteRenderbuffer(surface->renderbuffer);
    m_Api.DeleteRenderbuffer(surface->stencilRenderbuffer);
}

namespace
{
// Resolves and copies out of the active render target; made for one call.
struct SurfaceCopyGLES
{
    GfxDeviceGLES& device;
    GLApi& api;
    FramebufferCacheGLES& cache;

    bool NeedsResolve(const RenderSurfaceGLES& source, const RenderSurfaceGLES* target)
    {
        if (!HasMultisampleResolve())
            return false;
        // A float source and a non-float target, or the reverse, call for an intermediate copy
        // even when the source has one sample.
        if (target != nullptr && GetGLCaps().hasFramebufferBlit)
        {
            const GLEnumTranslation& translation = api.GetTranslation();
            if (translation.IsFloatGLFormat(device.GetSurfaceGLFormat(source)) !=
                translation.IsFloatGLFormat(device.GetSurfaceGLFormat(*target)))
                return true;
        }
        // For the back buffer GL itself is asked, and it answers for the framebuffer bound at that
        // moment. The call therefore has to come while the source is still bound for drawing.
        if (source.backBuffer != 0)
            return api.GetInteger(GL_SAMPLE_BUFFERS) > 0;
        return source.samples > 1;
    }

    void ResolveInto(RenderSurfaceGLES& destination, RenderSurfaceGLES& source)
    {
        if (!HasMultisampleResolve())
            return;
        const RenderTargetSetupGLES& active = cache.GetActiveSetup();
        // A depth buffer marked for discard is dropped before the resolve, with no colour
        // attachment included. Clearing the mark keeps the same discard from being issued again
        // later.
        if (active.depth != nullptr && active.depth->discardAfterUse != 0)
        {
            const bool noColor[8] = {};
            cache.Discard(noColor, true);
            active.depth->discardAfterUse = 0;
        }
        // Finds which attachment of the active target is the source, comparing renderbuffers when
        // the attachment has one and texture ids otherwise. A match at attachment 1 makes the copy
        // read from 3 + 1 = 4; with no colour attachments the index stays 0.
        int32_t index = 0;
        if (active.colorCount != 0)
        {
            index = static_cast<int32_t>(active.colorCount);
            for (uint32_t i = 0; i < active.colorCount; ++i)
            {
                const RenderSurfaceGLES* surface = active.color[i];
                const bool same =
                    surface != nullptr && (surface->renderbuffer != 0 ? surface->renderbuffer == source.renderbuffer
                                                                      : surface->textureID == source.textureID);
                if (same)
                {
                    index = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        // Binding point 0 is the draw framebuffer and 1 the read framebuffer. The active target is
        // still bound for drawing here, which makes it the source of the resolve.
        const uint32_t current = api.GetFramebufferBinding(0);
        const uint32_t target = cache.GetFramebufferForColor(&destination);
        if (GetGLCaps().level == kGLLevelES20 && source.samples > 1)
        {
            // The Apple resolve takes no arguments: it copies from the read framebuffer to the
            // draw framebuffer. Both are rebound for the call and put back afterwards, so the
            // caller's bindings survive.
            const uint32_t read = api.GetFramebufferBinding(1);
            api.BindFramebuffer(1, current);
            api.BindFramebuffer(0, target);
            api.glResolveMultisampleFramebufferAPPLE();
            api.BindFramebuffer(1, read);
            api.BindFramebuffer(0, current);
        }
        else
            api.CopyFramebuffer(current, kReadBufferColor0 + index, target, destination.width, destination.height,
                                kBlitMaskColor);
        // Has to follow the copy, since it gives up contents that the resolve has just read.
        cache.DiscardStoredContents();
    }

    // A single-sampled copy of the source in the target's format; null when none is needed.
    RenderSurfaceGLES* MakeResolveSurface(RenderSurfaceGLES& source, const RenderSurfaceGLES& target)
    {
        // Null tells the caller to go on with the original source. Passing the source as its own
        // target, as ReadbackImage does, rules out the float mismatch and leaves only
        // multisampling as a reason.
        if (!NeedsResolve(source, &target))
            return nullptr;
        // The temporary has the source's full size, so region coordinates stay valid in it. Its
        // texture id makes Prepare give it a texture, which the blit program can then sample.
        auto* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(true));
        surface->textureID = device.CreateTextureID();
        surface->width = source.width;
        surface->height = source.height;
        surface->depth = 1;
        surface->dim = kTexDim2D;
        surface->samples = 1;
        SurfaceStorageGLES{device, api}.Prepare(*surface, device.GetSurfaceGLFormat(target));
        ResolveInto(*surface, source);
        // Leaves the copy bound for reading, so the caller's next glReadPixels or texture copy
        // takes its pixels from there. The caller has to restore the read binding.
        api.BindFramebuffer(1, cache.GetFramebufferForColor(surface));
        return surface;
    }

    void ReleaseResolveSurface(RenderSurfaceGLES* surface, uint32_t drawBinding)
    {
        if (surface == nullptr)
            return;
        // The draw binding is restored before the cache lets the surface go, so a framebuffer made
        // for the temporary is not left as the draw target. For a null surface the binding isn't
        // touched.
        api.BindFramebuffer(0, drawBinding);
        cache.ReleaseSurface(surface, nullptr);
        device.DeallocRenderSurface(surface);
    }
};
} // namespace

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        LogWarning("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    auto& from = *static_cast<RenderSurfaceGLES*>(source);
    auto& to = *static_cast<RenderSurfaceGLES*>(destination);
    const GLTextureEntry* entry = FindGLTextureEntry(to.textureID);
    // Only a source held in a renderbuffer is resolved here, and the destination must already have
    // a GL texture name.
    if (entry == nullptr || entry->name == 0 || from.renderbuffer == 0)
    {
        LogWarning("RenderTexture: Resolving NULL buffers.");
        return;
    }
    m_Barriers.RequireBarrier(m_Api, entry->writeStamp, kGLBarrierFramebuffer);
    FramebufferCacheGLES& cache = GetFramebuffers();
    // ResolveInto works from the cache's active setup and the current draw binding, so the render
    // pass is prepared before it runs.
    cache.PrepareRenderPass();
    SurfaceCopyGLES{*this, m_Api, cache}.ResolveInto(to, from);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    // Depth is copied only by framebuffer blit. Without that capability the call returns and the
    // depth texture keeps its contents.
    if (depth == nullptr || !GetGLCaps().hasFramebufferBlit)
        return;
    if (const GLTextureEntry* entry = FindGLTextureEntry(depth->textureID))
        m_Barriers.RequireBarrier(m_Api, entry->writeStamp, kGLBarrierFramebuffer);
    FramebufferCacheGLES& cache = GetFramebuffers();
    cache.PrepareRenderPass();
    auto* surface = static_cast<RenderSurfaceGLES*>(depth);
    const uint32_t target = cache.GetFramebufferForDepth(surface);
    m_Api.CopyFramebuffer(cache.GetActiveFramebuffer(), kReadBufferColor0, target, surface->width, surface->height,
                          kBlitMaskDepth);
    cache.Activate(2);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    if (color == nullptr || color->backBuffer != 0)
        return;
    FramebufferCacheGLES& cache = GetFramebuffers();
    cache.PrepareRenderPass();
    auto& target = *static_cast<RenderSurfaceGLES*>(color);
    RenderSurfaceGLES* source = cache.GetActiveSetup().color[0];
    if (source == nullptr)
        return;
    SurfaceCopyGLES copy{*this, m_Api, cache};
    const GLEnumTranslation& translation = m_Api.GetTranslation();
    const uint32_t savedDraw = m_Api.GetFramebufferBinding(0), savedRead = m_Api.GetFramebufferBinding(1);
    // Reads now come from the target being rendered to. The old read binding was saved above and
    // is put back on the paths below.
    m_Api.BindFramebuffer(1, savedDraw);
    GLTextureEntry* targetEntry = FindGLTextureEntry(target.textureID);
    const GLFormat targetFormat = GetSurfaceGLFormat(target);

    RenderSurfaceGLES* resolved = nullptr;
    if (copy.NeedsResolve(*source, &target))
    {
        if (targetEntry != nullptr)
            m_Barriers.RequireBarrier(m_Api, targetEntry->writeStamp, kGLBarrierFramebuffer);
        const GLFormat sourceFormat = GetSurfaceGLFormat(*source);
        // A direct resolve has no source offset, so it serves only a grab of the full surface.
        // Grabbing 100x100 at (10, 10) from a 1920x1080 source goes through a temporary copy
        // instead.
        const bool wholeSource = x == 0 && y == 0 && width == source->width && height == source->height;
        if (wholeSource && (sourceFormat == targetFormat || FitsInto(translation, sourceFormat, targetFormat, false)))
        {
            copy.ResolveInto(target, *source);
            m_Api.BindFramebuffer(0, savedDraw);
            m_Api.BindFramebuffer(1, savedRead);
            return;
        }
        // From here on the temporary stands in for the source. It has the same width and height,
        // so x, y and the blit's source size need no adjustment.
        resolved = copy.MakeResolveSurface(*source, target);
        source = resolved;
    }

    // glCopyTexSubImage2D writes into the texture bound to the active unit, so the target has to
    // be bound before the copy below.
    GfxTextureBinding binding;
    binding.textureID = target.textureID;
    SetTextures(kShaderFragment, 1, &binding);
    if (targetEntry != nullptr)
        m_Barriers.RequireBarrier(m_Api, targetEntry->writeStamp, kGLBarrierTextureUpdate);

    // Looked up again because the source may now be the resolved copy, which was made in the
    // target's format.
    const GLFormat sourceFormat = GetSurfaceGLFormat(*source);
    // Without the context's blit program a texture source is copied like a renderbuffer.
    BlitProgramGLES* program = cache.GetBlitProgram();
    // The shader blit needs a texture to sample. Renderbuffer sources, integer formats and
    // contexts without the program use a GL copy, then a framebuffer blit, then a round trip
    // through CPU memory.
    if (source->textureID == 0 || translation.IsIntegerGLFormat(sourceFormat) || program == nullptr)
    {
        const bool sourceInteger = translation.IsIntegerGLFormat(sourceFormat);
        const bool targetInteger = translation.IsIntegerGLFormat(targetFormat);
        bool copyTexture = sourceFormat == targetFormat;
        if (!copyTexture)
        {
            // Desktop GL converts between formats during the copy as long as both or neither are
            // integer. On ES the copy is used only for non-float formats where the target asks for
            // no channel the source lacks: RGBA to RGB passes, RGB to RGBA doesn't.
            if (!IsGLESLevel(GetGLCaps().level))
                copyTexture = sourceInteger == targetInteger;
            else
                copyTexture = !translation.IsFloatGLFormat(sourceFormat) &&
                              !translation.IsFloatGLFormat(targetFormat) &&
                              FitsInto(translation, sourceFormat, targetFormat, true);
        }
        if (copyTexture)
            m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (GetGLCaps().hasFramebufferBlit && sourceInteger == targetInteger)
        {
            // A resolved copy has its own framebuffer; otherwise the pixels are still in the one
            // that was bound for drawing on entry.
            const uint32_t from = resolved != nullptr ? cache.GetFramebufferForColor(resolved) : savedDraw;
            m_Api.BlitFramebuffer(from, 1, cache.GetFramebufferForColor(&target), 0, x, y, width, height, 0, 0, width,
                                  height, kBlitMaskColor);
        }
        else
        {
            m_Barriers.RequireBarrier(m_Api, targetEntry != nullptr ? targetEntry->writeStamp : 0,
                                      kGLBarrierPixelBuffer);
            // The CPU route handles only RGBA8 targets, and an empty region or a missing entry is
            // skipped without a message. At 4 bytes per pixel rows already meet GL's default
            // 4-byte alignment: 100x50 needs exactly 20000 bytes.
            if (targetFormat == kGLFormatRGBA8 && width > 0 && height > 0 && targetEntry != nullptr)
            {
                std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                m_Api.UploadTextureImage(targetEntry->name, kTexDim2D, 0, targetFormat, 0, width, height, 1,
                                         static_cast<int32_t>(pixels.size()), pixels.data());
            }
            else if (targetFormat != kGLFormatRGBA8)
            {
                char message[64];
                std::snprintf(message, sizeof(message), "Unsupported render texture format :%d",
                              static_cast<int>(targetFormat));
                LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
            }
        }
    }
    else
    {
        // Both bindings move to the target so that the source texture is not attached to the bound
        // framebuffer while the program samples it. Sampling a texture that is also being rendered
        // to gives undefined results.
        const uint32_t framebuffer = cache.GetFramebufferForColor(&target);
        m_Api.BindFramebuffer(0, framebuffer);
        m_Api.BindFramebuffer(1, framebuffer);
        BlitTargetGLES blitTarget{*this, m_Api, GetUnitTextures(), *this, GetMatrixDirtyBits()};
        program->DrawRegion(blitTarget, source->width, source->height, source->textureID, x, y, width, height,
                            RectInt{0, 0, width, height});
        m_Api.BindFramebuffer(0, savedDraw);
    }
    m_Api.BindFramebuffer(1, savedRead);
    // Released last, because every copy above may still read from the temporary.
    copy.ReleaseResolveSurface(resolved, savedDraw);
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destX, int32_t destY)
{
    const int32_t imageFormat = image.GetFormat();
    // A result of 0 fails the check below. That check subtracts the size from the image's
    // dimensions rather than adding it to the offset, so a huge destX can't overflow and slip
    // through.
    const int32_t bytesPerPixel = ReadBytesPerPixel(imageFormat);
    // glReadPixels writes the whole rectangle: it must lie inside the image's memory.
    if (bytesPerPixel == 0 || image.GetImageData() == nullptr || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
        destX > image.GetWidth() - width || destY > image.GetHeight() - height)
        return false;

    FramebufferCacheGLES& cache = GetFramebuffers();
    cache.PrepareRenderPass();
    const uint32_t savedDraw = m_Api.GetFramebufferBinding(0), savedRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, savedDraw);
    SurfaceCopyGLES copy{*this, m_Api, cache};
    RenderSurfaceGLES* resolved = nullptr;
    if (RenderSurfaceGLES* source = cache.GetActiveSetup().color[0])
    {
        // A source without a recorded format is treated as RGBA8. This has to be set before
        // MakeResolveSurface, which creates its copy in that format, and the value stays on the
        // surface afterwards.
        if (source->format == kGLFormatNone)
            source->format = kGLFormatRGBA8;
        resolved = copy.MakeResolveSurface(*source, *source);
    }

    const GLEnumTranslation& translation = m_Api.GetTranslation();
    const GLFormatDesc& row = translation.GetGLFormatDescFromTextureFormat(imageFormat, false);
    const bool floatImage = imageFormat == 6 || imageFormat == 17 || imageFormat == 20;
    uint32_t readFormat = GL_RGBA;
    uint32_t readType =
        floatImage ? (GetGLCaps().level == kGLLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT) : GL_UNSIGNED_BYTE;
    if (GetGLCaps().hasReadFormatQuery)
    {
        // The driver answers for the framebuffer bound for reading, so the query has to come after
        // the resolved copy, if there is one, has been bound.
        readFormat = static_cast<uint32_t>(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
        readType = static_cast<uint32_t>(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
    }
    const bool halfRead = readType == GL_HALF_FLOAT || readType == GL_HALF_FLOAT_OES;
    const bool matches = ReadFormatMatches(imageFormat, readFormat);
    bool direct = matches && readFormat == row.externalFormat && readType == row.type && image.GetWidth() == width;
    direct = direct || (imageFormat == 20 && halfRead) ||
             (imageFormat == 17 && readType == GL_FLOAT && !IsGLESLevel(GetGLCaps().level));
    // GL packs rows at 4-byte alignment; a direct read must land on the image's own rows.
    const int32_t rowBytes = width * bytesPerPixel;
    // A 3-byte format at width 5 has 15-byte rows, which GL would pad to 16, so it goes through
    // the buffer. At width 4 the rows are 12 bytes and can be written in place.
    direct = direct && image.GetWidth() == width && image.GetRowBytes() == rowBytes && rowBytes % 4 == 0;

    if (direct)
    {
        // The image is exactly as wide as the region here, so the bounds check has already forced
        // destX to 0. The casts widen the row offset before multiplying.
        uint8_t* destination = image.GetImageData() + static_cast<intptr_t>(image.GetRowBytes()) * destY +
                               static_cast<intptr_t>(destX) * bytesPerPixel;
        m_Api.glReadPixels(x, y, width, height, row.externalFormat, row.type, destination);
    }
    else
    {
        // The buffer holds 16-byte float pixels when both the driver's type and the image are
        // float, and 4-byte pixels otherwise. Both sizes are multiples of 4, so its rows never
        // need padding.
        const bool readFloat = (readType == GL_FLOAT || halfRead) && floatImage;
        const TextureFormat bufferFormat = static_cast<TextureFormat>(readFloat ? 20 : 4);
        const int32_t bufferPixelBytes = readFloat ? 16 : 4;
        const GLFormatDesc& buffer = translation.GetGLFormatDescFromTextureFormat(bufferFormat, false);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * bufferPixelBytes);
        m_Api.glReadPixels(x, y, width, height, buffer.externalFormat, buffer.type, pixels.data());
        const ImageReference read(width, height, width * bufferPixelBytes, bufferFormat, pixels.data());
        // The blit goes through a view limited to the destination rectangle, so pixels outside it
        // stay as they were. It also brings the buffer's format to the image's.
        ImageReference region = image.ClipImage(destX, destY, width, height);
        region.BlitImage(read, kImageBlitCopy);
    }

    // Restored only after the pixels have been read, since the read binding may point at the
    // temporary that is released next.
    m_Api.BindFramebuffer(1, savedRead);
    copy.ReleaseResolveSurface(resolved, savedDraw);
    return true;
}
