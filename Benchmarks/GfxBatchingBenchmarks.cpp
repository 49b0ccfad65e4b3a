// 256 small meshes batched through the device's dynamic batching into a
// dynamic vertex buffer in CPU memory, beside a plain loop that transforms
// the same vertices with Matrix4x4f::MultiplyPoint3 into an array.

#include "Benchmarks/CpuChunkVBO.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Together 6,144 vertices and 9,216 indices a batch, so a vertex number still fits the 16-bit
// indices.
constexpr int kMeshes = 256;
constexpr uint32_t kVertices = 24;
constexpr uint32_t kIndices = 36;

class BatchingDevice : public FakeThreadableDevice
{
public:
    // The benchmark casts the device's buffer to CpuChunkVBO, which is valid only while this
    // returns that type.
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
    // The fake's call log would grow with every batch.
    void SetInvertWinding(bool) override {}
};

// mesh points into the positions vector, so that vector must not be resized after construction,
// and a copied Scene would still point into the first one.
struct Scene
{
    std::vector<Vector3f> positions; // one cube-sized mesh: 6 faces of 4 corners
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4f> worlds;
    DynamicBatchMeshInfo mesh;

    Scene() : positions(kVertices), indices(kIndices), worlds(kMeshes)
    {
        // The low three bits of v choose the signs: v = 5 gives (0.5, -0.5, 0.5). The eight
        // corners come round three times in 24 vertices.
        for (uint32_t v = 0; v < kVertices; ++v)
            positions[v] = Vector3f(v & 1 ? 0.5f : -0.5f, v & 2 ? 0.5f : -0.5f, v & 4 ? 0.5f : -0.5f);
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Two triangles share the face's first corner: face 2 gives 8, 9, 10 and 8, 10, 11.
            const uint16_t a = static_cast<uint16_t>(face * 4);
            const uint16_t quad[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                      a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)};
            std::copy(quad, quad + 6, indices.begin() + face * 6);
        }
        // A grid of 16 by 16, mesh 37 at (5, 2, 3), each turned 45 degrees about y so that the
        // matrices aren't mere translations.
        for (int i = 0; i < kMeshes; ++i)
            worlds[i].SetTRS(Vector3f(static_cast<float>(i % 16), static_cast<float>(i / 16), 3.0f),
                             Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1.0f, 1.0f, 1.0f));
        mesh.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
        mesh.channels.channels[kVertexChannelPosition] = {0, 0, kChannelFormatFloat32, 3};
        mesh.streamStrides[0] = sizeof(Vector3f);
        mesh.channelMask = 1u << kVertexChannelPosition;
        mesh.vertexCount = kVertices;
    }
};

void BM_DynamicBatchingThroughDevice(benchmark::State& state)
{
    const Scene scene;
    BatchingDevice device;
    const ShaderChannelBindings channels;
    auto& vbo = static_cast<CpuChunkVBO&>(device.GetDynamicVBO());
    for (auto _ : state)
    {
        // The limits cover all 256 meshes, so one begin and end pair takes the whole scene.
        device.BeginDynamicBatching(channels, scene.mesh.channelMask, sizeof(Vector3f), nullptr, kMeshes * kVertices,
                                    kMeshes * kIndices, kPrimitiveTriangles);
        for (const Matrix4x4f& world : scene.worlds)
            device.DynamicBatchMesh(world, scene.mesh, 0, kVertices, scene.indices.data(), kIndices, 0);
        device.EndDynamicBatching(0);
    }
    // Without a drawn chunk the loop would have timed batches that led nowhere.
    if (vbo.DrawnChunks() == 0)
        state.SkipWithError("the batches drew no chunk");
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_DynamicBatchingThroughDevice);

// Transforms positions alone and copies no indices, so it is a floor for the batching row, not the
// same work.
void BM_DynamicBatchingReferenceLoop(benchmark::State& state)
{
    const Scene scene;
    std::vector<Vector3f> out(kMeshes * kVertices);
    for (auto _ : state)
    {
        Vector3f* write = out.data();
        for (const Matrix4x4f& world : scene.worlds)
            for (const Vector3f& position : scene.positions)
                *write++ = world.MultiplyPoint3(position);
        benchmark::DoNotOptimize(out.data());
        // With the pointer handed out above, this makes the compiler treat the array as read, so
        // the writes can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_DynamicBatchingReferenceLoop);
// bench-target: BM_DynamicBatchingThroughDevice <= 1.5x BM_DynamicBatchingReferenceLoop
} // namespace

BENCHMARK_MAIN();
