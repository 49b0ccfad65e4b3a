// The realtime GI data stream and worker group beside references written
// here: the same 4096-byte window over pread on one descriptor, and a pool of
// eight threads handing over through two POSIX semaphores each.

#include "Platform/LightingKit/GeoBase.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The size must be a multiple of 4, as both stream rows read 4-byte items and expect exactly
// 4,194,304 / 4 = 1,048,576 of them.
constexpr uint64_t kGIBenchFileSize = 4u << 20;

// Writes the test file on the first call and returns the same path on later ones. Both stream rows
// call it before their loops, so writing the file is not timed.
const std::string& GIBenchFile()
{
    static const std::string path = [] {
        // The process id keeps two runs at the same time from writing or removing each other's
        // file.
        std::string p = "/tmp/gi-bench-" + std::to_string(getpid()) + ".bin";
        std::vector<uint8_t> bytes(kGIBenchFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 13);
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// The same window algorithm straight over pread.
class PreadWindowStream : public Geo::IGeoStream
{
public:
    // The descriptor is borrowed: the caller closes it, and the destructor frees only the window.
    explicit PreadWindowStream(int fd) : m_Fd(fd)
    {
        m_Window = static_cast<uint8_t*>(std::aligned_alloc(64, 4096));
    }
    ~PreadWindowStream() override { std::free(m_Window); }
    Geo::u64 Write(const void*, Geo::u64, Geo::u64) override { return 0; }
    Geo::u64 Read(void* data, Geo::u64 size, Geo::u64 count) override
    {
        const uint64_t bytes = size * count;
        if (bytes == 0)
            return 0;
        // One past the last byte wanted. The request is served from the window only if all of
        // [m_Position, end) lies in the valid bytes.
        const uint64_t end = m_Position + bytes;
        if (!(m_Position >= m_Offset && end <= m_Offset + m_Valid))
        {
            // Rounds down to a 4096-byte boundary: position 5000 gives page 4096.
            const uint64_t page = m_Position & ~uint64_t(4095);
            // Refill only if one page can hold the whole request. Four bytes at 4092 end at 4096
            // and fit page 0; eight bytes there end at 4100, so the window stays as it is and the
            // direct read below serves them.
            if (page + 4096 >= end)
            {
                const ssize_t got = pread(m_Fd, m_Window, 4096, off_t(page));
                if (got < 0)
                {
                    // An empty window makes the next read try the file again instead of using
                    // bytes that a failed pread may have left half written.
                    m_Valid = 0;
                    m_Ok = false;
                    return 0;
                }
                m_Offset = page;
                // Less than 4096 on the last page of a file that ends inside it, and 0 at the end
                // of the file, so the test below has to be made again after a refill.
                m_Valid = uint64_t(got);
            }
        }
        if (m_Position >= m_Offset && end <= m_Offset + m_Valid)
            std::memcpy(data, m_Window + (m_Position - m_Offset), bytes);
        else
        {
            // Reached by requests that cross a page or run past the end. At the end of the file
            // pread gives 0 here, so the read returns 0 items and IsOk turns false.
            const ssize_t got = pread(m_Fd, data, bytes, off_t(m_Position));
            if (got < 0 || uint64_t(got) < bytes)
            {
                m_Ok = false;
                // Counts whole items only: 6 bytes of 4-byte items are 1.
                return got < 0 ? 0 : uint64_t(got) / size;
            }
        }
        m_Position = end;
        return count;
    }
    Geo::s64 Tell() override { return Geo::s64(m_Position); }
    bool Seek(Geo::s64 position) override
    {
        m_Position = uint64_t(position);
        return true;
    }
    bool IsEof() override { return false; }
    bool IsOk() override { return m_Ok; }

private:
    int m_Fd;
    uint8_t* m_Window;
    uint64_t m_Position = 0, m_Offset = 0, m_Valid = 0;
    bool m_Ok = true;
};

// Kept out of line so that both rows run the same loop through the stream interface, without a
// concrete Read being inlined into it.
__attribute__((noinline)) uint64_t GIBenchReadAll(Geo::IGeoStream& stream)
{
    uint64_t items = 0;
    uint32_t value;
    // Ends at the first read that does not deliver its item, so the end of the file and an error
    // look alike here; callers tell them apart by the count.
    while (stream.Read(&value, 4, 1) == 1)
    {
        benchmark::DoNotOptimize(value);
        ++items;
    }
    return items;
}

void BM_GIStream_Engine(benchmark::State& state)
{
    FileSystemScope scope;
    const std::string& path = GIBenchFile();
    for (auto _ : state)
    {
        // Opened anew in each iteration, so the cost of opening is part of the time, as it is in
        // the reference row.
        FileAccessor accessor;
        if (!accessor.OpenPath(path.c_str(), kFilePermissionRead))
        {
            state.SkipWithError("open failed");
            return;
        }
        KavelGeoStream stream(accessor);
        if (GIBenchReadAll(stream) != kGIBenchFileSize / 4)
        {
            state.SkipWithError("short read");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kGIBenchFileSize));
}

void BM_GIStream_Reference(benchmark::State& state)
{
    const std::string& path = GIBenchFile();
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        PreadWindowStream stream(fd);
        const uint64_t items = GIBenchReadAll(stream);
        // Closed before the count is checked, so the early return does not leak the descriptor.
        // The stream's destructor does not use it.
        close(fd);
        if (items != kGIBenchFileSize / 4)
        {
            state.SkipWithError("short read");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kGIBenchFileSize));
}

// Shared by both thread group rows; each sets it to 0 before its loop and expects eight calls per
// iteration.
std::atomic<int> g_GIBenchCalls{0};

bool GIBenchNoOpTask(Enlighten::WorkerContext*, Enlighten::s32)
{
    // Relaxed is enough: this is only a tally, and it orders no other data.
    g_GIBenchCalls.fetch_add(1, std::memory_order_relaxed);
    // False means the entry is finished; the reference pool calls the task again for as long as it
    // returns true.
    return false;
}

void BM_GIThreadGroupExecute_Engine(benchmark::State& state)
{
    HLRTThreadGroup* group = CreateHLRTThreadGroup(8, &GIBenchNoOpTask);
    group->Launch();
    std::vector<Enlighten::ThreadGroupTaskEntry> entries(8);
    for (int i = 0; i < 8; ++i)
        entries[i] = {nullptr, nullptr, i};
    g_GIBenchCalls = 0;
    for (auto _ : state)
        group->Execute(entries.data(), "Enlighten Solvers");
    if (g_GIBenchCalls.load() != int(state.iterations() * 8))
        state.SkipWithError("an entry did not run");
    group->Release();
}

// Eight threads, each woken by its start semaphore and answering on its done
// semaphore.
class GIBenchReferencePool
{
public:
    GIBenchReferencePool()
    {
        for (int i = 0; i < 8; ++i)
        {
            // Both semaphores must exist before the thread starts, as Loop waits on one at once.
            sem_init(&m_Workers[i].start, 0, 0);
            sem_init(&m_Workers[i].done, 0, 0);
            m_Workers[i].thread = std::thread([this, i] { Loop(m_Workers[i], i); });
        }
    }
    ~GIBenchReferencePool()
    {
        // Set before the posts, so each woken thread sees it and leaves. The joins come before
        // sem_destroy because a thread may still be inside its semaphore until then.
        m_Quit.store(true);
        for (Worker& w : m_Workers)
            sem_post(&w.start);
        for (Worker& w : m_Workers)
        {
            w.thread.join();
            sem_destroy(&w.start);
            sem_destroy(&w.done);
        }
    }
    // Needs eight entries that stay valid until it returns, and one caller at a time, since each
    // worker has a single task slot. The waits may go in index order: the slowest worker decides
    // the total either way.
    void Execute(Enlighten::ThreadGroupTaskEntry* entries)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Stored before the post, which is what makes it visible to the worker.
            m_Workers[i].task = &entries[i];
            sem_post(&m_Workers[i].start);
        }
        for (Worker& w : m_Workers)
            sem_wait(&w.done);
    }

