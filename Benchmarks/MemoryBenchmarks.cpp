// The labelled allocators beside the system heap (and, for the per-thread
// temporary allocator, a standard monotonic buffer) in the same run.
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory_resource>
#include <random>
#include <vector>

namespace
{
constexpr int kBatch = 64;

// Benchmark threads other than the main one get their temporary allocator
// for the time of one run, as engine threads do.
class ThreadMemoryScope
{
public:
    ThreadMemoryScope() : m_Attached(!IsMainThread())
    {
        if (m_Attached)
            GetMemoryManager().ThreadInitialize(0x40000);
    }
    ~ThreadMemoryScope()
    {
        if (m_Attached)
            GetMemoryManager().ThreadCleanup();
    }

private:
    bool m_Attached;
};

std::vector<size_t> RandomSizes(size_t count, size_t low, size_t high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(low, high);
    std::vector<size_t> sizes(count);
    for (size_t& size : sizes)
        size = pick(random);
    return sizes;
}

// 1. Default label against malloc/free, 16-256 bytes, batches of 64.
void BM_MallocWithLabelDefault(benchmark::State& state)
{
    ThreadMemoryScope scope;
    const std::vector<size_t> sizes = RandomSizes(kBatch, 16, 256, 1 + state.thread_index());
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = MallocWithLabel(sizes[i], 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
        benchmark::DoNotOptimize(blocks);
        if (blocks[0] == nullptr || blocks[kBatch - 1] == nullptr)
        {
            state.SkipWithError("the allocator gave no block");
            break;
        }
        for (int i = 0; i < kBatch; ++i)
            FreeWithLabel(blocks[i], kMemDefault);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocWithLabelDefault)->Threads(1)->Threads(8)->UseRealTime();

// Batches of 64 blocks of random sizes, allocated and then freed in order.
template <void* (*Allocate)(size_t), void (*Free)(void*)>
void AllocateAndFreeBatches(benchmark::State& state, size_t low, size_t high, unsigned seed)
{
    const std::vector<size_t> sizes = RandomSizes(kBatch, low, high, seed);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = Allocate(sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void* SystemAllocate(size_t size)
{
    return std::malloc(size);
}
void SystemFree(void* ptr)
{
    std::free(ptr);
}
void* GlobalNew(size_t size)
{
    return ::operator new(size);
}
void GlobalDelete(void* ptr)
{
    ::operator delete(ptr);
}

void BM_SystemMallocFree(benchmark::State& state)
{
    AllocateAndFreeBatches<SystemAllocate, SystemFree>(state, 16, 256, 1 + state.thread_index());
}
BENCHMARK(BM_SystemMallocFree)->Threads(1)->Threads(8)->UseRealTime();
// bench-target: BM_MallocWithLabelDefault/threads:1 >= 0.8x BM_SystemMallocFree/threads:1
// bench-target: BM_MallocWithLabelDefault/threads:8 >= 0.5x BM_SystemMallocFree/threads:8

// The global operators of every std container in the engine, 32-64 bytes,
// against the C library heap that the standard operators use.
void BM_GlobalNewDelete(benchmark::State& state)
{
    AllocateAndFreeBatches<GlobalNew, GlobalDelete>(state, 32, 64, 5);
}
BENCHMARK(BM_GlobalNewDelete);

void BM_SystemMallocFreeNewSizes(benchmark::State& state)
{
    AllocateAndFreeBatches<SystemAllocate, SystemFree>(state, 32, 64, 5);
}
BENCHMARK(BM_SystemMallocFreeNewSizes);
// bench-target: BM_GlobalNewDelete <= 1.5x BM_SystemMallocFreeNewSizes

// 2. TempAlloc, 64 bytes, freed in LIFO order.
void BM_TempAllocLifo64(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        benchmark::DoNotOptimize(blocks);
        if (blocks[0] == nullptr || blocks[kBatch - 1] == nullptr)
        {
            state.SkipWithError("the allocator gave no block");
            break;
        }
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TempAllocLifo64);

void BM_SystemMallocFreeLifo64(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = std::malloc(64);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SystemMallocFreeLifo64);

void BM_PmrMonotonic64(benchmark::State& state)
{
    alignas(16) static char buffer[kBatch * 64];
    void* blocks[kBatch];
    for (auto _ : state)
    {
        std::pmr::monotonic_buffer_resource resource(buffer, sizeof(buffer), std::pmr::null_memory_resource());
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = resource.allocate(64, 16);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            resource.deallocate(blocks[i], 64, 16);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PmrMonotonic64);

// 3. TempJobAlloc shared by 8 threads, 64-256 bytes.
//
// Beside malloc, whose per-thread caches share nothing, the work the job
// allocator's algorithm does in any form, without the engine: every
// allocation takes its span from the one block all threads share with one
// fetch-and-add on the block's word (used offset and live count together) and
// writes the 16-byte header, every free rewrites the header's tag and counts
// the block down with another. The block (256 KiB from the C heap) is reused
// from its start once the offset passes its end, where the engine moves on to
// another block.
struct SharedJobBlock
{
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;
    static constexpr uint32_t kSize = 0x40000;
    alignas(64) std::atomic<uint64_t> state{0};
    alignas(64) char* memory = static_cast<char*>(std::aligned_alloc(64, kSize));
    ~SharedJobBlock() { std::free(memory); }

    void* Allocate(size_t size)
    {
        const uint64_t need = size + 16 + 15;
        const uint64_t before = state.fetch_add(kOneLive | need, std::memory_order_acq_rel);
        // Spans that would pass the end start again at the front (the few
        // blocks live at once are long freed by then).
        const uint32_t offset = static_cast<uint32_t>(before) % (kSize - 512);
        uint64_t* header = reinterpret_cast<uint64_t*>(memory + ((offset + 15) & ~15u));
        header[0] = size;
        header[1] = uint64_t(0xD06F00D) << 32;
        return header + 2;
    }
    void Free(void* ptr)
    {
        uint64_t* header = static_cast<uint64_t*>(ptr) - 2;
        header[1] = uint64_t(0xDCDCDCD) << 32;
        state.fetch_sub(kOneLive, std::memory_order_acq_rel);
    }
};

void BM_SharedBlockJobSizes(benchmark::State& state)
{
    static SharedJobBlock block;
    const std::vector<size_t> sizes = RandomSizes(16, 64, 256, 7 + state.thread_index());
    void* blocks[16];
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
            blocks[i] = block.Allocate(sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < 16; ++i)
            block.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_SharedBlockJobSizes)->Threads(8)->UseRealTime();
// bench-target: BM_TempJobAlloc/threads:8 <= 1.5x BM_SharedBlockJobSizes/threads:8

void BM_TempJobAlloc(benchmark::State& state)
{
    ThreadMemoryScope scope;
    const std::vector<size_t> sizes = RandomSizes(16, 64, 256, 7 + state.thread_index());
    void* blocks[16];
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
            blocks[i] = MallocWithLabel(sizes[i], 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
        benchmark::DoNotOptimize(blocks);
        if (blocks[0] == nullptr || blocks[15] == nullptr)
        {
            state.SkipWithError("the allocator gave no block");
            break;
        }
        for (int i = 0; i < 16; ++i)
            FreeWithLabel(blocks[i], kMemTempJobAlloc);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_TempJobAlloc)->Threads(8)->UseRealTime();

void BM_SystemMallocJobSizes(benchmark::State& state)
{
    const std::vector<size_t> sizes = RandomSizes(16, 64, 256, 7 + state.thread_index());
    void* blocks[16];
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
            blocks[i] = std::malloc(sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < 16; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_SystemMallocJobSizes)->Threads(8)->UseRealTime();
// bench-target: BM_TempJobAlloc/threads:8 >= 0.5x BM_SystemMallocJobSizes/threads:8

// 4. The TLSF pool heap, random sizes 16-4096 freed in random order.
struct RandomPattern
{
    std::vector<size_t> sizes = RandomSizes(256, 16, 4096, 11);
    std::vector<int> freeOrder;
    RandomPattern()
    {
        for (int i = 0; i < 256; ++i)
            freeOrder.push_back(i);
        std::shuffle(freeOrder.begin(), freeOrder.end(), std::mt19937(13));
    }
};

void BM_DynamicHeapRandom(benchmark::State& state)
{
    static const RandomPattern pattern;
    // Locking on, as the engine builds its pool heap.
    DynamicHeapAllocator<LowLevelAllocator> heap(0x100000, 0, true, "bench");
    // One block kept live keeps the pool from going back to the system each round.
    void* anchor = heap.Allocate(16, 16);
    void* blocks[256];
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
            blocks[i] = heap.Allocate(pattern.sizes[i], 16);
        benchmark::DoNotOptimize(blocks);
        if (blocks[0] == nullptr || blocks[255] == nullptr)
        {
            state.SkipWithError("the allocator gave no block");
            break;
        }
        for (int i : pattern.freeOrder)
            heap.Deallocate(blocks[i]);
    }
    heap.Deallocate(anchor);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DynamicHeapRandom);

void BM_SystemMallocRandom(benchmark::State& state)
{
    static const RandomPattern pattern;
    void* blocks[256];
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
            blocks[i] = std::malloc(pattern.sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i : pattern.freeOrder)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SystemMallocRandom);
// bench-target: BM_DynamicHeapRandom >= 0.9x BM_SystemMallocRandom
} // namespace

int main(int argc, char** argv)
{
    // The run-time start-up and shutdown memory steps around the run.
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
    return 0;
}
