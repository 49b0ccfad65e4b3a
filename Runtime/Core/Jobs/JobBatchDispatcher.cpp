/*
 * Cuts the cost of scheduling many groups in two ways: a batch chains one-job groups by their
 * queue nodes and enqueues the chain at once, and a list gathers many fences behind one. A batch's
 * group is complete when its fence is handed out, so a waiter can start it before the kick. A list
 * goes from Create through ScheduleForEach to Close, after which its close job owns the memory.
 * Batches and slots take no lock for their own fields, so threads must not use the same one
 * concurrently.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobGroup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/AtomicQueue.h"

#include <algorithm>
#include <new>

JobBatchDispatcher::JobBatchDispatcher(int32_t flags, int32_t startThreshold, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue())
{
    if (m_Queue != nullptr && (flags & kJobNoDependency) == 0)
        m_DefaultDependency = m_Queue->m_Sentinel;
    // With 8 workers, kThresholdWorkerCount gives 8; kThresholdNever (-1) is clamped to 0, which
    // ScheduleJobDepends reads as no automatic start.
    if (startThreshold == kThresholdWorkerCount)
        m_StartThreshold = std::max(m_Queue != nullptr ? m_Queue->GetWorkerCount() : 0, 1);
    else
        m_StartThreshold = std::max(startThreshold, 0);
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData,
                                            const JobFence& dependency)
{
    SyncFence(fence);
    if (m_Queue == nullptr || m_Queue->m_ShutDown.load(std::memory_order_acquire))
    {
        LogMessage("The job batch has no running job queue: the job runs on the calling thread", 0, "", __LINE__,
                   kLogModeError);
        SyncFenceNoClear(dependency);
        function(userData);
        return;
    }
    const JobFence scheduled = m_Queue->AllocateGroup(1, 0, dependency.IsClear() ? m_DefaultDependency : dependency);
    JobGroup* group = scheduled.group;
    JobInfo* job = group->lastJob;
    job->function.single = function;
    job->userData = userData;
    job->index = 0;
    // The batch holds the group's node until it hands the batch to the queue.
    group->remaining.fetch_or(kQueuedBit);
    if (m_LastGroup != nullptr)
        m_LastGroup->queueNode->Link(group->queueNode);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    // Handed out only after kQueuedBit is set: a waiter may run the job before the kick, taking
    // remaining from 0x80000001 to 0x80000000. That is not zero, so the chained node is not
    // recycled.
    fence = scheduled;
    ++m_JobsSinceStart;
    if (m_StartThreshold > 0 && m_JobsSinceStart >= m_StartThreshold)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup == nullptr)
        return;
    m_Queue->m_PendingJobs.fetch_add(m_JobsSinceStart);
    m_Queue->m_PendingQueue->EnqueueAll(m_FirstGroup->queueNode, m_LastGroup->queueNode);
    // Each group holds one job, so with 8 workers a batch of 3 asks for 3 wake-ups and a batch of
    // 20 for 8.
    m_Queue->m_Wake.Release(std::min(m_Queue->m_WorkerCount, m_JobsSinceStart));
    // The chain belongs to the queue now and its groups may already be recycled, so the batch must
    // forget them.
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobsSinceStart = 0;
}

size_t JobFenceList::AllocationSize(int32_t capacity)
{
    return 32 + sizeof(JobFence) * static_cast<size_t>(capacity);
}

void JobFenceList::Create(Slot& slot, int32_t capacity)
{
    if (slot.list != nullptr)
        Close(slot, kJobKickImmediate);
    // After the Close above, this waits for the close job and so for every group of the old list.
    SyncFence(slot.fence);
    if (capacity <= 0)
        return;
    void* memory = MallocWithLabel(AllocationSize(capacity), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return;
    JobFenceList* list = new (memory) JobFenceList();
    list->m_Capacity = capacity;
    for (int32_t i = 0; i < capacity; ++i)
        new (&list->Entries()[i]) JobFence();
    slot.list = list;
}

void JobFenceList::ScheduleForEach(Slot& slot, JobForEachFunc function, void* userData, int32_t count,
                                   const JobFence& dependency, JobFunc combine, int32_t flags)
{
    JobFenceList* list = slot.list;
    if (list == nullptr)
    {
        ScheduleJobForEachDepends(slot.fence, function, userData, count, combine, dependency, flags);
        return;
    }
    if (list->m_Count >= list->m_Capacity)
    {
        LogMessage(FormatString("JobFenceList is full (%d fences): the jobs complete before scheduling returns",
                                list->m_Capacity)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        JobFence fence;
        ScheduleJobForEachDepends(fence, function, userData, count, combine, dependency, flags);
        SyncFence(fence);
        return;
    }
    JobFence& entry = list->Entries()[list->m_Count];
    ScheduleJobForEachDepends(entry, function, userData, count, combine, dependency, flags);
    // A fence still clear has nothing to wait for: its entry is not counted and serves the next
    // call.
    if (!entry.IsClear())
        ++list->m_Count;
}

void JobFenceList::Close(Slot& slot, int32_t flags)
{
    JobFenceList* list = slot.list;
    if (list == nullptr)
        return;
    slot.list = nullptr;
    slot.fence.Clear();
    list->m_Closed = 1;
    // Only entry 0 becomes the dependency; with 3 entries, CloseJob itself waits for the other
    // two. An empty list still gets the job, which then just frees it.
    const JobFence dependency = list->m_Count > 0 ? list->Entries()[0] : JobFence();
    ScheduleJobDepends(slot.fence, &CloseJob, list, dependency, flags);
}

void JobFenceList::CloseJob(void* userData)
{
    JobFenceList* list = static_cast<JobFenceList*>(userData);
    for (int32_t i = 0; i < list->m_Count; ++i)
        SyncFence(list->Entries()[i]);
    // Freed last, because the loop reads the fences from this memory.
    FreeWithLabel(list, kMemTempJobAlloc);
}