private:
    struct Worker
    {
        sem_t start, done;
        Enlighten::ThreadGroupTaskEntry* task = nullptr;
        std::thread thread;
    };
    void Loop(Worker& w, int)
    {
        for (;;)
        {
            sem_wait(&w.start);
            // Tested before the task is touched, because the destructor wakes the workers with no
            // task set.
            if (m_Quit.load())
                return;
            while (GIBenchNoOpTask(w.task->m_WorkerContext, w.task->m_ThreadIndex))
            {
            }
            // Cleared before the post: afterwards the caller may already be storing the next task
            // in this slot.
            w.task = nullptr;
            sem_post(&w.done);
        }
    }
    Worker m_Workers[8];
    std::atomic<bool> m_Quit{false};
};

void BM_GIThreadGroupExecute_Reference(benchmark::State& state)
{
    GIBenchReferencePool pool;
    std::vector<Enlighten::ThreadGroupTaskEntry> entries(8);
    for (int i = 0; i < 8; ++i)
        entries[i] = {nullptr, nullptr, i};
    g_GIBenchCalls = 0;
    for (auto _ : state)
        pool.Execute(entries.data());
    if (g_GIBenchCalls.load() != int(state.iterations() * 8))
        state.SkipWithError("an entry did not run");
}
} // namespace

BENCHMARK(BM_GIStream_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GIStream_Reference)->Unit(benchmark::kMillisecond);
// bench-target: BM_GIStream_Engine <= 1.5x BM_GIStream_Reference
BENCHMARK(BM_GIThreadGroupExecute_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Wall time, because the work runs on the pool's threads and the CPU time of the calling thread
// would leave it out.
BENCHMARK(BM_GIThreadGroupExecute_Reference)->Unit(benchmark::kMicrosecond)->UseRealTime();
// bench-target: BM_GIThreadGroupExecute_Engine <= 1.5x BM_GIThreadGroupExecute_Reference

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If a filter left out both stream rows, this call creates the file and then removes it.
    std::remove(GIBenchFile().c_str());
    return 0;
}
