#pragma once

// The checks and conversions behind the script calls that set render targets
// from RenderBuffer values.

#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cstdint>

// A script RenderBuffer as the scripting layer passes it: the owning render
// texture's instance id (0 for the screen) and the surface.
static_assert(sizeof(RenderBufferRef) == 16, "a script RenderBuffer is 16 bytes");

// The message of the argument exception the call must raise, or null when
// the buffers may be bound. Checks, in order: an empty colour array, the
// depth buffer, then each of the first eight colour buffers.
const char* CheckSetRenderTargetArguments(int32_t colorCount, const RenderBufferRef* colors,
                                          const RenderBufferRef* depth);

// Binds checked buffers. The surfaces' pending load and store actions apply
// to this binding only; the screen becomes the target when render textures
// are unsupported or the first colour buffer has no live render texture of
// its own.
void SetRenderTargetsFromScript(int32_t colorCount, const RenderBufferRef* colors, const RenderBufferRef& depth,
                                int32_t mipLevel, int32_t face, int32_t depthSlice);
