#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

// Processors the calling thread may run on (its CPU affinity), at most the
// system's processor count and at least 1. Asked anew on every call: a process
// pinned to a few cores must not get one worker per core of the machine.
int32_t GetJobProcessorCount();

// The engine-wide job queue "Kavel Job System": one "Worker Thread" per
// usable processor but one (at most 128), none with one processor, where jobs
// run on the threads that wait for them. Created at engine graphics start-up
// and destroyed at engine shutdown, both on the main thread; fences of the
// engine queue must not be used after its destruction.
void CreateJobSystem();
void DestroyJobSystem();
// Null before creation and after destruction.
JobQueue* GetJobQueue();
int32_t GetJobWorkerCount();

// Scheduling on the engine queue. flags: the kick type (kJobKickDeferred,
// kJobKickImmediate, kJobKickMainThread), optionally with kJobNoDependency.
// Each first waits on the fence it overwrites. Without an engine queue they
// log an error and run the jobs on the calling thread.
void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags);
// A cleared dependency means none.
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags);
// count 0 does nothing and leaves the fence as it was.
void ScheduleDifferentJobs(JobFence& fence, const JobDescription* jobs, int32_t count, int32_t flags);
void ScheduleDifferentJobsDepends(JobFence& fence, const JobDescription* jobs, int32_t count,
                                  const JobFence& dependency, int32_t flags);
// Job i calls function(userData, i) for i below count; combine, when set, runs
// once after all of them with userData, before the fence is done. count 0 does
// nothing and leaves the fence as it was.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                        int32_t flags);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc combine,
                               const JobFence& dependency, int32_t flags);
// A hint to the engine queue that about jobCount jobs are to be scheduled
// shortly, while the caller still prepares their data (JobQueue::AnnounceJobs).
// Nothing without an engine queue.
void AnnounceJobs(int32_t jobCount);
// A one-job group that only the main thread runs: when it syncs the fence or
// calls JobQueue::ExecuteMainThreadJob.
JobFence ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency);

// Waits until the fence's group is done (running queued jobs meanwhile), then
// clears it. A cleared or stale fence returns at once.
void SyncFence(JobFence& fence);
void SyncFenceNoClear(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);

// For-each splitting: at most this many ranges.
constexpr int32_t kMaxJobRanges = 16;
// Splits items into ranges of at least minimumPerJob items (taken as 1 when
// smaller) for the engine queue's workers: one range without workers, else at
// most 2 x workers + 2 and at most 16. Fills ranges (room for kMaxJobRanges)
// and answers their number; no items give no ranges. Pass ranges as the user
// data of ScheduleJobForEach with count = the answer; job i works on range i.
int32_t SplitIntoJobRanges(JobRange* ranges, uint64_t items, uint64_t minimumPerJob);
// The same for a given number of workers.
int32_t SplitIntoJobRangesForWorkers(JobRange* ranges, uint64_t items, uint64_t minimumPerJob, int32_t workerCount);
