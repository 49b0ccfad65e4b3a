// Reflection probe blend infos for 10,000 render nodes against 32 cube
// probes: the job workers running ComputeBlendInfo over ranges of the nodes,
// beside one thread calling the same function for the same nodes. The worker
// count is printed as the "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/ReflectionProbesData.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Each benchmark builds its own BenchProbeScene from the same fixed seed, so both blend identical
// nodes and probes. One hands the whole node array to the scheduling call and waits for it on
// every iteration, while the other calls ComputeBlendInfo node by node. Both write into the
// scene's out array and pass it to Check once the timed loop is over.
constexpr size_t kBenchNodes = 10000;

struct BenchProbeScene
{
    BenchProbeScene()
    {
        for (int32_t i = 0; i < 32; ++i)
        {
            // Probes stand on a grid of 8 by 4, 10 units apart: x runs from -40 to 30 and z from
            // -20 to 10. Probe 13 has column 5 and row 1, so it is at (10, 0, -10).
            const Vector3f centre(static_cast<float>(i % 8) * 10.0f - 40.0f, 0.0f,
                                  static_cast<float>(i / 8) * 10.0f - 20.0f);
            data.cubeBounds.push_back(AABB(centre, Vector3f(7, 7, 7)));
            ReflectionProbeCubeRecord record{};
            // Starts from 1 because Check takes texture 0 to mean that a node got no probe.
            record.texture = static_cast<TextureID>(i + 1);
            record.position = centre;
            record.boxProjection = i % 2 == 0 ? 1.0f : 0.0f;
            record.importance = i % 3;
            data.cubeRecords.push_back(record);
        }
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-45.0f, 45.0f);
        for (size_t i = 0; i < kBenchNodes; ++i)
            bounds.emplace_back(Vector3f(position(random), 0.0f, position(random) * 0.5f), Vector3f(1, 1, 1));
        // Results are written by index, so the array needs its full length before the first run.
        out.resize(kBenchNodes);
    }
    static void Check(benchmark::State& state, const std::vector<ReflectionProbeBlendInfo,
                                                                  sys::Allocator<ReflectionProbeBlendInfo>>& out)
    {
        size_t blended = 0;
        for (const ReflectionProbeBlendInfo& info : out)
            blended += info.probes[0].texture != 0 ? 1 : 0;
        if (blended == 0)
            state.SkipWithError("no node was blended");
    }
    ReflectionProbesData data;
    std::vector<AABB, sys::Allocator<AABB>> bounds;
    std::vector<ReflectionProbeBlendInfo, sys::Allocator<ReflectionProbeBlendInfo>> out;
};

void BM_ReflectionBlendOnJobs(benchmark::State& state)
{
    BenchProbeScene scene;
    for (auto _ : state)
    {
        JobFence fence;
        ReflectionProbeBlendJobData* jobs =
            ScheduleBlendInfoJobs(scene.data, scene.bounds.data(), kBenchNodes, 2, scene.out.data(), fence);
        // Waiting here keeps the next iteration from writing to out while these jobs still run.
        CompleteBlendInfoJobs(jobs, fence);
    }
    BenchProbeScene::Check(state, scene.out);
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kBenchNodes);
}
// Measured in wall-clock time, because the calling thread's CPU time would leave out the work done
// on the workers.
BENCHMARK(BM_ReflectionBlendOnJobs)->UseRealTime();

void BM_ReflectionBlendOneThread(benchmark::State& state)
{
    BenchProbeScene scene;
    for (auto _ : state)
        for (size_t i = 0; i < kBenchNodes; ++i)
            scene.data.ComputeBlendInfo(scene.bounds[i], -1, -1, 2, scene.out[i]);
    BenchProbeScene::Check(state, scene.out);
    state.SetItemsProcessed(state.iterations() * kBenchNodes);
}
BENCHMARK(BM_ReflectionBlendOneThread)->UseRealTime();
// bench-target: BM_ReflectionBlendOnJobs >= 2.5x BM_ReflectionBlendOneThread
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
