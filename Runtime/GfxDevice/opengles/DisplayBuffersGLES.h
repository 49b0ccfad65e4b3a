#pragma once

// The engine-side render surfaces over a display's GL objects, for the
// platform layer's display surfaces. The renderbuffers, textures and
// framebuffers stay the display's: releasing a surface (DestroyRenderSurface)
// frees the record and the device's bookkeeping, never the GL objects.
// Everything here runs on the thread that owns the GL device, in its context.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct GLESSurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    // The GL name is a 2D texture's; otherwise a renderbuffer's.
    bool texture = false;
};

// A colour or depth surface over the GL object, in its GL internal format
// (GL_RGBA8, GL_DEPTH24_STENCIL8, ...). An existing record is re-described in
// place: framebuffers made over its former objects are forgotten first.
// Null without a GL device.
RenderSurfaceHandle WrapRenderSurfaceGLES(RenderSurfaceHandle existing, bool color, uint32_t name,
                                          uint32_t internalFormat, const GLESSurfaceDescription& description);
// A surface without storage; an existing record lets go of its objects and
// is reset in place. With a depth surface over the pair, a framebuffer needs
// no depth attachment.
RenderSurfaceHandle CreateStoragelessRenderSurfaceGLES(RenderSurfaceHandle existing, bool color,
                                                       const GLESSurfaceDescription& description);
// Frees a record made here (the GL objects stay); framebuffers made over
// its objects go, and targets that used it are dropped. Null afterwards.
void DestroyDisplayBufferGLES(RenderSurfaceHandle& surface);
// The display's framebuffer stands for the pair in the device's current
// framebuffer cache. The caller makes sure the framebuffer belongs to the
// device's current context: framebuffers are not shared between contexts.
void SetRenderBuffersFramebufferGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer);
// Binds through the device's GL state cache: target 0 draw, 1 read.
void BindFramebufferGLES(int32_t target, uint32_t framebuffer);
// Makes the pair the device's render targets (one colour target, mip 0, no
// cube face), even when a rebuild gave it the names it had before.
void SetRenderTargetsToBuffersGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The pair becomes the device's default (back-buffer) targets and its
// current render targets.
void SetBackBuffersGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// Draws the source's texture over the system colour surface with the
// context's final-blit program, the viewport at the origin.
void BlitToSystemBuffersGLES(RenderSurfaceHandle source, RenderSurfaceHandle systemColor,
                             RenderSurfaceHandle systemDepth);
// Deletes the final-blit program's GL objects; the device does it as it goes.
void ReleaseDisplayBlitGLES();
// The texture id the final blit samples through; 0 before the first blit.
TextureID GetDisplayBlitTextureIDGLES();
