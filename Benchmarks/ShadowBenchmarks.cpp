// Shadow-caster culling of 100,000 renderers for four lights (two
// directional, a spot and a point light) on all job workers, beside one
// thread running the same plane, visibility and caster tests over the same
// renderers. The worker count is printed as the "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Tests/ShadowCasterTestScene.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/GI/SceneCulling.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// A single static scene of randomly placed renderers and four lights serves both culling rows. A
// row adds the lights to a CameraShadowCulling context and starts the directional and local
// selections, which leave a fence in each light's record; a record's caster list may be read only
// after SyncFence on it. The plain loop borrows the finished records for its per-light values and
// repeats the tests itself. The two sort rows share RunCasterSort and differ only in the sort they
// pass in. main runs everything under the job system, which the parallel rows depend on.
constexpr int32_t kRendererCount = 100000;

struct BenchScene
{
    BenchScene()
    {
        // The fixed seed repeats the same scene from run to run. Heights are scaled by 0.1, so the
        // renderers fill a flat slab of 300 by 30 by 300 units.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(-150.0f, 150.0f);
        for (int32_t i = 0; i < kRendererCount; ++i)
            casters.Add(Vector3f(coordinate(random), coordinate(random) * 0.1f, coordinate(random)),
                        static_cast<int32_t>(random() % 8), i % 7 != 0);
        casters.Publish();
        camera = MakeShadowTestCamera(60.0f, 0.3f, 1000.0f, 120.0f);
    }
    void AddLights(CameraShadowCulling& context)
    {
        // The cull data is filled in before any light record is added to the context.
        PrepareShadowCasterCullContext(camera, nullptr, -1, &scene, context.cullData);
        for (const LightData& light : lights)
            context.AddRecord(light, 0);
    }

    ShadowCasterTestScene casters;
    // These three refer into casters, so casters must stay declared ahead of them.
    const std::vector<SceneNode>& nodes = casters.nodes;
    const std::vector<AABB>& bounds = casters.bounds;
    const SceneCullingParameters& scene = casters.scene;
    ShadowCameraValues camera;
    // The directional lights come first, at 0 and 1, and the local ones follow at 2 and 3. The 2
    // and 4 passed to the selection calls go by this order, so a light added here changes those
    // numbers and the factor of 4 in the item counts.
    LightData lights[4] = {
        MakeShadowTestLight(kLightDirectional, Vector3f(0, 50, 0), Normalize(Vector3f(0.3f, -1, -0.2f)), 40.0f),
        MakeShadowTestLight(kLightDirectional, Vector3f(0, 50, 0), Normalize(Vector3f(-1, -1, 0)), 40.0f),
        MakeShadowTestLight(kLightSpot, Vector3f(0, 10, -20), Normalize(Vector3f(0, -0.3f, -1)), 40.0f),
        MakeShadowTestLight(kLightPoint, Vector3f(10, 0, -40), Vector3f(0, 0, 1), 40.0f),
    };
};

BenchScene& GetBenchScene()
{
    static BenchScene scene;
    return scene;
}

void BM_ShadowCasterCulling(benchmark::State& state)
{
    BenchScene& bench = GetBenchScene();
    uint32_t kept = 0;
    for (auto _ : state)
    {
        // A new context per iteration starts without records; reusing one would add four more
        // lights each time.
        CameraShadowCulling context;
        bench.AddLights(context);
        SelectDirectionalShadowCasters(2, bench.scene, context);
        SelectLocalLightShadowCasters(2, 4, context);
        kept = 0;
        for (ShadowLightCullRecord* record : context.records)
        {
            // Waits for the light's jobs before its list is read. This also ensures that no job
            // still uses the context when it goes away at the end of the iteration.
            SyncFence(record->fence);
            kept += record->casters.lists[kVisibleDynamic].count;
        }
        benchmark::DoNotOptimize(kept);
    }
    if (kept == 0)
        state.SkipWithError("the culling kept no caster");
    state.counters["workers"] = GetJobWorkerCount();
    // Every renderer counts once per light, which makes 400,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kRendererCount * 4);
}
// Wall-clock time is needed because much of the work runs on other threads, which the CPU time of
// this thread leaves out.
BENCHMARK(BM_ShadowCasterCulling)->UseRealTime();

