// Mesh data beside plain references: unpacking a packed float vector beside a
// bit-at-a-time reader, and mesh bounds beside a plain min/max loop over the
// same floats.

#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/SharedMeshData.h"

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
} // namespace

BENCHMARK_MAIN();
