#pragma once

// Turns decoded video and camera frames (32-bit BGRA images) into native
// textures through the selected API's texture cache. One record per video or
// capture; the native texture stays valid until the next frame.

#include "Platform/System/MediaSample.h"

#include <cstddef>
#include <cstdint>

struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    CVPixelBufferRef cvImageBuffer = nullptr;

    // Clears the record and makes the cache (null on failure, reported).
    void Create();
    // Lets go of the image, the cache texture and the cache.
    void Destroy();
    // The native texture of the sample's image (0 when none can be made) and
    // the image's size. A sample without an image, or with an empty one, is
    // refused: 0, the size is left alone and the record keeps what it held.
    uintptr_t Sample(const sys::SampleBuffer* sample, size_t* width, size_t* height);
    // The native texture of the current frame, 0 without one.
    uintptr_t CurrentTexture() const;
};
