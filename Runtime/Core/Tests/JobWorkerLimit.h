#pragma once

// The engine job queue with a chosen number of workers, for tests and
// benchmarks. Header-only, without the test framework.

#include "Runtime/Core/Jobs/JobSystem.h"

#include <sched.h>

#include <cstdint>

// The queue makes one worker per usable processor but one, so the calling
// thread is held to workers + 1 processors while it is created. Answers the
// workers made (fewer on a smaller machine); no thread is started for 0.
inline int32_t CreateJobSystemWithWorkers(int32_t workers)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    sched_getaffinity(0, sizeof(original), &original);
    cpu_set_t limited;
    CPU_ZERO(&limited);
    int32_t taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < workers + 1; ++cpu)
    {
        if (CPU_ISSET(cpu, &original))
        {
            CPU_SET(cpu, &limited);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof(limited), &limited);
    CreateJobSystem();
    sched_setaffinity(0, sizeof(original), &original);
    return GetJobWorkerCount();
}
