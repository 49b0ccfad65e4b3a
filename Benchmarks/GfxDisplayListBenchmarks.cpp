// Display lists and the dynamic vertex buffer of the threaded client: a list
// of 200 state and draw commands recorded once and called, beside the same
// calls issued through the client each time; and 64 KiB of vertex data
// through the client's dynamic vertex buffer beside a memcpy of the bytes.

#include "Benchmarks/GfxThreadedBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kGroups = 50; // four commands each
constexpr int kCallsPerIteration = 1000;
constexpr uint32_t kVertexStride = 32;
constexpr uint32_t kVertexBytes = 64u << 10;

void BM_PassCalledAsDisplayList(benchmark::State& state)
{
    ThreadedClient client;
    GfxDeviceClient& device = static_cast<GfxDeviceClient&>(client.Device());
    DrawCommands pass(device);
    device.BeginRecording();
    pass.Issue(kGroups);
    GfxDisplayList* list = nullptr;
    device.EndRecording(&list, nullptr);
    // The recording's own draws reach the device first.
    device.FinishRendering();
    const uint64_t drawsBefore = client.RealDevice().draws;
    for (auto _ : state)
        for (int call = 0; call < kCallsPerIteration; ++call)
            list->Call(nullptr);
    device.FinishRendering();
    if (client.RealDevice().draws - drawsBefore != uint64_t(state.iterations()) * kCallsPerIteration * kGroups)
        state.SkipWithError("the device received another number of draws than the calls hold");
    list->ReleaseWithLabel(kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_PassCalledAsDisplayList)->Unit(benchmark::kMillisecond);

void BM_PassIssuedThroughClient(benchmark::State& state)
{
    ThreadedClient client;
    DrawCommands pass(client.Device());
    for (auto _ : state)
        for (int call = 0; call < kCallsPerIteration; ++call)
            pass.Issue(kGroups);
    client.Device().FinishRendering();
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_PassIssuedThroughClient)->Unit(benchmark::kMillisecond);
// bench-target: BM_PassCalledAsDisplayList >= 2x BM_PassIssuedThroughClient

void BM_VertexDataThroughThreadedDynamicVBO(benchmark::State& state)
{
    ThreadedClient client;
    DynamicVBO& vbo = client.Device().GetDynamicVBO();
    const sys::Bytes bytes(kVertexBytes, 7);
    for (auto _ : state)
    {
        DynamicVBOChunkHandle chunk;
        vbo.GetChunk(kVertexStride, kVertexBytes / kVertexStride, 0, 0, &chunk);
        std::memcpy(chunk.vbPtr, bytes.data(), bytes.size());
        vbo.ReleaseChunk(chunk, kVertexBytes / kVertexStride, 0);
    }
    client.Device().FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexBytes));
}
BENCHMARK(BM_VertexDataThroughThreadedDynamicVBO);

void BM_VertexDataMemcpy(benchmark::State& state)
{
    MemcpyReference(state, kVertexBytes);
}
BENCHMARK(BM_VertexDataMemcpy);
} // namespace

BENCHMARK_MAIN();
