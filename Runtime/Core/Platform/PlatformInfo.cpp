#include "Runtime/Core/Platform/PlatformInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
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

namespace
{
// "MemTotal:  16318480 kB" of /proc/meminfo, in bytes; 0 when absent.
uint64_t MemInfoTotalBytes()
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    char line[256];
    uint64_t bytes = 0;
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kilobytes) == 1)
        {
            bytes = static_cast<uint64_t>(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return MemInfoTotalBytes();
}
} // namespace

int32_t GetPhysicalMemoryMB()
{
    // Kept once known; a failed query is asked again next time.
    static std::atomic<int32_t> cached{0};
    int32_t megabytes = cached.load(std::memory_order_relaxed);
    if (megabytes == 0)
    {
        megabytes = static_cast<int32_t>(std::min<uint64_t>(PhysicalMemoryBytes() >> 20, INT32_MAX));
        cached.store(megabytes, std::memory_order_relaxed);
    }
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
