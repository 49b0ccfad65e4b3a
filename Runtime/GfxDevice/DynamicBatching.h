#pragma once

// Dynamic batching: many small meshes transformed on the CPU into one chunk
// of the dynamic vertex buffer and drawn with one call. The helpers here are
// plain functions over the mesh vertex description, so the mesh batch drawer
// and the sprite batcher share them with the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

struct Matrix4x4f;

enum VertexChannel : int32_t
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord3 = 6,
    kVertexChannelTangent = 7,
    kVertexChannelCount = 8,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat32 = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatWord32 = 4,
};

// Bytes of one component; 0 for an unknown format.
uint32_t GetVertexFormatSize(uint8_t format);
// Bytes of a channel in the default layout (position and normal 3 floats,
// colour 4 bytes, texture coordinates 2 floats, tangent 4 floats).
uint32_t GetDefaultChannelSize(int32_t channel);

// Where a mesh's vertices lie: its CPU copy, the channels' streams, offsets,
// formats and dimensions, and the streams' places and strides. 96 bytes: the
// command stream copies it whole.
struct DynamicBatchMeshInfo
{
    const uint8_t* vertexData = nullptr;
    VertexChannelsDesc channels; // dimension 0: the mesh lacks the channel
    uint32_t streamOffsets[4] = {};
    uint32_t streamStrides[4] = {};
    uint32_t channelMask = 0; // channels present
    uint32_t vertexCount = 0;
    uint32_t reserved[4] = {};

    bool HasChannel(int32_t channel) const { return channels.channels[channel].dimension != 0; }
    uint32_t GetChannelSize(int32_t channel) const;
    // Address of the channel in the vertex with the given number.
    const uint8_t* GetChannelPointer(int32_t channel, uint32_t vertex) const;
    uint32_t GetChannelStride(int32_t channel) const { return streamStrides[channels.channels[channel].stream & 3]; }
};
static_assert(sizeof(DynamicBatchMeshInfo) == 96);

// Limits that keep CPU transforming cheaper than the draw calls it saves
// and the batches within 16-bit indices.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxMeshAttributes = 900;
constexpr uint32_t kDynamicBatchMaxVertices = 0xFFFF;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kStaticBatchMaxIndices = 0xC000;
// Two degenerate indices and, after an odd strip, one more.
constexpr uint32_t kStripJoinIndices = 3;

// Transform flag: normals by the inverse transpose of the matrix's 3 x 3
// part, and normals and tangents renormalised (non-uniformly scaled objects).
constexpr uint32_t kBatchTransformNonUniformScale = 1u << 4;
// Transform-type bit of an object scaled differently along its axes.
constexpr uint32_t kTransformNonUniformScale = 2;

// What CanDynamicBatchMesh reads of a mesh.
struct MeshBatchTraits
{
    bool keepsVertexCopy = false;
    bool batchable = false;
};

bool CanDynamicBatchMesh(const MeshBatchTraits& mesh, uint32_t channelMask, uint32_t vertexCount);

// Channels 2 to 6 (colour and texture coordinates) widened to a range without
// holes, so that one vertex format serves every mesh of a batch.
uint32_t GetContiguousBatchChannelMask(uint32_t channelMask);

// Bytes per batched vertex: the channels of the mask in channel order, each
// with the mesh's format where it has the channel, else the default one.
uint32_t GetBatchVertexStride(const DynamicBatchMeshInfo& mesh, uint32_t channelMask);

// False when position, normal or tangent is not stored as floats; otherwise
// whether the four streams' strides together are a multiple of 4 bytes.
bool HasBatchableChannelLayout(const DynamicBatchMeshInfo& mesh);

// Copies count 16-bit indices starting byteOffset bytes into source, each
// raised by baseVertex - firstVertex. A strip after an earlier mesh (base
// vertex above 0) first gets two degenerate indices, the last index written
// (destination[-1]) and its own first; an odd strip then repeats its last
// index, so that the next strip keeps the winding. Returns indices written.
uint32_t CopyBatchIndices(uint16_t* destination, const void* source, size_t byteOffset, uint32_t count,
                          uint32_t firstVertex, uint32_t baseVertex, bool strip);

// Quads (a, b, c, d) as triangles (a, b, c, a, c, d); a trailing partial quad
// is dropped. Returns count / 4 x 6.
uint32_t ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count);

// Writes vertexCount vertices from firstVertex in the batch layout of the
// channel mask: position by the matrix, normal and tangent by its 3 x 3 part
// (see kBatchTransformNonUniformScale), the other channels copied. A channel
// of the mask the mesh lacks gets the default: the matrix's z axis as normal,
// white colour, zero texture coordinates, the x axis as tangent. Returns the
// vertex count.
uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh,
                                uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                uint32_t transformFlags);

// Primitives of a batch's indices; quads were expanded to triangles.
int32_t GetBatchPrimitiveCount(uint32_t indexCount, GfxPrimitiveType topology);

// The device's open batch: what BeginDynamicBatching recorded, the chunk
// and the running write positions and counts.
struct DynamicBatchState
{
    uint64_t startTicks = 0;
    ShaderChannelBindings channels;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0; // quads: as triangles
    GfxPrimitiveType topology = kPrimitiveTriangles;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t meshCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    bool open = false;
};

// Where sprite batching appends: the next vertex and index, and what the
// sprite's vertices are transformed with.
struct SpriteBatchCursors
{
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    const Matrix4x4f* matrix = nullptr;
    uint32_t color = 0xFFFFFFFF; // packed bytes, written into every vertex
};

// Sprite source vertices: position (3 floats) and uv (2 floats), 20 bytes.
// Writes them through the sprite kernels as position, colour and uv (24
// bytes), with flag 0x2 a normal too (36), with flag 0x80 a normal and a
// tangent (52); then appends the indices raised by indexOffset. Both
// cursors move past what was written.
void AppendSpriteBatchGeometry(SpriteBatchCursors& cursors, uint32_t flags, const void* sourceVertices,
                               uint32_t vertexCount, const uint16_t* sourceIndices, uint32_t indexCount,
                               uint32_t indexOffset);
// Bytes per sprite vertex written for the flags.
uint32_t GetSpriteBatchVertexSize(uint32_t flags);
