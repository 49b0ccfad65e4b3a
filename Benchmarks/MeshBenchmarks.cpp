// Mesh data beside plain references: unpacking a packed float vector beside a
// bit-at-a-time reader, mesh bounds beside a plain min/max loop over the same
// floats, and the upload of a mesh beside memcpy of its payload.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/MeshUpload.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kUnpackItems = 1 << 20;
constexpr uint32_t kBoundsVertices = 65535;

const PackedFloatVector& PackedItems()
{
    static const PackedFloatVector packed = []
    {
        std::vector<float> values(kUnpackItems);
        for (int i = 0; i < kUnpackItems; ++i)
            values[size_t(i)] = float((i * 7919) % 1000) * 0.01f;
        PackedFloatVector vector;
        vector.PackFloats(values.data(), 1, sizeof(float), kUnpackItems, 13, false);
        return vector;
    }();
    return packed;
}

void BM_UnpackFloats(benchmark::State& state)
{
    const PackedFloatVector& packed = PackedItems();
    std::vector<float> out(kUnpackItems);
    for (auto _ : state)
    {
        packed.UnpackFloats(out.data(), 1, sizeof(float), 0, -1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kUnpackItems);
}
BENCHMARK(BM_UnpackFloats);

void BM_UnpackFloatsBitAtATimeReference(benchmark::State& state)
{
    const PackedFloatVector& packed = PackedItems();
    std::vector<float> out(kUnpackItems);
    const double scale = double(packed.m_Range) / double((uint64_t(1) << packed.m_BitSize) - 1);
    for (auto _ : state)
    {
        uint64_t bit = 0;
        for (int i = 0; i < kUnpackItems; ++i)
        {
            uint32_t value = 0;
            for (uint32_t b = 0; b < packed.m_BitSize; ++b, ++bit)
                value |= uint32_t((packed.m_Data[bit >> 3] >> (bit & 7)) & 1u) << b;
            out[size_t(i)] = float(scale * value + double(packed.m_Start));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kUnpackItems);
}
BENCHMARK(BM_UnpackFloatsBitAtATimeReference);

SharedMeshData& BoundsPayload()
{
    static SharedMeshData* data = []
    {
        auto* payload = new SharedMeshData();
        ChannelFormat formats[kVertexChannelCount];
        std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
        payload->m_VertexData.Resize(kBoundsVertices, 1u << kVertexChannelPosition, 0, kSingleStreamChannelMasks,
                                     formats);
        float* p = reinterpret_cast<float*>(payload->m_VertexData.GetDataPtr());
        for (uint32_t i = 0; i < kBoundsVertices * 3; ++i)
            p[i] = float((i * 2654435761u) % 10007) * 0.1f;
        return payload;
    }();
    return *data;
}

void BM_CalculateMeshBounds(benchmark::State& state)
{
    SharedMeshData& data = BoundsPayload();
    BlendShapeData noShapes;
    for (auto _ : state)
        benchmark::DoNotOptimize(CalculateMeshBounds(data, noShapes));
}
BENCHMARK(BM_CalculateMeshBounds);

void BM_MinMaxLoopReference(benchmark::State& state)
{
    const float* p = reinterpret_cast<const float*>(BoundsPayload().m_VertexData.GetDataPtr());
    for (auto _ : state)
    {
        float lo[3] = {p[0], p[1], p[2]};
        float hi[3] = {p[0], p[1], p[2]};
        for (uint32_t v = 0; v < kBoundsVertices; ++v)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[v * 3 + k]);
                hi[k] = std::max(hi[k], p[v * 3 + k]);
            }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_MinMaxLoopReference);

// A device that draws nothing and whose buffers are plain memory: an upload
// costs the mesh's own work plus the one copy of the bytes any device makes.
class MemoryBufferDevice : public FakeThreadableDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, size_t size, const void* data, uint32_t) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (auto* vertices = dynamic_cast<FakeVertexBuffer*>(buffer))
            vertices->data.assign(bytes, bytes + size);
        else if (auto* indices = dynamic_cast<FakeIndexBuffer*>(buffer))
            indices->data.assign(bytes, bytes + size);
    }
};

// 65,535 vertices with position, normal and one texture coordinate, and a
// triangle list over them.
SharedMeshData& UploadPayload()
{
    static SharedMeshData* data = []
    {
        auto* payload = KavelNew<SharedMeshData>(kMemVertexData);
        const uint32_t channels =
            (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTexCoord0);
        payload->m_VertexData.Resize(kBoundsVertices, channels, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
        float* p = reinterpret_cast<float*>(payload->m_VertexData.GetDataPtr());
        for (uint32_t i = 0; i < payload->m_VertexData.GetDataSize() / 4; ++i)
            p[i] = float(i % 1000) * 0.01f;
        const uint32_t indexCount = (kBoundsVertices - 2) * 3;
        payload->m_IndexBuffer.resize_uninitialized(size_t(indexCount) * 2);
        auto* indices = reinterpret_cast<uint16_t*>(payload->m_IndexBuffer.data());
        for (uint32_t t = 0; t < kBoundsVertices - 2; ++t)
            for (uint32_t k = 0; k < 3; ++k)
                indices[t * 3 + k] = uint16_t(t + k);
        payload->m_SubMeshes[0].indexCount = indexCount;
        payload->m_SubMeshes[0].vertexCount = kBoundsVertices;
        return payload;
    }();
    return *data;
}

void BM_UploadMesh(benchmark::State& state)
{
    MemoryBufferDevice device;
    SetGfxDevice(&device);
    SharedMeshData& payload = UploadPayload();
    SharedMeshRenderingData rendering;
    MeshUploadRequest request;
    request.vertices = request.indices = true;
    request.name = "Uploaded";
    for (auto _ : state)
    {
        UploadMeshBuffers(device, payload, rendering, request);
        benchmark::ClobberMemory();
    }
    rendering.ReleaseBuffers();
    SetGfxDevice(nullptr);
    state.SetBytesProcessed(state.iterations() *
                            int64_t(payload.m_VertexData.GetDataSize() + payload.m_IndexBuffer.size()));
}
BENCHMARK(BM_UploadMesh)->Unit(benchmark::kMicrosecond);

void BM_UploadMemcpyReference(benchmark::State& state)
{
    const SharedMeshData& payload = UploadPayload();
    const size_t vertexBytes = payload.m_VertexData.GetDataSize();
    const size_t indexBytes = payload.m_IndexBuffer.size();
    std::vector<uint8_t> vertices(vertexBytes);
    std::vector<uint8_t> indices(indexBytes);
    for (auto _ : state)
    {
        std::memcpy(vertices.data(), payload.m_VertexData.GetDataPtr(), vertexBytes);
        std::memcpy(indices.data(), payload.m_IndexBuffer.data(), indexBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(vertexBytes + indexBytes));
}
BENCHMARK(BM_UploadMemcpyReference)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
