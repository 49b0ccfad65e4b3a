// The threaded device client beside the device it stands in front of: the
// main thread's cost of recording a draw beside the same calls made on the
// device directly, a 5 MiB buffer update streamed through the ring to the
// render thread beside a memcpy of the same bytes, and the round trip of a
// finish.

#include "Benchmarks/GfxThreadedBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kDraws = 256;
constexpr size_t kUpdateBytes = 5u << 20;

void RecordDraws(benchmark::State& state, GfxDevice& device)
{
    DrawCommands draws(device);
    for (auto _ : state)
        draws.Issue(kDraws);
    device.FinishRendering();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawRecordedByThreadedClient(benchmark::State& state)
{
    ThreadedClient client;
    RecordDraws(state, client.Device());
}
BENCHMARK(BM_DrawRecordedByThreadedClient);

void BM_DrawOnDirectNullDevice(benchmark::State& state)
{
    NullThreadableDevice device;
    RecordDraws(state, device);
}
BENCHMARK(BM_DrawOnDirectNullDevice);

void BM_BufferUpdateStreamedToRenderThread(benchmark::State& state)
{
    ThreadedClient client;
    GfxDevice& device = client.Device();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    const std::vector<uint8_t> bytes(kUpdateBytes, 7);
    for (auto _ : state)
    {
        device.UpdateBuffer(buffer, 0, 0, bytes.size(), bytes.data(), 0);
        // Counted until the render thread has taken every byte.
        device.FinishRendering();
    }
    device.DeleteBuffer(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUpdateBytes));
}
// Wall time: the bytes count once the render thread has them.
BENCHMARK(BM_BufferUpdateStreamedToRenderThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferUpdateMemcpy(benchmark::State& state)
{
    MemcpyReference(state, kUpdateBytes);
}
BENCHMARK(BM_BufferUpdateMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FinishRoundTrip(benchmark::State& state)
{
    ThreadedClient client;
    for (auto _ : state)
        client.Device().FinishRendering();
}
BENCHMARK(BM_FinishRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
