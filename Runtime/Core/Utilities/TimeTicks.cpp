#include "Runtime/Core/Utilities/TimeTicks.h"

#include <atomic>
#include <ctime>

namespace
{
// CLOCK_MONOTONIC already counts nanoseconds.
TimebaseInfo ReadPlatformTimebase()
{
    return TimebaseInfo{1, 1};
}

// Numerator in the high half, denominator in the low half; 0 until read. Two
// threads may fill it at once: both store the same value.
std::atomic<uint64_t> g_Timebase{0};

TimebaseInfo GetPlatformTimebase()
{
    uint64_t packed = g_Timebase.load(std::memory_order_relaxed);
    if (packed == 0)
    {
        const TimebaseInfo read = ReadPlatformTimebase();
        packed = (static_cast<uint64_t>(read.numerator) << 32) | read.denominator;
        g_Timebase.store(packed, std::memory_order_relaxed);
    }
    return TimebaseInfo{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
}
} // namespace

uint64_t GetTimeTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t TimeTicksToNanoseconds(uint64_t ticks, TimebaseInfo timebase)
{
    if (timebase.denominator == 0)
        return 0;
    // Multiplied in 128 bits so that no tick count wraps the product.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * timebase.numerator;
    return static_cast<uint64_t>(product / timebase.denominator);
}

uint64_t TimeTicksToNanoseconds(uint64_t ticks)
{
    return TimeTicksToNanoseconds(ticks, GetPlatformTimebase());
}
