// 10,000 opaque mesh renderers of one material (24-vertex cubes) rendered
// by a camera from culling through the forward loop on the GL device (Mesa)
// at 64 x 64, beside a hand loop on the same device and context that applies
// the pass once and sets each world matrix and calls DrawBuffers, in the
// same run. A frame clears, draws and waits for the rasteriser; the
// "drawCalls" counter is the device's count per frame.
//
// On a device that draws nothing, the cost per object of each step apart:
// culling, node building, the record sort (the loop's own records, put back
// in object order first) and the draw job.

#include "Benchmarks/MeshRendererBenchmarkSupport.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
void SetPerObjectCounter(benchmark::State& state)
{
    state.counters["perObject"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBenchRenderers,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["workers"] = GetJobWorkerCount();
}

void BM_ForwardLoopCameraGLES(benchmark::State& state)
{
    MeshRendererBenchWorld& world = GetBenchWorld().Get();
    if (!world.Ready())
    {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    GfxDevice& device = *world.gles;
    for (auto _ : state)
    {
        // A device frame each iteration, as the player's: per-frame buffers
        // are recycled and the dynamic vertex buffer starts over.
        device.GetFrameStats().ClearFrame();
        device.BeginFrame();
        world.camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        device.EndFrame();
        device.AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        world.FinishGL();
    }
    if (device.GetFrameStats().draw.drawCalls <= 0)
        state.SkipWithError("the camera's frame drew nothing");
    state.counters["drawCalls"] = device.GetFrameStats().draw.drawCalls;
    state.SetItemsProcessed(state.iterations() * kBenchRenderers);
}
BENCHMARK(BM_ForwardLoopCameraGLES)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the hand loop over the same renderers' matrices.
void BM_HandLoopGLES(benchmark::State& state)
{
    RunGLESFrames(state, &DrawNodesOneByOne);
}
BENCHMARK(BM_HandLoopGLES)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_ForwardLoopCameraGLES >= 0.5x BM_HandLoopGLES

// The null device current for a benchmark's life.
struct NullDeviceScope
{
    NullDeviceScope() : world(GetBenchWorld().Get())
    {
        null.declarations = world.gles.get();
        SetGfxDevice(&null);
    }
    ~NullDeviceScope() { SetGfxDevice(world.gles.get()); }
    MeshRendererBenchWorld& world;
    NullBenchDevice null;
};

void BM_NullCulling(benchmark::State& state)
{
    NullDeviceScope scope;
    for (auto _ : state)
    {
        CullResults results;
        scope.world.camera->StandaloneCull(nullptr, "", results);
        benchmark::DoNotOptimize(results.isCulled);
    }
    SetPerObjectCounter(state);
}
BENCHMARK(BM_NullCulling)->UseRealTime();

void BM_NullNodeBuilding(benchmark::State& state)
{
    NullDeviceScope scope;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            CullResults results;
            scope.world.camera->StandaloneCull(nullptr, "", results);
            state.ResumeTiming();
            benchmark::DoNotOptimize(results.GetOrCreateSharedRendererScene().queue.GetNodeCount());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    SetPerObjectCounter(state);
}
BENCHMARK(BM_NullNodeBuilding)->UseRealTime();

// Whole camera renders on the null device, timed inside the loop's draw
// jobs only: the job itself, or a sort of a copy of its records.
double g_StepSeconds = 0.0;
bool g_TimeSort = false;

void TimedDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    using Clock = std::chrono::steady_clock;
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    if (g_TimeSort && loop.records.size() != 0)
    {
        dynamic_array<ForwardPassRecord> records(kMemTempAlloc);
        records.assign(loop.records.begin(), loop.records.end());
        std::sort(records.begin(), records.end(), [](const ForwardPassRecord& a, const ForwardPassRecord& b)
                  { return a.objectIndex < b.objectIndex; });
        const ForwardRecordOrder order = {loop.objects.data(), loop.context->m_RenderNodeQueue, false};
        const auto start = Clock::now();
        JobFence sorted = ParallelSort(records.data(), records.size(), order, true, JobFence());
        SyncFence(sorted);
        g_StepSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const auto start = Clock::now();
    ForwardDrawJob(scratch, argLoop);
    if (!g_TimeSort)
        g_StepSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

void RunTimedRenders(benchmark::State& state, bool sort)
{
    NullDeviceScope scope;
    g_TimeSort = sort;
    SetForwardDrawJobFunction(&TimedDrawJob);
    for (auto _ : state)
    {
        g_StepSeconds = 0.0;
        scope.world.camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        scope.null.ClearLog();
        state.SetIterationTime(g_StepSeconds);
    }
    SetForwardDrawJobFunction(nullptr);
    SetPerObjectCounter(state);
}

void BM_NullRecordSort(benchmark::State& state)
{
    RunTimedRenders(state, true);
}
BENCHMARK(BM_NullRecordSort)->UseManualTime();

void BM_NullDrawJob(benchmark::State& state)
{
    RunTimedRenders(state, false);
}
BENCHMARK(BM_NullDrawJob)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    GetBenchWorld().Get();
    CreateJobSystem();
    const bool ran = RunBenchmarks(argc, argv);
    DestroyJobSystem();
    GetBenchWorld().Reset();
    return ran ? 0 : 1;
}
