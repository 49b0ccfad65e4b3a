/*
 * Keeps BGRA images in plain memory and copies them into GL ES or Metal textures through texture
 * caches, with a Core Video style C interface. Making a texture uploads the buffer's bytes and
 * registers the texture on the buffer; the buffer's first lock then reads that texture back, so
 * what was rendered into it shows up in the bytes. A texture retains its cache and its image.
 * Released GL textures can wait in their cache for reuse until flushes age them out. GL work runs
 * in the cache's context and then puts the caller's context and bindings back.
 */
#include "Platform/System/CoreVideo.h"

#include "Platform/Metal/Metal.h"
#include "Platform/System/EGLSurfaceless.h"
#include "Platform/System/GLESContext.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Base of the buffers, caches and textures here. CFRetain and CFRelease cast an untyped pointer
// straight to it, so a derived type has to keep it as its first base, at the object's own address.
struct CVObject
{
    // Starts at 1, the reference a create function hands to its caller. Mutable because retain and
    // release arrive through const pointers. The count alone is atomic; the other fields have no
    // lock around them, so use of an object stays on one thread at a time.
    mutable std::atomic<long> references{1};
    virtual ~CVObject() = default;
};

struct CVOpenGLESTextureCacheObject : CVObject
{
    // The GL texture of a released cache texture, kept for the next image of
    // its size and format: a video makes one texture a frame, and new storage
    // each time would cost more than the upload.
    struct Recycled
    {
        uint32_t name;
        int32_t width, height;
        bool bgra;
        uint64_t releasedAt; // the flush count then
    };

    sys::EAGLContext* context = nullptr;
    uint64_t flushes = 0;
    int bgra = -1; // whether the context takes BGRA bytes; -1 until asked
    std::vector<Recycled> recycled;
    ~CVOpenGLESTextureCacheObject() override;
    void DeleteRecycled(uint64_t releasedBefore);
};

struct CVMetalTextureCacheObject : CVObject
{
    MTLDevice* device = nullptr; // retained
    uint64_t flushes = 0;
    ~CVMetalTextureCacheObject() override { MTLObject::release(device); }
};

struct CVOpenGLESTextureObject;
struct CVMetalTextureObject;

struct CVPixelBufferObject : CVObject
{
    size_t width = 0;
    size_t height = 0;
    CVPixelBufferAttributes attributes;
    std::vector<uint8_t> bytes;
    int locks = 0;
    // The newest texture made from this buffer; it refreshes the bytes on lock.
    CVOpenGLESTextureObject* glTexture = nullptr;
    // Neither pointer is retained: the texture already holds the buffer, so a reference back would
    // keep both alive for good. At most one of the two is set, as making one kind of texture
    // clears the other.
    CVMetalTextureObject* metalTexture = nullptr;
};

struct CVOpenGLESTextureObject : CVObject
{
    CVOpenGLESTextureCacheObject* cache = nullptr; // retained
    CVPixelBufferObject* image = nullptr;          // retained
    uint32_t name = 0;
    uint32_t target = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool bgra = false;
    ~CVOpenGLESTextureObject() override;
};

struct CVMetalTextureObject : CVObject
{
    CVMetalTextureCacheObject* cache = nullptr; // retained
    CVPixelBufferObject* image = nullptr;       // retained
    MTLTexture* texture = nullptr;              // retained
    ~CVMetalTextureObject() override;
};

