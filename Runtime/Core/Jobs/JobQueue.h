#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class AtomicStack;
class AtomicQueue;
struct AtomicNode;
struct JobInfo;
class JobBatchDispatcher;

// Wake-ups for sleeping workers. A positive value counts wake-ups handed out
// ahead of time; a negative one counts the workers asleep.
class JobWakeCounter
{
public:
    explicit JobWakeCounter(int32_t maximum) : m_Maximum(maximum) {}
    // Raises the value by count, never above the maximum; every unit that
    // lifts it from below zero wakes one sleeper.
    void Release(int32_t count);
    // Takes a wake-up, sleeping until one comes when none is available.
    void Wait();
    // Wakes up to count sleepers without handing out wake-ups ahead of time:
    // the value rises by at most count and never above zero.
    void WakeSleepers(int32_t count);

private:
    std::atomic<int32_t> m_Value{0};
    const int32_t m_Maximum;
    Semaphore m_Semaphore;
};

// A pool of worker threads that run jobs scheduled in groups. Scheduling,
// running and completing never take a lock: ready jobs sit on a lock-free
// stack, deferred and main-thread groups on lock-free queues, and every group
// changes state by one 128-bit compare-and-swap of {head, tag}. Any thread may
// wait on a fence and helps with queued jobs meanwhile; only the main thread
// sleeps while it waits, the others spin.
class JobQueue
{
public:
    enum ShutdownMode : int32_t
    {
        kShutdownNow = 1,      // workers stop at once; what is left runs on the calling thread
        kShutdownWhenIdle = 2, // workers stop when they find no work
    };

    // flags are kept for the caller and not used here. The names are copied.
    JobQueue(int32_t workerCount, size_t tempAllocatorSize, int32_t firstProcessor, int32_t flags,
             const char* queueName, const char* workerName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Stops and joins the workers, runs every job still queued, and frees the
    // queue's groups. Only the first call acts. Fences of this queue must not
    // be used afterwards.
    void Shutdown(int32_t mode);
    void SetWorkerPriority(ThreadPriority priority);

    // Runs one group of the main-thread queue; true when one ran.
    bool ExecuteMainThreadJob();
    // Runs one ready job, or else starts one deferred group; true when it did.
    bool ExecuteOneJob();

    // A hint that about jobCount jobs are to be scheduled shortly, while the
    // caller still prepares their data: up to that many sleeping workers are
    // woken now, so that their wake-up overlaps the preparation, and the
    // workers looking for work keep looking for a whole idle stretch from now
    // on. A long preparation may repeat it. Nothing for jobCount 0 or less.
    void AnnounceJobs(int32_t jobCount);

    // The scheduling calls first wait on the fence they overwrite. A cleared
    // dependency means the default of the flags (none either way). With the
    // queue shut down they log an error and run the jobs on the calling thread.
    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags);
    // count 0 (or less) does nothing and leaves the fence as it was.
    void ScheduleDifferentJobs(JobFence& fence, const JobDescription* jobs, int32_t count, const JobFence& dependency,
                               int32_t flags);
    // Job i calls function(userData, i); combine, when set, runs once after all
    // of them with userData, and the fence is done only after it. count 0 (or
    // less) does nothing and leaves the fence as it was.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                            const JobFence& dependency, int32_t flags);

    // Waits until the fence's group is done, helping meanwhile; a cleared or
    // stale fence returns at once.
    static void WaitForFence(const JobFence& fence);
    static bool IsFenceDone(const JobFence& fence);

    int32_t GetWorkerCount() const { return m_WorkerCount; }
    const Thread& GetWorker(int32_t index) const { return m_Workers[index]; }
    const char* GetQueueName() const { return m_QueueName.c_str(); }
    const char* GetWorkerName() const { return m_WorkerName.c_str(); }
    int32_t GetFlags() const { return m_Flags; }

private:
    friend class JobBatchDispatcher;

    static void* WorkerEntry(void* queue);
    void WorkLoop();

    JobFence AllocateGroup(int32_t jobCount, uint32_t extraCount, const JobFence& dependency);
    JobInfo* AllocateJobRecord();
    void RecycleJobRecord(JobInfo* job);
    void RecycleGroup(JobGroup* group);
    JobFence ResolveDependency(const JobFence& dependency, int32_t flags) const;
    bool IsRealDependency(const JobGroup* dependency) const;

    void Kick(JobGroup* group, int32_t kickType);
    void AttachToDependency(JobGroup* group, JobInfo* first, JobInfo* last, int32_t jobCount);
    void PushReady(JobInfo* first, JobInfo* last, int32_t jobCount);
    void StartQueuedGroup(AtomicNode* node, bool runFirstJob);
    int32_t KickGroupNow(JobGroup* group, JobInfo* first, uint64_t tag, uint32_t countStep, bool runFirstJob);
    void ReleaseQueueReference(JobGroup* group);
    bool ExecuteJob(JobInfo* job, uint64_t version, uint32_t countStep);
    bool ExecuteOneReadyJob();
    bool ProcessPendingGroup();
    bool MovePendingGroupToReady();
    void ReleaseWaiters(JobInfo* waiters);
    void WaitForJobGroup(JobGroup* group, uint64_t version, bool helpMainThread);
    void SleepOnGroup(JobGroup* group, uint64_t runningTag);
    bool RunInlineIfShutDown(JobFence& fence, const JobFence& dependency);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_PendingQueue;
    AtomicQueue* m_MainThreadQueue;
    // Recycled groups (as their queue nodes) and job records. They belong to
    // this queue alone, so its shutdown can free them while other queues run.
    AtomicStack* m_FreeGroups;
    AtomicStack* m_FreeJobs;
    // A group that is never started: as a dependency it means none.
    JobFence m_Sentinel;
    int32_t m_WorkerCount;
    Thread* m_Workers;
    JobWakeCounter m_Wake;
    std::atomic<int32_t> m_PendingJobs{0};
    std::atomic<int32_t> m_ActiveWorkers{0};
    // Changed by every announcement; idle workers watch it.
    std::atomic<uint32_t> m_Announcements{0};
    std::atomic<int32_t> m_QuitMode{0};
    std::atomic<bool> m_ShutDown{false};
    int32_t m_Flags;
    std::string m_QueueName;
    std::string m_WorkerName;
};
