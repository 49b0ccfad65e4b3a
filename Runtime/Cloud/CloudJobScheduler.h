#pragma once

// The cloud worker: one thread that runs a handler's jobs one at a time, in
// the order they were queued.

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

class JobQueue;

namespace KavelEngine::CloudWebService
{
using CloudJobFunction = void (*)(void* data);

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* data) = 0;
    virtual ~ICloudJobScheduler() = default;

    // Held while a job runs: work that must not overlap a job on the
    // worker (the close of a block on the main thread) takes it too.
    std::recursive_mutex& GetJobMutex() { return m_JobMutex; }

private:
    std::recursive_mutex m_JobMutex;
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    bool Start() override;
    // Drains: every queued job runs before the worker is joined.
    bool Stop() override;
    bool ScheduleJob(CloudJobFunction function, void* data) override;

    bool IsStarted() const { return m_Started; }
    JobQueue* GetQueue() const { return m_Queue; }

private:
    static void RunFront(void* scheduler);

    bool m_Started = false;
    JobQueue* m_Queue = nullptr;
    // The job queue does not promise an order among ready jobs, so each of
    // its jobs runs the oldest entry here.
    std::mutex m_OrderMutex;
    std::deque<std::pair<CloudJobFunction, void*>> m_Order;
};
} // namespace KavelEngine::CloudWebService
