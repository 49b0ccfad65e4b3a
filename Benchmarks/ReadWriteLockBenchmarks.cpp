// The uncontended read path of ReadWriteLock beside std::shared_mutex.
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include <benchmark/benchmark.h>
#include <shared_mutex>

namespace
{
void BM_ReadWriteLockReadPair(benchmark::State& state)
{
    ReadWriteLock lock;
    for (auto _ : state)
    {
        lock.ReadLock();
        // A compiler barrier that emits no instructions; it keeps memory accesses from being
        // merged or moved across the held section.
        benchmark::ClobberMemory();
        lock.ReadUnlock();
    }
}
BENCHMARK(BM_ReadWriteLockReadPair);

void BM_SharedMutexReadPair(benchmark::State& state)
{
    std::shared_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock_shared();
        benchmark::ClobberMemory();
        mutex.unlock_shared();
    }
}
BENCHMARK(BM_SharedMutexReadPair);
// bench-target: BM_ReadWriteLockReadPair <= 1x BM_SharedMutexReadPair

void BM_ReadWriteLockWritePair(benchmark::State& state)
{
    // A local lock is seen by one thread only, so this measures the cost of the operations
    // themselves, without waiting.
    ReadWriteLock lock;
    for (auto _ : state)
    {
        lock.WriteLock();
        benchmark::ClobberMemory();
        lock.WriteUnlock();
    }
}
BENCHMARK(BM_ReadWriteLockWritePair);

void BM_SharedMutexWritePair(benchmark::State& state)
{
    std::shared_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_SharedMutexWritePair);

// Readers on several threads at once: the lock word is shared, no one waits.
void BM_ReadWriteLockParallelReads(benchmark::State& state)
{
    // The function runs once on each thread, so the lock has to be static for all of them to share
    // it. A local one would give every thread its own and hide the cost of passing the lock's
    // cache line between cores.
    static ReadWriteLock lock;
    for (auto _ : state)
    {
        lock.ReadLock();
        benchmark::ClobberMemory();
        lock.ReadUnlock();
    }
}
BENCHMARK(BM_ReadWriteLockParallelReads)->Threads(4);

void BM_SharedMutexParallelReads(benchmark::State& state)
{
    // Static for the same reason as the lock above, which keeps the two parallel figures
    // comparable.
    static std::shared_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock_shared();
        benchmark::ClobberMemory();
        mutex.unlock_shared();
    }
}
BENCHMARK(BM_SharedMutexParallelReads)->Threads(4);
} // namespace

BENCHMARK_MAIN();
