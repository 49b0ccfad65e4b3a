/*
 * Lays out plain structs that cross the command stream as raw bytes, so the order, width and
 * padding of their fields are the protocol between the two threads. Padding is spelled out as
 * named fields, and an assertion after each struct pins its size, which must agree with the
 * payload schema that walks the same bytes. Pointer fields carry only an address, never the
 * contents, and the sizes hold for 8-byte pointers.
 */
#pragma once

// The fixed records of command payloads that the client writes and the
// worker reads, one definition for both sides. Sizes are the table's.

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstddef>

#include <cstdint>

class ImageReference;

struct GfxClearRecord
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxClearRecord) == 28, "the clear record is 28 bytes");

// Five integers and the bias fill 24 bytes; the flag with its three padding bytes makes 28, so
// colorSpace starts on a 4-byte boundary.
struct GfxTextureParamsRecord
{
    int32_t texture, dimension, filterMode, wrapMode, anisoLevel;
    float mipBias;
    uint8_t hasMipMaps, padding[3];
    int32_t colorSpace, extraSamplerValue;
};
static_assert(sizeof(GfxTextureParamsRecord) == 36, "the texture parameter record is 36 bytes");

// The padding after nameId puts size at byte 8, and hasData follows at byte 16, where a schema can
// capture it as a single byte.
struct GfxConstantBufferRecord
{
    int32_t nameId, padding;
    int64_t size;
    uint8_t hasData, rest[7];
};
static_assert(sizeof(GfxConstantBufferRecord) == 24, "the constant buffer record is 24 bytes");

// Four pointers take 32 bytes, so flags is at byte 32 and the rest rounds the record up to 40, a
// multiple of its 8-byte alignment.
struct GfxComputeResolveRecord
{
    ComputeProgram* program; // the client's cell
    ComputeProgramLayout* layout;
    ComputeConstantBufferInfo* constantBuffers;
    ComputeResources* resources;
    uint8_t flags, rest[7];
};
static_assert(sizeof(GfxComputeResolveRecord) == 40, "the compute resolve record is 40 bytes");

struct GfxDynamicBatchRecord
{
    ShaderChannelBindings channels;
    uint32_t channelMask, stride, padding0;
    VertexDeclaration* declaration; // the client's wrapper
    int64_t vertexCount, indexCount;
    int32_t topology, padding1;
};
static_assert(sizeof(GfxDynamicBatchRecord) == 80, "the dynamic batch record is 80 bytes");
// The total size alone would not reveal fields that changed places, so this offset is pinned as
// well. From it the counts follow at 56 and 64 and topology at 72.
static_assert(offsetof(GfxDynamicBatchRecord, declaration) == 48, "the declaration follows at byte 48");

// The pointer gives the record 8-byte alignment, and the index data itself is not part of it.
struct GfxDynamicBatchMeshRecord
{
    float matrix[16];
    DynamicBatchMeshInfo mesh;
    uint32_t firstVertex, vertexCount;
    const void* indices;
    uint32_t indexCount, transformFlags;
};
static_assert(sizeof(GfxDynamicBatchMeshRecord) == 184, "the batched mesh record is 184 bytes");

// hasData is a full integer here, at byte 28, unlike the single byte in the constant buffer
// record; a capture of it must use the 4-byte width.
struct GfxBufferUpdateRecord
{
    GfxBuffer* buffer;
    int32_t usageMode, dataKind;
    int64_t size;
    uint32_t flags;
    int32_t hasData;
};
static_assert(sizeof(GfxBufferUpdateRecord) == 32, "the buffer update record is 32 bytes");

struct GfxBufferWriteRecord
{
    GfxBuffer* buffer;
    int64_t offset, size;
};
static_assert(sizeof(GfxBufferWriteRecord) == 24, "the buffer write record is 24 bytes");

// The two counts sit at bytes 8 and 12, within reach of a schema's 4-byte captures.
struct GfxDrawHeaderRecord
{
    GfxBuffer* indexBuffer;
    int32_t streamCount, rangeCount;
    VertexDeclaration* declaration;
    ShaderChannelBindings channels;
    int32_t padding;
};
static_assert(sizeof(GfxDrawHeaderRecord) == 64, "the draw header is 64 bytes");

struct GfxNativeTextureRecord
{
    int32_t texture, padding;
    int64_t native;
    int32_t dimension, rest;
};
static_assert(sizeof(GfxNativeTextureRecord) == 24, "the native texture record is 24 bytes");

struct GfxTextureArrayRecord
{
    int32_t texture, padding;
    int64_t elementSize;
    int32_t width, height, count, format, mipCount, flags, colorSpace, rest;
};
static_assert(sizeof(GfxTextureArrayRecord) == 48, "the texture array record is 48 bytes");

// Six integers fill 24 bytes, so the result pointer is aligned without padding. Adding one more
// integer would need a second one beside it.
struct GfxSparseTextureRecord
{
    int32_t texture, width, height, format, mipCount, colorSpace;
    GfxDevice::SparseTileSize* result;
};
static_assert(sizeof(GfxSparseTextureRecord) == 32, "the sparse texture record is 32 bytes");

struct GfxScreenshotRecord
{
    int32_t x, y, width, height;
    uint8_t* pixels;
    bool* result;
};
static_assert(sizeof(GfxScreenshotRecord) == 32, "the screenshot record is 32 bytes");

struct GfxReadbackRecord
{
    ImageReference* image;
    int32_t x, y, width, height, destX, destY;
    bool* result;
};
static_assert(sizeof(GfxReadbackRecord) == 40, "the readback record is 40 bytes");

// The two flags are single bytes at 0 and 1, and zero fills the gap so that frame starts at byte
// 4.
struct GfxPresentHeaderRecord
{
    uint8_t signal;
    uint8_t hasParameters;
    uint16_t zero;
    int32_t frame;
};
static_assert(sizeof(GfxPresentHeaderRecord) == 8, "the present header is 8 bytes");

// The header of a named object's name: the object, then the byte count of
// the name with its terminator; the characters follow.
struct GfxNameHeaderRecord
{
    const void* object;
    // For the name "Main" the length is 5, and 5 characters follow the 16-byte header.
    int32_t length, padding;
};
static_assert(sizeof(GfxNameHeaderRecord) == 16, "the name header is 16 bytes");

struct GfxSurfacePairRecord
{
    RenderSurface* first;
    RenderSurface* second;
};
static_assert(sizeof(GfxSurfacePairRecord) == 16, "a surface pair is 16 bytes");

struct GfxSurfaceModeRecord
{
    RenderSurface* surface;
    int32_t mode, face;
};
static_assert(sizeof(GfxSurfaceModeRecord) == 16, "the surface mode record is 16 bytes");

// The skinning description travels as it is, its handles the client's.
static_assert(sizeof(GpuSkinningInfo) == 56 && offsetof(GpuSkinningInfo, destination) == 16 &&
                  offsetof(GpuSkinningInfo, poseBuffer) == 24 && offsetof(GpuSkinningInfo, skinStream) == 32 &&
                  offsetof(GpuSkinningInfo, vertexCount) == 40 && offsetof(GpuSkinningInfo, channelMask) == 48 &&
                  offsetof(GpuSkinningInfo, runNow) == 52,
              "the skinning record is 56 bytes");

struct GfxGrabRecord
{
    RenderSurface* color;
    RenderSurface* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxGrabRecord) == 32, "the grab record is 32 bytes");
