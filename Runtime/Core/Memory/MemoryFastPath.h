#pragma once

#include "Runtime/Core/Allocator/KavelDefaultAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The common requests of the labelled entry points and of the global
// operators, inlined into them: a block of 1-256 bytes at alignment 16 or less
// of a label that a default allocator serves, taken from or given back to the
// calling thread's cache. Whatever these decline takes the general path.
namespace MemoryFastPath
{
__attribute__((always_inline)) inline void* TryAllocate(size_t size, int alignment, MemLabelId label)
{
    MemoryManager* manager = MemoryManager::GetIfCreated();
    if (manager == nullptr || size - 1 >= AllocatorThreadCache::kLargestSize ||
        static_cast<unsigned>(alignment) - 1 >= 16 || static_cast<unsigned>(label) >= kMemLabelCount)
        return nullptr;
    MemoryManager::CachingAllocator* allocator = manager->GetCachingAllocator(label);
    return allocator != nullptr ? allocator->TryAllocateCached(size) : nullptr;
}

__attribute__((always_inline)) inline bool TryFree(void* ptr, MemLabelId label)
{
    MemoryManager* manager = MemoryManager::GetIfCreated();
    if (manager == nullptr || static_cast<unsigned>(label) >= kMemLabelCount)
        return false;
    MemoryManager::CachingAllocator* allocator = manager->GetCachingAllocator(label);
    return allocator != nullptr && allocator->TryDeallocateCached(ptr);
}
} // namespace MemoryFastPath
