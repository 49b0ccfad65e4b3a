/*
 * Forwards scheduling to one engine-wide queue held in an atomic pointer, which is null before
 * creation and after destruction. The shorter scheduling forms funnel into
 * ScheduleDifferentJobsDepends and ScheduleJobForEachDepends, and those two run the work on the
 * spot when there is no queue. Waiting on a fence goes through static functions of JobQueue and so
 * does not need the pointer. The range splitter takes its worker count from the same queue.
 */
#include "Runtime/Core/Jobs/JobSystem.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Platform/PlatformInfo.h"

#include <algorithm>
#include <atomic>

#include <sched.h>

namespace
{
constexpr int32_t kMaxEngineWorkers = 128;
constexpr size_t kEngineWorkerTempAllocatorSize = 256 * 1024;

std::atomic<JobQueue*> g_JobQueue{nullptr};

// Answers the engine queue, or logs why there is none.
JobQueue* EngineQueue(int line)
{
    // Pairs with the release store in CreateJobSystem: a thread that sees the pointer also sees
    // the constructed queue.
    JobQueue* queue = g_JobQueue.load(std::memory_order_acquire);
    if (queue == nullptr)
        LogMessage("The job system is not running: the jobs run on the calling thread", 0, "", line, kLogModeError);
    return queue;
}

uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor)
{
    // Adding divisor - 1 before dividing could overflow for large values; this form cannot. The
    // divisor must not be 0.
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}
} // namespace

int32_t GetJobProcessorCount()
{
    const int32_t system = GetProcessorCount();
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // Process id 0 means the calling thread. The call fails, for one, when the kernel's mask is
    // larger than cpu_set_t; the system's count then serves as the answer.
    if (sched_getaffinity(0, sizeof(usable), &usable) != 0)
        return system;
    return std::clamp(static_cast<int32_t>(CPU_COUNT(&usable)), 1, system);
}

void CreateJobSystem()
{
    if (g_JobQueue.load(std::memory_order_acquire) != nullptr)
        return;
    // One processor is left for the thread that schedules and waits: 8 usable ones give 7 workers,
    // a single one gives 0.
    const int32_t workers = std::clamp(GetJobProcessorCount() - 1, 0, kMaxEngineWorkers);
    g_JobQueue.store(KavelNew<JobQueue>(kMemThread, workers, kEngineWorkerTempAllocatorSize, -1, 0, "Kavel Job System",
                                        "Worker Thread"),
                     std::memory_order_release);
}

void DestroyJobSystem()
{
    JobQueue* queue = g_JobQueue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return;
    // The pointer stays set while Shutdown runs the leftover jobs, so those jobs can still reach
    // the queue through it. It is cleared before the delete, so that later calls find null and not
    // a freed queue.
    queue->Shutdown(JobQueue::kShutdownNow);
    g_JobQueue.store(nullptr, std::memory_order_release);
    KavelDelete(queue, kMemThread);
}

JobQueue* GetJobQueue()
{
    return g_JobQueue.load(std::memory_order_acquire);
}

int32_t GetJobWorkerCount()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerCount() : 0;
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags)
{
    const JobDescription job{function, userData};
    ScheduleDifferentJobsDepends(fence, &job, 1, dependency, flags);
}

void ScheduleDifferentJobs(JobFence& fence, const JobDescription* jobs, int32_t count, int32_t flags)
{
    ScheduleDifferentJobsDepends(fence, jobs, count, JobFence(), flags);
}

void ScheduleDifferentJobsDepends(JobFence& fence, const JobDescription* jobs, int32_t count,
                                  const JobFence& dependency, int32_t flags)
{
    // Tested before the queue is looked up, so an empty call logs no error either.
    if (count <= 0)
        return;
    if (JobQueue* queue = EngineQueue(__LINE__))
    {
        queue->ScheduleDifferentJobs(fence, jobs, count, dependency, flags);
        return;
    }
    // Same order as in the queue: first the work behind the old fence, then the dependency, then
    // the jobs. The fence stays cleared, which is right because the jobs are finished on return.
    SyncFence(fence);
    SyncFenceNoClear(dependency);
    for (int32_t i = 0; i < count; ++i)
        jobs[i].function(jobs[i].userData);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                        int32_t flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, combine, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                               const JobFence& dependency, int32_t flags)
{
    // With no items, combine is not called either.
    if (count <= 0)
        return;
    if (JobQueue* queue = EngineQueue(__LINE__))
    {
        queue->ScheduleJobForEach(fence, function, userData, count, combine, dependency, flags);
        return;
    }
    SyncFence(fence);
    SyncFenceNoClear(dependency);
    for (int32_t i = 0; i < count; ++i)
        function(userData, static_cast<unsigned>(i));
    if (combine != nullptr)
        combine(userData);
}

void AnnounceJobs(int32_t jobCount)
{
    // Uses GetJobQueue and not EngineQueue: a hint may be dropped without logging an error.
    if (JobQueue* queue = GetJobQueue())
        queue->AnnounceJobs(jobCount);
}

JobFence ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency)
{
    // Starts out cleared, so the scheduling call has no earlier group to wait for.
    JobFence fence;
    ScheduleJobDepends(fence, function, userData, dependency, kJobKickMainThread);
    return fence;
}

void SyncFence(JobFence& fence)
{
    JobQueue::WaitForFence(fence);
    fence.Clear();
}

void SyncFenceNoClear(const JobFence& fence)
{
    JobQueue::WaitForFence(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}

int32_t SplitIntoJobRanges(JobRange* ranges, uint64_t items, uint64_t minimumPerJob)
{
    // Without an engine queue the worker count is 0, which gives a single range.
    return SplitIntoJobRangesForWorkers(ranges, items, minimumPerJob, GetJobWorkerCount());
}

int32_t SplitIntoJobRangesForWorkers(JobRange* ranges, uint64_t items, uint64_t minimumPerJob, int32_t workerCount)
{
    if (items == 0)
        return 0;
    minimumPerJob = std::max<uint64_t>(minimumPerJob, 1);
    uint64_t jobs = 1;
    if (workerCount > 0)
        jobs = std::min<uint64_t>({2 * static_cast<uint64_t>(workerCount) + 2, DivideRoundingUp(items, minimumPerJob),
                                   static_cast<uint64_t>(kMaxJobRanges)});
    // Rounding up can cover the items with fewer ranges than jobs, so the count is worked out
    // again. 17 items, minimum 1 and 7 workers give 16 jobs, 2 items per job and 9 ranges, the
    // last being {16, 1}. Looping over 16 would make items - start wrap around from i = 9 on.
    const uint64_t perJob = DivideRoundingUp(items, jobs);
    const uint64_t rangeCount = DivideRoundingUp(items, perJob);
    for (uint64_t i = 0; i < rangeCount; ++i)
    {
        const uint64_t start = i * perJob;
        ranges[i] = JobRange{start, std::min(perJob, items - start), rangeCount};
    }
    return static_cast<int32_t>(rangeCount);
}
