#pragma once

// The keys under which the Metal device caches its pipeline and
// depth-stencil state objects, and the tables that translate engine values
// into Metal's.

#include <cstdint>
#include <cstring>

class MTLError;

// Compared byte for byte; zero-filled before use, so padding never differs.
struct MetalPipelineKey
{
    const void* vertexProgram;
    const void* fragmentProgram;
    const void* vertexDeclaration;
    const void* blendState;
    uint8_t channelBindings[36];
    uint8_t streamStrides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t needsDefaultAttributes;
    uint8_t zero;

    MetalPipelineKey() { std::memset(this, 0, sizeof(*this)); }
    bool operator<(const MetalPipelineKey& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(MetalPipelineKey) == 160);

struct MetalDepthStencilKey
{
    const void* depthState;
    const void* stencilState;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t zero[5];

    MetalDepthStencilKey() { std::memset(this, 0, sizeof(*this)); }
    bool operator<(const MetalDepthStencilKey& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(MetalDepthStencilKey) == 24);

uint32_t MetalBlendFactor(int32_t engineFactor);
uint32_t MetalBlendOperation(int32_t engineOperation);
uint32_t MetalCompareFunction(int32_t engineFunction);
uint32_t MetalStencilOperation(int32_t engineOperation);
uint32_t MetalCullMode(int32_t engineCull);
// The Metal primitive type of an engine topology.
uint32_t MetalPrimitiveType(int32_t topology);
// Vertex format of a channel's format and dimension; 0 (invalid) for others.
uint32_t MetalVertexFormat(int32_t format, int32_t dimension);
// Front-facing winding: 1 counter-clockwise, 0 clockwise.
uint32_t MetalFrontFacingWinding(int32_t cull, bool invertWinding, bool backfaceMode, bool invertProjection);
// "Metal: Error creating pipeline state: ..." with the error's texts.
void LogMetalPipelineError(const MTLError* error);
