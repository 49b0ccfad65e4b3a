/*
 * Pairs one low-priority JobQueue with a separate list of callbacks, both guarded by m_Mutex and
 * the m_Initialized flag. Threads append callbacks while the flag is set; the main thread takes
 * the whole list under the lock and runs it unlocked, without involving the workers. Shutdown
 * clears the flag before it stops the workers, and Initialize can then build a new queue.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <utility>

namespace
{
constexpr size_t kBackgroundWorkerTempAllocatorSize = 32768;
constexpr int32_t kBackgroundQueueFlags = 2;

RuntimeStatic<BackgroundJobQueue> g_BackgroundJobQueue(kMemJobScheduler, 16, "Jobs", "BackgroundJobQueue",
                                                       kRuntimeStaticCreateOnFirstUse);
} // namespace

BackgroundJobQueue::BackgroundJobQueue() : m_Callbacks(kMemDynamicArray)
{
    Initialize();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Shutdown();
}

bool BackgroundJobQueue::Initialize()
{
    Mutex::AutoLock lock(m_Mutex);
    // Relaxed order is enough: the flag is written only under m_Mutex, which is held here.
    if (m_Initialized.load(std::memory_order_relaxed))
        return false;
    m_JobQueue = KavelNew<JobQueue>(kMemJobScheduler, GetJobProcessorCount(), kBackgroundWorkerTempAllocatorSize, -1,
                                    kBackgroundQueueFlags, "Background Workers", "BackgroundWorker");
    // Lowest priority: never compete with the main thread, the render thread
    // or the frame's job workers.
    m_JobQueue->SetWorkerPriority(kLowPriority);
    // Set last, with release order: a thread that sees true through IsInitialized also sees the
    // finished m_JobQueue.
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

void BackgroundJobQueue::Shutdown()
{
    JobQueue* queue;
    {
        // Callbacks arriving from now on are dropped.
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Initialized.load(std::memory_order_relaxed))
            return;
        m_Initialized.store(false, std::memory_order_release);
        // Taking the pointer under the lock leaves one caller to stop and free the queue. The join
        // must come after unlocking: a worker blocked on m_Mutex could never exit.
        queue = m_JobQueue;
        m_JobQueue = nullptr;
    }
    // Outside the lock: leftover jobs may still queue callbacks.
    queue->Shutdown(JobQueue::kShutdownNow);
    KavelDelete(queue, kMemJobScheduler);
}

void BackgroundJobQueue::ScheduleMainThreadCallback(MainThreadCallback callback, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Initialized.load(std::memory_order_relaxed))
        return;
    m_Callbacks.push_back(Callback{callback, userData});
}

void BackgroundJobQueue::ExecuteMainThreadCallbacks()
{
    if (!IsInitialized())
        return;
    dynamic_array<Callback> taken(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Callbacks.empty())
            return;
        taken = std::move(m_Callbacks);
        // A fresh array, so nothing relies on the state the move left behind.
        m_Callbacks = dynamic_array<Callback>(kMemDynamicArray);
    }
    // The lock is not held here, so a callback may queue further callbacks.
    for (const Callback& callback : taken)
        callback.function(callback.userData);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return *g_BackgroundJobQueue.Get();
}
