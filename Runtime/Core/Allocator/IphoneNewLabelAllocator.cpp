#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Allocator/KavelDefaultAllocatorImpl.h"

#include <cstdlib>

// Counted identifiers are positive: the negated one is unique too.
IphoneNewLabelAllocator::IphoneNewLabelAllocator()
    : BaseAllocator("IOS new_delete"), m_Blocks("IOS new_delete", -m_AllocatorIdentifier)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    return m_Blocks.AllocateDirect(size, alignment);
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    // A block it does not know has no size to copy from.
    if (!m_Blocks.Contains(ptr))
        return nullptr;
    if (size == 0)
    {
        // As realloc to 0 bytes: the block is freed.
        m_Blocks.Deallocate(ptr);
        return nullptr;
    }
    return m_Blocks.Reallocate(ptr, size, alignment);
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    // A block that is not its own goes to the system heap, as free would take it.
    if (ptr != nullptr && !m_Blocks.TryDeallocateDirect(ptr))
        std::free(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    return m_Blocks.TryDeallocateDirect(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    return m_Blocks.Contains(ptr);
}

size_t IphoneNewLabelAllocator::GetBlockSize(const void* ptr) const
{
    return m_Blocks.Contains(ptr) ? m_Blocks.GetBlockSize(ptr) : 0;
}

void IphoneNewLabelAllocator::DetachThread()
{
    m_Blocks.DetachThread();
}
