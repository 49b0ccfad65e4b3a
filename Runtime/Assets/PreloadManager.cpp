/*
 * Takes queued operations through two stages: a loading thread runs RunOnLoadingThread, then the
 * main thread's update steps call ReadyToFinish and FinishOnMainThread. An operation moves from
 * m_Queue to m_IntegrationList when the loading thread picks it, and m_Mutex guards both lists.
 * Its status tells the main thread that loading is over. The reference taken in AddToQueue lasts
 * until the operation is finished or Stop drops it.
 */
#include "Runtime/Assets/PreloadManager.h"

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PlayerSceneServices.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/TimeTicks.h"

#include <atomic>
#include <climits>

namespace
{
PreloadManagerHooks g_Hooks;
PreloadManager* g_PreloadManager = nullptr;

constexpr int32_t kUnlimitedBudget = INT_MAX;
} // namespace

void SetPreloadManagerHooks(const PreloadManagerHooks* hooks)
{
    g_Hooks = hooks != nullptr ? *hooks : PreloadManagerHooks{};
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return g_Hooks;
}

PreloadManager::PreloadManager() : m_Queue(kMemDynamicArray), m_IntegrationList(kMemDynamicArray)
{
    m_Thread.SetName("KavelPreload");
    m_Thread.SetTempAllocatorSize(kTempAllocatorSize);
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// Milliseconds the main thread may spend on integration in one update, by the loading thread's
// priority; levels other than 0, 2 and 4 get 4 ms.
int32_t PreloadManager::GetTimeBudget(int32_t priorityLevel)
{
    switch (priorityLevel)
    {
    case 0:
        return 2;
    case 2:
        return 10;
    case 4:
        return 50;
    default:
        return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_Mutex);
    operation->AddRef();
    m_Queue.push_back(operation);
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Queue.empty() || !m_IntegrationList.empty();
}

void PreloadManager::StartThreadIfNeeded(bool stopping)
{
    if (m_Thread.IsRunning() || stopping)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Queue.empty())
            return;
    }
    // Stored before the thread starts, because Run reads it to attach the new thread and then
    // clears it.
    m_ScriptDomain = g_Hooks.scriptingGetCurrentDomain != nullptr ? g_Hooks.scriptingGetCurrentDomain() : nullptr;
    m_Thread.SetTempAllocatorSize(kTempAllocatorSize);
    m_Thread.Run(&PreloadManager::Run, this, kStackSize);
}

void* PreloadManager::Run(void* self)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(self);
    if (g_Hooks.scriptingThreadAttach != nullptr)
        g_Hooks.scriptingThreadAttach(manager.m_ScriptDomain);
    manager.m_ScriptDomain = nullptr;
    for (;;)
    {
        manager.m_WorkSemaphore.WaitForSignal();
        GlobalCallbacks::Get().loadingThreadWoke.Invoke();
        if (manager.m_Thread.IsQuitSignaled())
        {
            if (g_Hooks.scriptingThreadDetach != nullptr)
                g_Hooks.scriptingThreadDetach();
            return nullptr;
        }
        manager.ProcessSingleOperation();
        GetMemoryManager().ThreadFrameMaintenance();
    }
}

PreloadManagerOperation* PreloadManager::PopHighestPriorityOperation()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    int32_t bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int32_t priority = m_Queue[i]->GetPriority();
        // Strictly greater keeps the earliest queued among equals: priorities 1, 3, 3 pick index
        // 1.
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + best);
    // Done under the same lock as the removal, so IsLoadingOrQueued never finds the operation in
    // neither list.
    m_IntegrationList.push_back(operation);
    return operation;
}

void PreloadManager::ProcessSingleOperation()
{
    PreloadManagerOperation* operation = PopHighestPriorityOperation();
    if (operation == nullptr)
        return;
    operation->RunOnLoadingThread();
    // Asked before the status is set: from then on the main thread may finish the operation and
    // release it.
    const bool mayContinue = operation->AllowLoadingThreadToContinue();
    operation->SetStatus(kPreloadOperationLoaded);
    if (!mayContinue)
        m_FinishedSemaphore.WaitForSignal();
}

