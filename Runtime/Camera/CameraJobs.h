#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

// ScheduleJobForEach on the engine queue; without a running job system the
// jobs and the combine run at once on the calling thread.
void ScheduleCameraJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                              const JobFence& dependency);
