// The GL device's render targets, render surfaces and texture bookkeeping,
// and the surfaces over a display's GL objects.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Names come here straight from lookups, so name 0, which stands for no GL object, is filtered in
// this one place, as is a null text. The length is measured only after the null check, since
// strlen may not be given a null pointer.
void Label(GLApi& api, int32_t kind, uint32_t name, const char* text)
{
    if (name != 0 && text != nullptr)
        api.SetObjectLabel(kind, name, static_cast<int32_t>(std::strlen(text)), text);
}

// Narrows the general setup to what the framebuffer cache works with. The static casts assume that
// each surface handed to this device is a RenderSurfaceGLES, which holds for records made through
// this device's AllocRenderSurface.
RenderTargetSetupGLES ToGLES(const RenderTargetSetup& setup)
{
    RenderTargetSetupGLES out;
    // A count outside the range is brought back into it, so -1 becomes 0 and nothing past the end
    // of the colour array is read. Only slots below the clamped count are copied; the others keep
    // the defaults of the output struct.
    out.colorCount = static_cast<uint32_t>(std::clamp(setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces));
    for (uint32_t i = 0; i < out.colorCount; ++i)
        out.color[i] = static_cast<RenderSurfaceGLES*>(setup.color[i]);
    out.depth = static_cast<RenderSurfaceGLES*>(setup.depth);
    out.mipLevel = setup.mipLevel;
    out.cubeFace = setup.cubemapFace;
    out.depthSlice = setup.depthSlice;
    // A single load action stands for all colour targets: the one of slot 0. Different actions on
    // the higher slots do not reach the cache.
    out.colorLoadAction = setup.colorLoadAction[0];
    out.depthLoadAction = setup.depthLoadAction;
    return out;
}

void LogCopyError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Both textures exist in GL and their formats have blocks of the same size;
// otherwise the reason is logged and nothing may be copied.
bool CanCopy(GLApi& api, const GLTextureEntry* source, const GLTextureEntry* destination)
{
    // An entry may exist while its name is still 0, because an id can be known before GL has an
    // object for it. Both cases count as not created.
    if (source == nullptr || source->name == 0)
    {
        LogCopyError("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that "
                     "is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->name == 0)
    {
        LogCopyError("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                     "that is not created yet?");
        return false;
    }
    const GLFormatDesc& from = api.GetTranslation().GetGLFormatDesc(source->format);
    const GLFormatDesc& to = api.GetTranslation().GetGLFormatDesc(destination->format);
    // What must match is the block size, not the format itself. Two different formats with 4-byte
    // blocks pass, while a 4-byte and an 8-byte one are refused with both internal formats in the
    // message.
    if (from.size != to.size)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                      "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      static_cast<int>(from.internalFormat), static_cast<int>(from.size),
                      static_cast<int>(to.internalFormat), static_cast<int>(to.size));
        LogCopyError(message);
        return false;
    }
    return true;
}
} // namespace

// Works on the pending setup held by the framebuffer cache. A request whose key equals the pending
// one returns early and is not counted as a target change, unless kRenderTargetForceSet is given.
// PrepareRenderPass has to run before code that touches GL directly can rely on the new targets.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferCacheGLES& framebuffers = GetFramebuffers();
    const RenderTargetSetupGLES glSetup = ToGLES(setup);
    if ((setup.flags & kRenderTargetForceSet) == 0 && glSetup.MakeKey() == framebuffers.GetPendingSetup().MakeKey())
        return;
    ++m_Stats.draw.renderTargetChanges;
    framebuffers.SetRenderTargets(glSetup);
}

// Answers from the pending setup, so a target shows up here as soon as it is set, even before a
// render pass is prepared. An index outside 0 to 7 gives null, and so may a slot beyond the active
// count.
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

// The cache takes the pair as its default surfaces only when both are present, because it receives
// them by reference. The base class is told in either case, so a null pair changes the base
// class's record but leaves the cache's defaults as they were.
void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (color != nullptr && depth != nullptr)
        GetFramebuffers().SetDefaultSurfacesOwned(*static_cast<RenderSurfaceGLES*>(color),
                                                  *static_cast<RenderSurfaceGLES*>(depth));
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

// Nothing is invalidated in GL at this point by this method itself: the surface is only marked in
// the cache.
void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        GetFramebuffers().MarkDiscard(static_cast<RenderSurfaceGLES*>(surface));
}

