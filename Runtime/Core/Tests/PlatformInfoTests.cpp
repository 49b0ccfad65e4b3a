/*
 * Compares the reported processor count and memory size with what sysconf returns, and asks twice
 * to see that the answers do not change. The clock test checks that time never runs backwards,
 * within one thread or across two.
 */
#include "Runtime/Core/Platform/PlatformInfo.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

TEST(PlatformInfo, ProcessorCountIsTheSystemsAndStable)
{
    const int32_t count = GetProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_EQ(count, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(GetProcessorCount(), count);
}

TEST(PlatformInfo, PhysicalMemoryIsTheSystemsAndStable)
{
    // Both factors are widened to 64 bits before multiplying, so the byte count does not overflow
    // where long has 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE));
    const int32_t megabytes = GetPhysicalMemoryMB();
    // The division rounds down to whole megabytes.
    EXPECT_EQ(static_cast<uint64_t>(megabytes), bytes / (1024 * 1024));
    EXPECT_EQ(GetPhysicalMemoryMB(), megabytes);
}

TEST(PlatformInfo, TimeSinceStartupNeverGoesBackOnAnyThread)
{
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
    // Other threads read the same clock.
    double seenElsewhere = -1.0;
    std::thread other([&] { seenElsewhere = GetTimeSinceStartup(); });
    other.join();
    // The other thread started after the last reading in the loop, so its time cannot be earlier.
    EXPECT_GE(seenElsewhere, previous);
}
