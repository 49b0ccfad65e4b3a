/*
 * Gives each allocator its identifier and builds the default TryDeallocate from the virtual
 * Contains and Deallocate.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"

namespace
{
// Identifiers 0-16 are reserved; the first allocator gets 17.
std::atomic<int> g_NextAllocatorIdentifier{16};
} // namespace

// The atomic fetch_add keeps counted identifiers distinct even when allocators are constructed on
// several threads.
BaseAllocator::BaseAllocator(const char* name, int innerIdentifier)
    : m_Name(name),
      m_AllocatorIdentifier(innerIdentifier != 0 ? innerIdentifier
                                                 : g_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}
