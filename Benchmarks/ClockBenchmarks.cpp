// The engine's clock since start-up beside the raw monotonic clock it reads,
// in one run: the engine clock should cost at most half again as much.
#include "Runtime/Core/Platform/PlatformInfo.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <utility>

namespace
{
void BM_GetTimeSinceStartup(benchmark::State& state)
{
    const double first = GetTimeSinceStartup(); // the first call records the start
    double last = first;
    for (auto _ : state)
    {
        last = GetTimeSinceStartup();
        benchmark::DoNotOptimize(std::as_const(last));
    }
    if (!(last > first))
        state.SkipWithError("the clock did not advance");
}
BENCHMARK(BM_GetTimeSinceStartup)->ThreadRange(1, 4);

void BM_ClockGettimeMonotonic(benchmark::State& state)
{
    for (auto _ : state)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockGettimeMonotonic)->ThreadRange(1, 4);
// bench-target: BM_GetTimeSinceStartup/threads:1 <= 1.5x BM_ClockGettimeMonotonic/threads:1
} // namespace

BENCHMARK_MAIN();
