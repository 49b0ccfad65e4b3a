/*
 * Checks and applies render target requests from scripts, and moves vertex channel and index
 * arrays in and out of meshes. CheckSetRenderTargetArguments should pass before
 * SetRenderTargetsFromScript, which uses the surfaces without reporting errors. The mesh functions
 * share one convention for channel, format and dim: format matters only for colours, dim only for
 * float channels.
 */
#include "Runtime/Textures/Texture/RenderTargetBinding.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

namespace
{
// Dereferences the surface, so callers must have ruled out null first.
bool IsScreen(const RenderBufferRef& buffer)
{
    return buffer.surface->backBuffer != 0;
}

} // namespace

// Returns null when the arguments are fine, otherwise the message for the first problem found.
// Colour and depth buffers must all be screen buffers or all be render texture buffers.
const char* CheckSetRenderTargetArguments(int32_t colorCount, const RenderBufferRef* colors,
                                          const RenderBufferRef* depth)
{
    if (colorCount <= 0 || colors == nullptr)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth == nullptr || depth->surface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    // Entries beyond the supported number of colour surfaces are not examined, matching the clamp
    // used when the targets are set.
    const int32_t checked = std::min(colorCount, RenderTargetSetup::kMaxColorSurfaces);
    for (int32_t i = 0; i < checked; ++i)
    {
        if (colors[i].surface == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        if (colors[0].surface != nullptr && IsScreen(colors[i]) != IsScreen(colors[0]))
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
                   "from-Screen RenderBuffers.";
        if (IsScreen(colors[i]) != IsScreen(*depth))
            return IsScreen(colors[i]) ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and "
                                         "depth RenderBuffer from RenderTexture"
                                       : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and "
                                         "color RenderBuffer from RenderTexture";
    }
    return nullptr;
}

void SetRenderTargetsFromScript(int32_t colorCount, const RenderBufferRef* colors, const RenderBufferRef& depth,
                                int32_t mipLevel, int32_t face, int32_t depthSlice)
{
    const int32_t count = std::clamp(colorCount, 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    RenderTargetSetup setup;
    // The actions are taken from every surface before the branch below, so this happens even when
    // the call ends up selecting the screen.
    for (int32_t i = 0; i < count; ++i)
        TakeSurfaceActions(colors[i].surface, setup.colorLoadAction[i], setup.colorDiscard[i]);
    TakeSurfaceActions(depth.surface, setup.depthLoadAction, setup.depthDiscard);

    RenderTexture* first = count > 0 ? FindLiveRenderTexture(colors[0].instanceID) : nullptr;
    // The first colour buffer decides. If it has no live render texture, or belongs to the screen,
    // no render texture is made active and the other arguments are ignored.
    if (!GetGraphicsCaps().hasRenderTextures || first == nullptr || first->GetColorSurface() == nullptr ||
        first->GetColorSurface()->backBuffer != 0)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return;
    }
    RenderTexture* textures[RenderTargetSetup::kMaxColorSurfaces] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        setup.color[i] = colors[i].surface;
        // Later entries may be null if their texture is gone; only the first was checked above.
        textures[i] = FindLiveRenderTexture(colors[i].instanceID);
    }
    setup.colorCount = count;
    setup.depth = depth.surface;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    RenderTexture::SetActive(setup, textures, count, 0);
}

// Bytes per array element, or 0 for an unsupported dim. A float channel with dim 3 gives 12; dim 1
// or 5 gives 0.
int32_t MeshChannelArrayElementSize(int32_t channel, int32_t format, int32_t dim)
{
    if (channel == kVertexChannelColor)
        return format != 0 ? int32_t(sizeof(ColorRGBA32)) : int32_t(sizeof(ColorRGBA));
    return dim >= 2 && dim <= 4 ? int32_t(sizeof(float)) * dim : 0;
}

// The destination must have room for the mesh's elements at the size MeshChannelArrayElementSize
// gives. A size of 0 writes nothing.
void GetMeshChannelElements(const Mesh& mesh, int32_t channel, int32_t format, int32_t dim, void* dest)
{
    if (channel == kVertexChannelColor)
    {
        if (format != 0)
            mesh.GetColors32(static_cast<ColorRGBA32*>(dest));
        else
            mesh.GetColors(static_cast<ColorRGBA*>(dest));
        return;
    }
    if (MeshChannelArrayElementSize(channel, format, dim) != 0)
        mesh.GetChannelFloats(channel, static_cast<float*>(dest), dim);
}

void SetMeshChannelArray(Mesh& mesh, int32_t channel, int32_t format, int32_t dim, const void* values, int32_t count)
{
    // A negative count is treated as 0 before it becomes unsigned.
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    switch (channel)
    {
    case kVertexChannelPosition:
        mesh.SetVertices(static_cast<const Vector3f*>(values), n);
        break;
    case kVertexChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(values), n);
        break;
    case kVertexChannelColor:
        if (format != 0)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(values), n);
        else
            mesh.SetColors(static_cast<const ColorRGBA*>(values), n);
        break;
    case kVertexChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(values), n);
        break;
    default:
        // Accepts four texture coordinate sets, numbered 0 to 3 after subtracting the first
        // channel. Other channels or a dim outside 2 to 4 are silently ignored, and null values
        // count as an empty array.
        if (channel >= kVertexChannelTexCoord0 && channel < kVertexChannelTexCoord0 + 4 && dim >= 2 && dim <= 4)
            mesh.SetUv(channel - kVertexChannelTexCoord0, static_cast<const float*>(values), dim,
                       values != nullptr ? n : 0);
        break;
    }
}

void SetMeshTrianglesArray(Mesh& mesh, int32_t subMesh, const int32_t* values, int32_t count, bool calculateBounds)
{
    // -1 means the whole mesh: it is cut to a single submesh, and the indices go into submesh 0.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    uint32_t options = Mesh::kIndicesCollisionChanged;
    if (!calculateBounds)
        options |= Mesh::kIndicesSkipBounds;
    mesh.SetIndices(values, count > 0 ? uint32_t(count) : 0, uint32_t(subMesh), 0, options);
}
