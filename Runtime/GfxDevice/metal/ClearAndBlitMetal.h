#pragma once

// The Metal back end's two built-in shaders: the final blit of the engine's
// surface onto the display's drawable, and the clear quad drawn when a
// clear comes inside an open render pass.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;
class GpuProgramMetal;
class GpuProgramParameters;
class MTLBuffer;
class MTLFunction;
class MTLRenderPipelineState;
class MTLVertexDescriptor;
struct ShaderChannelBindings;

extern const char kMetalFinalBlitSource[];
extern const char kMetalClearSource[];

struct MetalFinalBlit
{
    MTLFunction* vertexFunction = nullptr;   // retained
    MTLFunction* fragmentFunction = nullptr; // retained
    MTLBuffer* vertices = nullptr;           // retained
    MTLBuffer* indices = nullptr;            // retained
    MTLVertexDescriptor* vertexDescriptor = nullptr;
    MTLRenderPipelineState* pipeline = nullptr;
    RenderSurfaceHandle target = nullptr;
    bool prepared = false;

    MetalFinalBlit() = default;
    MetalFinalBlit(const MetalFinalBlit&) = delete;
    MetalFinalBlit& operator=(const MetalFinalBlit&) = delete;
    ~MetalFinalBlit();
};

// Builds what is missing and the pipeline for the target's pixel format;
// true when the vertex function exists.
bool PrepareMetalFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, RenderSurfaceHandle target);
// Draws the texture of the id over the whole target in a pass of its own.
void DrawMetalFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID source);

struct MetalClearResources
{
    GpuProgramMetal* vertexProgram = nullptr;
    GpuProgramMetal* fragmentProgram = nullptr;
    GpuProgramParameters* vertexParameters = nullptr;
    GpuProgramParameters* fragmentParameters = nullptr;
    ShaderChannelBindings* channels = nullptr;
};

// Once; true when the vertex program exists.
bool CreateMetalClearResources(MetalClearResources& resources, GfxDeviceMetal& device);
// Draws the quad inside the open pass; the device's programs, states and
// matrices are as before afterwards and its cached Metal state invalidated.
void DrawMetalClearQuad(MetalClearResources& resources, GfxDeviceMetal& device, uint32_t clearFlags,
                        const float color[4]);
void ReleaseMetalClearResources(MetalClearResources& resources);