bool PreloadManager::UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMilliseconds)
{
    StartThreadIfNeeded((flags & kPreloadStepStopping) != 0);
    if (g_Hooks.applyAsyncUploadSettings != nullptr)
        g_Hooks.applyAsyncUploadSettings();
    if (g_Hooks.proceduralHasPendingWork != nullptr && g_Hooks.proceduralHasPendingWork() &&
        g_Hooks.proceduralUpdateMainThread != nullptr)
        g_Hooks.proceduralUpdateMainThread((flags & kPreloadStepStopping) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_IntegrationList.empty())
            return false;
        // Only the front is looked at, so operations finish in the order they were picked, and one
        // that is not ready holds back those behind it.
        operation = m_IntegrationList[0];
    }
    // Read before ReadyToFinish, which also runs while loading is still going on. If loading ends
    // during that call, the older status delays finishing to a later step, which calls
    // ReadyToFinish again with everything loaded.
    const PreloadOperationStatus status = operation->GetStatus();
    if (!operation->ReadyToFinish(budgetMilliseconds))
        return false;
    const bool activate = operation->GetAllowSceneActivation();
    if (status != kPreloadOperationLoaded ||
        !((flags & kPreloadStepStopping) != 0 || activate || (flags & kPreloadStepSynchronous) != 0))
        return false;

    {
        Mutex::AutoLock lock(m_Mutex);
        m_IntegrationList.erase(m_IntegrationList.begin());
    }
    operation->FinishOnMainThread();
    // Pairs with the wait in ProcessSingleOperation, so AllowLoadingThreadToContinue has to answer
    // the same both times.
    if (!operation->AllowLoadingThreadToContinue())
        m_FinishedSemaphore.Signal();
    operation->SetStatus(kPreloadOperationDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (PreloadManagerOperation* operation : m_IntegrationList)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    const int32_t budget = GetTimeBudget(m_Thread.GetPriority());
    const uint64_t start = TimeTicksToNanoseconds(GetTimeTicks());
    if (!UpdatePreloadingSingleStep(0, budget))
        return;
    for (;;)
    {
        const uint64_t elapsedMs = (TimeTicksToNanoseconds(GetTimeTicks()) - start) / 1000000;
        // With a budget of 10 ms and 3 ms spent, the next step gets 7; the loop also ends once a
        // step finishes nothing.
        const int64_t remaining = static_cast<int64_t>(budget) - static_cast<int64_t>(elapsedMs);
        if (remaining <= 0 || !UpdatePreloadingSingleStep(0, static_cast<int32_t>(remaining)))
            return;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    const ThreadPriority previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighPriority);
    while (IsLoadingOrQueued())
    {
        // The synchronous flag finishes even operations whose activation is not allowed; without
        // it such an operation would keep this loop running.
        UpdatePreloadingSingleStep(kPreloadStepSynchronous, kUnlimitedBudget);
        PreloadSleep();
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    // The loading thread may be waiting for the main thread to finish its operation, so the steps
    // go on until it has exited; merely waiting for the exit could hang.
    for (;;)
    {
        bool pending = m_Thread.IsRunning();
        if (!pending)
        {
            Mutex::AutoLock lock(m_Mutex);
            pending = !m_IntegrationList.empty();
        }
        if (!pending)
            break;
        UpdatePreloadingSingleStep(kPreloadStepStopping, kUnlimitedBudget);
        Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit(false);
    m_WorkSemaphore.Reset();

    Mutex::AutoLock lock(m_Mutex);
    // These never reached the loading thread, so their coroutines are cleaned up rather than
    // invoked.
    for (PreloadManagerOperation* operation : m_Queue)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_Queue = dynamic_array<PreloadManagerOperation*>(kMemDynamicArray);
    m_ScriptDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = new PreloadManager();
    return *g_PreloadManager;
}

void StopPreloadManager()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    // The destructor stops the thread first; clearing the pointer lets a later GetPreloadManager
    // create a new manager.
    delete g_PreloadManager;
    g_PreloadManager = nullptr;
}
