/*
 * Runs jobs on a single worker thread in the order they were queued. ScheduleJob appends the
 * function and its data to m_Order and then queues RunFront, which takes the oldest entry and runs
 * it under the job mutex. While the worker is not started, the job runs at once on the calling
 * thread under the same mutex.
 */
#include "Runtime/Cloud/CloudJobScheduler.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace KavelEngine::CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    m_Queue = KavelNew<JobQueue>(kMemCloudService, 1, size_t{0x8000}, -1, 2, "CloudJobScheduler", "Worker Thread");
    m_Queue->SetWorkerPriority(kBelowNormalPriority);
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    // The queue has to go idle before it is deleted, because pending RunFront jobs still use this
    // scheduler and m_Order.
    m_Queue->Shutdown(JobQueue::kShutdownWhenIdle);
    KavelDelete(m_Queue, kMemCloudService);
    m_Queue = nullptr;
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* data)
{
    if (!m_Started)
    {
        // No worker: the job still runs, in order, on the calling thread.
        std::lock_guard<std::recursive_mutex> lock(GetJobMutex());
        function(data);
        return true;
    }
    {
        // The entry goes in before RunFront is queued, so the worker finds an entry for each
        // queued call.
        std::lock_guard<std::mutex> lock(m_OrderMutex);
        m_Order.emplace_back(function, data);
    }
    JobFence fence;
    m_Queue->ScheduleJob(fence, &RunFront, this, JobFence(), 0);
    return true;
}

void CloudJobScheduler::RunFront(void* data)
{
    auto* scheduler = static_cast<CloudJobScheduler*>(data);
    std::pair<CloudJobFunction, void*> job;
    {
        std::lock_guard<std::mutex> lock(scheduler->m_OrderMutex);
        if (scheduler->m_Order.empty())
            return;
        job = scheduler->m_Order.front();
        scheduler->m_Order.pop_front();
    }
    // The order lock is already released here, so a running job may call ScheduleJob itself
    // without deadlocking on m_OrderMutex.
    std::lock_guard<std::recursive_mutex> lock(scheduler->GetJobMutex());
    job.first(job.second);
}
} // namespace KavelEngine::CloudWebService
