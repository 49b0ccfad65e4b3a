/*
 * Draws full-screen quads in immediate mode and prepares what the device needs around such draws.
 * A clear goes to the device unless a Metal device cannot limit it to the viewport; it then passes
 * through DrawClearQuad to DrawClearQuadWithShader, which picks a shader pass from the clear
 * flags. DrawBlitQuad emits geometry alone, so its caller must already have applied a pass and set
 * matrices that map the unit square to the target. The last two functions gather surfaces and
 * per-stage program values into the structures the device takes.
 */
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>

namespace
{
// One pass per combination of the three clear flags.
constexpr int32_t kClearShaderPassCount = 8;
// Has the magnitude of the 100 given to LoadFullScreenOrthoMatrix in DrawClearQuadWithShader;
// change the two together, or the quad may fall outside the projected depth range.
constexpr float kClearQuadDepth = -100.0f;
constexpr float kBlitQuadDepth = 0.1f;

// True for an exact match only. On a 1920x1080 target a viewport of (0, 0, 1920, 540) gives false,
// and so does one that is larger than the target.
bool ViewportCoversTarget(const GfxDevice& device)
{
    const RectInt viewport = device.GetViewport();
    return viewport.x == 0 && viewport.y == 0 && viewport.width == device.GetCurrentTargetWidth() &&
           viewport.height == device.GetCurrentTargetHeight();
}
} // namespace

void ClearWithFallbackQuad(uint32_t clearFlags, const ColorRGBA& color, float depth, int32_t stencil,
                           const ShaderPropertySheet* properties)
{
    GfxDevice& device = *GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererMetal)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // A partial viewport matters only when the device's clear ignores it, as that clear would
        // wipe pixels outside the viewport. The second flag forces the quad even when the viewport
        // covers the whole target.
        if ((!caps.clearHonoursViewport && !ViewportCoversTarget(device)) || caps.alwaysClearWithQuad)
        {
            DrawClearQuad(clearFlags, color, properties);
            return;
        }
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.Clear(clearFlags, rgba, depth, stencil);
}

void DrawClearQuad(uint32_t clearFlags, const ColorRGBA& color, const ShaderPropertySheet* properties)
{
    DrawClearQuadWithShader(Shader::GetClearShader(), clearFlags, color, properties);
}

void DrawClearQuadWithShader(Shader* clearShader, uint32_t clearFlags, const ColorRGBA& color,
                             const ShaderPropertySheet* properties)
{
    Shadeform::RuntimeShader* runtime = clearShader != nullptr ? clearShader->GetRuntimeShader() : nullptr;
    const int32_t subShaderIndex = clearShader != nullptr ? clearShader->GetActiveSubShaderIndex() : 0;
    // The sub-shader index is checked before it is used, so a shader without a usable sub-shader
    // draws nothing instead of indexing out of range.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    ShaderPassContext* context = GetSharedPassContext();
    // Requiring exactly eight passes is what makes the masked index below valid for every flag
    // value.
    if (subShader.GetPassCount() != kClearShaderPassCount || context == nullptr)
        return;

    GfxDevice& device = *GetGfxDevice();
    ShaderWarmUpDeviceAdapter matrices(device);
    // Must be constructed before the projection is replaced: it holds the caller's matrices and
    // puts them back when the function ends.
    const DeviceMatricesState savedMatrices(matrices);
    LoadFullScreenOrthoMatrix(false, matrices, -1.0f, 100.0f);

    // The mask keeps the three clear flags, giving an index from 0 to 7: flags 5 select pass 5,
    // and flags 9 select pass 1 because the higher bit is dropped.
    Shadeform::Pass& pass = subShader.GetPass(static_cast<int32_t>(clearFlags & 7));
    const ShaderChannelBindings* channels =
        pass.ApplyPass(0, properties, *context, clearShader->GetInstanceID(), subShaderIndex, nullptr, nullptr);

    // In wireframe mode only the quad's edges would be drawn and the target would stay mostly
    // uncleared, so the mode is off for this draw and then set back to what it was.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0.0f, 0.0f, kClearQuadDepth);
    device.ImmediateVertex(0.0f, 1.0f, kClearQuadDepth);
    device.ImmediateVertex(1.0f, 1.0f, kClearQuadDepth);
    device.ImmediateVertex(1.0f, 0.0f, kClearQuadDepth);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}

void DrawBlitQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flip, const Rectf& source)
{
    const float left = source.x;
    const float right = source.x + source.width;
    float bottom = source.y;
    float top = source.y + source.height;
    // Only the texture coordinates swap; the corner positions stay. With y 0.25 and height 0.5,
    // the lower edge samples v 0.75 and the upper edge v 0.25.
    if (flip)
        std::swap(bottom, top);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    const struct
    {
        float u, v, x, y;
    } corners[] = {{left, bottom, 0, 0}, {left, top, 0, 1}, {right, top, 1, 1}, {right, bottom, 1, 0}};
    for (const auto& corner : corners)
    {
        // The coordinate has to come before its vertex, because an immediate-mode vertex takes the
        // attributes current when it is issued.
        device.ImmediateTexCoordAll(corner.u, corner.v, 0.0f);
        device.ImmediateVertex(corner.x, corner.y, kBlitQuadDepth);
    }
    device.ImmediateEnd();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, const RenderSurfaceHandle* colors,
                                  RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice,
                                  uint32_t flags)
{
    RenderTargetSetup setup;
    // Limits the count to the setup's fixed arrays; a negative count becomes 0, and colors is then
    // never read.
    setup.colorCount = std::clamp(colorCount, 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        // A null colour surface still keeps its slot, so later surfaces do not move down; its load
        // action and discard flag stay at the setup's defaults.
        if (colors[i] != nullptr)
            TakeSurfaceActions(colors[i], setup.colorLoadAction[i], setup.colorDiscard[i]);
    }
    setup.depth = depth;
    if (depth != nullptr)
        TakeSurfaceActions(depth, setup.depthLoadAction, setup.depthDiscard);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

void PrepareGpuProgramParametersForStages(dynamic_array<uint8_t>& buffer, GpuProgramStageValues outputs[6],
                                          Shadeform::SubProgram* const subPrograms[6],
                                          const ShaderPropertySheet* properties, const ShaderPropertySheet* extra)
{
    size_t offsets[6] = {};
    for (int stage = 0; stage < 6; ++stage)
    {
        outputs[stage] = {nullptr, nullptr, nullptr};
        const Shadeform::SubProgram* subProgram = subPrograms[stage];
        if (subProgram == nullptr)
            continue;
        // Remembers where this stage's values begin as an offset, which stays valid when the
        // buffer reallocates. If the buffer already holds 16 bytes and stage 0 adds 64, stage 0
        // starts at 16 and stage 1 at 80.
        offsets[stage] = buffer.size();
        subProgram->GetParameters().PrepareValues(properties, extra, buffer);
        outputs[stage].program = subProgram->GetGpuProgram();
        outputs[stage].parameters = &subProgram->GetParameters();
    }
    // These pointers lead into the buffer, so the caller must use them before the buffer grows
    // again or is destroyed.
    for (int stage = 0; stage < 6; ++stage)
        if (subPrograms[stage] != nullptr)
            outputs[stage].values = buffer.data() + offsets[stage];
}
