// Per-frame sprite geometry through GenericDynamicVBO (packed buffers) on a
// device whose buffers are plain CPU memory, beside a minimal dynamic vertex
// buffer on the same device doing only what every chunk must do, and (as a
// report) beside appending the same bytes to two std::vectors; and quads
// emulated as triangles beside writing the triangle indices directly.

#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/TriangleLists.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr int kSprites = 1000;
constexpr uint32_t kStride = 24, kVertices = 4, kIndices = 6;

class CpuBufferDevice : public FakeThreadableDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t, size_t size, const void*, uint32_t) override
    {
        buffer->usageMode = usageMode;
        buffer->size = size;
        Storage(buffer).resize(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t) override
    {
        return Storage(buffer).data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t, const DrawRange* ranges,
                     int32_t, VertexDeclaration*, const ShaderChannelBindings&) override
    {
        lastDraw = {static_cast<FakeIndexBuffer*>(indexBuffer), static_cast<FakeVertexBuffer*>(streams[0].buffer),
                    ranges[0]};
        ++draws;
    }

    // What the last draw named, for the rows' check that their bytes landed.
    struct Draw
    {
        FakeIndexBuffer* indices = nullptr;
        FakeVertexBuffer* vertices = nullptr;
        DrawRange range;
    };
    Draw lastDraw;
    int64_t draws = 0;

private:
    // The buffers are the fake device's own, which carry their bytes: the
    // write begins at buffer memory plus offset, as on a device with mapped buffers.
    static std::vector<uint8_t>& Storage(GfxBuffer* buffer)
    {
        return buffer->GetKind() == kGfxBufferIndex ? static_cast<FakeIndexBuffer*>(buffer)->data
                                                    : static_cast<FakeVertexBuffer*>(buffer)->data;
    }
};

struct Sprite
{
    uint8_t vertices[kStride * kVertices];
    uint16_t indices[kIndices] = {0, 1, 2, 0, 2, 3};
    Sprite() { std::memset(vertices, 7, sizeof(vertices)); }
};

// Both rows write a sprite's bytes with this: two fixed-size copies.
inline void WriteSprite(const Sprite& sprite, void* vertices, void* indices)
{
    std::memcpy(vertices, sprite.vertices, sizeof(sprite.vertices));
    std::memcpy(indices, sprite.indices, sizeof(sprite.indices));
}

// The reference's vectors leave the elements a resize appends unwritten:
// growing them is the room check and the new size, and the bytes are then
// written by WriteSprite, as in the chunk. (Their insert copies through a
// library call per array, which the chunk's writes do not make; zero-filling
// on resize would write every byte twice.) Their memory comes from the C
// heap.
template <class T>
struct UninitializedAppend : sys::Allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UninitializedAppend<U>;
    };
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
};

// The least a chunk needs on this device: the three entry points reached
// through the base class, one sequentially consistent fetch-and-add for the
// chunk's id, the room test and the stride rounding of the packed buffers,
// the five device calls in order (begin vertex and index writes, end both,
// draw), the write offsets bumped. One chunk is in flight at a time, as the
// sprite loop uses it, so its offsets are kept in members rather than in a
// table by id; the buffers are made once, large enough for a frame.
class MinimalChunkVBO : public DynamicVBO
{
public:
    explicit MinimalChunkVBO(GfxDevice& device)
        : m_Device(device), m_Vertices(device.CreateVertexBuffer()), m_Indices(device.CreateIndexBuffer())
    {
        device.UpdateBuffer(m_Vertices, GenericDynamicVBO::kPackedBuffers, 1, 4194304, nullptr, 0);
        device.UpdateBuffer(m_Indices, GenericDynamicVBO::kPackedBuffers, 1, 65536, nullptr, 0);
    }
    ~MinimalChunkVBO() override
    {
        m_Device.DeleteBuffer(m_Vertices);
        m_Device.DeleteBuffer(m_Indices);
    }

    void NewFrame(uint16_t) override
    {
        m_Ids.store(0);
        m_VertexOffset = m_IndexOffset = 0;
    }
    bool GetChunk(uint32_t stride, uint32_t vertices, uint32_t indices, int32_t primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        handle->id = m_Ids.fetch_add(1);
        m_Stride = stride;
        m_Primitive = primitive;
        const uint32_t vertexBytes = stride * vertices, indexBytes = indices * 2;
        m_VertexOffset = RoundUp(m_VertexOffset, stride);
        m_IndexOffset = RoundUp(m_IndexOffset, stride);
        if (m_VertexOffset + vertexBytes >= m_Vertices->size || m_IndexOffset + indexBytes >= m_Indices->size)
        {
            handle->vbPtr = handle->ibPtr = nullptr;
            return false;
        }
        handle->vbPtr = m_Device.BeginBufferWrite(m_Vertices, m_VertexOffset, vertexBytes);
        handle->ibPtr = m_Device.BeginBufferWrite(m_Indices, m_IndexOffset, indexBytes);
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t vertices, uint32_t indices) override
    {
        m_Range.topology = m_Primitive;
        m_Range.firstIndexByte = int32_t(m_IndexOffset);
        m_Range.indexCount = int32_t(indices);
        m_Range.baseVertex = int32_t(m_VertexOffset / m_Stride);
        m_Range.vertexCount = int32_t(vertices);
        m_VertexOffset += m_Stride * vertices;
        m_IndexOffset += indices * 2;
        m_Device.EndBufferWrite(m_Vertices, m_Stride * vertices);
        m_Device.EndBufferWrite(m_Indices, indices * 2);
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ShaderChannelBindings& channels, uint32_t,
                   VertexDeclaration* declaration, const DynamicVBODrawRange*, int32_t) override
    {
        const VertexStreamBinding stream{m_Vertices, m_Stride, 0};
        m_Device.DrawBuffers(m_Indices, &stream, 1, &m_Range, 1, declaration, channels);
    }

private:
    static uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

