#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <atomic>

class JobQueue;

// The engine's pool of low-priority workers, the job queue "Background
// Workers" with one "BackgroundWorker" thread per usable processor, for long work
// that must not delay the frame's own jobs. It also keeps the callbacks that
// other threads hand in for the main thread, which the player loop runs once
// per frame.
class BackgroundJobQueue
{
public:
    using MainThreadCallback = void (*)(void* userData);

    // Initializes the pool.
    BackgroundJobQueue();
    // Shuts the pool down first.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Creates the worker pool; false when it exists already.
    bool Initialize();
    // Stops, joins and frees the workers (their leftover jobs run first).
    // Initialize may create the pool again.
    void Shutdown();
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    // The "Background Workers" queue; null while not initialized.
    JobQueue* GetJobQueue() const { return m_JobQueue; }

    // Any thread: queues the callback for the next ExecuteMainThreadCallbacks.
    // Dropped silently while the pool is not initialized.
    void ScheduleMainThreadCallback(MainThreadCallback callback, void* userData);
    // Main thread: runs the queued callbacks in arrival order and removes them.
    // Callbacks queued meanwhile (by these callbacks too) wait for the next call.
    void ExecuteMainThreadCallbacks();

private:
    struct Callback
    {
        MainThreadCallback function;
        void* userData;
    };

    JobQueue* m_JobQueue = nullptr;
    dynamic_array<Callback> m_Callbacks;
    Mutex m_Mutex;
    std::atomic<bool> m_Initialized{false};
};

// The one instance, created (and initialized) on first use and destroyed by
// the runtime-static clean-up.
BackgroundJobQueue& GetBackgroundJobQueue();
