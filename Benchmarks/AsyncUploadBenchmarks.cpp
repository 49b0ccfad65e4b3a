// The upload ring's allocations beside malloc/free of the same sizes, in the
// same first-in first-out order and with the same number in flight (the 32
// read slots), in the same run.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

namespace
{
constexpr int kOperations = 100000;
constexpr size_t kInFlight = 32;
// At most 32 uploads of up to 64 KiB are held at once, which is 2 MiB, so the live data fills no
// more than half of these 4 MiB.
constexpr uint32_t kRingCapacity = 4u << 20;

std::vector<uint32_t> UploadSizes()
{
    // The fixed seed gives both rows the same sequence of sizes; changing it in one call only
    // would make them incomparable.
    std::mt19937 random(69);
    std::uniform_int_distribution<uint32_t> pick(1, 64 * 1024);
    std::vector<uint32_t> sizes(kOperations);
    // Rounds up to a multiple of four: 1 becomes 4, 65533 becomes 65536, and the largest size
    // stays at 64 KiB.
    for (uint32_t& size : sizes)
        size = (pick(random) + 3) & ~3u;
    return sizes;
}

void BM_UploadRingAllocateRelease(benchmark::State& state)
{
    const std::vector<uint32_t> sizes = UploadSizes();
    UploadRingBuffer ring(kRingCapacity);
    // The bookkeeping of both rows from the C heap.
    sys::deque<uint32_t> taken;
    for (auto _ : state)
    {
        for (uint32_t size : sizes)
        {
            uint8_t* memory = nullptr;
            // With 32 in flight the test stops before allocating, so the oldest goes first. A null
            // from the ring also frees the oldest and tries again.
            while (taken.size() == kInFlight || (memory = ring.AllocateRingSpace(size)) == nullptr)
            {
                // The ring is told a size, not a pointer, so releases must follow the order of
                // allocation.
                ring.ReleaseRingSpace(taken.front());
                taken.pop_front();
            }
            benchmark::DoNotOptimize(memory);
            taken.push_back(size);
        }
        // Emptied inside the timed loop, so the next iteration starts with nothing in flight.
        for (; !taken.empty(); taken.pop_front())
            ring.ReleaseRingSpace(taken.front());
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_UploadRingAllocateRelease)->Unit(benchmark::kMillisecond);

void BM_MallocFreeReference(benchmark::State& state)
{
    const std::vector<uint32_t> sizes = UploadSizes();
    sys::deque<void*> taken;
    for (auto _ : state)
    {
        for (uint32_t size : sizes)
        {
            if (taken.size() == kInFlight)
            {
                std::free(taken.front());
                taken.pop_front();
            }
            void* memory = std::malloc(size);
            benchmark::DoNotOptimize(memory);
            taken.push_back(memory);
        }
        for (; !taken.empty(); taken.pop_front())
            std::free(taken.front());
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_MallocFreeReference)->Unit(benchmark::kMillisecond);
// bench-target: BM_UploadRingAllocateRelease >= 1x BM_MallocFreeReference
} // namespace

BENCHMARK_MAIN();
