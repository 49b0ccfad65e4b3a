#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class PreloadManagerOperation;

// What the preload manager calls in the graphics, procedural-material and
// scripting layers; each is optional and installed by that layer.
struct PreloadManagerHooks
{
    // Hands the quality level's upload time slice and buffer size to the device.
    void (*applyAsyncUploadSettings)() = nullptr;
    bool (*proceduralHasPendingWork)() = nullptr;
    void (*proceduralUpdateMainThread)(bool synchronous) = nullptr;
    // Captured on the starting thread; the loading thread attaches with it.
    void* (*scriptingGetCurrentDomain)() = nullptr;
    void (*scriptingThreadAttach)(void* domain) = nullptr;
    void (*scriptingThreadDetach)() = nullptr;
};
void SetPreloadManagerHooks(const PreloadManagerHooks* hooks);
// The installed hooks, so that one layer can change its own without dropping the others'.
const PreloadManagerHooks& GetPreloadManagerHooks();

enum PreloadStepFlags : int32_t
{
    kPreloadStepStopping = 1,
    kPreloadStepSynchronous = 2,
};

// Runs asynchronous operations: one loading thread takes queued operations,
// highest priority first; the main thread finishes them each frame within a
// time budget, strictly in the order the thread took them.
class PreloadManager
{
public:
    static constexpr size_t kTempAllocatorSize = 256 * 1024;
    static constexpr size_t kStackSize = 128 * 1024;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference of its own.
    void AddToQueue(PreloadManagerOperation* operation);
    // Once per player-loop pass.
    void UpdatePreloading();
    // Finishes at most one operation; true when it did.
    bool UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMilliseconds);
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // Finishes what was loaded, releases what never ran, joins the thread.
    void Stop();

    // The per-frame budget for a loading-thread priority level.
    static int32_t GetTimeBudget(int32_t priorityLevel);
    Thread& GetThread() { return m_Thread; }

private:
    static void* Run(void* self);
    void StartThreadIfNeeded(bool stopping);
    void ProcessSingleOperation();
    PreloadManagerOperation* PopHighestPriorityOperation();

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_FinishedSemaphore;
    Mutex m_Mutex;
    dynamic_array<PreloadManagerOperation*> m_Queue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationList;
    void* m_ScriptDomain = nullptr;
};

// The single instance, made on first use.
PreloadManager& GetPreloadManager();
void StopPreloadManager();
void DestroyPreloadManager();
