#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

// Files are copied through a temporary buffer of this many bytes at a time.
constexpr uint64_t kCopyChunkSize = 65536;

// A temporary-label buffer freed on every return path of a copy.
struct TempBuffer
{
    explicit TempBuffer(size_t size) : data(KAVEL_MALLOC(kMemTempAlloc, size)) {}
    ~TempBuffer() { KAVEL_FREE(kMemTempAlloc, data); }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;
    void* data;
};
