/*
 * Wraps each decoded image in a texture from the texture cache, without copying pixels in this
 * code. Create makes the cache, Sample swaps the held image and cache texture for the new frame's,
 * and Destroy releases everything. The record owns one reference to each object it holds, and
 * under OpenGL ES the new texture also gets its filter and wrap settings.
 */
#include "Classes/VideoSampling.h"

#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/TextureCache.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

namespace
{
// The four entry points a frame's texture needs, looked up once. They are the
// sampling's own: the device's GLApi caches bindings, and what this changes
// it puts back.
struct VideoSamplingGL
{
    void (*getIntegerv)(GLenum, GLint*) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*texParameteri)(GLenum, GLenum, GLint) = nullptr;
    bool complete = false;
};

// The static is filled on the first call and kept, so a failed lookup is not tried again; complete
// then stays false and Sample skips the texture settings.
const VideoSamplingGL& VideoGL()
{
    static const VideoSamplingGL gl = []
    {
        VideoSamplingGL table;
        table.getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(GetGLProcAddress("glGetIntegerv"));
        table.bindTexture = reinterpret_cast<void (*)(GLenum, GLuint)>(GetGLProcAddress("glBindTexture"));
        table.texParameteri = reinterpret_cast<void (*)(GLenum, GLenum, GLint)>(GetGLProcAddress("glTexParameteri"));
        table.complete = table.getIntegerv != nullptr && table.bindTexture != nullptr && table.texParameteri != nullptr;
        return table;
    }();
    return gl;
}

// Takes the pointer by reference and nulls it, so a repeated release does nothing. The test is
// needed because CFRelease must not be given null.
template <typename T> void ReleaseSamplingObject(T*& object)
{
    if (object != nullptr)
        CFRelease(object);
    object = nullptr;
}
} // namespace

#define VIDEO_GL_CHK(call)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckErrorGLES(__FILE__, __LINE__);                                                                            \
    } while (false)

// Overwrites the pointers without releasing them, so a record that holds anything needs Destroy
// first.
void CMVideoSampling::Create()
{
    *this = CMVideoSampling();
    cvTextureCache = CreateTextureCache();
}

void CMVideoSampling::Destroy()
{
    ReleaseSamplingObject(cvImageBuffer);
    ReleaseSamplingObject(cvTextureCacheTexture);
    ReleaseSamplingObject(cvTextureCache);
}

uintptr_t CMVideoSampling::Sample(const sys::SampleBuffer* sample, size_t* width, size_t* height)
{
    CVPixelBufferRef image = sample != nullptr ? sample->ImageBuffer() : nullptr;
    if (image == nullptr || CVPixelBufferGetWidth(image) == 0 || CVPixelBufferGetHeight(image) == 0)
        return 0;
    // Retained before the old one goes: the same image may come again.
    CFRetain(image);
    ReleaseSamplingObject(cvImageBuffer);
    cvImageBuffer = image;
    const size_t w = CVPixelBufferGetWidth(image);
    const size_t h = CVPixelBufferGetHeight(image);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;

    // The old texture is released before the flush, since a cache can only recycle textures that
    // nobody holds any more.
    if (cvTextureCacheTexture != nullptr)
    {
        ReleaseSamplingObject(cvTextureCacheTexture);
        if (cvTextureCache != nullptr)
            FlushTextureCache(cvTextureCache);
    }
    // Without a cache (its creation failed and was reported) there is no texture.
    if (cvTextureCache != nullptr)
        cvTextureCacheTexture = CreateTextureFromCache(cvTextureCache, image, w, h);
    const uintptr_t texture = CurrentTexture();

    const int32_t api = KavelSelectedRenderingAPI();
    const VideoSamplingGL& gl = VideoGL();
    // The default minifying filter expects mipmaps, which a video frame lacks, and OpenGL ES 2
    // needs edge clamping for sizes that are not powers of two. Without these settings the texture
    // could sample as black.
    if (texture != 0 && gl.complete && (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3))
    {
        GLint previous = 0;
        VIDEO_GL_CHK(gl.getIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        VIDEO_GL_CHK(gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture)));
        VIDEO_GL_CHK(gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        VIDEO_GL_CHK(gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        VIDEO_GL_CHK(gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        VIDEO_GL_CHK(gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // Puts back the binding read above, so code that remembers what it bound last stays right.
        VIDEO_GL_CHK(gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));
    }
    return texture;
}

uintptr_t CMVideoSampling::CurrentTexture() const
{
    return cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(cvTextureCacheTexture) : 0;
}

#undef VIDEO_GL_CHK