namespace
{
constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kTextureBinding2D = 0x8069;
constexpr uint32_t kRGBA = 0x1908;
constexpr uint32_t kBGRA = 0x80E1;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kExtensions = 0x1F03;
constexpr uint32_t kNumExtensions = 0x821D;
constexpr uint32_t kTextureMinFilter = 0x2801;
constexpr uint32_t kLinear = 0x2601;
constexpr uint32_t kFramebuffer = 0x8D40;
constexpr uint32_t kFramebufferBinding = 0x8CA6;
constexpr uint32_t kColorAttachment0 = 0x8CE0;
constexpr uint32_t kPackAlignment = 0x0D05;
constexpr uint32_t kUnpackAlignment = 0x0CF5;
constexpr uint32_t kPixelUnpackBuffer = 0x88EC;
constexpr uint32_t kPixelUnpackBufferBinding = 0x88EF;
constexpr uint32_t kPixelPackBuffer = 0x88EB;
constexpr uint32_t kPixelPackBufferBinding = 0x88ED;

// GL entry points, looked up at run time. KeptTransferState and HasBGRAExtension call through the
// table without a check, so whoever uses them tests complete first.
struct CoreVideoGL
{
    void (*genTextures)(int32_t, uint32_t*);
    void (*deleteTextures)(int32_t, const uint32_t*);
    void (*bindTexture)(uint32_t, uint32_t);
    void (*texImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*);
    void (*texSubImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*);
    void (*texParameteri)(uint32_t, uint32_t, int32_t);
    void (*getIntegerv)(uint32_t, int32_t*);
    const uint8_t* (*getStringi)(uint32_t, uint32_t);
    void (*pixelStorei)(uint32_t, int32_t);
    void (*bindBuffer)(uint32_t, uint32_t);
    void (*genFramebuffers)(int32_t, uint32_t*);
    void (*deleteFramebuffers)(int32_t, const uint32_t*);
    void (*bindFramebuffer)(uint32_t, uint32_t);
    void (*framebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    bool complete = false;
};

const CoreVideoGL& VideoGL()
{
    static const CoreVideoGL gl = []
    {
        CoreVideoGL table{};
        bool complete = true;
        sys::LoadGLEntryPoint(table.genTextures, "glGenTextures", complete);
        sys::LoadGLEntryPoint(table.deleteTextures, "glDeleteTextures", complete);
        sys::LoadGLEntryPoint(table.bindTexture, "glBindTexture", complete);
        sys::LoadGLEntryPoint(table.texImage2D, "glTexImage2D", complete);
        sys::LoadGLEntryPoint(table.texSubImage2D, "glTexSubImage2D", complete);
        sys::LoadGLEntryPoint(table.texParameteri, "glTexParameteri", complete);
        sys::LoadGLEntryPoint(table.getIntegerv, "glGetIntegerv", complete);
        sys::LoadGLEntryPoint(table.getStringi, "glGetStringi", complete);
        sys::LoadGLEntryPoint(table.pixelStorei, "glPixelStorei", complete);
        sys::LoadGLEntryPoint(table.bindBuffer, "glBindBuffer", complete);
        sys::LoadGLEntryPoint(table.genFramebuffers, "glGenFramebuffers", complete);
        sys::LoadGLEntryPoint(table.deleteFramebuffers, "glDeleteFramebuffers", complete);
        sys::LoadGLEntryPoint(table.bindFramebuffer, "glBindFramebuffer", complete);
        sys::LoadGLEntryPoint(table.framebufferTexture2D, "glFramebufferTexture2D", complete);
        sys::LoadGLEntryPoint(table.readPixels, "glReadPixels", complete);
        table.complete = complete;
        return table;
    }();
    return gl;
}

// Makes a context current for a scope and puts the caller's back.
class ContextScope
{
public:
    explicit ContextScope(sys::EAGLContext* context) : m_Previous(sys::EAGLContext::GetCurrent())
    {
        // A context that is already current needs no switch. Null while another context is
        // current, or a failed switch, leaves current() false, and the callers then make no GL
        // calls.
        m_Current = context == m_Previous || (context != nullptr && context->MakeCurrent());
    }
    ~ContextScope()
    {
        if (m_Previous == sys::EAGLContext::GetCurrent())
            return;
        if (m_Previous != nullptr)
            m_Previous->MakeCurrent();
        else
            sys::EAGLContext::ClearCurrent();
    }
    bool current() const { return m_Current; }

private:
    sys::EAGLContext* m_Previous;
    bool m_Current = false;
};

// Keeps the bindings a transfer changes.
class KeptTransferState
{
public:
    // Needs a current context and a complete table. Declare it after the ContextScope: it is then
    // destroyed first, while the context whose bindings it saved is still current.
    KeptTransferState()
    {
        const CoreVideoGL& gl = VideoGL();
        gl.getIntegerv(kTextureBinding2D, &m_Texture);
        gl.getIntegerv(kFramebufferBinding, &m_Framebuffer);
        gl.getIntegerv(kPixelUnpackBufferBinding, &m_Unpack);
        gl.getIntegerv(kPixelPackBufferBinding, &m_Pack);
        gl.getIntegerv(kUnpackAlignment, &m_UnpackAlignment);
        gl.getIntegerv(kPackAlignment, &m_PackAlignment);
        // With a pixel buffer bound, GL would take the data pointers of the transfers as offsets
        // into that buffer, so both are unbound.
        gl.bindBuffer(kPixelUnpackBuffer, 0);
        gl.bindBuffer(kPixelPackBuffer, 0);
        // Rows here are width * 4 bytes, so an alignment of 4 adds no padding: a 3 pixel row is 12
        // bytes and the next starts at byte 12. A caller's alignment of 8 would put it at byte 16.
        gl.pixelStorei(kUnpackAlignment, 4);
        gl.pixelStorei(kPackAlignment, 4);
    }
    ~KeptTransferState()
    {
        const CoreVideoGL& gl = VideoGL();
        gl.bindTexture(kTexture2D, static_cast<uint32_t>(m_Texture));
        gl.bindFramebuffer(kFramebuffer, static_cast<uint32_t>(m_Framebuffer));
        gl.bindBuffer(kPixelUnpackBuffer, static_cast<uint32_t>(m_Unpack));
        gl.bindBuffer(kPixelPackBuffer, static_cast<uint32_t>(m_Pack));
        gl.pixelStorei(kUnpackAlignment, m_UnpackAlignment);
        gl.pixelStorei(kPackAlignment, m_PackAlignment);
    }

private:
    int32_t m_Texture = 0, m_Framebuffer = 0, m_Unpack = 0, m_Pack = 0, m_UnpackAlignment = 4, m_PackAlignment = 4;
};

// Asks the current context, so the answer holds for that context alone; the cache keeps it rather
// than walk the list for each texture. If the count query fails, count stays 0 and the answer is
// false.
bool HasBGRAExtension()
{
    const CoreVideoGL& gl = VideoGL();
    int32_t count = 0;
    gl.getIntegerv(kNumExtensions, &count);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* name = gl.getStringi(kExtensions, static_cast<uint32_t>(i));
        if (name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "GL_EXT_texture_format_BGRA8888") == 0)
            return true;
    }
    return false;
}

