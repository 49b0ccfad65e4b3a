#pragma once

#include <cstddef>
#include <cstdint>

// Asks the cache for the line holding address in the state a write needs, so
// that a line another core wrote last arrives in one trip instead of a read
// and then a write. GCC turns a write prefetch into a plain one unless the
// target is built with PREFETCHW (-mprfchw), so the instruction is named;
// processors without it take it as a no-op.
inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

// Asks the cache for the lines of [first, first + bytes) ahead of their use:
// walks over scattered records miss on each, one after another otherwise.
inline void PrefetchBytes(const void* first, size_t bytes, bool forWriting = false)
{
    constexpr uintptr_t kLine = 64;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(first) & ~(kLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(first) + bytes;
    for (uintptr_t line = begin; line < end; line += kLine)
    {
        if (forWriting)
            PrefetchForWrite(reinterpret_cast<const void*>(line));
        else
            __builtin_prefetch(reinterpret_cast<const void*>(line), 0);
    }
}