    GfxDevice& m_Device;
    VertexBuffer* m_Vertices;
    IndexBuffer* m_Indices;
    std::atomic<int32_t> m_Ids{0};
    uint32_t m_VertexOffset = 0, m_IndexOffset = 0, m_Stride = 0;
    int32_t m_Primitive = 0;
    DrawRange m_Range;
};

// A frame of sprites through a dynamic vertex buffer reached through its base
// class, as the renderers reach the device's; the row fails unless every
// sprite was drawn and the last one's bytes are where its draw says.
void DrawSpriteChunks(benchmark::State& state, CpuBufferDevice& device, DynamicVBO& vbo)
{
    DynamicVBO* base = &vbo;
    benchmark::DoNotOptimize(base);
    const Sprite sprite;
    const ShaderChannelBindings channels;
    for (auto _ : state)
    {
        base->NewFrame(uint16_t(DynamicVBO::NextFrame()));
        for (int i = 0; i < kSprites; ++i)
        {
            DynamicVBOChunkHandle chunk;
            base->GetChunk(kStride, kVertices, kIndices, kPrimitiveTriangles, &chunk);
            WriteSprite(sprite, chunk.vbPtr, chunk.ibPtr);
            base->ReleaseChunk(chunk, kVertices, kIndices);
            base->DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
        }
    }
    const CpuBufferDevice::Draw& last = device.lastDraw;
    const bool landed =
        last.vertices != nullptr && last.indices != nullptr &&
        std::memcmp(last.vertices->data.data() + size_t(last.range.baseVertex) * kStride, sprite.vertices,
                    sizeof(sprite.vertices)) == 0 &&
        std::memcmp(last.indices->data.data() + last.range.firstIndexByte, sprite.indices, sizeof(sprite.indices)) == 0;
    if (device.draws != int64_t(state.iterations()) * kSprites || !landed)
        state.SkipWithError("a sprite was not drawn, or its bytes are not where its draw says");
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_SpriteChunksThroughGenericDynamicVBO(benchmark::State& state)
{
    CpuBufferDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 4194304, 65536);
    DrawSpriteChunks(state, device, vbo);
}
BENCHMARK(BM_SpriteChunksThroughGenericDynamicVBO);

void BM_SpriteChunksMinimalReference(benchmark::State& state)
{
    CpuBufferDevice device;
    MinimalChunkVBO vbo(device);
    DrawSpriteChunks(state, device, vbo);
}
BENCHMARK(BM_SpriteChunksMinimalReference);
// bench-target: BM_SpriteChunksThroughGenericDynamicVBO <= 2x BM_SpriteChunksMinimalReference

// A report, not a target: the bytes alone, appended to two vectors, without
// ids, device calls or draws.
void BM_SpriteBytesAppendedToVectors(benchmark::State& state)
{
    std::vector<uint8_t, UninitializedAppend<uint8_t>> vertices;
    std::vector<uint16_t, UninitializedAppend<uint16_t>> indices;
    const Sprite sprite;
    for (auto _ : state)
    {
        vertices.clear();
        indices.clear();
        for (int i = 0; i < kSprites; ++i)
        {
            const size_t vertexEnd = vertices.size(), indexEnd = indices.size();
            vertices.resize(vertexEnd + sizeof(sprite.vertices));
            indices.resize(indexEnd + kIndices);
            WriteSprite(sprite, vertices.data() + vertexEnd, indices.data() + indexEnd);
            benchmark::DoNotOptimize(indices.back());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteBytesAppendedToVectors);

// 1000 quads (4000 vertices) in one chunk, drawn as triangles.
void BM_EmulatedQuads(benchmark::State& state)
{
    GetGraphicsCaps().hasQuadPrimitives = false;
    CpuBufferDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 4194304, 65536);
    DynamicVBOChunkHandle chunk;
    for (auto _ : state)
    {
        vbo.NewFrame(uint16_t(DynamicVBO::NextFrame()));
        chunk = DynamicVBOChunkHandle();
        vbo.GetChunk(kStride, kSprites * 4, 0, kPrimitiveQuads, &chunk);
        vbo.ReleaseChunk(chunk, kSprites * 4, 0);
        benchmark::DoNotOptimize(chunk.ibPtr);
    }
    // The release leaves the chunk's triangle indices behind its index pointer.
    const uint16_t v = uint16_t((kSprites - 1) * 4);
    const uint16_t lastQuad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
    if (chunk.ibPtr == nullptr ||
        std::memcmp(static_cast<const uint16_t*>(chunk.ibPtr) + (kSprites - 1) * 6, lastQuad, sizeof(lastQuad)) != 0)
        state.SkipWithError("the quads were not written as triangles");
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_EmulatedQuads);

void BM_TriangleIndicesWrittenDirectly(benchmark::State& state)
{
    std::vector<uint16_t> indices(kSprites * 6);
    for (auto _ : state)
    {
        uint16_t* at = indices.data();
        for (uint16_t v = 0; v < kSprites * 4; v += 4, at += 6)
        {
            at[0] = v, at[1] = uint16_t(v + 1), at[2] = uint16_t(v + 2);
            at[3] = v, at[4] = uint16_t(v + 2), at[5] = uint16_t(v + 3);
        }
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_TriangleIndicesWrittenDirectly);
} // namespace

BENCHMARK_MAIN();
