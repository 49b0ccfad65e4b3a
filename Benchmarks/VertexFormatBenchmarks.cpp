// Vertex data and vertex formats per draw and per mesh edit:
// - stream assembly of a one-stream mesh that lacks colour (GetDrawStreams:
//   the mesh stream, a default stream and the cached declaration), beside
//   copying four stream records and looking the declaration up in a
//   std::unordered_map;
// - VertexData::Resize of a 64 KiB layout by one vertex and back (in-place
//   reallocation), beside allocating a new buffer, copying and freeing the old.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>

namespace
{
constexpr uint32_t kPositionNormalUV = 0x0B;
constexpr uint32_t kColor = 0x04;
constexpr uint32_t kWantedMasks[4] = {0x0B, 0x0F, 0x8F, 0x09};

void BM_DrawStreamsCachedDeclaration(benchmark::State& state)
{
    FakeThreadableDevice device;
    SetGfxDevice(&device);
    GetGraphicsCaps().autoVertexChannels = 0x86;
    VertexFormatCache cache;
    VertexChannelsDesc layout;
    CalculateVertexChannels(kPositionNormalUV, kDefaultChannelFormats, layout.channels);
    VertexFormat* format = cache.GetVertexFormat(layout);
    SharedMeshData payload;
    payload.m_VertexData.Resize(300, kPositionNormalUV, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    SharedMeshRenderingData mesh;
    mesh.SetVertexStream(0, device.CreateVertexBuffer(), 32);
    mesh.SetVertexFormat(format);
    MeshRenderingNodeData node;
    node.meshData = &payload;
    node.renderingData = &mesh;
    // One record reused by every draw in both loops: zeroing a fresh record
    // would be elided in the reference (its writes are visible) but not here.
    DrawStreams streams;
    uint32_t draw = 0;
    bool drawable = false;
    for (auto _ : state)
    {
        const uint32_t wanted = kWantedMasks[draw++ & 3] | kColor;
        drawable = GetDrawStreams(node, wanted, streams);
        benchmark::DoNotOptimize(streams);
    }
    if (!drawable || streams.streamCount == 0)
        state.SkipWithError("the draw got no streams");
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_DrawStreamsCachedDeclaration);

void BM_DrawStreamsReferenceHashMap(benchmark::State& state)
{
    std::unordered_map<uint64_t, VertexDeclaration*> declarations;
    for (uint32_t mask : kWantedMasks)
        declarations[(uint64_t(1) << 32) | mask | kColor] = reinterpret_cast<VertexDeclaration*>(uintptr_t(mask));
    VertexStreamBinding source[4] = {{reinterpret_cast<GfxBuffer*>(16), 32, 0},
                                     {reinterpret_cast<GfxBuffer*>(32), 8, 0}};
    DrawStreams streams;
    uint32_t draw = 0;
    for (auto _ : state)
    {
        const uint32_t wanted = kWantedMasks[draw++ & 3] | kColor;
        streams.indexBuffer = nullptr;
        std::memcpy(streams.streams, source, sizeof(source));
        streams.streamCount = 2;
        streams.declaration = declarations.find((uint64_t(1) << 32) | wanted)->second;
        benchmark::DoNotOptimize(streams);
    }
}
BENCHMARK(BM_DrawStreamsReferenceHashMap);
// bench-target: BM_DrawStreamsCachedDeclaration >= 1x BM_DrawStreamsReferenceHashMap

constexpr uint32_t kResizeVertices = 64 * 1024 / 32; // position, normal, uv: 32 bytes

void BM_VertexDataResizeInPlace(benchmark::State& state)
{
    VertexData data;
    data.Resize(kResizeVertices, kPositionNormalUV, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    for (auto _ : state)
    {
        data.Resize(kResizeVertices + 1, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
        data.Resize(kResizeVertices, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
        benchmark::DoNotOptimize(data.GetDataPtr());
    }
    if (data.GetVertexCount() != kResizeVertices)
        state.SkipWithError("the data holds another number of vertices");
}
BENCHMARK(BM_VertexDataResizeInPlace);

void BM_VertexDataResizeReferenceCopy(benchmark::State& state)
{
    size_t size = kResizeVertices * 32;
    void* data = MallocWithLabel(size + 16, 32, kMemVertexData, kAllocateOptionNone, "", __LINE__);
    std::memset(data, 0, size + 16);
    for (auto _ : state)
    {
        for (size_t next : {size + 32, size})
        {
            void* grown = MallocWithLabel(next + 16, 32, kMemVertexData, kAllocateOptionNone, "", __LINE__);
            std::memcpy(grown, data, std::min(size, next));
            std::memset(static_cast<uint8_t*>(grown) + std::min(size, next), 0, next + 16 - std::min(size, next));
            FreeWithLabel(data, kMemVertexData);
            data = grown;
            size = next;
        }
        benchmark::DoNotOptimize(data);
    }
    FreeWithLabel(data, kMemVertexData);
}
BENCHMARK(BM_VertexDataResizeReferenceCopy);
// bench-target: BM_VertexDataResizeInPlace >= 2x BM_VertexDataResizeReferenceCopy
} // namespace

BENCHMARK_MAIN();
