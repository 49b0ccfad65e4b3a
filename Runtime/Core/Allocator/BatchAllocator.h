#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstddef>
#include <cstdint>

// Lays a record and its arrays out in one labelled allocation. Each entry's
// address is stored at its target when the block is made: an absolute
// address (parent -1) or a byte offset into the parent entry's part.
class BatchAllocator
{
public:
    static constexpr int kMaxEntries = 32;

    void Add(void** target, int parentIndex, size_t elementSize, size_t count, size_t alignment)
    {
        Add(reinterpret_cast<uintptr_t>(target), parentIndex, elementSize, count, alignment);
    }
    void Add(uintptr_t target, int parentIndex, size_t elementSize, size_t count, size_t alignment);
    // Null (targets untouched) when the block cannot be had.
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetLargestAlignment() const { return m_LargestAlignment; }

private:
    struct Entry
    {
        int parentIndex;
        size_t offset;
        size_t size;
        uintptr_t target;
    };

    size_t m_TotalSize = 0;
    size_t m_EntryCount = 0;
    size_t m_LargestAlignment = 4;
    Entry m_Entries[kMaxEntries];
};
