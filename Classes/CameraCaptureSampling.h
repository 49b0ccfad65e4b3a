#pragma once

// Turns camera frames (32-bit BGRA image buffers) into native textures
// through the texture cache of the selected API. One record per capture; the
// native texture stays valid until the next frame.

#include "Platform/System/CoreVideo.h"

#include <cstddef>
#include <cstdint>

struct CameraCaptureSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    CVPixelBufferRef cvImageBuffer = nullptr;

    // Clears the record and makes its texture cache (null on failure).
    static void Create(CameraCaptureSampling* sampling);
    // Lets go of the image, the cache texture and the cache.
    static void Destroy(CameraCaptureSampling* sampling);
    // The native texture of the frame's image, with the image's size; 0 (and
    // the size) when the cache gives no texture, 0 x 0 for a missing or empty
    // image. The caller takes the image out of its sample buffer.
    static uintptr_t Sample(CameraCaptureSampling* sampling, CVPixelBufferRef imageBuffer, size_t* width,
                            size_t* height);
    // The native texture of the current frame, 0 without one.
    static uintptr_t CurrentTexture(const CameraCaptureSampling* sampling);
};
