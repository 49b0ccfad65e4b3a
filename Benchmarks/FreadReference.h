#pragma once

// The reference of a sequential file read: fread of a whole file in pieces of
// the buffer's size, into that one aligned buffer, as a plain program reads.

#include "Benchmarks/SystemAllocator.h"

#include <cstdint>
#include <cstdio>

// The bytes read; 0 when the file does not open.
inline uint64_t FreadInPieces(const char* path, sys::Bytes& buffer)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return 0;
    uint64_t total = 0;
    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), f))
        total += n;
    std::fclose(f);
    return total;
}