// The caller's buffer needs four bytes per pixel, so a 640 by 480 capture takes 1,228,800 bytes.
// The rectangle is passed to GL unchanged.
bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    // Targets may have been set without being applied yet. Preparing the pass first makes the
    // binding queried on the next line belong to the current setup rather than to the previous
    // one.
    GetFramebuffers().PrepareRenderPass();
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Takes the texture out of each record that knows it: the sparse table, the unit table, the entry
// table and last GL itself. An id without an entry has nothing to delete.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (entry == nullptr)
        return;
    RemoveGLSparseTexture(texture);
    // The name is copied out because the entry is gone by the time GL is asked to delete the
    // texture.
    uint32_t name = entry->name;
    // The GL layer unbinds the texture from every unit; the device's records must agree.
    if (name != 0)
        for (uint32_t& bound : m_Units.names)
            if (bound == name)
                bound = 0;
    DeleteGLTextureEntry(texture);
    m_Api.DeleteTexture(name);
}

// Makes an id refer to a GL texture created elsewhere. Only name and dimension are written;
// format, size and mip count stay whatever the entry held. The handle is an integer GL name
// carried in a pointer-sized value, so it is narrowed to 32 bits.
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

// The pointer returned is the GL name itself in pointer form and must not be dereferenced. An
// unknown id gives null, just as name 0 does.
void* GfxDeviceGLES::GetNativeTexture(TextureID texture)
{
    const GLTextureEntry* entry = FindGLTextureEntry(texture);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(entry != nullptr ? entry->name : 0));
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    Label(m_Api, kGLLabelTexture, GetTextureName(texture), name);
}

// A surface is backed either by a texture or by a renderbuffer, and GL keeps separate name spaces
// for the two. The texture id decides which kind of label is set; a surface flagged as having no
// platform object is left alone.
void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (surface == nullptr || (surface->flags & kSurfaceNoPlatformObject) != 0)
        return;
    if (surface->textureID != 0)
        Label(m_Api, kGLLabelTexture, GetTextureName(surface->textureID), name);
    else
        Label(m_Api, kGLLabelRenderbuffer, static_cast<RenderSurfaceGLES*>(surface)->renderbuffer, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Label(m_Api, kGLLabelBuffer, GetGLBufferName(buffer), name);
}

