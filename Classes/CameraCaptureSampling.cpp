/*
 * Wraps each camera image as a native texture through a texture cache and keeps image and wrapper
 * alive until the next one replaces them. Create makes the cache, Sample swaps in a new frame,
 * CurrentTexture reads the last one back, and Destroy drops it all. Under OpenGL ES, Sample also
 * sets the texture's filter and wrap state and then restores the 2D binding it found.
 */
#include "Classes/CameraCaptureSampling.h"

#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/TextureCache.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

namespace
{
// Entry points of its own: the device's GLApi caches bindings, and what this
// changes it puts back.
GLApi& CaptureSamplingGL()
{
    // Loaded on first use and never deleted, so the table stays usable until the process ends.
    static GLApi* gl = []
    {
        GLApi* table = new GLApi;
        LoadGLFunctionTable(*table, kGLLevelES30);
        return table;
    }();
    return *gl;
}

// Takes the pointer by reference and clears it, so a second release of the same field does
// nothing.
void ReleaseCaptureObject(void*& object)
{
    if (object != nullptr)
        CFRelease(object);
    object = nullptr;
}
} // namespace

#define CAPTURE_SAMPLING_GL_CHK(call)                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckErrorGLES(__FILE__, __LINE__);                                                                            \
    } while (0)

// Overwrites the record without releasing anything, so a record in use has to go through Destroy
// first.
void CameraCaptureSampling::Create(CameraCaptureSampling* sampling)
{
    *sampling = CameraCaptureSampling();
    sampling->cvTextureCache = CreateTextureCache();
}

void CameraCaptureSampling::Destroy(CameraCaptureSampling* sampling)
{
    if (sampling->cvImageBuffer != nullptr)
        CFRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = nullptr;
    // The texture goes before the cache it came from.
    ReleaseCaptureObject(sampling->cvTextureCacheTexture);
    ReleaseCaptureObject(sampling->cvTextureCache);
}

uintptr_t CameraCaptureSampling::Sample(CameraCaptureSampling* sampling, CVPixelBufferRef imageBuffer, size_t* width,
                                        size_t* height)
{
    // The new image is retained before the old one is released. If the same buffer comes twice,
    // the other order could free it in between.
    if (imageBuffer != nullptr)
        CFRetain(imageBuffer);
    if (sampling->cvImageBuffer != nullptr)
        CFRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = imageBuffer;
    const size_t w = imageBuffer != nullptr ? CVPixelBufferGetWidth(imageBuffer) : 0;
    const size_t h = imageBuffer != nullptr ? CVPixelBufferGetHeight(imageBuffer) : 0;
    *width = w;
    *height = h;

    // The old texture is released first, since a flush only recycles textures that nobody holds
    // any longer. This comes before the early returns, so an empty frame lets go of the old
    // texture too.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCaptureObject(sampling->cvTextureCacheTexture);
        if (sampling->cvTextureCache != nullptr)
            FlushTextureCache(sampling->cvTextureCache);
    }
    // No cache, or nothing to show: no texture.
    if (sampling->cvTextureCache == nullptr || w == 0 || h == 0)
        return 0;
    sampling->cvTextureCacheTexture = CreateTextureFromCache(sampling->cvTextureCache, imageBuffer, w, h);
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    const uintptr_t texture = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);

    // Camera sizes such as 1280x720 are not powers of two, and OpenGL ES 2 samples such textures
    // only with clamped edges and a filter without mipmaps, which is not the default.
    const int32_t api = KavelSelectedRenderingAPI();
    if (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3)
    {
        GLApi& gl = CaptureSamplingGL();
        GLint previous = 0;
        CAPTURE_SAMPLING_GL_CHK(gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        CAPTURE_SAMPLING_GL_CHK(gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture)));
        CAPTURE_SAMPLING_GL_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        CAPTURE_SAMPLING_GL_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        CAPTURE_SAMPLING_GL_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        CAPTURE_SAMPLING_GL_CHK(gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // The device's own table caches bindings, so leaving this texture bound would make that
        // cache wrong.
        CAPTURE_SAMPLING_GL_CHK(gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));
    }
    return texture;
}

uintptr_t CameraCaptureSampling::CurrentTexture(const CameraCaptureSampling* sampling)
{
    return sampling->cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture)
                                                      : 0;
}

#undef CAPTURE_SAMPLING_GL_CHK