// BGRA <-> RGBA: the same swap both ways.
std::vector<uint8_t> SwapRedBlue(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> swapped(bytes);
    // A pixel 10 20 30 255 becomes 30 20 10 255; green and alpha stay. The i + 3 bound leaves out
    // a tail shorter than one pixel.
    for (size_t i = 0; i + 3 < swapped.size(); i += 4)
        std::swap(swapped[i], swapped[i + 2]);
    return swapped;
}

// One status per CoreVideoCall, which is the index, so a new call needs a new slot. The GL and
// Metal functions share them, so a status set for a call applies to both kinds of cache.
CVReturn g_Failures[2] = {kCVReturnSuccess, kCVReturnSuccess};

CVReturn InjectedFailure(sys::CoreVideoCall call)
{
    return g_Failures[static_cast<int>(call)];
}

// Reads a GL cache texture back into its buffer.
void RefreshFromGL(CVPixelBufferObject& buffer, const CVOpenGLESTextureObject& texture)
{
    const CoreVideoGL& gl = VideoGL();
    ContextScope scope(texture.cache->context);
    if (!gl.complete || !scope.current())
        return;
    KeptTransferState kept;
    // ES has no call that reads a texture directly, so it is attached to a temporary framebuffer
    // and read from there.
    uint32_t framebuffer = 0;
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(kFramebuffer, framebuffer);
    gl.framebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, texture.name, 0);
    std::vector<uint8_t> rgba(buffer.bytes.size());
    // RGBA with unsigned bytes is the pair ES always accepts for such a colour buffer; reading
    // BGRA would depend on an extension, hence the swap afterwards.
    gl.readPixels(0, 0, static_cast<int32_t>(buffer.width), static_cast<int32_t>(buffer.height), kRGBA, kUnsignedByte,
                  rgba.data());
    gl.bindFramebuffer(kFramebuffer, 0);
    gl.deleteFramebuffers(1, &framebuffer);
    // GL rows run bottom to top; the buffer's top to bottom, as they were uploaded.
    const size_t row = buffer.width * 4;
    std::vector<uint8_t> bgra = SwapRedBlue(rgba);
    for (size_t y = 0; y < buffer.height; ++y)
        std::memcpy(buffer.bytes.data() + y * row, bgra.data() + y * row, row);
}

void RefreshFromMetal(CVPixelBufferObject& buffer, const CVMetalTextureObject& texture)
{
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(
        texture.texture, buffer.bytes.data(), buffer.width * 4,
        MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{buffer.width, buffer.height, 1}}, 0);
}

// A BGRA buffer has a single plane, so only index 0 is accepted, and a texture must cover the
// whole image: for a 640 x 480 buffer, asking for 320 x 240 fails.
bool PlaneMatches(const CVPixelBufferObject* image, size_t width, size_t height, size_t plane)
{
    return image != nullptr && plane == 0 && width == image->width && height == image->height;
}
} // namespace