// Copies the whole mip chain from the source's recorded size, so the source entry's width, height,
// depth and mip count must be filled in. For a cube, UploadGLTexture records a depth of 6, which
// makes the copy cover all six faces.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const GLTextureEntry* from = FindGLTextureEntry(source);
    const GLTextureEntry* to = FindGLTextureEntry(destination);
    if (!CanCopy(m_Api, from, to))
        return;
    // A volume takes the source's slices as its depth.
    const bool volume = to->dimension == kTexDim3D;
    // The source's depth is passed either as depth or as layer count, and the other is 1. A source
    // with 8 slices goes into a volume as depth 8 with 1 layer, and into an array as depth 1 with
    // 8 layers.
    m_Api.CopyTextureImage(from->name, from->dimension, 0, 0, 0, 0, to->name, to->dimension, 0, 0, 0, 0, from->width,
                           from->height, volume ? from->depth : 1, volume ? 1 : from->depth, from->mipCount);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t,
                                       TextureID destination, int32_t destinationElement, int32_t destinationMip,
                                       int32_t)
{
    const GLTextureEntry* from = FindGLTextureEntry(source);
    const GLTextureEntry* to = FindGLTextureEntry(destination);
    if (!CanCopy(m_Api, from, to))
        return;
    // The extent is that of the source mip, never below 1. For a 256 by 64 source at mip 7, the
    // shifts give 2 and 0, so 2 by 1 texels are copied. The destination mip must have room for
    // that extent.
    m_Api.CopyTextureImage(from->name, from->dimension, sourceMip, 0, 0, sourceElement, to->name, to->dimension,
                           destinationMip, 0, 0, destinationElement, std::max(from->width >> sourceMip, 1),
                           std::max(from->height >> sourceMip, 1), 1, 1, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t,
                                      int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                      TextureID destination, int32_t destinationElement, int32_t destinationMip,
                                      int32_t, int32_t destinationX, int32_t destinationY)
{
    const GLTextureEntry* from = FindGLTextureEntry(source);
    const GLTextureEntry* to = FindGLTextureEntry(destination);
    if (!CanCopy(m_Api, from, to))
        return;
    // The rectangle is used as given, in texels of the chosen mips, and is not clipped here.
    // Callers must keep it inside both the source and the destination level.
    m_Api.CopyTextureImage(from->name, from->dimension, sourceMip, sourceX, sourceY, sourceElement, to->name,
                           to->dimension, destinationMip, destinationX, destinationY, destinationElement, width, height,
                           1, 1, 1);
}

// ---------------------------------------------------------------------------
// Surfaces over a display's GL objects

namespace
{
RenderSurfaceGLES* AsDisplaySurfaceGLES(RenderSurfaceHandle surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Framebuffers made over the record's former objects go, in every context,
// and so do the targets that named it.
void ForgetDisplaySurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    // Purges are keyed by the record's address, so this has to run while the record is still
    // alive. The other contexts only get a queued purge, while the current cache is purged at
    // once, before the texture entry goes.
    if (GLContextRegistry* contexts = device.GetContexts())
        contexts->QueueSurfacePurgeInOthers(&surface);
    FramebufferCacheGLES& cache = device.GetFramebuffers();
    cache.QueueSurfacePurge(&surface);
    cache.ProcessPendingPurges();
    DeleteGLTextureEntry(surface.textureID);
}

// The record, new or re-described in place, without GL objects yet. A
// texture id it had is kept for the next texture it wraps.
RenderSurfaceGLES& DescribeDisplaySurfaceGLES(GfxDeviceGLES& device, RenderSurfaceHandle& existing, bool color,
                            const GLESSurfaceDescription& description)
{
    // The handle is a reference, so a newly allocated record reaches the caller through it. A
    // record passed in keeps its address, and handles to it elsewhere stay usable after it is
    // described again.
    if (existing == nullptr)
        existing = device.AllocRenderSurface(color);
    else
        ForgetDisplaySurfaceGLES(device, *AsDisplaySurfaceGLES(existing));
    RenderSurfaceGLES& surface = *AsDisplaySurfaceGLES(existing);
    const TextureID texture = surface.textureID;
    // The whole record is reset, so flags, format and renderbuffer from its earlier use cannot
    // linger. The texture id must be saved before this line, and callers must fill in the GL
    // object afterwards.
    surface = RenderSurfaceGLES{};
    surface.textureID = texture;
    surface.width = description.width;
    surface.height = description.height;
    // A description that leaves depth or samples at 0 is taken as one slice and one sample.
    surface.depth = std::max(description.depth, 1);
    surface.samples = std::max(description.samples, 1);
    surface.dim = kTexDim2D;
    surface.colorSurface = color ? 1 : 0;
    surface.external = 1;
    return surface;
}

// The final blit is one program for the device; it samples the source
// through a texture id of its own.
struct DisplayBlitGLES
{
    BlitProgramGLES program;
    TextureID texture = 0;
};

DisplayBlitGLES& GetDisplayBlitGLES()
{
    // Allocated on first use and never deleted, so no destructor runs for it at process exit. GL
    // objects are let go through ReleaseDisplayBlitGLES instead.
    static DisplayBlitGLES* blit = new DisplayBlitGLES;
    return *blit;
}
} // namespace

// Wraps a GL texture or renderbuffer that the display already has. Pass null to get a new record
// or an old handle to re-describe it in place, and keep the returned handle, since the parameter
// is a copy. Without a device the handle comes back unchanged, which may be null.
RenderSurfaceHandle WrapRenderSurfaceGLES(RenderSurfaceHandle existing, bool color, uint32_t name,
                                          uint32_t internalFormat, const GLESSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return existing;
    RenderSurfaceGLES& surface = DescribeDisplaySurfaceGLES(*device, existing, color, description);
    surface.format = GetGLFormatFromInternalFormat(internalFormat);
    // Only a depth surface can carry the stencil mark, and only if its GL format has stencil bits
    // as well.
    surface.stencil = !color && device->GetApi().GetTranslation().IsDepthStencilGLFormat(surface.format) ? 1 : 0;
    if (description.texture)
    {
        // An id kept from an earlier wrap is used again, so repeated wrapping of one surface does
        // not use up a new id each time.
        if (surface.textureID == 0)
            surface.textureID = AllocateTextureID();
        device->RegisterNativeTexture(surface.textureID, name, kTexDim2D);
    }
    else
    {
        // A record that turns from texture to renderbuffer drops its old id, because a nonzero id
        // makes other code here treat the surface as a texture.
        surface.textureID = 0;
        surface.renderbuffer = name;
    }
    // Name 0 still yields a full record with size and format, flagged so that code such as
    // SetRenderSurfaceName does not look for a GL object.
    if (name == 0)
        surface.flags |= kSurfaceNoPlatformObject;
    return existing;
}

// Gives a surface that has a size but no GL object behind it. The id kept by the describe step is
// cleared, as there is no texture for it to name.
RenderSurfaceHandle CreateStoragelessRenderSurfaceGLES(RenderSurfaceHandle existing, bool color,
                                                       const GLESSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return existing;
    RenderSurfaceGLES& surface = DescribeDisplaySurfaceGLES(*device, existing, color, description);
    surface.textureID = 0;
    surface.flags = kSurfaceNoPlatformObject;
    return existing;
}

void DestroyDisplayBufferGLES(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    // The purge comes before the free because the caches know the surface by its address. If they
    // kept it, a later record allocated at the same address could be taken for this one.
    if (GfxDeviceGLES* device = GetGLESDevice())
        ForgetDisplaySurfaceGLES(*device, *AsDisplaySurfaceGLES(surface));
    // The device may be gone before the display: the record is plain memory.
    KAVEL_FREE(kMemGfxDevice, surface);
    surface = nullptr;
}

// Hands the cache a framebuffer made elsewhere for this colour and depth pair. Framebuffer 0 is
// ignored.
void SetRenderBuffersFramebufferGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr || framebuffer == 0)
        return;
    device->GetFramebuffers().RegisterOwnedElsewhere(RenderTargetSetupGLES::Single(AsDisplaySurfaceGLES(color), AsDisplaySurfaceGLES(depth)),
                                                     framebuffer);
}

void BindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GetGLESDevice())
        device->GetApi().BindFramebuffer(target, framebuffer);
}

void SetRenderTargetsToBuffersGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    // With this flag SetRenderTargets skips its key comparison, so the setup reaches the cache
    // even when it looks equal to the pending one. With a null colour surface the count is 0 and
    // only the depth surface is set.
    setup.flags = kRenderTargetForceSet;
    device->SetRenderTargets(setup);
}

void SetBackBuffersGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    // The pair becomes the back buffer first and the current target second. Both surfaces are
    // required; if either is null, neither step happens.
    device->SetBackBufferColorDepthSurface(color, depth);
    SetRenderTargetsToBuffersGLES(color, depth);
}

// Draws the source's texture over the whole system colour surface. Afterwards the system buffers
// are still the current targets, the viewport is still the full surface and the scissor is off, so
// callers that need other state must set it again. A null depth surface is allowed.
void BlitToSystemBuffersGLES(RenderSurfaceHandle source, RenderSurfaceHandle systemColor,
                             RenderSurfaceHandle systemDepth)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr || source == nullptr || systemColor == nullptr)
        return;
    const uint32_t name = device->GetTextureName(source->textureID);
    if (name == 0)
        return;
    DisplayBlitGLES& blit = GetDisplayBlitGLES();
    if (blit.texture == 0)
        blit.texture = AllocateTextureID();
    // The source's GL name is lent to the blit's own id for one draw. That id is allocated once
    // and reused by later blits, while the source's own entry is not touched.
    device->RegisterNativeTexture(blit.texture, name, kTexDim2D);
    SetRenderTargetsToBuffersGLES(systemColor, systemDepth);
    device->SetViewport(RectInt{0, 0, systemColor->width, systemColor->height});
    device->DisableScissor();
    // Targets, viewport and scissor are set before this call, so the pass is prepared with them in
    // place when the draw comes.
    device->GetFramebuffers().PrepareRenderPass();
    GLApi& api = device->GetApi();
    if (blit.program.Prepare(*device, api, 0, false))
    {
        BlitTargetGLES target{*device, api, device->GetUnitTextures(), *device, device->GetMatrixDirtyBits()};
        blit.program.DrawFull(target, blit.texture);
        // The display deletes its texture behind the device's back: the
        // device must not take the name for still bound.
        SetUnitTexture(api, device->GetUnitTextures(), 0, kTexDim2D, 0, 4);
    }
    // The entry named the source only for the draw.
    device->UnregisterNativeTexture(blit.texture);
}

// The GL side is released only while a device exists, but the program object is reset either way,
// so a later blit starts from an unprepared program. The texture id is kept.
void ReleaseDisplayBlitGLES()
{
    DisplayBlitGLES& blit = GetDisplayBlitGLES();
    if (GfxDeviceGLES* device = GetGLESDevice())
        blit.program.Release(device->GetApi());
    blit.program = BlitProgramGLES();
}

// Gives 0 until a blit has got far enough to allocate the id.
TextureID GetDisplayBlitTextureIDGLES()
{
    return GetDisplayBlitGLES().texture;
}
