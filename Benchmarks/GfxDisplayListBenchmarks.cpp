// Display lists and the dynamic vertex buffer of the threaded client: a list
// of 200 state and draw commands recorded once and called, beside the same
// calls issued through the client each time; and 64 KiB of vertex data
// through the client's dynamic vertex buffer beside the same two copies and
// 4,096-byte pieces through a plain ring to a second thread, and beside one
// memcpy of the bytes.

#include "Benchmarks/GfxThreadedBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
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

// The vertex bytes the rows send: a pattern, so that a piece lost or sent
// twice shows.
void FillPattern(sys::Bytes& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes.data()[i] = uint8_t(i * 31 + i / 4096);
}

void BM_VertexDataThroughThreadedDynamicVBO(benchmark::State& state)
{
    ThreadedClient client;
    DynamicVBO& vbo = client.Device().GetDynamicVBO();
    sys::Bytes bytes(kVertexBytes);
    FillPattern(bytes);
    for (auto _ : state)
    {
        DynamicVBOChunkHandle chunk;
        vbo.GetChunk(kVertexStride, kVertexBytes / kVertexStride, 0, 0, &chunk);
        std::memcpy(chunk.vbPtr, bytes.data(), bytes.size());
        vbo.ReleaseChunk(chunk, kVertexBytes / kVertexStride, 0);
    }
    client.Device().FinishRendering();
    // The render thread wrote the last chunk into the real device's buffer.
    const sys::Bytes& arrived =
        static_cast<CpuChunkVBO&>(static_cast<GfxDeviceClient&>(client.Device()).GetRealDevice()->GetDynamicVBO())
            .Vertices();
    if (arrived.size() < kVertexBytes || std::memcmp(arrived.data(), bytes.data(), kVertexBytes) != 0)
        state.SkipWithError("the render thread's chunk does not hold the bytes sent");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexBytes));
}
BENCHMARK(BM_VertexDataThroughThreadedDynamicVBO)->UseRealTime();

// What the threaded dynamic vertex buffer makes the main thread do with a
// chunk, and no more: the caller's copy into staging memory, then a command
// header and the staged bytes in 4,096-byte pieces into an 8 MiB ring, each
// piece followed by a 4-byte marker and published with a release store and a
// full fence; a second thread takes the header and each piece as it is
// published, copies it out and publishes its read position the same way.
// Both sides reserve the same sizes in the same order, so they wrap at the
// same places; each spins while the other is behind.
class PieceRing
{
public:
    static constexpr uint32_t kSize = 8u << 20, kPiece = 4096, kMarker = 1234;
    // A command word, the 40-byte release record and the payload's size.
    static constexpr uint32_t kHeader = 4 + 40 + 4;
    static constexpr uint32_t kChunkCommand = 1, kStopCommand = 0;

    explicit PieceRing(size_t chunkBytes) : m_Ring(kSize), m_Arrived(chunkBytes), m_Reader([this] { Consume(); }) {}
    ~PieceRing()
    {
        Send(kStopCommand, nullptr, 0);
        m_Reader.join();
    }

    void Send(uint32_t command, const uint8_t* bytes, uint32_t size)
    {
        uint8_t* header = Reserve(m_Writer, kHeader);
        std::memcpy(header, &command, 4);
        std::memset(header + 4, 0, 40);
        std::memcpy(header + 44, &size, 4);
        for (uint32_t offset = 0; offset < size; offset += kPiece)
        {
            const uint32_t length = std::min(kPiece, size - offset);
            uint8_t* at = Reserve(m_Writer, (length + 3) / 4 * 4 + 4);
            std::memcpy(at, bytes + offset, length);
            std::memcpy(at + (length + 3) / 4 * 4, &kMarker, 4);
            Publish(m_Writer, m_WriterTotal);
        }
        Publish(m_Writer, m_WriterTotal);
    }
    // Waits until the second thread has taken everything sent.
    void Drain()
    {
        while (m_ReaderTotal.load(std::memory_order_acquire) != m_WriterTotal.load(std::memory_order_relaxed))
            SpinWaitPause();
    }
    const sys::Bytes& Arrived() const { return m_Arrived; }

private:
    struct Side
    {
        uint32_t position = 0, base = 0;
        bool writer = false;
    };

    uint8_t* Reserve(Side& side, uint32_t bytes)
    {
        if (side.position + bytes > kSize)
        {
            side.position = 0;
            side.base += kSize;
        }
        const uint32_t end = side.base + side.position + bytes;
        if (side.writer)
            while (int32_t(end - kSize - m_ReaderTotal.load(std::memory_order_acquire)) > 0)
                SpinWaitPause();
        else
            while (int32_t(m_WriterTotal.load(std::memory_order_acquire) - end) < 0)
                SpinWaitPause();
        uint8_t* at = m_Ring.data() + side.position;
        side.position += bytes;
        return at;
    }
    static void Publish(const Side& side, std::atomic<uint32_t>& total)
    {
        total.store(side.base + side.position, std::memory_order_release);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }

    void Consume()
    {
        for (;;)
        {
            const uint8_t* header = Reserve(m_ReaderSide, kHeader);
            uint32_t command, size;
            std::memcpy(&command, header, 4);
            std::memcpy(&size, header + 44, 4);
            if (command == kStopCommand)
                break;
            for (uint32_t offset = 0; offset < size; offset += kPiece)
            {
                const uint32_t length = std::min(kPiece, size - offset);
                const uint8_t* at = Reserve(m_ReaderSide, (length + 3) / 4 * 4 + 4);
                if (offset + length <= m_Arrived.size())
                    std::memcpy(m_Arrived.data() + offset, at, length);
                Publish(m_ReaderSide, m_ReaderTotal);
            }
        }
        Publish(m_ReaderSide, m_ReaderTotal);
    }

    sys::Bytes m_Ring;
    sys::Bytes m_Arrived;
    alignas(64) std::atomic<uint32_t> m_WriterTotal{0};
    alignas(64) std::atomic<uint32_t> m_ReaderTotal{0};
    alignas(64) Side m_Writer{0, 0, true};
    alignas(64) Side m_ReaderSide;
    alignas(64) std::thread m_Reader;
};

void BM_VertexDataPiecesThroughRingReference(benchmark::State& state)
{
    sys::Bytes bytes(kVertexBytes);
    FillPattern(bytes);
    sys::Bytes staging(kVertexBytes);
    PieceRing ring(kVertexBytes);
    for (auto _ : state)
    {
        std::memcpy(staging.data(), bytes.data(), bytes.size());
        ring.Send(PieceRing::kChunkCommand, staging.data(), kVertexBytes);
    }
    ring.Drain();
    if (std::memcmp(ring.Arrived().data(), bytes.data(), kVertexBytes) != 0)
        state.SkipWithError("the second thread did not receive the bytes sent");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexBytes));
}
BENCHMARK(BM_VertexDataPiecesThroughRingReference)->UseRealTime();
// bench-target: BM_VertexDataThroughThreadedDynamicVBO <= 1.5x BM_VertexDataPiecesThroughRingReference

// A report beside the pair: one copy of the same bytes between aligned buffers.
void BM_VertexDataMemcpy(benchmark::State& state)
{
    MemcpyReference(state, kVertexBytes);
}
BENCHMARK(BM_VertexDataMemcpy)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