CVOpenGLESTextureObject::~CVOpenGLESTextureObject()
{
    // A newer texture from the same image may have taken this place; clearing it then would lose
    // the texture the next lock has to read.
    if (image != nullptr && image->glTexture == this)
        image->glTexture = nullptr;
    // A few released textures wait in the cache for reuse; the rest go now.
    constexpr size_t kMaxRecycled = 2;
    // Recycling makes no GL call and so needs no context. With two names waiting, a third is
    // deleted at once, which bounds the storage a cache holds on to.
    if (name != 0 && cache != nullptr && cache->recycled.size() < kMaxRecycled)
        cache->recycled.push_back(CVOpenGLESTextureCacheObject::Recycled{name, width, height, bgra, cache->flushes});
    else if (name != 0 && cache != nullptr)
    {
        ContextScope scope(cache->context);
        if (scope.current() && VideoGL().complete)
            VideoGL().deleteTextures(1, &name);
    }
    // The cache is released last, after the push above: this can be its final reference, and its
    // destructor then deletes the name just handed to it.
    CFRelease(image);
    CFRelease(cache);
}

CVOpenGLESTextureCacheObject::~CVOpenGLESTextureCacheObject()
{
    // Textures retain the cache, so none is alive here and the recycled names are the last it has.
    // The limit lies above any flush count reached in practice, so all of them go.
    DeleteRecycled(UINT64_MAX);
}

void CVOpenGLESTextureCacheObject::DeleteRecycled(uint64_t releasedBefore)
{
    std::vector<uint32_t> names;
    for (auto it = recycled.begin(); it != recycled.end();)
    {
        if (it->releasedAt < releasedBefore)
        {
            names.push_back(it->name);
            it = recycled.erase(it);
        }
        else
            ++it;
    }
    if (names.empty())
        return;
    ContextScope scope(context);
    if (scope.current() && VideoGL().complete)
        VideoGL().deleteTextures(static_cast<int32_t>(names.size()), names.data());
}

CVMetalTextureObject::~CVMetalTextureObject()
{
    if (image != nullptr && image->metalTexture == this)
        image->metalTexture = nullptr;
    MTLObject::release(texture);
    CFRelease(image);
    CFRelease(cache);
}

const void* CFRetain(const void* object)
{
    if (object != nullptr)
        static_cast<const CVObject*>(object)->references.fetch_add(1);
    return object;
}

void CFRelease(const void* object)
{
    if (object == nullptr)
        return;
    auto* cv = const_cast<CVObject*>(static_cast<const CVObject*>(object));
    // fetch_sub gives the count before the drop, so 1 means this was the last reference. The
    // virtual destructor then runs the derived type's cleanup, which may release further objects.
    if (cv->references.fetch_sub(1) == 1)
        delete cv;
}

long CFGetRetainCount(const void* object)
{
    return object != nullptr ? static_cast<const CVObject*>(object)->references.load() : 0;
}

CVReturn CVPixelBufferCreate(const void*, size_t width, size_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut)
{
    if (pixelBufferOut == nullptr)
        return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    // The output is already null here, so a caller sees null on each failure below.
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    // Nor a size whose bytes cannot be counted.
    if (width == 0 || height == 0 || width > (1u << 15) || height > (1u << 15))
        return kCVReturnInvalidSize;
    auto* buffer = new CVPixelBufferObject();
    buffer->width = width;
    buffer->height = height;
    if (attributes != nullptr)
        buffer->attributes = *attributes;
    // Rows are packed without padding, which the transfers rely on: 640 x 480 takes 2560 bytes a
    // row and 1228800 in all. A new image is all zero, transparent black.
    buffer->bytes.assign(width * height * 4, 0);
    *pixelBufferOut = buffer;
    return kCVReturnSuccess;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? buffer->width : 0;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? buffer->height : 0;
}

size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? buffer->width * 4 : 0;
}

uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? kCVPixelFormatType_32BGRA : 0;
}

