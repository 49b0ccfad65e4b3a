#pragma once

#include <cstdint>

// Number of processors the system reports, asked once and cached; at least 1.
int32_t GetProcessorCount();

// Physical memory in megabytes (sysconf, else /proc/meminfo), kept once
// known; 0 when the system does not tell.
int32_t GetPhysicalMemoryMB();

// Seconds since the first call, from the monotonic clock.
double GetTimeSinceStartup();
