// 10,000 dynamically batchable mesh-renderer nodes (24-vertex cubes, one
// material) drawn through BatchRenderer::Add and Flush on the GL device
// (Mesa) at 64 x 64, beside the same nodes drawn one DrawBuffers each under
// the pass applied once, on the same device and context in the same run.
// A frame clears, draws every node and waits for the rasteriser; the
// "drawCalls" counter is the device's count per frame. On a device that
// draws nothing only the cost per node is reported.

#include "Benchmarks/MeshRendererBenchmarkSupport.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <benchmark/benchmark.h>

namespace
{
LazyFixture<MeshRendererBenchWorld> g_World;

// The world's renderers culled by its camera and their nodes built, with
// the material's pass and an identity view and projection, so the cubes'
// world positions are clip positions.
struct BatchBench
{
    BatchBench() : world(g_World.Get())
    {
        if (!world.Ready())
            return;
        world.camera->StandaloneCull(nullptr, "", results);
        queue = &results.GetOrCreateSharedRendererScene().queue;
        materialData = world.material->AcquireSharedMaterialData();
        pass = &world.shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    }
    ~BatchBench()
    {
        if (materialData != nullptr)
            materialData->ReleaseWithLabel(kMemMaterial);
    }
    bool Ready() const { return queue != nullptr && queue->GetNodeCount() == kBenchRenderers; }

    // Clears the target and sets the matrices; the pass is applied after.
    void BeginFrame(GfxDevice& device)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.GetFrameStats().ClearFrame();
    }

    MeshRendererBenchWorld& world;
    CullResults results;
    RenderNodeQueue* queue = nullptr;
    SharedMaterialData* materialData = nullptr;
    Shadeform::Pass* pass = nullptr;
};

// Frames on the GL device into the world's target: each clears, applies
// the material's pass through a batch renderer, draws every node with draw
// and waits for the rasteriser.
template <class Draw> void RunGLESFrames(benchmark::State& state, Draw draw)
{
    BatchBench bench;
    if (!bench.Ready())
    {
        state.SkipWithError("no GLES 3 context or no nodes");
        return;
    }
    RenderTexture::SetActive(bench.world.target);
    GfxDevice& device = *bench.world.gles;
    for (auto _ : state)
    {
        bench.BeginFrame(device);
        BatchRenderer batch(*bench.queue, true);
        batch.ApplyShaderPass(*GetSharedPassContext(), *bench.materialData, *bench.world.shader, *bench.pass, 0, 0,
                              false, nullptr);
        draw(bench, batch);
        bench.world.FinishGL();
    }
    state.counters["drawCalls"] = device.GetFrameStats().draw.drawCalls;
    state.SetItemsProcessed(state.iterations() * kBenchRenderers);
}

void BM_BatchRendererGLES(benchmark::State& state)
{
    RunGLESFrames(state,
                  [](BatchBench&, BatchRenderer& batch)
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
    MeshBuffers buffers;
    RunGLESFrames(state,
                  [&](BatchBench& bench, BatchRenderer& batch)
                  {
                      const ShaderChannelBindings& channels = *batch.GetAppliedChannels();
                      bench.world.mesh->GetMeshBuffers(buffers, channels.channelMask);
                      for (uint32_t i = 0; i < kBenchRenderers; ++i)
                      {
                          const RenderNode& node = bench.queue->GetNode(i);
                          SetupObjectMatrix(node.worldMatrix, node.transformType);
                          DrawMeshSubMesh(buffers, *bench.world.mesh, channels, 0);
                      }
                  });
}
BENCHMARK(BM_DrawBuffersPerNodeGLES)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same walk on a device that draws nothing: what Add and Flush cost per
// node; the pass the GL device applied stands recorded.
void BM_BatchRendererNullDevice(benchmark::State& state)
{
    BatchBench bench;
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
    g_World.Reset();
    return ran ? 0 : 1;
}
