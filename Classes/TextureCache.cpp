/*
 * Hides the Metal and OpenGL ES texture caches behind untyped pointers. Every function asks for
 * the selected API anew and casts to match, so the selection must stay the same from a cache's
 * creation to the last use of its textures. A caller creates a cache, makes textures in it from
 * pixel buffers, its own or ones allocated here, and reads the native handle from each texture.
 * Creation returns null on failure, and results should be checked before they are passed on.
 */
#include "Classes/TextureCache.h"

#include "Classes/DisplayManager.h"
#include "Classes/KavelAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

namespace
{
constexpr uint32_t kGLTexture2D = 0x0DE1;
constexpr int32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLBGRA = 0x80E1;
constexpr uint32_t kGLUnsignedByte = 0x1401;

bool MetalSelected()
{
    return KavelSelectedRenderingAPI() == kRenderingAPIMetal;
}
} // namespace

void* CreateTextureCache()
{
    void* cache = nullptr;
    CVReturn status = kCVReturnSuccess;
    if (MetalSelected())
    {
        // The create call writes through a pointer to the API's own reference type, so a typed
        // local receives the result before it becomes void*.
        CVMetalTextureCacheRef metal = nullptr;
        status = CVMetalTextureCacheCreate(nullptr, nullptr, static_cast<MTLDevice*>(KavelGetMetalDevice()), nullptr,
                                           &metal);
        cache = metal;
    }
    else
    {
        CVOpenGLESTextureCacheRef gl = nullptr;
        status = CVOpenGLESTextureCacheCreate(nullptr, nullptr, MainDisplayContextGLES(), nullptr, &gl);
        cache = gl;
    }
    if (status != kCVReturnSuccess)
    {
        sys::SystemLog("Error at CVOpenGLESTextureCacheCreate: %d", status);
        return nullptr;
    }
    return cache;
}

void FlushTextureCache(void* cache)
{
    // Flushing lets the cache drop textures that are no longer in use; those still referenced by a
    // caller stay.
    if (MetalSelected())
        CVMetalTextureCacheFlush(static_cast<CVMetalTextureCacheRef>(cache), 0);
    else
        CVOpenGLESTextureCacheFlush(static_cast<CVOpenGLESTextureCacheRef>(cache), 0);
}

void* CreateTextureFromCache(void* cache, CVPixelBufferRef image, size_t width, size_t height)
{
    void* texture = nullptr;
    CVReturn status = kCVReturnSuccess;
    if (MetalSelected())
    {
        CVMetalTextureRef metal = nullptr;
        // The cache texture wraps the image's pixels rather than copying them. Width and height
        // are in pixels, and the 0 after them is the plane index.
        status = CVMetalTextureCacheCreateTextureFromImage(nullptr, static_cast<CVMetalTextureCacheRef>(cache), image,
                                                           nullptr, MTLPixelFormatBGRA8Unorm, width, height, 0, &metal);
        texture = metal;
    }
    else
    {
        CVOpenGLESTextureRef gl = nullptr;
        // OpenGL ES takes signed 32-bit sizes, hence the narrowing; width and height have to fit
        // in int32_t.
        status = CVOpenGLESTextureCacheCreateTextureFromImage(
            nullptr, static_cast<CVOpenGLESTextureCacheRef>(cache), image, nullptr, kGLTexture2D, kGLRGBA,
            static_cast<int32_t>(width), static_cast<int32_t>(height), kGLBGRA, kGLUnsignedByte, 0, &gl);
        texture = gl;
    }
    if (status != kCVReturnSuccess)
    {
        sys::SystemLog("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", status);
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(void* texture)
{
    if (MetalSelected())
    {
        sys::ReportAssertionFailure("KavelSelectedRenderingAPI() != apiMetal");
        return 0;
    }
    // The name belongs to the cache texture, so it is usable only while that reference is held and
    // is not for the caller to delete.
    return CVOpenGLESTextureGetName(static_cast<CVOpenGLESTextureRef>(texture));
}

MTLTexture* GetMetalTextureFromCVTextureCache(void* texture)
{
    if (!MetalSelected())
    {
        sys::ReportAssertionFailure("KavelSelectedRenderingAPI() == apiMetal");
        return nullptr;
    }
    // Hands out the wrapped Metal texture without a reference for the caller; keep the cache
    // texture until the GPU has finished with it.
    return CVMetalTextureGetTexture(static_cast<CVMetalTextureRef>(texture));
}

uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    // Both handle kinds share one integer: a pointer's value under Metal, or a name such as 7
    // widened unchanged under OpenGL ES. The caller must know the API to read it back.
    if (MetalSelected())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

CVPixelBufferRef CreatePixelBufferForCache(size_t width, size_t height)
{
    CVPixelBufferAttributes attributes;
    // Exactly one of the two compatibility flags is set. The IOSurface backing is what lets the
    // GPU texture share the buffer's memory.
    attributes.metalCompatibility = MetalSelected();
    attributes.openGLESCompatibility = !MetalSelected();
    attributes.ioSurfaceBacked = true;
    CVPixelBufferRef buffer = nullptr;
    // The status is not looked at; buffer starts as null and stays so on failure, which is what
    // callers test.
    CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer);
    return buffer;
}

void* CreateRenderTargetFromCache(void* cache, size_t width, size_t height, CVPixelBufferRef* pixelBufferOut)
{
    CVPixelBufferRef buffer = CreatePixelBufferForCache(width, height);
    // Written before the null test, so the caller's variable is set on every path. If only the
    // texture fails, the caller still receives the buffer and has to release it.
    if (pixelBufferOut != nullptr)
        *pixelBufferOut = buffer;
    if (buffer == nullptr)
        return nullptr;
    void* texture = CreateTextureFromCache(cache, buffer, width, height);
    // Nobody else holds a buffer the caller does not take.
    if (pixelBufferOut == nullptr)
        CFRelease(buffer);
    return texture;
}
