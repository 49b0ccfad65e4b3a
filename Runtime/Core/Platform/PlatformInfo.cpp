#include "Runtime/Core/Platform/PlatformInfo.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <unistd.h>

int32_t GetProcessorCount()
{
    static const int32_t count = [] {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<int32_t>(n) : 1;
    }();
    return count;
}

int32_t GetPhysicalMemoryMB()
{
    static const int32_t megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        const uint64_t total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024);
        return static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
    }();
    return megabytes;
}

namespace
{
int64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}

double GetTimeSinceStartup()
{
    // The start is captured by the first call; the function-local static makes
    // that capture thread-safe for the engine threads that call it.
    static const int64_t start = MonotonicNanoseconds();
    return static_cast<double>(MonotonicNanoseconds() - start) * 1e-9;
}
