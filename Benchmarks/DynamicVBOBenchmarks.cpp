// Per-frame sprite geometry through GenericDynamicVBO (packed buffers) on a
// device whose buffers are plain CPU memory, beside appending the same bytes
// to two std::vectors; and quads emulated as triangles beside writing the
// triangle indices directly.

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/TriangleLists.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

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
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int32_t, const DrawRange* ranges, int32_t,
                     VertexDeclaration*, const ShaderChannelBindings&) override
    {
        benchmark::DoNotOptimize(ranges[0].firstIndexByte);
    }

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
// on resize would write every byte twice.)
template <class T>
struct UninitializedAppend : std::allocator<T>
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

void BM_SpriteChunksThroughGenericDynamicVBO(benchmark::State& state)
{
    CpuBufferDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 4194304, 65536);
    const Sprite sprite;
    const ShaderChannelBindings channels;
    for (auto _ : state)
    {
        vbo.NewFrame(uint16_t(DynamicVBO::NextFrame()));
        for (int i = 0; i < kSprites; ++i)
        {
            DynamicVBOChunkHandle chunk;
            vbo.GetChunk(kStride, kVertices, kIndices, kPrimitiveTriangles, &chunk);
            WriteSprite(sprite, chunk.vbPtr, chunk.ibPtr);
            vbo.ReleaseChunk(chunk, kVertices, kIndices);
            vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteChunksThroughGenericDynamicVBO);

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
    for (auto _ : state)
    {
        vbo.NewFrame(uint16_t(DynamicVBO::NextFrame()));
        DynamicVBOChunkHandle chunk;
        vbo.GetChunk(kStride, kSprites * 4, 0, kPrimitiveQuads, &chunk);
        vbo.ReleaseChunk(chunk, kSprites * 4, 0);
        benchmark::DoNotOptimize(chunk.ibPtr);
    }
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
