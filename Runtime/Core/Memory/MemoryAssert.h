#pragma once

// Checks of the labelled-memory rules that cost a lookup, so they run in
// debug builds only: freeing a temporary-label block with another label, a
// TempAlloc block on another thread, a label without an allocator.
[[noreturn]] void MemoryAssertFailed(const char* message, const char* file, int line);

#ifdef NDEBUG
#define KAVEL_MEMORY_ASSERT(condition, message) ((void)0)
#else
#define KAVEL_MEMORY_ASSERT(condition, message)                                                                        \
    ((condition) ? (void)0 : MemoryAssertFailed((message), __FILE__, __LINE__))
#endif
