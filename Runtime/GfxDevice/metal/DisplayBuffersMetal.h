#pragma once

// The engine-side render surfaces of a display's Metal textures, for the
// platform layer's display surfaces. They are records of the Metal device's
// layout that hold their textures (retained) and carry the description's
// back-buffer mark, so the engine's surface destruction leaves them alone:
// DestroyDisplayBufferMTL frees them.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLTexture;
struct MetalSurfaceDescription;

// A colour surface over the texture, resolving into `resolve` when given.
// An existing record is re-described in place.
RenderSurfaceHandle WrapColorBufferMTL(RenderSurfaceHandle existing, MTLTexture* texture, MTLTexture* resolve,
                                       const MetalSurfaceDescription& description);
// A depth surface over the depth texture with its stencil texture.
RenderSurfaceHandle WrapDepthBufferMTL(RenderSurfaceHandle existing, MTLTexture* depth, MTLTexture* stencil,
                                       const MetalSurfaceDescription& description);
// A surface without storage; an existing record lets go of its textures and
// is reset in place.
RenderSurfaceHandle CreateStoragelessRenderSurfaceMTL(RenderSurfaceHandle existing, bool color,
                                                      const MetalSurfaceDescription& description);
void DestroyDisplayBufferMTL(RenderSurfaceHandle& surface);

// Makes the pair the Metal device's render targets (one colour target, mip
// 0, no cube face). Nothing without a Metal device.
void SetRenderTargetsToBuffersMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// Draws the source's image (its resolve texture when it has one) over the
// system colour surface with the final-blit pipeline, in a pass of its own.
void BlitToSystemBuffersMTL(RenderSurfaceHandle source, RenderSurfaceHandle systemColor,
                            RenderSurfaceHandle systemDepth);
// After the main display's buffers changed: the device's command buffer is
// open (on the shell's queue), and the pair is its back buffer and current
// render targets again.
void RefreshMetalBackBuffers(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The texture id the final blit samples through; 0 before the first blit.
TextureID GetMetalDisplayBlitTextureID();
