#pragma once

#include <cstdint>
#include <string>

namespace sys
{
class EAGLContext;

// The layer of a rendering view under OpenGL ES: bounds in points and a
// contents scale; its drawable is the renderbuffer a display's colour storage
// comes from. Storage and present work on the calling thread's current
// context, as the platform's do.
class EAGLLayer
{
public:
    double boundsWidth = 0.0; // points
    double boundsHeight = 0.0;
    double contentsScale = 1.0;
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat = "EAGLColorFormatRGBA8";

    // With attach: gives the renderbuffer bound to GL_RENDERBUFFER RGBA8
    // storage at bounds x scale (each rounded to the nearest pixel, at least
    // 1). Without: the drawable lets go of the storage. False when no
    // context is current or the storage could not be made.
    bool RenderbufferStorage(bool attach);
    // Shows the renderbuffer bound to GL_RENDERBUFFER: reads it through a
    // scratch framebuffer into PresentFrame, rows top to bottom. The
    // framebuffer and pixel-pack bindings are left as they were. False when
    // nothing is attached or nothing could be read.
    bool PresentRenderbuffer();

    // The drawable's size in pixels; 0 x 0 while no storage is attached.
    int32_t DrawableWidth() const { return m_DrawableWidth; }
    int32_t DrawableHeight() const { return m_DrawableHeight; }

private:
    int32_t m_DrawableWidth = 0;
    int32_t m_DrawableHeight = 0;
};
} // namespace sys
