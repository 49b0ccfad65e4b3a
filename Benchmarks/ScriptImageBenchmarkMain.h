#pragma once

// The body of main for benchmark programs that run against one script image
// of their own: declares "Bench.dll" from the given registration, starts the
// runtime and runs the benchmarks with interleaved repetitions.
#include "Benchmarks/InterleavedRepetitions.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

// 1 when the runtime does not start, 0 otherwise.
inline int RunBenchImageBenchmarks(int argc, char** argv, srt::ImageRegistration registration)
{
    const srt::ImageRegistration list[] = {registration};
    srt::DeclareImage("Bench.dll", list, 1);
    if (!srt::Start("Bench"))
    {
        std::fprintf(stderr, "%s", srt::StartError().c_str());
        return 1;
    }
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    int count = int(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
