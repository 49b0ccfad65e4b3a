#pragma once

#include "Runtime/Core/Strings/LabeledString.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"

#include <cstdint>
#include <vector>

// The blob stored beside a compiled GPU program in shader assets: program
// type, keywords, code, vertex channel bindings and parameter layout, as
// little-endian 32-bit words. The reader turns it into this record; the
// shader runtime builds the device program from it and deletes it.

inline constexpr uint32_t kGpuProgramBlobMagic = 0x0C02CD60;
inline constexpr int kGpuProgramChannelTargetCount = 28;

// A value parameter keeps four of its six stored words: w6, w5, w1, and then
// w2 for a matrix or w3 for a vector. The shader runtime gives them meaning.
struct GpuProgramValueParameter
{
    LabeledString name{kMemShader};
    uint32_t words[4] = {0, 0, 0, 0};
};

struct GpuProgramTextureParameter
{
    LabeledString name{kMemShader};
    int32_t index = 0;
    int32_t samplerIndex = -1;
    int32_t dimension = 0;
};

// Buffers (kind 2) and the kind-1 object parameters.
struct GpuProgramIndexedParameter
{
    LabeledString name{kMemShader};
    int32_t index = 0;
};

struct GpuProgramBlobConstantBuffer
{
    LabeledString name{kMemShader};
    int32_t size = 0;
    std::vector<GpuProgramValueParameter> vectorParams;
    std::vector<GpuProgramValueParameter> matrixParams;
};

// Which source vertex channel feeds each target of the program.
struct GpuProgramChannelBindings
{
    int32_t sourceForTarget[kGpuProgramChannelTargetCount];
    uint32_t targetMask = 0; // targets in use
    uint32_t sourceMask = 0; // sources in use

    GpuProgramChannelBindings()
    {
        for (int32_t& source : sourceForTarget)
            source = -1;
    }
};

struct GpuProgramParameterBlob
{
    uint32_t programType = 0;
    dynamic_array<uint8_t> code{kMemShader};
    int32_t programIndex = -1; // set by the shader runtime, not the reader
    GpuProgramChannelBindings bindings;
    ShaderKeywordSet keywords;
    // The value parameters of the first constant buffer.
    std::vector<GpuProgramValueParameter> globalVectorParams;
    std::vector<GpuProgramValueParameter> globalMatrixParams;
    std::vector<GpuProgramTextureParameter> textureParams; // kind 0
    std::vector<GpuProgramIndexedParameter> bufferParams;  // kind 2
    // Every constant buffer after the first, in blob order.
    std::vector<GpuProgramBlobConstantBuffer> constantBuffers;
    std::vector<GpuProgramIndexedParameter> kind1Params;
};

// The program type (word 2) when the blob holds at least 8 bytes and starts
// with the magic; otherwise 0.
uint32_t PeekGpuProgramBlobType(const uint8_t* start, const uint8_t* end);

// A new record (free it with delete), or null when the blob is malformed: a
// wrong magic, any field passing the end, or keywords while no shader runtime
// is installed to resolve them.
GpuProgramParameterBlob* ReadGpuProgramParameterBlob(const uint8_t* start, const uint8_t* end);
