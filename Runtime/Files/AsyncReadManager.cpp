#include "Runtime/Files/AsyncReadManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/FileAccessor.h"

#include <algorithm>
#include <chrono>

namespace
{
constexpr int kOpenFileSlots = 5;
// A block read from the page cache takes a few microseconds, while putting a
// thread to sleep and waking it takes tens: both sides poll for about this
// long before they sleep, so a sequential reader's next block is usually
// served without either thread sleeping.
constexpr std::chrono::microseconds kPollTime{50};
// Requests that come in a stream closer than this (a sequential reader asks
// for its next block about every time it finishes one) keep the worker
// polling for twice the last gap between them, and at least this long: waking
// a sleeping thread on another core costs the queuing thread a system call and
// the request the wake-up's latency, once per block, and the time a reader
// spends on one block varies by more than twice from block to block. Requests
// further apart let it sleep after kPollTime as before.
constexpr std::chrono::microseconds kStreamGap{500};
// What a read from the page cache moves at least, and how long a waiter polls
// for a large one at most before it sleeps.
constexpr uint64_t kBytesPerNanosecond = 1;
constexpr std::chrono::microseconds kLongestWaitPoll{2000};

// Polls until done() or the time has passed; whether done() became true.
template <class Done> bool PollBriefly(Done done, std::chrono::steady_clock::duration time = kPollTime)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;)
    {
        for (int i = 0; i < 32; ++i)
        {
            if (done())
                return true;
            SpinWaitPause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
    }
}

// The manager's lock guards a few loads and stores at a time, and the worker
// and a reader take it about together (a reader queues its next block as soon
// as it sees the last one done): the taker tries for a little while before it
// blocks, since sleeping on a held lock and being woken costs far more than
// the holder keeps it.
class QuickLock
{
public:
    explicit QuickLock(Mutex& mutex) : m_Mutex(mutex)
    {
        for (int i = 0; i < 256; ++i)
        {
            if (m_Mutex.TryLock())
                return;
            SpinWaitPause();
        }
        m_Mutex.Lock();
    }
    ~QuickLock() { m_Mutex.Unlock(); }
    QuickLock(const QuickLock&) = delete;
    QuickLock& operator=(const QuickLock&) = delete;

private:
    Mutex& m_Mutex;
};

// Serves the requests of every thread on one worker thread, keeping the last
// few files it read open.
class AsyncReadManager
{
public:
    AsyncReadManager() : m_Queue(kMemDynamicArray)
    {
        m_Queue.reserve(16);
        m_Thread.SetName("AsyncReadManager");
        m_Thread.Run(&ThreadEntry, this);
    }

    ~AsyncReadManager()
    {
        m_Thread.SignalQuit();
        m_Semaphore.Signal();
        m_Thread.WaitForExit(true);
        // A request queued while the thread was leaving would keep its waiter
        // asleep for ever.
        for (AsyncReadCommand* command : m_Queue)
            Complete(*command, kAsyncReadFailed);
        m_Queue.clear();
        CloseFiles(nullptr);
    }

    void Queue(AsyncReadCommand& command)
    {
        {
            QuickLock lock(m_Mutex);
            command.status.store(kAsyncReadInProgress, std::memory_order_release);
            m_Queue.push_back(&command);
            m_Queued.store(true, std::memory_order_release);
        }
        m_Semaphore.Signal();
    }

    void Wait(AsyncReadCommand& command)
    {
        // A large read keeps the reader busy for longer than kPollTime: the
        // waiter polls for about as long as the copy takes rather than sleep
        // and be woken for it.
        const auto poll = std::min<std::chrono::steady_clock::duration>(
            kPollTime + std::chrono::nanoseconds(command.size / kBytesPerNanosecond), kLongestWaitPoll);
        if (PollBriefly([&] { return command.GetStatus() != kAsyncReadInProgress; }, poll))
            return;
        {
            QuickLock lock(m_Mutex);
            if (command.GetStatus() != kAsyncReadInProgress)
                return;
            // The worker reads the flag under the same lock when it completes
            // the request, so a completion from here on signals the semaphore.
            command.waiting = true;
        }
        command.semaphore.WaitForSignal();
        QuickLock lock(m_Mutex);
        command.waiting = false;
    }

private:
    static void* ThreadEntry(void* userData)
    {
        static_cast<AsyncReadManager*>(userData)->Run();
        return nullptr;
    }

    void Run()
    {
        dynamic_array<AsyncReadCommand*> batch(kMemFile);
        batch.reserve(16);
        std::chrono::steady_clock::duration poll = kPollTime;
        auto lastArrival = std::chrono::steady_clock::now() - kStreamGap;
        while (!m_Thread.IsQuitSignaled())
        {
            if (!PollBriefly([&] { return m_Queued.load(std::memory_order_acquire) || m_Thread.IsQuitSignaled(); },
                             poll))
                m_Semaphore.WaitForSignal();
            const auto arrival = std::chrono::steady_clock::now();
            const auto gap = arrival - lastArrival;
            lastArrival = arrival;
            poll = gap < kStreamGap ? std::max<std::chrono::steady_clock::duration>(2 * gap, kStreamGap) : kPollTime;
            {
                QuickLock lock(m_Mutex);
                batch.assign(m_Queue.begin(), m_Queue.end());
                m_Queue.clear();
                m_Queued.store(false, std::memory_order_relaxed);
            }
            // Requests found by polling left their signals behind; dropped, so
            // that the thread sleeps once the queue stays empty. A request
            // queued from here on sets m_Queued, which the poll sees first.
            while (m_Semaphore.TryWaitForSignal())
            {
            }
            for (AsyncReadCommand* command : batch)
                Serve(*command);
            batch.clear();
        }
    }

