#pragma once

#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"

#include <cstdint>

class GLApi;
struct GraphicsCaps;

// Fills the capability record and its GL section from the current context:
// settles the level (written back into `level`), reads the driver strings,
// limits and extensions. The render-texture table is left to
// DetectGLRenderTextureFormats, which needs the translation tables.
void DetectGLCaps(GLApi& api, GraphicsCaps& caps, int32_t& level);

// Fills the record's render-texture table, probing each colour format the
// level does not rule out by making it a framebuffer attachment.
void DetectGLRenderTextureFormats(GLApi& api, GraphicsCaps& caps);

// Whether one- and two-channel textures can be used.
bool HasGLRGTextures(const GLApi& api, int32_t level, bool clamped);

// Whether a 16 x 16 texture of the render-texture format makes a complete
// framebuffer. Leaves framebuffer 0 and no 2D texture bound.
bool ProbeGLRenderTarget(GLApi& api, int32_t renderTextureFormat);
