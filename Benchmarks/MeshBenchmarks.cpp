// Mesh data beside plain references: unpacking a packed float vector beside a
// word-at-a-time reader (and the bit-at-a-time reader its first target was
// set against), mesh bounds beside a min/max loop over the same floats that
// the compiler vectorises (and the scalar per-component loop), and the upload
// of a mesh beside memcpy of its payload.

#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/MeshUpload.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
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
            values[size_t(i)] = float((uint32_t(i) * 7919u) % 1000u) * 0.01f;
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
        if (!packed.UnpackFloats(out.data(), 1, sizeof(float), 0, -1))
        {
            state.SkipWithError("UnpackFloats refused the vector");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The last item comes back within the 13-bit step of what was packed.
    const int last = kUnpackItems - 1;
    if (std::fabs(out[size_t(last)] - float((uint32_t(last) * 7919u) % 1000u) * 0.01f) > 0.01f)
        state.SkipWithError("UnpackFloats gave wrong values");
    state.SetItemsProcessed(state.iterations() * kUnpackItems);
}
BENCHMARK(BM_UnpackFloats);
// bench-target: BM_UnpackFloats >= 4x BM_UnpackFloatsBitAtATimeReference

// The fair reader: one unaligned 64-bit load per item, shifted and masked.
void BM_UnpackFloatsWordAtATimeReference(benchmark::State& state)
{
    const PackedFloatVector& packed = PackedItems();
    // Eight bytes of slack, so the last item's load stays inside.
    sys::vector<uint8_t> data(packed.m_Data.begin(), packed.m_Data.end());
    data.resize(data.size() + 8);
    std::vector<float> out(kUnpackItems);
    const uint32_t bits = packed.m_BitSize;
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    const double scale = double(packed.m_Range) / double(mask);
    for (auto _ : state)
    {
        uint64_t bit = 0;
        for (int i = 0; i < kUnpackItems; ++i, bit += bits)
        {
            uint64_t word;
            std::memcpy(&word, data.data() + (bit >> 3), 8);
            const uint32_t value = uint32_t((word >> (bit & 7)) & mask);
            out[size_t(i)] = float(scale * value + double(packed.m_Start));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kUnpackItems);
}
BENCHMARK(BM_UnpackFloatsWordAtATimeReference);

// The reader the first target was set against; far lighter work than the
// engine's is not.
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
    AABB bounds = AABB::zero;
    for (auto _ : state)
    {
        bounds = CalculateMeshBounds(data, noShapes);
        benchmark::DoNotOptimize(bounds);
    }
    // The positions span 0..1000.6 on every axis.
    if (!(bounds.m_Extent.x > 400.0f && bounds.m_Extent.y > 400.0f && bounds.m_Extent.z > 400.0f))
        state.SkipWithError("CalculateMeshBounds gave an empty box");
}
BENCHMARK(BM_CalculateMeshBounds);
// bench-target: BM_CalculateMeshBounds <= 1.5x BM_MinMaxVectorisedLoopReference

// The fair loop: four vertices (twelve floats, three SSE registers) at a
// time into twelve running minima and maxima, folded to three at the end.
void BM_MinMaxVectorisedLoopReference(benchmark::State& state)
{
    const float* p = reinterpret_cast<const float*>(BoundsPayload().m_VertexData.GetDataPtr());
    for (auto _ : state)
    {
        const __m128 first[3] = {_mm_setr_ps(p[0], p[1], p[2], p[0]), _mm_setr_ps(p[1], p[2], p[0], p[1]),
                                 _mm_setr_ps(p[2], p[0], p[1], p[2])};
        __m128 lo4[3] = {first[0], first[1], first[2]}, hi4[3] = {first[0], first[1], first[2]};
        const uint32_t groups = kBoundsVertices / 4;
        for (uint32_t g = 0; g < groups; ++g)
        {
            const float* q = p + size_t(g) * 12;
            for (int r = 0; r < 3; ++r)
            {
                const __m128 v = _mm_loadu_ps(q + 4 * r);
                lo4[r] = _mm_min_ps(lo4[r], v);
                hi4[r] = _mm_max_ps(hi4[r], v);
            }
        }
        float lo[12], hi[12];
        for (int r = 0; r < 3; ++r)
        {
            _mm_storeu_ps(lo + 4 * r, lo4[r]);
            _mm_storeu_ps(hi + 4 * r, hi4[r]);
        }
        for (uint32_t v = groups * 4; v < kBoundsVertices; ++v)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[v * 3 + k]);
                hi[k] = std::max(hi[k], p[v * 3 + k]);
            }
        for (int k = 3; k < 12; ++k)
        {
            lo[k % 3] = std::min(lo[k % 3], lo[k]);
            hi[k % 3] = std::max(hi[k % 3], hi[k]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_MinMaxVectorisedLoopReference);

// The scalar per-component loop the first target was set against.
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

// A device that draws nothing and whose buffers are plain aligned memory: an
// upload costs the mesh's own work plus the one copy of the bytes any device
// makes.
class MemoryBufferDevice : public FakeThreadableDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, size_t size, const void* data, uint32_t) override
    {
        sys::Bytes& into = dynamic_cast<VertexBuffer*>(buffer) != nullptr ? vertices : indices;
        if (into.size() != size)
            into = sys::Bytes(size);
        std::memcpy(into.data(), data, size);
    }
    sys::Bytes vertices, indices;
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
    if (device.vertices.size() != payload.m_VertexData.GetDataSize() ||
        device.indices.size() != payload.m_IndexBuffer.size())
        state.SkipWithError("the upload gave the device other bytes");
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
    sys::Bytes vertices(vertexBytes);
    sys::Bytes indices(indexBytes);
    for (auto _ : state)
    {
        std::memcpy(vertices.data(), payload.m_VertexData.GetDataPtr(), vertexBytes);
        std::memcpy(indices.data(), payload.m_IndexBuffer.data(), indexBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(vertexBytes + indexBytes));
}
BENCHMARK(BM_UploadMemcpyReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_UploadMesh <= 2x BM_UploadMemcpyReference
} // namespace

BENCHMARK_MAIN();
