#pragma once

#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GLApi;

// A vertex stream as GL sees it: buffer name (0 none) and stride.
struct VertexStreamGLES
{
    uint32_t buffer = 0;
    uint32_t stride = 0;
};

// The device's default vertex streams, for channels the draw's streams do not hold.
class DefaultVertexStreamsGLES
{
public:
    virtual ~DefaultVertexStreamsGLES() = default;
    // Default buffer `index` (1 for normals and tangents, 0 otherwise) sized for the vertex count.
    virtual VertexStreamGLES GetDefaultStream(int32_t index, int32_t vertexCount) = 0;
};

// Points a GL attribute at the stream of each shader input the program uses
// and disables every other attribute but 0. Inputs without a source are
// skipped (an unspecified texcoord and attributes past the limit with a
// console warning).
void SetupVertexInputs(GLApi& api, const ShaderChannelBindings& bindings, const VertexChannelsDesc& channels,
                       const VertexStreamGLES* streams, uint32_t firstVertex, int32_t streamCount, int32_t vertexCount,
                       DefaultVertexStreamsGLES& defaults);
