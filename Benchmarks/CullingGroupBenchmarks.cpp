// Culling groups on the job workers beside one thread: 30,000 spheres in
// three groups through CullAndNotify after a first update (no state changes,
// so no events), against one thread running the same visibility and band
// computation over the same spheres followed by the same comparison of every
// sphere's state with its previous one. The worker count is printed as the
// "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/GI/SceneCulling.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int32_t kBenchGroups = 3;
constexpr uint32_t kSpheresPerGroup = 10000;
// Three borders part the distances into four bands: 0 up to 20, 1 up to 50, 2 up to 90 and 3
// beyond.
const float kBenchBorders[3] = {20.0f, 50.0f, 90.0f};

struct BenchSpheres
{
    BenchSpheres()
    {
        // A fixed seed gives both rows the same spheres, which makes their times comparable.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        // The fourth component is the radius, 1.5 for all spheres.
        for (auto& group : spheres)
            for (uint32_t i = 0; i < kSpheresPerGroup; ++i)
                group.emplace_back(position(random), position(random), position(random), 1.5f);
        const Plane planes[6] = {{1, 0, 0, 60},  {-1, 0, 0, 60}, {0, 1, 0, 60},
                                 {0, -1, 0, 60}, {0, 0, 1, 60},  {0, 0, -1, 60}};
        parameters.Init(false, {}, ~0u, planes, 6);
    }
    CullingParameters parameters;
    std::vector<Vector4f, sys::Allocator<Vector4f>> spheres[kBenchGroups];
};

void BM_CullingGroupsOnJobs(benchmark::State& state)
{
    BenchSpheres bench;
    CullingGroupRegistry registry;
    CullingGroup groups[kBenchGroups];
    for (int32_t g = 0; g < kBenchGroups; ++g)
    {
        // The id matches the second argument of CullAndNotify below, which ties the groups to the
        // camera being culled.
        groups[g].targetCamera = 1;
        groups[g].SetBoundingSpheres(bench.spheres[g].data(), kSpheresPerGroup);
        groups[g].SetBoundingDistances(kBenchBorders, 3);
        registry.Add(groups[g]);
    }
    // The first update takes the states from their initial values to the computed ones. It stays
    // outside the timed loop so that the iterations find nothing changed.
    registry.CullAndNotify(bench.parameters, 1, nullptr);
    for (auto _ : state)
        registry.CullAndNotify(bench.parameters, 1, nullptr);
    uint32_t visible = 0;
    for (const CullingGroup& group : groups)
        for (uint32_t i = 0; i < kSpheresPerGroup; ++i)
            visible += (group.states[i] & kCullingGroupVisibleBit) != 0 ? 1u : 0u;
    // Some of the 30,000 spheres must be visible and some not; otherwise the planes or bands had
    // no effect and the time says little.
    if (visible == 0 || visible == kBenchGroups * kSpheresPerGroup)
        state.SkipWithError("every sphere or none came out visible");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kBenchGroups * kSpheresPerGroup);
}
BENCHMARK(BM_CullingGroupsOnJobs)->UseRealTime();

void BM_CullingGroupsOneThread(benchmark::State& state)
{
    BenchSpheres bench;
    // Squared borders, 400, 2,500 and 8,100, let the loop compare squared distances and avoid a
    // square root per sphere.
    float squared[3];
    for (int b = 0; b < 3; ++b)
        squared[b] = kBenchBorders[b] * kBenchBorders[b];
    std::vector<uint8_t, sys::Allocator<uint8_t>> states[kBenchGroups], previous[kBenchGroups];
    for (int32_t g = 0; g < kBenchGroups; ++g)
    {
        // States and previous states both start at zero, so the first iteration records the
        // differences and later ones compare equal.
        states[g].assign(kSpheresPerGroup, 0);
        previous[g].assign(kSpheresPerGroup, 0);
    }
    for (auto _ : state)
    {
        uint32_t changed = 0;
        for (int32_t g = 0; g < kBenchGroups; ++g)
        {
            const Vector4f* spheres = bench.spheres[g].data();
            uint8_t* s = states[g].data();
            for (uint32_t i = 0; i < kSpheresPerGroup; ++i)
            {
                // Squared centre distance from the origin less the squared radius. A sphere at
                // (30, 0, 0) gives 900 - 2.25 = 897.75, which is past 400 but not past 2,500, so
                // its band is 1.
                const float t = spheres[i].x * spheres[i].x + spheres[i].y * spheres[i].y +
                                spheres[i].z * spheres[i].z - spheres[i].w * spheres[i].w;
                uint32_t band = 0;
                // Counting the borders passed gives the band without a branch.
                for (float border : squared)
                    band += t > border ? 1u : 0u;
                // Replaces the band and keeps the visible bit, because both share one byte.
                s[i] = static_cast<uint8_t>((s[i] & kCullingGroupVisibleBit) | band);
            }
            SetSphereVisibilityBits(bench.parameters, spheres, 0, kSpheresPerGroup, s, kCullingGroupVisibleBit, true);
            // Band 3 lies past the last border, so such a sphere is hidden even inside the planes.
            // At (59, 59, 59) the value is 10,443 - 2.25, above 8,100, and the bit goes. This has
            // to follow the call that sets the visible bits.
            for (uint32_t i = 0; i < kSpheresPerGroup; ++i)
                if ((s[i] & kCullingGroupBandMask) >= 3)
                    s[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
            // The dispatch's two passes over every state.
            for (int pass = 0; pass < 2; ++pass)
                for (uint32_t i = 0; i < kSpheresPerGroup; ++i)
                    if (s[i] != previous[g][i])
                    {
                        // The first pass stores the new state, so the second one reads all the
                        // states again but finds no difference.
                        previous[g][i] = s[i];
                        ++changed;
                    }
        }
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * kBenchGroups * kSpheresPerGroup);
}
BENCHMARK(BM_CullingGroupsOneThread)->UseRealTime();
// bench-target: BM_CullingGroupsOnJobs >= 2x BM_CullingGroupsOneThread
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
