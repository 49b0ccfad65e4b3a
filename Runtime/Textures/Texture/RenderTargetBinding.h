#pragma once

// The checks and conversions behind the script calls that set render targets
// from RenderBuffer values, and behind the ones that move mesh channels and
// indices to and from script arrays (the arrays themselves are made by the
// scripting layer).

#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cstdint>

class Mesh;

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

// Mesh channels as scripts number them: 0 positions, 1 normals, 2 colours,
// 3-6 texture coordinates 0-3, 7 tangents. A format other than 0 means 8-bit
// colours (colours only); dim is the float count of the other channels.

// Bytes per element of a script array of the channel: colours 4 (8-bit) or 16
// (floats), others 4 × dim for dim 2-4; 0 where no array is made.
int32_t MeshChannelArrayElementSize(int32_t channel, int32_t format, int32_t dim);
// Fills dest with one element per vertex of that size.
void GetMeshChannelElements(const Mesh& mesh, int32_t channel, int32_t format, int32_t dim, void* dest);
// Hands count elements to the channel's setter. Null values pass no data
// (count 0 for texture coordinates); texture coordinates of a dim other than
// 2-4 and unknown channels change nothing.
void SetMeshChannelArray(Mesh& mesh, int32_t channel, int32_t format, int32_t dim, const void* values, int32_t count);
// Triangles of a sub-mesh; sub-mesh -1 first cuts the mesh to one sub-mesh.
void SetMeshTrianglesArray(Mesh& mesh, int32_t subMesh, const int32_t* values, int32_t count, bool calculateBounds);
