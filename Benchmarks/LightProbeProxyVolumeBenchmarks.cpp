// Proxy-volume coefficients of a 32 x 32 x 32 grid, beside a single-threaded
// reference in the same run:
// - ComputeProxyVolumeTexels: the cells in jobs of 64 on the job system;
// - a loop on the calling thread over the same cells doing the same probe
//   search, interpolation and packing into the same memory.
// Both read a stand-in probe field of four probes whose weights follow the
// position. Cells per second are reported as items.

#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/Tests/ProxyVolumeProbeField.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32_t kSide = 32;
constexpr int32_t kCells = kSide * kSide * kSide;
// What the texels hold before the first computation.
constexpr float kUnwritten = -12345.0f;

struct ProxyGrid
{
    ProxyGrid() : texels(size_t(kCells) * 4 * 4, kUnwritten)
    {
        SetLightingSceneSource(&field);
        SetRenderNodeProbeSource(&field);
        toWorld.SetTranslate(Vector3f(1, 2, 3));
    }
    ~ProxyGrid()
    {
        SetRenderNodeProbeSource(nullptr);
        SetLightingSceneSource(nullptr);
    }

    FakeProbeField field;
    const int32_t resolution[3] = {kSide, kSide, kSide};
    const AABB box = AABB(Vector3f(0, 0, 0), Vector3f(16, 16, 16));
    Matrix4x4f toWorld;
    std::vector<float> texels; // 4 texels of four floats per cell
};

void BM_ProxyCoefficientJobs(benchmark::State& state)
{
    ProxyGrid grid;
    for (auto _ : state)
    {
        ComputeProxyVolumeTexels(grid.box, grid.resolution, grid.toWorld, -1, true,
                                 reinterpret_cast<uint8_t*>(grid.texels.data()));
        benchmark::DoNotOptimize(grid.texels.data());
    }
    // The first and the last cell's red texels are written (a row holds red,
    // green and blue runs of the row's texels, then as many unused).
    const size_t lastRed = (size_t(kSide - 1) * kSide + (kSide - 1)) * 4 * kSide + (kSide - 1);
    if (grid.texels.front() == kUnwritten || grid.texels[4 * lastRed] == kUnwritten)
        state.SkipWithError("the jobs left cells unwritten");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ProxyCoefficientJobs)->UseRealTime();

void BM_ProxyCoefficientReferenceLoop(benchmark::State& state)
{
    ProxyGrid grid;
    for (auto _ : state)
    {
        LightmapSnapshot snapshot;
        TakeLightmapSnapshot(snapshot);
        int32_t hint = -1;
        for (int32_t z = 0; z < kSide; ++z)
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                {
                    const Vector3f position =
                        grid.toWorld.MultiplyPoint3(ProxyVolumeCellPosition(grid.box, grid.resolution, x, y, z));
                    const LightProbeSampling sampling = FindProbeTetrahedron(snapshot, position, hint);
                    hint = sampling.index;
                    SphericalHarmonicsL2 sh;
                    InterpolateProbeSH(snapshot, sampling, sh);
                    float* red = grid.texels.data() + 4 * ((size_t(z) * kSide + y) * 4 * kSide + x);
                    for (int channel = 0; channel < 3; ++channel)
                        PackProxyVolumeTexel(&sh.sh[channel * 9], true, red + 4 * channel * kSide);
                }
        benchmark::DoNotOptimize(grid.texels.data());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ProxyCoefficientReferenceLoop)->UseRealTime();
// bench-target: BM_ProxyCoefficientJobs >= 2x BM_ProxyCoefficientReferenceLoop
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