CVPixelBufferAttributes CVPixelBufferGetAttributes(CVPixelBufferRef buffer)
{
    return buffer != nullptr ? buffer->attributes : CVPixelBufferAttributes();
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    // Only the outermost lock reads back; a nested one must not overwrite what the holder has
    // written into the bytes.
    if (buffer->locks++ == 0)
    {
        // With neither pointer set, because no texture was made or the newest was released, the
        // bytes stand as they are. Rendered content therefore has to be read while its texture is
        // alive.
        if (buffer->glTexture != nullptr)
            RefreshFromGL(*buffer, *buffer->glTexture);
        else if (buffer->metalTexture != nullptr)
            RefreshFromMetal(*buffer, *buffer->metalTexture);
    }
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    if (buffer == nullptr || buffer->locks == 0)
        return kCVReturnInvalidArgument;
    --buffer->locks;
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer)
{
    // Null without a lock, since the lock is what brings the bytes up to date with the texture.
    return buffer != nullptr && buffer->locks > 0 ? buffer->bytes.data() : nullptr;
}

CVReturn CVOpenGLESTextureCacheCreate(const void*, const void*, sys::EAGLContext* context, const void*,
                                      CVOpenGLESTextureCacheRef* cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    if (const CVReturn failure = InjectedFailure(sys::CoreVideoCall::kTextureCacheCreate); failure != kCVReturnSuccess)
        return failure;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    auto* cache = new CVOpenGLESTextureCacheObject();
    // A plain pointer, not a retain: the context has to outlive the cache, whose destructor may
    // make it current to delete textures.
    cache->context = context;
    *cacheOut = cache;
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const void*, CVOpenGLESTextureCacheRef cache,
                                                      CVPixelBufferRef image, const void*, uint32_t target, int32_t,
                                                      int32_t width, int32_t height, uint32_t format, uint32_t type,
                                                      size_t planeIndex, CVOpenGLESTextureRef* textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    if (const CVReturn failure = InjectedFailure(sys::CoreVideoCall::kTextureFromImage); failure != kCVReturnSuccess)
        return failure;
    if (cache == nullptr || width <= 0 || height <= 0 ||
        !PlaneMatches(image, static_cast<size_t>(width), static_cast<size_t>(height), planeIndex))
        return kCVReturnInvalidArgument;
    if (target != kTexture2D || format != kBGRA || type != kUnsignedByte)
        return kCVReturnInvalidPixelFormat;
    const CoreVideoGL& gl = VideoGL();
    ContextScope scope(cache->context);
    if (!gl.complete || !scope.current())
        return kCVReturnError;
    if (cache->bgra < 0)
        cache->bgra = HasBGRAExtension() ? 1 : 0;
    auto* texture = new CVOpenGLESTextureObject();
    texture->target = kTexture2D;
    texture->width = width;
    texture->height = height;
    texture->bgra = cache->bgra == 1;
    // A name is reused only for the same size and format, because texSubImage2D below writes into
    // the existing storage and can change neither.
    const auto reusable = std::find_if(cache->recycled.begin(), cache->recycled.end(),
                                       [&](const CVOpenGLESTextureCacheObject::Recycled& r)
                                       { return r.width == width && r.height == height && r.bgra == texture->bgra; });
    {
        KeptTransferState kept;
        // The bytes stay BGRA where the context takes them so; else they are
        // swapped into RGBA for the upload.
        const uint32_t format = texture->bgra ? kBGRA : kRGBA;
        const std::vector<uint8_t> swapped = texture->bgra ? std::vector<uint8_t>() : SwapRedBlue(image->bytes);
        // When a swap was needed, pixels points into swapped, so that vector must live until the
        // upload below is done.
        const void* pixels = texture->bgra ? image->bytes.data() : swapped.data();
        if (reusable != cache->recycled.end())
        {
            // The name is copied before the erase, which ends the iterator. Once off the list it
            // belongs to this texture alone, so two live textures do not share storage.
            texture->name = reusable->name;
            cache->recycled.erase(reusable);
            gl.bindTexture(kTexture2D, texture->name);
            gl.texSubImage2D(kTexture2D, 0, 0, 0, width, height, format, kUnsignedByte, pixels);
        }
        else
        {
            gl.genTextures(1, &texture->name);
            gl.bindTexture(kTexture2D, texture->name);
            // GL's default filter samples mipmaps; with level 0 alone such a texture would be
            // incomplete and could not be sampled.
            gl.texParameteri(kTexture2D, kTextureMinFilter, kLinear);
            // These are unsized formats, for which ES wants the internal format to equal the pixel
            // format, so both arguments take the same value.
            gl.texImage2D(kTexture2D, 0, static_cast<int32_t>(format), width, height, 0, format, kUnsignedByte, pixels);
        }
    }
    // The cache is needed later for its context and its recycling list, the image so that the
    // destructor can clear the pointer back to this texture.
    CFRetain(cache);
    CFRetain(image);
    texture->cache = cache;
    texture->image = image;
    image->glTexture = texture;
    image->metalTexture = nullptr;
    *textureOut = texture;
    return kCVReturnSuccess;
}