// The same tests, one renderer after another, on this thread.
void BM_ShadowCasterLoop(benchmark::State& state)
{
    BenchScene& bench = GetBenchScene();
    // The per-light set-up (planes, spot frustum) is taken from a culling
    // run, outside the timing: the loop measures the per-renderer work.
    CameraShadowCulling context;
    bench.AddLights(context);
    SelectDirectionalShadowCasters(2, bench.scene, context);
    SelectLocalLightShadowCasters(2, 4, context);
    // All jobs finish before the timing starts, so the records are complete and no worker competes
    // with the loop.
    for (ShadowLightCullRecord* record : context.records)
        SyncFence(record->fence);
    for (auto _ : state)
    {
        size_t kept = 0;
        for (const ShadowLightCullRecord* record : context.records)
        {
            std::vector<uint32_t, sys::Allocator<uint32_t>> out;
            // Room for the case where every renderer is kept, so push_back never has to grow the
            // list.
            out.reserve(bench.nodes.size());
            const LightData& light = *record->light;
            FrustumPlane spot[6];
            ExtractProjectionPlanes(record->spotFrustum, spot);
            Plane spotPlanes[6];
            // Converted once per light to the plane type the frustum test takes; only the spot
            // light's test below reads the result.
            for (int k = 0; k < 6; ++k)
                spotPlanes[k] = Plane(spot[k].x, spot[k].y, spot[k].z, spot[k].w);
            const Vector3f p = light.worldMatrix.GetPosition();
            for (uint32_t i = 0; i < bench.nodes.size(); ++i)
            {
                const AABB& box = bench.bounds[i];
                // The tests run from left to right and stop at the first failure, so a box outside
                // the planes never reaches the visibility or caster test.
                if (!IntersectAABBPlaneBlocks(box, record->parameters.optimizedPlanes,
                                              record->parameters.optimizedPlaneCount) ||
                    !IsNodeVisible(bench.nodes[i], record->parameters) ||
                    !PassesShadowCasterTest(*record, bench.nodes[i], box))
                    continue;
                if (light.type == kLightSpot && !IntersectAABBFrustumFull(box, spotPlanes))
                    continue;
                // The sphere is packed as the light's position in x, y and z and its range in w.
                if (light.type == kLightPoint && !IntersectAABBSphere(box, Vector4f(p.x, p.y, p.z, light.range)))
                    continue;
                out.push_back(i);
            }
            kept += out.size();
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount * 4);
}
BENCHMARK(BM_ShadowCasterLoop)->UseRealTime();
// bench-target: BM_ShadowCasterCulling >= 2x BM_ShadowCasterLoop

// 20,000 caster sort records with keys as the shadow map's draw builds them.
constexpr size_t kSortRecordCount = 20000;
using SortRecords = std::vector<ShadowCasterSortRecord, sys::Allocator<ShadowCasterSortRecord>>;

SortRecords MakeSortRecords()
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> depth(0.0f, 1.0f);
    SortRecords records;
    records.reserve(kSortRecordCount);
    // The small ranges behind each % make many records agree in those parts of the key, leaving
    // the random depth to tell them apart.
    for (size_t i = 0; i < kSortRecordCount; ++i)
        records.push_back({MakeShadowCasterSortKey(depth(random), static_cast<int32_t>(random() % 3), random() % 4,
                                                   false, random() % 40, random() % 10 == 0),
                           static_cast<int32_t>(i), i});
    return records;
}

// Sorts fresh copies of the records with sort, untimed copies in between.
template <class Sort> void RunCasterSort(benchmark::State& state, Sort sort)
{
    const SortRecords source = MakeSortRecords();
    // Sized in advance, since memcpy writes over existing elements and does not change the
    // vector's length.
    SortRecords records(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the unsorted order; without it every iteration after the first would sort
        // records that are already in order.
        std::memcpy(records.data(), source.data(), source.size() * sizeof(ShadowCasterSortRecord));
        state.ResumeTiming();
        sort(records);
        benchmark::DoNotOptimize(records.data());
    }
    // Looks at the result of the last iteration and compares keys alone, so records with equal
    // keys may stand in any order.
    if (!std::is_sorted(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.key < b.key; }))
        state.SkipWithError("records not sorted");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortRecordCount));
}

void BM_CasterSortParallel(benchmark::State& state)
{
    RunCasterSort(state,
                  [](SortRecords& records)
                  {
                      JobFence done = ParallelSort(records.data(), records.size(), JobFence());
                      // The wait belongs to the timed part: without it only the scheduling would
                      // be measured, and the next copy could overwrite records that are still
                      // being sorted.
                      SyncFence(done);
                  });
    state.counters["workers"] = GetJobWorkerCount();
}
BENCHMARK(BM_CasterSortParallel)->UseRealTime();

void BM_CasterSortStd(benchmark::State& state)
{
    RunCasterSort(
        state, [](SortRecords& records)
        { std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.key < b.key; }); });
}
// Measured in wall-clock time like the parallel row, so that the two can be compared.
BENCHMARK(BM_CasterSortStd)->UseRealTime();
// bench-target: BM_CasterSortParallel >= 1.5x BM_CasterSortStd
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
