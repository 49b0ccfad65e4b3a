/*
 * Wraps the C heap calls one to one; only the zero-filled form adds a step, checking count * size
 * before the heap sees it.
 */
#include "Runtime/Core/Allocator/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdlib>

void* LowLevelAllocator::Malloc(size_t size)
{
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* ptr, size_t size)
{
    return std::realloc(ptr, size);
}

void LowLevelAllocator::Free(void* ptr)
{
    std::free(ptr);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeScriptingError);
        return nullptr;
    }
    // The product is already checked, so it goes in as one element of total bytes.
    return std::calloc(1, total);
}