uint32_t CVOpenGLESTextureGetName(CVOpenGLESTextureRef texture)
{
    return texture != nullptr ? texture->name : 0;
}

uint32_t CVOpenGLESTextureGetTarget(CVOpenGLESTextureRef texture)
{
    return texture != nullptr ? texture->target : 0;
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t)
{
    if (cache == nullptr)
        return;
    // What was released before the previous flush and not used since goes.
    cache->DeleteRecycled(cache->flushes);
    // Counted after the deletion. A texture released at count 3 survives the next flush, as 3 < 3
    // is false, and goes at the one after, as 3 < 4, so it has a full interval between flushes to
    // be reused.
    ++cache->flushes;
}

CVReturn CVMetalTextureCacheCreate(const void*, const void*, MTLDevice* device, const void*,
                                   CVMetalTextureCacheRef* cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    if (const CVReturn failure = InjectedFailure(sys::CoreVideoCall::kTextureCacheCreate); failure != kCVReturnSuccess)
        return failure;
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    auto* cache = new CVMetalTextureCacheObject();
    MTLObject::retain(device);
    cache->device = device;
    *cacheOut = cache;
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(const void*, CVMetalTextureCacheRef cache, CVPixelBufferRef image,
                                                   const void*, uint32_t pixelFormat, size_t width, size_t height,
                                                   size_t planeIndex, CVMetalTextureRef* textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    if (const CVReturn failure = InjectedFailure(sys::CoreVideoCall::kTextureFromImage); failure != kCVReturnSuccess)
        return failure;
    if (cache == nullptr || !PlaneMatches(image, width, height, planeIndex))
        return kCVReturnInvalidArgument;
    if (pixelFormat != MTLPixelFormatBGRA8Unorm && pixelFormat != MTLPixelFormatBGRA8Unorm_sRGB)
        return kCVReturnInvalidPixelFormat;
    auto* descriptor = mtl::New<MTLTextureDescriptor>(mtl::ClassNamed("MTLTextureDescriptor"));
    if (descriptor == nullptr)
        return kCVReturnError;
    MTLTextureDescriptor::setPixelFormat(descriptor, pixelFormat);
    MTLTextureDescriptor::setWidth(descriptor, width);
    MTLTextureDescriptor::setHeight(descriptor, height);
    MTLTexture* made = MTLDevice::newTextureWithDescriptor(cache->device, descriptor);
    MTLObject::release(descriptor);
    if (made == nullptr)
        return kCVReturnAllocationFailed;
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(
        made, MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{width, height, 1}}, 0, image->bytes.data(), width * 4);
    auto* texture = new CVMetalTextureObject();
    CFRetain(cache);
    CFRetain(image);
    texture->cache = cache;
    texture->image = image;
    // Takes over the reference that newTextureWithDescriptor returned, so there is no retain; the
    // destructor releases it.
    texture->texture = made;
    image->metalTexture = texture;
    image->glTexture = nullptr;
    *textureOut = texture;
    return kCVReturnSuccess;
}

MTLTexture* CVMetalTextureGetTexture(CVMetalTextureRef texture)
{
    return texture != nullptr ? texture->texture : nullptr;
}

void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, uint64_t)
{
    // Metal textures are not kept for reuse but let go with their last reference, so a flush has
    // nothing to delete and only counts.
    if (cache != nullptr)
        ++cache->flushes;
}

namespace sys
{
void SetCoreVideoFailure(CoreVideoCall call, CVReturn status)
{
    // Stays in force for later calls until it is set back to kCVReturnSuccess.
    g_Failures[static_cast<int>(call)] = status;
}

uint64_t CoreVideoFlushCount(const void* cache)
{
    if (cache == nullptr)
        return 0;
    const auto* object = static_cast<const CVObject*>(cache);
    // The pointer carries no type, so the run-time cast tells the two caches apart; a buffer or a
    // texture falls through to 0.
    if (const auto* gl = dynamic_cast<const CVOpenGLESTextureCacheObject*>(object))
        return gl->flushes;
    if (const auto* metal = dynamic_cast<const CVMetalTextureCacheObject*>(object))
        return metal->flushes;
    return 0;
}
} // namespace sys
