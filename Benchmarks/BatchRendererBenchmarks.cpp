// 10,000 dynamically batchable mesh-renderer nodes (24-vertex cubes, one
// material) drawn through BatchRenderer::Add and Flush on the GL device
// (Mesa) at 64 x 64, beside the same nodes drawn one DrawBuffers each under
// the pass applied once, on the same device and context in the same run.
// A frame begins on the device, clears, draws every node, ends as the
// player's frames end (the device recycles its buffers, the dynamic vertex
// buffer starts over) and waits for the rasteriser; the "drawCalls" counter
// is the device's count per frame. On a device that draws nothing only the
// cost per node is reported.

#include "Benchmarks/MeshRendererBenchmarkSupport.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_BatchRendererGLES(benchmark::State& state)
{
    RunGLESFrames(state,
                  [](CulledCubes&, BatchRenderer& batch)
                  {
                      for (uint32_t i = 0; i < kBenchRenderers; ++i)
                          batch.Add({i, 0});
                      batch.Flush();
                  });
}
BENCHMARK(BM_BatchRendererGLES)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the pass applied once, then per node its world matrix and one
// DrawBuffers of the cube.
void BM_DrawBuffersPerNodeGLES(benchmark::State& state)
{
    RunGLESFrames(state, &DrawNodesOneByOne);
}
BENCHMARK(BM_DrawBuffersPerNodeGLES)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_BatchRendererGLES >= 2x BM_DrawBuffersPerNodeGLES

// The same walk on a device that draws nothing: what Add and Flush cost per
// node; the pass the GL device applied stands recorded.
void BM_BatchRendererNullDevice(benchmark::State& state)
{
    CulledCubes bench;
    if (!bench.Ready())
    {
        state.SkipWithError("no GLES 3 context or no nodes");
        return;
    }
    ShaderChannelBindings channels;
    {
        BatchRenderer glesBatch(*bench.queue, true);
        glesBatch.ApplyShaderPass(*GetSharedPassContext(), *bench.materialData, *bench.world.shader, *bench.pass, 0,
                                  0, false, nullptr);
        channels = *glesBatch.GetAppliedChannels();
    }
    NullBenchDevice null;
    null.declarations = bench.world.gles.get();
    SetGfxDevice(&null);
    for (auto _ : state)
    {
        BatchRenderer batch(*bench.queue, true);
        batch.SetAppliedPass(&channels, false);
        for (uint32_t i = 0; i < kBenchRenderers; ++i)
            batch.Add({i, 0});
        batch.Flush();
    }
    SetGfxDevice(bench.world.gles.get());
    state.counters["perNode"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBenchRenderers,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchRendererNullDevice)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    GetBenchWorld().Reset();
    return ran ? 0 : 1;
}
