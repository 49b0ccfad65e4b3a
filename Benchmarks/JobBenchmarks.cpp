// The job system and the threaded stream buffer beside plain references:
// - a for-each over 1M trivial items split with SplitIntoJobRanges, against a
//   sequential loop and a plain thread pool (std::thread with a std::mutex and
//   std::condition_variable queue) running the same ranges;
// - the latency of scheduling and syncing one empty job, against std::async;
// - 1 GiB in 64-byte records through an 8 MiB ring, against a mutex and
//   condition-variable std::deque queue and against single-thread memcpy.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Runs the same work through the engine's primitives and through plain references, so that the
// timings differ only in how the work is handed between threads. The for-each benchmarks share
// ForEachData and ProcessRange; the threaded ones split the items with the same call and use as
// many workers. The stream benchmarks send identical numbered records from MakeRecord and sum
// their first bytes. Setup outside the measured loop, such as building the pool, is not timed,
// while whatever stands inside it, such as starting the reader thread, is. The job system has to
// be running before a benchmark body executes, which main takes care of.
constexpr uint64_t kItems = 1 << 20;
constexpr uint64_t kMinimumPerJob = 1024;

struct ForEachData
{
    // Each pass maps v to 3v + 1, so the items go 1, 4, 13, 40 and on, wrapping modulo 2^32 as
    // unsigned arithmetic does.
    std::vector<uint32_t> values = std::vector<uint32_t>(kItems, 1);
    JobRange ranges[kMaxJobRanges];
};

// Takes no lock: concurrent callers must hold ranges that do not overlap.
void ProcessRange(uint32_t* values, const JobRange& range)
{
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
        values[i] = values[i] * 3u + 1u;
}

// The index the job system passes selects the range; userData must point to a ForEachData that
// stays alive until the fence is synced.
void RangeJob(void* userData, unsigned index)
{
    ForEachData* data = static_cast<ForEachData*>(userData);
    ProcessRange(data->values.data(), data->ranges[index]);
}

