// Light culling of 1,000 point lights (random positions around a 90 degree
// perspective camera) beside a single-threaded loop running the same sphere
// test and screen rectangles for every light. The worker count is printed as
// the "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Measures the engine's light culling against a plain loop over an equal set of lights. Each
// benchmark builds its own BenchLights before timing starts, then repeats the cull with fresh
// result containers, so their allocation is part of the time. The engine version receives only the
// camera, the parameters and the results, while the loop reads the lights straight from the
// registry.
constexpr int32_t kLightCount = 1000;

struct BenchLights
{
    BenchLights()
    {
        // The fixed seed gives both benchmarks the same lights on every run.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        std::uniform_real_distribution<float> range(1.0f, 10.0f);
        for (int32_t i = 0; i < kLightCount; ++i)
            registry.Add(kLightPoint, Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                         range(random));
    }
    TestLightRegistry registry;
    TestLightCamera view;
};

void BM_CullLights(benchmark::State& state)
{
    BenchLights bench;
    size_t active = 0;
    for (auto _ : state)
    {
        CullResults results;
        CullLights(bench.view.camera, bench.view.parameters, results);
        active = results.activeLights.lights.size();
        benchmark::DoNotOptimize(std::as_const(active));
    }
    // Looks at the last iteration only; the scene does not change between iterations.
    if (active == 0)
        state.SkipWithError("the cull kept no light");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kLightCount);
}
BENCHMARK(BM_CullLights)->UseRealTime();

void BM_LightSphereLoop(benchmark::State& state)
{
    BenchLights bench;
    const CullingParameters& parameters = bench.view.parameters;
    for (auto _ : state)
    {
        std::vector<int32_t, sys::Allocator<int32_t>> visible;
        std::vector<float, sys::Allocator<float>> fades;
        // Two entries per light, addressed by light index: light 3 uses entries 6 and 7. Entries
        // of lights that are not visible stay unused.
        std::vector<LightScreenRect, sys::Allocator<LightScreenRect>> rects(kLightCount * 2);
        for (int32_t k = 0; k < kLightCount; ++k)
        {
            const LightData& light = *bench.registry.lights[static_cast<size_t>(k)];
            const LightBoundingSphere sphere = CalculateLightBoundingSphere(light);
            const float d =
                DistanceToNearestOutsidePlane(sphere.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
            // For a radius of 5, a distance of 4 makes the light visible, 7 gives a fade of 1 - (7
            // - 5) / 5 = 0.6, and 10 or more drops it.
            if (d < sphere.radius)
            {
                visible.push_back(k);
                CalculateLightScreenRect(light, bench.view.camera, &rects[static_cast<size_t>(k) * 2]);
            }
            else if (d < 2.0f * sphere.radius)
                fades.push_back(1.0f - (d - sphere.radius) / sphere.radius);
        }
        // Keeps the compiler from discarding the lists, which nothing else reads.
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.SetItemsProcessed(state.iterations() * kLightCount);
}
BENCHMARK(BM_LightSphereLoop)->UseRealTime();
// bench-target: BM_CullLights >= 1x BM_LightSphereLoop
} // namespace

int main(int argc, char** argv)
{
    // The job system must be up for CullLights and for the worker count reported above.
    return RunBenchmarksWithJobSystem(argc, argv);
}
