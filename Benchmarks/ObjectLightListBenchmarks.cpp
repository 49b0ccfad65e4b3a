// Per-object light lists for 10,000 nodes x 32 lights (directional, spot and
// point lights in all five groups), beside a reference in the same run:
// - ScheduleObjectLightListJobs on the job system, waited for;
// - one thread running the same light tests, importances and sorts over the
//   same nodes into one list.
// Nodes per second are reported as items.

#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Camera/Tests/ObjectLightListTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr int kLightListNodes = 10000;

struct LightListBenchScene
{
    LightListBenchScene()
    {
        // The fixed seed gives both benchmarks, and each run of the same build, the same scene.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> place(-60.0f, 60.0f);
        // The last argument cycles through 0.5, 0.8, 1.1, 1.4 and 1.7, so nodes differ in size as
        // well as in place.
        for (int i = 0; i < kLightListNodes; ++i)
            scene.AddNode(Vector3f(place(random), place(random), place(random)), 0.5f + (i % 5) * 0.3f);
        // Adds up to 32 lights. The groups are directional, on-screen spot, on-screen point,
        // off-screen spot and off-screen point, the order in which the reference reads them back.
        const int perGroup[5] = {2, 6, 12, 4, 8};
        for (int group = 0; group < 5; ++group)
            for (int i = 0; i < perGroup[group]; ++i)
                scene.AddLight(group, Vector3f(place(random), place(random), place(random)), 12.0f + i, 1.0f + i)
                    .renderMode = i % 3;
    }
    ObjectLightListScene scene;
};

LightListBenchScene& GetLightListBenchScene()
{
    static LightListBenchScene bench;
    return bench;
}

