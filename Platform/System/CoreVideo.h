#pragma once

// Pixel buffers in CPU memory and the texture caches that turn them into
// OpenGL ES textures (in a context's share group) or Metal textures. There
// is no memory shared with a GPU here: a cache texture is filled from its
// pixel buffer when it is made, and locking a pixel buffer that backs a
// cache texture reads the texture back into it first, so what was rendered
// into the texture is what the buffer holds.

#include <cstddef>
#include <cstdint>

class MTLDevice;
class MTLTexture;
namespace sys
{
class EAGLContext;
}

using CVReturn = int32_t;
enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnInvalidPixelFormat = -6680,
    kCVReturnInvalidSize = -6681,
};

constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'
constexpr uint64_t kCVPixelBufferLock_ReadOnly = 1;

// The attribute dictionary of a new pixel buffer.
struct CVPixelBufferAttributes
{
    bool openGLESCompatibility = false; // kCVPixelBufferOpenGLESCompatibilityKey
    bool metalCompatibility = false;    // kCVPixelBufferMetalCompatibilityKey
    bool ioSurfaceBacked = false;       // kCVPixelBufferIOSurfacePropertiesKey present
};

// Reference-counted objects: the creator owns what it creates and lets go
// of it with CFRelease.
struct CVObject;
struct CVPixelBufferObject;
struct CVOpenGLESTextureCacheObject;
struct CVOpenGLESTextureObject;
struct CVMetalTextureCacheObject;
struct CVMetalTextureObject;
using CVPixelBufferRef = CVPixelBufferObject*;
using CVOpenGLESTextureCacheRef = CVOpenGLESTextureCacheObject*;
using CVOpenGLESTextureRef = CVOpenGLESTextureObject*;
using CVMetalTextureCacheRef = CVMetalTextureCacheObject*;
using CVMetalTextureRef = CVMetalTextureObject*;

const void* CFRetain(const void* object);
void CFRelease(const void* object);
// The stand-in's count of references; 0 for null.
long CFGetRetainCount(const void* object);

// A width x height buffer of 32-bit BGRA pixels, cleared; only that format,
// and no empty size (kCVReturnInvalidSize).
CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
CVPixelBufferAttributes CVPixelBufferGetAttributes(CVPixelBufferRef buffer);
// Locking first refreshes the bytes from a texture the buffer backs.
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
// Rows top to bottom; null while the buffer is not locked.
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);

// A cache for textures in the context's share group.
CVReturn CVOpenGLESTextureCacheCreate(const void* allocator, const void* cacheAttributes, sys::EAGLContext* context,
                                      const void* textureAttributes, CVOpenGLESTextureCacheRef* cacheOut);
// A GL texture of the image's plane in the cache's context: BGRA through
// GL_EXT_texture_format_BGRA8888 when the context lists it, else swizzled to
// RGBA on upload. The size must be the image's; the target GL_TEXTURE_2D.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const void* allocator, CVOpenGLESTextureCacheRef cache,
                                                      CVPixelBufferRef image, const void* textureAttributes,
                                                      uint32_t target, int32_t internalFormat, int32_t width,
                                                      int32_t height, uint32_t format, uint32_t type, size_t planeIndex,
                                                      CVOpenGLESTextureRef* textureOut);
uint32_t CVOpenGLESTextureGetName(CVOpenGLESTextureRef texture);
uint32_t CVOpenGLESTextureGetTarget(CVOpenGLESTextureRef texture);
// A released texture's GL texture waits in its cache for the next image of
// its size and format; one not reused by the second flush after its release,
// or when the cache goes, is deleted.
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t options);

CVReturn CVMetalTextureCacheCreate(const void* allocator, const void* cacheAttributes, MTLDevice* device,
                                   const void* textureAttributes, CVMetalTextureCacheRef* cacheOut);
// A stand-in texture of the image's plane in the given pixel format (a
// 32-bit BGRA one); the size must be the image's.
CVReturn CVMetalTextureCacheCreateTextureFromImage(const void* allocator, CVMetalTextureCacheRef cache,
                                                   CVPixelBufferRef image, const void* textureAttributes,
                                                   uint32_t pixelFormat, size_t width, size_t height, size_t planeIndex,
                                                   CVMetalTextureRef* textureOut);
MTLTexture* CVMetalTextureGetTexture(CVMetalTextureRef texture);
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, uint64_t options);

namespace sys
{
// Test hooks: the next calls of a kind fail with the status until it is set
// back to kCVReturnSuccess.
enum class CoreVideoCall
{
    kTextureCacheCreate,
    kTextureFromImage,
};
void SetCoreVideoFailure(CoreVideoCall call, CVReturn status);
// Flushes a cache has seen (either API); 0 for null.
uint64_t CoreVideoFlushCount(const void* cache);
} // namespace sys
