/*
 * Runs a per-index job through the job system or, without a queue, inline in index order followed
 * by the combine step, leaving fence and dependency untouched.
 */
#include "Runtime/Camera/CameraJobs.h"

#include "Runtime/Core/Jobs/JobSystem.h"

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
