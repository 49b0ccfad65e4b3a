#pragma once

// The texture cache of the selected rendering API: turns 32-bit BGRA pixel
// buffers (decoded video frames, camera frames, a display's off-screen
// target) into native textures. Caches and cache textures are plain
// references of the platform's kind: the creator owns what it creates and
// lets go of it with CFRelease. Failures print "Error at
// CVOpenGLESTextureCacheCreate: %d" or "Error at
// CVOpenGLESTextureCacheCreateTextureFromImage: %d" with the status, under
// either API, and answer null.

#include "Platform/System/CoreVideo.h"

#include <cstddef>
#include <cstdint>

class MTLTexture;

// Metal: a cache for the selected device; OpenGL ES: one for the main
// display's context.
void* CreateTextureCache();
void FlushTextureCache(void* cache);
// Plane 0 of the image: a BGRA8Unorm Metal texture, or a GL_TEXTURE_2D
// (GL_RGBA from GL_BGRA_EXT bytes).
void* CreateTextureFromCache(void* cache, CVPixelBufferRef image, size_t width, size_t height);
// Only under OpenGL ES (an assertion and 0 otherwise).
uint32_t GetGLTextureFromCVTextureCache(void* texture);
// Only under Metal (an assertion and null otherwise).
MTLTexture* GetMetalTextureFromCVTextureCache(void* texture);
// The Metal texture under Metal, the GL name under OpenGL ES.
uintptr_t GetTextureFromCVTextureCache(void* texture);
// A BGRA pixel buffer compatible with the selected API; null for an empty size.
CVPixelBufferRef CreatePixelBufferForCache(size_t width, size_t height);
// A pixel buffer (into *pixelBufferOut, null on failure) and its cache texture.
void* CreateRenderTargetFromCache(void* cache, size_t width, size_t height, CVPixelBufferRef* pixelBufferOut);