    void Serve(AsyncReadCommand& command)
    {
        switch (command.kind)
        {
        case kAsyncReadBytes:
        {
            File* file = OpenCachedFile(command.path);
            if (file == nullptr)
            {
                Complete(command, kAsyncReadFailed);
                return;
            }
            const uint64_t count = file->Read(command.buffer, command.offset, command.size);
            Complete(command, count == command.size ? kAsyncReadDone : kAsyncReadFailed);
            return;
        }
        case kAsyncReadCloseFile:
            CloseFiles(&command.path);
            Complete(command, kAsyncReadDone);
            return;
        case kAsyncReadCloseAllFiles:
            CloseFiles(nullptr);
            Complete(command, kAsyncReadDone);
            return;
        default:
            Complete(command, kAsyncReadFailed);
            return;
        }
    }

    void Complete(AsyncReadCommand& command, AsyncReadStatus status)
    {
        QuickLock lock(m_Mutex);
        // Read before the status changes: a caller that polls the status may
        // destroy the request as soon as it sees the change. A sleeping waiter
        // cannot; it takes this lock after waking.
        const bool wake = command.waiting;
        command.status.store(status, std::memory_order_release);
        if (wake)
            command.semaphore.Signal();
    }

    // The least recently used of the five slots is reused for a new path.
    File* OpenCachedFile(const std::string& path)
    {
        ++m_UseCounter;
        for (int i = 0; i < kOpenFileSlots; ++i)
        {
            if (m_Paths[i] == path)
            {
                m_Stamps[i] = m_UseCounter;
                return &m_Files[i];
            }
        }
        int victim = 0;
        for (int i = 1; i < kOpenFileSlots; ++i)
        {
            if (m_Stamps[i] < m_Stamps[victim])
                victim = i;
        }
        if (m_Files[victim].IsOpen())
            m_Files[victim].Close();
        if (!m_Files[victim].Open(path.c_str(), kFilePermissionRead, 0))
        {
            LogMessage(FormatString("Could not open file %s for read", path.c_str()).c_str(), 0, "", __LINE__,
                       kLogModeError);
            m_Stamps[victim] = 0;
            m_Paths[victim].clear();
            return nullptr;
        }
        m_Stamps[victim] = m_UseCounter;
        m_Paths[victim] = path;
        return &m_Files[victim];
    }

    // The cached file of one path, or every cached file for null.
    void CloseFiles(const std::string* path)
    {
        for (int i = 0; i < kOpenFileSlots; ++i)
        {
            if (path != nullptr && m_Paths[i] != *path)
                continue;
            if (m_Files[i].IsOpen())
                m_Files[i].Close();
            m_Paths[i].clear();
            m_Stamps[i] = 0;
        }
    }

    dynamic_array<AsyncReadCommand*> m_Queue;
    // Whether m_Queue holds anything; written under m_Mutex, polled without.
    std::atomic<bool> m_Queued{false};
    Mutex m_Mutex;
    Thread m_Thread;
    Semaphore m_Semaphore;
    // Touched by the worker thread only.
    File m_Files[kOpenFileSlots];
    std::string m_Paths[kOpenFileSlots];
    uint32_t m_Stamps[kOpenFileSlots] = {};
    uint32_t m_UseCounter = 0;
};

std::atomic<AsyncReadManager*> g_Manager{nullptr};
} // namespace

void CreateAsyncReadManager()
{
    if (g_Manager.load(std::memory_order_acquire) == nullptr)
        g_Manager.store(KavelNew<AsyncReadManager>(kMemNewDelete), std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    KavelDelete(g_Manager.exchange(nullptr, std::memory_order_acq_rel), kMemNewDelete);
}

void QueueAsyncRead(AsyncReadCommand& command)
{
    AsyncReadManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        LogMessage(FormatString("Could not read file %s: the asynchronous read manager is not running",
                                command.path.c_str())
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        command.status.store(kAsyncReadFailed, std::memory_order_release);
        return;
    }
    manager->Queue(command);
}

void WaitForAsyncRead(AsyncReadCommand& command)
{
    if (command.GetStatus() != kAsyncReadInProgress)
        return;
    // The manager completes every request it holds before it goes.
    if (AsyncReadManager* manager = g_Manager.load(std::memory_order_acquire))
        manager->Wait(command);
}

void CloseAsyncReadFile(const char* path)
{
    AsyncReadManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
        return;
    AsyncReadCommand command;
    command.path = path;
    command.kind = kAsyncReadCloseFile;
    manager->Queue(command);
    manager->Wait(command);
}
