#pragma once

#include <cstdint>

// Number of processors the system reports, asked once and cached; at least 1.
int32_t GetProcessorCount();

// Seconds since the first call, from the monotonic clock.
double GetTimeSinceStartup();
