// The fuzz targets of the one fuzz program, by name (the table is made by
// Fuzz/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
