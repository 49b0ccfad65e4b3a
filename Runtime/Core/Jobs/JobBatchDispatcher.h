#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstddef>
#include <cstdint>

// Collects one-job groups and hands them to the workers in one step, so that
// scheduling many small jobs wakes the workers once. The groups are deferred
// until started: by KickJobs, by reaching the start threshold, by the
// destructor, or by a thread that waits on one of their fences.
class JobBatchDispatcher
{
public:
    enum : int32_t
    {
        kThresholdWorkerCount = -2, // start after as many jobs as the queue has workers (at least 1)
        kThresholdNever = -1,       // start only through KickJobs or the destructor
    };

    // flags: kJobNoDependency gives the groups no default dependency. Works
    // on the engine queue unless another queue is given.
    JobBatchDispatcher(int32_t flags, int32_t startThreshold, JobQueue* queue = nullptr);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // Waits on the fence first if it is set; a cleared dependency means none.
    void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency);
    void KickJobs();

    // Jobs collected after which the batch starts by itself; 0 for never.
    int32_t GetStartThreshold() const { return m_StartThreshold; }

private:
    JobQueue* m_Queue;
    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    JobFence m_DefaultDependency;
    int32_t m_StartThreshold;
    int32_t m_JobsSinceStart = 0;
};

// One fence that stands for several for-each groups. Create a list in a slot,
// schedule groups into it, then Close it: the slot's fence is then done once
// every group of the list is.
class JobFenceList
{
public:
    struct Slot
    {
        JobFence fence;
        JobFenceList* list = nullptr;
    };

    // Waits on the slot's fence (closing an open list first) and, for a
    // capacity above 0, opens a list of that many entries in the slot
    // (TempJobAlloc memory).
    static void Create(Slot& slot, int32_t capacity);
    // Schedules a for-each group on the engine queue and adds its fence to the
    // slot's list. Without a list it goes to the slot's fence; with a full list
    // it logs an error and completes before returning, so nothing is lost.
    static void ScheduleForEach(Slot& slot, JobForEachFunc function, void* userData, int32_t count,
                                const JobFence& dependency, JobFunc combine, int32_t flags);
    // Schedules one job that waits on every fence of the list in order and then
    // frees it; the slot's fence stands for that job. Nothing without a list.
    static void Close(Slot& slot, int32_t flags);

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }
    bool IsClosed() const { return m_Closed != 0; }
    static size_t AllocationSize(int32_t capacity);

private:
    JobFenceList() = default;
    JobFence* Entries() { return reinterpret_cast<JobFence*>(this + 1); }
    static void CloseJob(void* list);

    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    int32_t m_Closed = 0;
    int32_t m_Unused = 0;
};

static_assert(sizeof(JobFenceList) == 16, "the entries follow a 16-byte head");
