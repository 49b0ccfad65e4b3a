#pragma once

// Clearing the current target where the device's clear ignores the
// viewport, the textured quad of screen blits, binding raw surfaces as
// render targets, and preparing a pass's program values for the device.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class Shader;
class ShaderPropertySheet;
struct ColorRGBA;
struct Rectf;
struct ShaderChannelBindings;
namespace Shadeform
{
class SubProgram;
}

// Clears through the device, or with the clear quad on a Metal device whose
// clear does not honour a viewport that leaves part of the target out (or
// that always clears with a quad). The quad ignores depth and stencil.
void ClearWithFallbackQuad(uint32_t clearFlags, const ColorRGBA& color, float depth, int32_t stencil,
                           const ShaderPropertySheet* properties);
// Draws a full-screen quad with pass (flags & 7) of the internal clear
// shader; nothing without that shader or when it does not have one pass per
// flag combination. The device's matrices and wireframe state are restored.
void DrawClearQuad(uint32_t clearFlags, const ColorRGBA& color, const ShaderPropertySheet* properties);
// The same with a given clear shader.
void DrawClearQuadWithShader(Shader* clearShader, uint32_t clearFlags, const ColorRGBA& color,
                             const ShaderPropertySheet* properties);
// The unit quad at depth 0.1 with the source rectangle's texture coordinates
// (v flipped when asked) for every texture unit.
void DrawBlitQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flip, const Rectf& source);
// Binds the surfaces as they are: their pending load and store actions go
// into the binding and are reset on the surfaces. Nothing is resolved, no
// viewport set.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, const RenderSurfaceHandle* colors,
                                  RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice,
                                  uint32_t flags);

// What one program stage of a pass gives the device.
struct GpuProgramStageValues
{
    GpuProgram* program;
    const GpuProgramParameters* parameters;
    const uint8_t* values;
};
// Appends each present stage's parameter values to buffer and fills the six
// outputs (all null for an absent stage). The value pointers are set last:
// the buffer may move while it grows.
void PrepareGpuProgramParametersForStages(dynamic_array<uint8_t>& buffer, GpuProgramStageValues outputs[6],
                                          Shadeform::SubProgram* const subPrograms[6],
                                          const ShaderPropertySheet* properties, const ShaderPropertySheet* extra);
