#pragma once

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <atomic>
#include <cstdint>

// The reference-counted base of every asynchronous operation that scripts can
// poll and a coroutine can wait for. Created with new; the last Release
// deletes it.
class AsyncOperation : public ThreadSharedObject
{
public:
    using CoroutineCallback = void (*)(Object* target, void* userData);
    using CleanupCallback = void (*)(void* userData);

    AsyncOperation() = default;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int32_t GetPriority() { return 0; }
    virtual void SetPriority(int32_t priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    void Release() { ReleaseAndDelete(this); }

    // The target is kept by instance id, so a destroyed target is not called.
    void SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData, CleanupCallback cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Resumes the waiting coroutine (when its target still lives), then cleans up.
    void InvokeCoroutine();
    // Cleans up without resuming.
    void CleanupCoroutine();

private:
    CoroutineCallback m_CoroutineCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_TargetInstanceID = 0;
};

enum PreloadOperationStatus : int32_t
{
    kPreloadOperationQueued = 0,
    kPreloadOperationLoaded = 1,
    kPreloadOperationDone = 2,
};

// An operation run by the preload manager: a step on the loading thread, then
// main-thread work spread over frames, then a final main-thread step.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return GetStatus() == kPreloadOperationDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_release); }

    virtual void RunOnLoadingThread() = 0;
    // True when the operation may be finished now; may do main-thread work.
    virtual bool ReadyToFinish(int32_t budgetMilliseconds)
    {
        (void)budgetMilliseconds;
        return true;
    }
    virtual void FinishOnMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False: the loading thread waits after this operation's step until the
    // main thread has finished it.
    virtual bool AllowLoadingThreadToContinue() { return true; }

    PreloadOperationStatus GetStatus() const
    {
        return static_cast<PreloadOperationStatus>(m_Status.load(std::memory_order_acquire));
    }
    // Release: the loading step's writes become visible with the status.
    void SetStatus(PreloadOperationStatus status) { m_Status.store(status, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }

private:
    std::atomic<int32_t> m_Status{kPreloadOperationQueued};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// The script-facing priority setter: a negative value is an error and stores 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int32_t priority);
