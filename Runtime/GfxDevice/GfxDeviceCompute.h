#pragma once

// What the device's compute calls exchange with their callers: a program's
// reflected resources, its constant buffers and loose uniforms, and the
// resources a dispatch binds.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

// A uniform of a compute program; inside a constant buffer the location is
// its byte offset there.
struct ComputeUniformInfo
{
    int32_t nameId = -1;
    int32_t location = -1;
    int32_t baseType = 0; // GpuProgramParamBaseType
    int32_t rows = 1;
    int32_t columns = 1;
    int32_t arraySize = 1;
};

// The constant buffers of a program, each once per name.
struct ComputeConstantBufferInfo
{
    struct Buffer
    {
        int32_t nameId = -1;
        int32_t size = 0;
        std::vector<ComputeUniformInfo> uniforms;
    };
    std::vector<Buffer> buffers;
};

// Where a program expects its resources.
struct ComputeProgramLayout
{
    struct ConstantBuffer
    {
        int32_t nameId;
        int32_t bindIndex;
    };
    struct Texture
    {
        int32_t nameId;
        int32_t unit;
        int32_t sampler;
    };
    struct Buffer
    {
        int32_t nameId;
        int32_t binding;
    };
    struct Image
    {
        int32_t nameId;
        int32_t unit;
    };
    int32_t threadGroupSize[3] = {0, 0, 0};
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Texture> textures;
    std::vector<Buffer> buffers;
    std::vector<Image> images;
};

// The atomic counter of an append or counter buffer: its binding and byte
// offset; a negative half means no counter.
struct ComputeCounterDesc
{
    int32_t binding = -1;
    int32_t offset = -1;
};

// What a dispatch reads and writes, and the program's uniforms outside
// constant buffers (filled when the program's resources are resolved).
struct ComputeResources
{
    struct Texture
    {
        TextureID texture;
        int32_t dimension;
        int32_t unit;
        int32_t samplerKind;
    };
    struct Buffer
    {
        ComputeBufferID buffer;
        int32_t binding;
        ComputeCounterDesc counter;
    };
    // A binding with the top bit set is an image on the unit in the low 31 bits.
    struct Output
    {
        ComputeBufferID buffer;
        TextureID texture;
        uint32_t binding;
        ComputeCounterDesc counter;
    };
    static constexpr uint32_t kImageBindingBit = 0x80000000u;

    std::vector<Texture> textures;
    std::vector<Buffer> inputs;
    std::vector<Output> outputs;
    std::vector<ComputeUniformInfo> uniforms;
};
