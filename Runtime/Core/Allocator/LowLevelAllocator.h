#pragma once

#include <cstddef>

// The system heap, as the default and pool allocators see it.
struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* ptr, size_t size);
    static void Free(void* ptr);
    // Zero-filled count * size bytes; logs "Overflow in memory allocator." and
    // yields null when the product overflows.
    static void* Calloc(size_t count, size_t size);
};
