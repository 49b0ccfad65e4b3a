/*
 * Plans one block for several arrays, then allocates it and hands out the addresses. Add only
 * records offsets and running totals, so Commit has to come after the last Add.
 */
#include "Runtime/Core/Allocator/BatchAllocator.h"

#include "Runtime/Core/Memory/MemoryAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>

void BatchAllocator::Add(uintptr_t target, int parentIndex, size_t elementSize, size_t count, size_t alignment)
{
    KAVEL_MEMORY_ASSERT(m_EntryCount < kMaxEntries, "BatchAllocator holds at most 32 entries");
    if (m_EntryCount >= kMaxEntries)
        return;
    if (alignment == 0)
        alignment = 1;
    const size_t offset = (m_TotalSize + alignment - 1) / alignment * alignment;
    m_TotalSize = offset + elementSize * count;
    // For powers of two this keeps the larger one: 4 followed by 16 gives (15 | 3) + 1 = 16.
    m_LargestAlignment = ((alignment - 1) | (m_LargestAlignment - 1)) + 1;
    m_Entries[m_EntryCount++] = Entry{parentIndex, offset, elementSize * count, target};
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(
        MallocWithLabel(m_TotalSize, static_cast<int>(m_LargestAlignment), label, kAllocateOptionNone, "", __LINE__));
    // Relative targets lie inside the block: without it there is nowhere to write.
    if (block == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* address = block + entry.offset;
        // A relative target is resolved only now, when all offsets are known, so a parent's entry
        // need not come before its child's.
        char* target = entry.parentIndex < 0
                           ? reinterpret_cast<char*>(entry.target)
                           : block + m_Entries[entry.parentIndex].offset + static_cast<size_t>(entry.target);
        std::memcpy(target, &address, sizeof(address));
    }
    return block;
}
