// The threaded device client beside the device it stands in front of: the
// main thread's cost of recording a draw beside the same calls made on the
// device directly, a 5 MiB buffer update streamed through the ring to the
// render thread beside a memcpy of the same bytes, and the round trip of a
// finish.

#include "Benchmarks/GfxThreadedBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// A batch of draws is about a quarter of a megabyte of commands: far below the
// ring's size, and long enough that pausing the timer costs little beside it.
constexpr int kDraws = 1024;
constexpr size_t kUpdateBytes = 5u << 20;

// The main thread's cost: each batch is timed while the render thread replays
// it alongside, and the render thread then catches up outside the timing, so
// the row shows what recording costs rather than how fast the null device is
// replayed. The direct device goes through the same steps.
void RecordDraws(benchmark::State& state, GfxDevice& device, NullThreadableDevice& real)
{
    DrawCommands draws(device);
    for (auto _ : state)
    {
        draws.Issue(kDraws);
        state.PauseTiming();
        device.FinishRendering();
        state.ResumeTiming();
    }
    if (real.draws != uint64_t(state.iterations()) * kDraws)
        state.SkipWithError("the device received another number of draws than were issued");
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawRecordedByThreadedClient(benchmark::State& state)
{
    ThreadedClient client;
    RecordDraws(state, client.Device(), client.RealDevice());
}
BENCHMARK(BM_DrawRecordedByThreadedClient);

void BM_DrawOnDirectNullDevice(benchmark::State& state)
{
    NullThreadableDevice device;
    RecordDraws(state, device, device);
}
BENCHMARK(BM_DrawOnDirectNullDevice);
// bench-target: BM_DrawRecordedByThreadedClient <= 3x BM_DrawOnDirectNullDevice

// Reported only: draws recorded without a pause, so once the ring is full the
// main thread goes at the render thread's replay speed.
void BM_DrawThroughputThreadedClient(benchmark::State& state)
{
    ThreadedClient client;
    DrawCommands draws(client.Device());
    for (auto _ : state)
        draws.Issue(kDraws);
    client.Device().FinishRendering();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawThroughputThreadedClient);

void BM_BufferUpdateStreamedToRenderThread(benchmark::State& state)
{
    ThreadedClient client;
    GfxDevice& device = client.Device();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    const sys::Bytes bytes(kUpdateBytes, 7);
    for (auto _ : state)
    {
        device.UpdateBuffer(buffer, 0, 0, bytes.size(), bytes.data(), 0);
        // Counted until the render thread has taken every byte.
        device.FinishRendering();
    }
    if (client.RealDevice().updatedBytes != uint64_t(state.iterations()) * kUpdateBytes)
        state.SkipWithError("the render thread received another number of bytes than were sent");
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
// bench-target: BM_BufferUpdateStreamedToRenderThread >= 0.25x BM_BufferUpdateMemcpy

void BM_FinishRoundTrip(benchmark::State& state)
{
    ThreadedClient client;
    for (auto _ : state)
        client.Device().FinishRendering();
}
BENCHMARK(BM_FinishRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
