#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

// ScheduleJobForEach on the engine queue; without a running job system the
// jobs and the combine run at once on the calling thread.
void ScheduleCameraJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                              const JobFence& dependency);

// SyncFence for the short job groups of one camera render. Once nothing is
// left to help with, SyncFence puts the main thread to sleep, and waking it
// takes about as long as the last jobs of such a group still run: on the main
// thread, help and spin a bounded while before that.
void SyncCameraFence(JobFence& fence);
