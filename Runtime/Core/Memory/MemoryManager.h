#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>

// The single registry that turns a label into the allocator that serves it.
class MemoryManager
{
public:
    // Gives the calling thread its temporary stack allocator of the given size
    // (on the main thread the first time, also builds the default allocators).
    void ThreadInitialize(size_t tempAllocatorBlockSize);
    // Takes it away again; on the main thread tears all allocators down.
    void ThreadCleanup();
};

MemoryManager& GetMemoryManager();
