#pragma once

// The main of a benchmark program that runs with the engine's job system.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <benchmark/benchmark.h>

inline int RunBenchmarksWithJobSystem(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    CreateJobSystem();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyJobSystem();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
