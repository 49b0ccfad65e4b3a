#pragma once

#include <cstdint>

// Ticks of the platform's monotonic counter and their length.
struct TimebaseInfo
{
    uint32_t numerator;   // nanoseconds ...
    uint32_t denominator; // ... per this many ticks
};

// The monotonic tick counter; only differences of two readings mean anything.
uint64_t GetTimeTicks();

// ticks · numerator / denominator of the platform timebase, which is read on
// first use and cached; 0 when the denominator is 0.
uint64_t TimeTicksToNanoseconds(uint64_t ticks);
// The same with a given timebase.
uint64_t TimeTicksToNanoseconds(uint64_t ticks, TimebaseInfo timebase);