void BM_ForEach_JobSystem(benchmark::State& state)
{
    ForEachData data;
    const int count = SplitIntoJobRanges(data.ranges, kItems, kMinimumPerJob);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RangeJob, &data, count, nullptr, kJobKickImmediate);
        // The next pass reads what this one wrote, so it may not be scheduled until all ranges are
        // done.
        SyncFence(fence);
        benchmark::DoNotOptimize(data.values.data());
    }
    // Every item went through every pass: all alike, and changed.
    const uint32_t first = data.values.front();
    // The sequence that starts at 1 comes back to 1 only after 2^31 passes, so a 1 here means that
    // the item was not touched.
    if (first == 1u || data.values.back() != first || data.values[kItems / 2] != first)
        state.SkipWithError("the jobs left items unprocessed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}
// Real time is measured because the work runs on other threads, which the calling thread's CPU
// time would leave out.
BENCHMARK(BM_ForEach_JobSystem)->UseRealTime();

void BM_ForEach_Sequential(benchmark::State& state)
{
    ForEachData data;
    for (auto _ : state)
    {
        ProcessRange(data.values.data(), JobRange{0, kItems, 1});
        benchmark::DoNotOptimize(data.values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}
BENCHMARK(BM_ForEach_Sequential)->UseRealTime();

// The reference pool: workers take tasks from a locked deque; the caller waits
// on a counter for its batch.
class PlainThreadPool
{
public:
    // With a count of zero no thread starts, and RunAll then runs the tasks on the caller.
    explicit PlainThreadPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }
    // Workers leave as soon as they see m_Quit, even with tasks still queued, so RunAll must have
    // returned before destruction starts.
    ~PlainThreadPool()
    {
        {
            // Setting the flag under the lock keeps a worker from testing the condition, missing
            // the notification and then sleeping forever in join's way.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkReady.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    // Queues pointers to the caller's functions, not copies; they stay valid because the call
    // blocks until the batch is finished. An empty batch returns at once.
    void RunAll(const std::vector<std::function<void()>>& tasks)
    {
        if (m_Threads.empty())
        {
            for (const auto& task : tasks)
                task();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Raised under the same lock that queues the tasks, so no worker can bring the counter
            // to zero while part of the batch is still being added.
            m_Outstanding += static_cast<int>(tasks.size());
            for (const auto& task : tasks)
                m_Tasks.push_back(&task);
        }
        m_WorkReady.notify_all();
        std::unique_lock<std::mutex> lock(m_Mutex);
        // If the workers finish before this point, the predicate already holds and the caller does
        // not sleep.
        m_AllDone.wait(lock, [this] { return m_Outstanding == 0; });
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_WorkReady.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
            if (m_Quit)
                return;
            const std::function<void()>* task = m_Tasks.front();
            m_Tasks.pop_front();
            // The task runs unlocked; otherwise the workers would take turns instead of running in
            // parallel.
            lock.unlock();
            (*task)();
            lock.lock();
            // Counted down after the task has run, not when it is taken. Doing so under the mutex
            // also makes the task's writes visible to the caller that wakes up.
            if (--m_Outstanding == 0)
                m_AllDone.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_AllDone;
    sys::deque<const std::function<void()>*> m_Tasks;
    // Tasks queued or still running; an empty deque alone does not mean that the batch is done.
    int m_Outstanding = 0;
    bool m_Quit = false;
    // Declared last so that the mutex, conditions and flags exist before the first worker uses
    // them.
    std::vector<std::thread> m_Threads;
};

void BM_ForEach_PlainThreadPool(benchmark::State& state)
{
    ForEachData data;
    const int count = SplitIntoJobRanges(data.ranges, kItems, kMinimumPerJob);
    std::vector<std::function<void()>> tasks;
    // The index is captured by value, since the loop variable is gone by the time the task runs.
    for (int i = 0; i < count; ++i)
        tasks.emplace_back([&data, i] { ProcessRange(data.values.data(), data.ranges[i]); });
    PlainThreadPool pool(GetJobWorkerCount());
    for (auto _ : state)
    {
        pool.RunAll(tasks);
        benchmark::DoNotOptimize(data.values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}
BENCHMARK(BM_ForEach_PlainThreadPool)->UseRealTime();

void EmptyJob(void*) {}

void BM_EmptyJob_ScheduleAndSync(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJob(fence, &EmptyJob, nullptr, kJobKickImmediate);
        SyncFence(fence);
    }
}
BENCHMARK(BM_EmptyJob_ScheduleAndSync)->UseRealTime();

// The reference pool's round trip for one empty task.
void BM_EmptyJob_PlainThreadPool(benchmark::State& state)
{
    PlainThreadPool pool(GetJobWorkerCount());
    const std::vector<std::function<void()>> task(1, [] {});
    for (auto _ : state)
        pool.RunAll(task);
}
BENCHMARK(BM_EmptyJob_PlainThreadPool)->UseRealTime();

constexpr uint64_t kStreamBytes = uint64_t(1) << 30;
constexpr uint32_t kRingBytes = 8u << 20;
constexpr uint32_t kRecordBytes = 64;
// 2^30 / 64 = 16,777,216 records, a multiple of 16 and of 256: the last group of 16 is full, and
// every low byte value occurs equally often.
constexpr uint64_t kRecords = kStreamBytes / kRecordBytes;
// Both sides publish their progress every 16 records (1 KiB).
constexpr uint64_t kPublishEvery = 16;

using Record = std::array<char, kRecordBytes>;

// The number fills the first eight bytes and the rest stay zero. On a little-endian machine byte 0
// is the low byte, which the checksum relies on.
Record MakeRecord(uint64_t i)
{
    Record record{};
    std::memcpy(record.data(), &i, sizeof(i));
    return record;
}

void BM_Stream_RingBuffer(benchmark::State& state)
{
    for (auto _ : state)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kRingBytes);
        uint64_t checksum = 0;
        std::thread reader(
            [&]
            {
                Record record;
                for (uint64_t i = 0; i < kRecords; ++i)
                {
                    // Copied out before the release below, after which the writer may reuse these
                    // bytes.
                    std::memcpy(record.data(), stream.GetReadPointer(kRecordBytes), kRecordBytes);
                    checksum += static_cast<unsigned char>(record[0]);
                    // True for i = 15, 31, 47 and so on.
                    if (i % kPublishEvery == kPublishEvery - 1)
                        stream.ReadReleaseData();
                }
                stream.ReadReleaseData();
            });
        for (uint64_t i = 0; i < kRecords; ++i)
        {
            const Record record = MakeRecord(i);
            std::memcpy(stream.GetWritePointer(kRecordBytes), record.data(), kRecordBytes);
            if (i % kPublishEvery == kPublishEvery - 1)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
        // The join orders the reader's last write to checksum before the test below.
        reader.join();
        benchmark::DoNotOptimize(checksum);
        // Each record's first byte is the low byte of its number.
        if (checksum != kRecords / 256 * (255 * 256 / 2))
        {
            state.SkipWithError("the reader did not get every record");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_Stream_RingBuffer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Stream_MutexDeque(benchmark::State& state)
{
    // Like the ring, each side takes the lock once per 16 records.
    using Batch = std::array<Record, kPublishEvery>;
    // One iteration makes 2^24 / 16 = 1,048,576 batches. Both sides count them, so the reader
    // needs no end signal.
    for (auto _ : state)
    {
        // Bounded like the ring: at most 8 MiB of records in flight.
        constexpr size_t kCapacity = kRingBytes / sizeof(Batch);
        std::mutex mutex;
        std::condition_variable notEmpty;
        std::condition_variable notFull;
        sys::deque<Batch> queue;
        uint64_t checksum = 0;
        std::thread reader(
            [&]
            {
                Batch batch;
                for (uint64_t i = 0; i < kRecords; i += kPublishEvery)
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    notEmpty.wait(lock, [&] { return !queue.empty(); });
                    // The copy comes first because pop_front destroys the element that front
                    // refers to.
                    batch = queue.front();
                    queue.pop_front();
                    lock.unlock();
                    notFull.notify_one();
                    for (const Record& record : batch)
                        checksum += static_cast<unsigned char>(record[0]);
                }
            });
        Batch batch;
        for (uint64_t i = 0; i < kRecords; i += kPublishEvery)
        {
            // The batch is filled before the lock is taken, so the reader is not held up by it.
            for (uint64_t j = 0; j < kPublishEvery; ++j)
                batch[j] = MakeRecord(i + j);
            std::unique_lock<std::mutex> lock(mutex);
            // The capacity is 8 MiB / 1 KiB = 8192 batches.
            notFull.wait(lock, [&] { return queue.size() < kCapacity; });
            queue.push_back(batch);
            lock.unlock();
            notEmpty.notify_one();
        }
        reader.join();
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_Stream_MutexDeque)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Stream_SingleThreadMemcpy(benchmark::State& state)
{
    sys::vector<char> ring(kRingBytes);
    // Lets the buffer's address escape, without which ClobberMemory would not have to cover its
    // contents.
    benchmark::DoNotOptimize(ring.data());
    for (auto _ : state)
    {
        uint64_t checksum = 0;
        Record out;
        for (uint64_t i = 0; i < kRecords; ++i)
        {
            const Record record = MakeRecord(i);
            // Record 131,072 lands at offset 0 again. The ring size is a multiple of 64, so no
            // record straddles the end.
            char* slot = ring.data() + (i * kRecordBytes) % kRingBytes;
            std::memcpy(slot, record.data(), kRecordBytes);
            // The ring's contents escape here, so neither copy can be dropped
            // or folded into the checksum.
            benchmark::ClobberMemory();
            std::memcpy(out.data(), slot, kRecordBytes);
            benchmark::DoNotOptimize(out.data());
            checksum += static_cast<unsigned char>(out[0]);
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_Stream_SingleThreadMemcpy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// bench-target: BM_Stream_RingBuffer >= 0.5x BM_Stream_SingleThreadMemcpy
} // namespace

int main(int argc, char** argv)
{
    // Creates the job system before the benchmarks run and destroys it afterwards.
    return RunBenchmarksWithJobSystem(argc, argv);
}
