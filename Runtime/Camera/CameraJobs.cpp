#include "Runtime/Camera/CameraJobs.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <chrono>

namespace
{
// A few times what waking the sleeping main thread costs; a longer wait is
// cheaper asleep.
constexpr std::chrono::microseconds kCameraFenceSpinTime(100);
} // namespace

void ScheduleCameraJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                              const JobFence& dependency)
{
    if (GetJobQueue() == nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    ScheduleJobForEachDepends(fence, function, userData, count, combine, dependency, kJobKickImmediate);
}

void SyncCameraFence(JobFence& fence)
{
    JobQueue* queue = GetJobQueue();
    // Only the main thread sleeps in SyncFence, and only it runs main-thread jobs.
    if (queue != nullptr && queue->GetWorkerCount() > 0 && IsMainThread())
    {
        // Since when nothing was left to help with; the epoch while helping.
        std::chrono::steady_clock::time_point idleSince{};
        while (!IsFenceDone(fence))
        {
            if (queue->ExecuteMainThreadJob() || queue->ExecuteOneJob())
            {
                idleSince = {};
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            if (idleSince == std::chrono::steady_clock::time_point{})
                idleSince = now;
            else if (now - idleSince > kCameraFenceSpinTime)
                break;
            SpinWaitPause();
        }
    }
    SyncFence(fence);
}