void BM_ObjectLightListJobs(benchmark::State& state)
{
    ObjectLightListScene& scene = GetLightListBenchScene().scene;
    ObjectLightLists lists;
    for (auto _ : state)
    {
        scene.Build(lists);
        benchmark::DoNotOptimize(lists.entries.data());
    }
    // Fewer entries than nodes would mean that nodes went without lights. Directional lights pass
    // no bounds test in the reference, so a sound scene lists far more than this minimum.
    if (lists.GetNodeCount() != kLightListNodes || lists.entries.size() < kLightListNodes)
        state.SkipWithError("the jobs listed no lights");
    state.counters["entries"] = double(lists.entries.size());
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kLightListNodes);
}
// Wall time is used because the work is spread over worker threads, which the calling thread's CPU
// time would not include.
BENCHMARK(BM_ObjectLightListJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ObjectLightListReference(benchmark::State& state)
{
    ObjectLightListScene& scene = GetLightListBenchScene().scene;
    const ActiveLights& lights = scene.lights;
    const int32_t count = static_cast<int32_t>(lights.lights.size());
    std::vector<Matrix4x4f> spots(count);
    std::vector<ObjectLightEntry> entries;
    // One more offset than nodes, so that the last node's list has an end too.
    std::vector<int32_t> offsets(kLightListNodes + 1);
    // Running end index of each light group. With 2, 6, 12, 4 and 8 lights they are 2, 8, 20, 24
    // and 32.
    const int32_t ends[5] = {lights.numDirLights, lights.numDirLights + lights.numOnScreenSpotLights,
                             lights.numDirLights + lights.numOnScreenSpotLights + lights.numOnScreenPointLights,
                             count - lights.numOffScreenPointLights, count};
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const LightData& light = *lights.lights[i].light;
            Matrix4x4f projection, flip, worldToLocal;
            // The cotangent of half the spot angle in radians: 60 degrees gives 1 / tan(30°),
            // about 1.73. The near distance is a tiny part of the range with a floor: range 12
            // gives 0.00012, range 5 gives 0.0001.
            projection.SetPerspectiveCotan(1.0f / std::tan(light.spotAngle * 0.5f * 3.14159265f / 180.0f),
                                           std::max(light.range * 0.00001f, 0.0001f), light.range);
            flip.SetScale(Vector3f(1, 1, -1));
            light.worldMatrix.InvertAffine(worldToLocal);
            // Applied from right to left: world to light space, then z negated, then projected.
            // Point lights get a matrix as well, but only the spot groups read it.
            spots[i] = projection * flip * worldToLocal;
        }
        // Clearing keeps the capacity, so passes after the first need no new allocation here. Five
        // entries per node is a starting size and not a limit.
        entries.clear();
        entries.reserve(size_t(kLightListNodes) * 5);
        for (uint32_t n = 0; n < kLightListNodes; ++n)
        {
            const RenderNode& node = scene.queue.GetNode(n);
            const int32_t start = static_cast<int32_t>(entries.size());
            bool second = false;
            // The light index is not reset between groups: each group carries on where the last
            // one ended, so a node visits each light once.
            for (int32_t group = 0, i = 0; group < 5; ++group)
                for (; i < ends[group]; ++i)
                {
                    const ActiveLight& light = lights.lights[i];
                    // The node's layer selects one bit of the mask; layer 3 tests the value 8.
                    if ((light.cullingMask & (1u << node.layer)) == 0)
                        continue;
                    float importance = light.luminance;
                    if (group == 1 || group == 3)
                    {
                        if (!IntersectAABBAABB(light.worldBounds, node.worldAABB))
                            continue;
                        FrustumPlane extracted[6];
                        // Including the node's world matrix yields planes in the node's own space,
                        // so its local box can be tested without being transformed.
                        ExtractProjectionPlanes(spots[i] * node.worldMatrix, extracted);
                        Plane planes[6];
                        for (int k = 0; k < 6; ++k)
                            planes[k] = Plane(extracted[k].x, extracted[k].y, extracted[k].z, extracted[k].w);
                        if (!IntersectAABBFrustumFull(node.localAABB, planes))
                            continue;
                    }
                    else if (group != 0)
                    {
                        const Vector4f sphere(light.worldPosition.x, light.worldPosition.y, light.worldPosition.z,
                                              light.range);
                        // The world box is tested first, and the test of the oriented local box
                        // runs only if that one passes.
                        if (!IntersectAABBSphere(node.worldAABB, sphere) ||
                            !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, 0, sphere))
                            continue;
                    }
                    if (group == 0)
                        importance *= light.castsShadows ? 16.0f : 1.0f;
                    else
                    {
                        // The attenuation function works on four squared distances at once, so one
                        // distance fills all four lanes and only x is read.
                        const float d2 = SqrMagnitude(node.worldAABB.m_Center - light.worldPosition);
                        importance *= LightAttenuation4(Vector4f(d2, d2, d2, d2),
                                                        Vector4f(light.range * light.range, 1, 1, 1))
                                          .x;
                    }
                    // Added after the scaling, so neither distance nor shadows change the weight
                    // of the render mode.
                    importance += GetRenderModeImportanceBias(light.renderMode);
                    entries.push_back({static_cast<uint32_t>(i), importance});
                    second |= group >= 3;
                }
            // Sorts only the entries added for this node, strongest first; earlier nodes' lists
            // stay untouched.
            std::sort(entries.begin() + start, entries.end(),
                      [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.importance > b.importance; });
            // The offset also carries a mark when the node has lights from the two off-screen
            // groups. Readers must strip it, and offsets must stay clear of its bits.
            offsets[n] = start | (second ? kObjectLightFilterMark : 0);
        }
        offsets[kLightListNodes] = static_cast<int32_t>(entries.size());
        benchmark::DoNotOptimize(entries.data());
    }
    if (entries.size() < kLightListNodes)
        state.SkipWithError("the reference listed no lights");
    state.counters["entries"] = double(entries.size());
    state.SetItemsProcessed(state.iterations() * kLightListNodes);
}
BENCHMARK(BM_ObjectLightListReference)->UseRealTime()->Unit(benchmark::kMillisecond);
// bench-target: BM_ObjectLightListJobs >= 2x BM_ObjectLightListReference (four workers)
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
