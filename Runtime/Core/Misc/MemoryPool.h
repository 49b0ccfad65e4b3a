#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstdint>
#include <vector>

// A pool of fixed-size blocks carved from chunks. Free blocks are linked
// through their first 8 bytes; chunks go back to the allocator only when the
// pool is destroyed. One thread at a time: owners that share a pool lock it.
class MemoryPool
{
public:
    // The block size is raised to at least 8 and the chunk size rounded up to
    // a multiple of 4096. The name and thread-safety flag are not kept.
    MemoryPool(bool threadSafe, const char* name, int32_t blockSize, int32_t chunkSize, MemLabelId label,
               int32_t alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block, or null: a size above the block size is logged ("requested
    // larger amount than block size! ...") and so is a chunk that cannot be had
    // ("out of memory!").
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // Returns a block of this pool to the free list; null is ignored.
    void Deallocate(void* block);

    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetChunkSize() const { return m_ChunkSize; }
    int32_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_Chunks.size(); }
    void SetMayGrow(bool mayGrow) { m_MayGrow = mayGrow; }

private:
    void AddChunk();

    int32_t m_BlockSize;
    int32_t m_ChunkSize;
    int32_t m_BlocksPerChunk;
    std::vector<void*, LabeledAllocator<void*>> m_Chunks;
    void* m_FreeHead;
    bool m_MayGrow;
    int32_t m_Alignment;
    MemLabelId m_Label;
};

// Hands a pool to the pool registry, which destroys it at runtime-static
// clean-up and frees it with label PoolAlloc (so allocate it with that label).
void RegisterMemoryPool(MemoryPool* pool);
