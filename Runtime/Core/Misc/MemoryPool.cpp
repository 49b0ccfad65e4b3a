/*
 * Serves fixed-size blocks from a free list that runs through the unused blocks, and keeps a
 * registry of pools to destroy at clean-up. Allocate pops the head and calls AddChunk when the
 * list is empty; Deallocate pushes a block back. The registry is created by the initialization
 * pass or by the first registration, whichever comes first.
 */
#include "Runtime/Core/Misc/MemoryPool.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstring>

namespace
{
// A free block must have room for the link pointer copied into it.
constexpr int32_t kMinBlockSize = 8;
constexpr int64_t kChunkGranularity = 4096;
constexpr int64_t kLargestChunk = INT32_MAX - (INT32_MAX % kChunkGranularity);

// Rounds up to whole granules: 5000 becomes 8192, 4096 stays, and 0 stays 0, which AddChunk later
// rejects because no block fits.
int32_t RoundChunkSize(int32_t requested)
{
    // In 64 bits: rounding a size near the int32 limit must not wrap negative.
    int64_t size = (static_cast<int64_t>(requested) + kChunkGranularity - 1) / kChunkGranularity * kChunkGranularity;
    if (size > kLargestChunk)
        size = kLargestChunk;
    return static_cast<int32_t>(size);
}

using PoolList = std::vector<MemoryPool*, LabeledAllocator<MemoryPool*>>;

PoolList* g_PoolRegistry = nullptr;

void CreatePoolRegistry()
{
    if (g_PoolRegistry == nullptr)
        g_PoolRegistry = KavelNew<PoolList>(kMemPoolAlloc, LabeledAllocator<MemoryPool*>(kMemPoolAlloc));
}

void DestroyPoolRegistry(void*)
{
    if (g_PoolRegistry == nullptr)
        return;
    // Each entry is deleted here, so a pool must be registered only once and not be deleted by its
    // creator.
    for (MemoryPool* pool : *g_PoolRegistry)
        KavelDelete(pool, kMemPoolAlloc);
    KavelDelete(g_PoolRegistry, kMemPoolAlloc);
    // Reset so that a later initialization pass or registration builds a new list.
    g_PoolRegistry = nullptr;
}

RuntimeStaticRegistration g_PoolRegistryRegistration([](void*) { CreatePoolRegistry(); }, &DestroyPoolRegistry, 0);
} // namespace

// The members initialize in declaration order, so both sizes are final before the division. Blocks
// of 100 bytes in a requested 5000 give 8192 / 100 = 81 blocks, with 92 bytes left over.
MemoryPool::MemoryPool(bool, const char*, int32_t blockSize, int32_t chunkSize, MemLabelId label, int32_t alignment)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize), m_ChunkSize(RoundChunkSize(chunkSize)),
      m_BlocksPerChunk(m_ChunkSize / m_BlockSize), m_Chunks(LabeledAllocator<void*>(label)), m_FreeHead(nullptr),
      m_MayGrow(true), m_Alignment(alignment), m_Label(label)
{
}

MemoryPool::~MemoryPool()
{
    // Chunks are freed whether or not their blocks were returned, so no block may be used after
    // its pool is gone.
    for (void* chunk : m_Chunks)
        FreeWithLabel(chunk, m_Label);
    m_Chunks.clear();
    m_FreeHead = nullptr;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        LogMessage(FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                                static_cast<int>(size), m_BlockSize)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    if (m_FreeHead == nullptr)
        AddChunk();
    // Still empty when growth is switched off, which is not logged, or when AddChunk failed.
    if (m_FreeHead == nullptr)
        return nullptr;
    void* block = m_FreeHead;
    std::memcpy(&m_FreeHead, block, sizeof(void*));
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the start of the block, so its contents are lost once it is returned.
    std::memcpy(block, &m_FreeHead, sizeof(void*));
    m_FreeHead = block;
}

void MemoryPool::AddChunk()
{
    if (!m_MayGrow)
        return;
    if (m_BlocksPerChunk <= 0)
    {
        LogMessage(
            FormatString("MemoryPool chunks of %d bytes cannot hold a block of %d bytes", m_ChunkSize, m_BlockSize)
                .c_str(),
            0, "", __LINE__, kLogModeError);
        return;
    }
    // The alignment holds for the chunk start; later blocks share it only if the block size is a
    // multiple of it.
    char* chunk = static_cast<char*>(
        MallocWithLabel(static_cast<size_t>(m_ChunkSize), m_Alignment, m_Label, kAllocateOptionNone, "", __LINE__));
    if (chunk == nullptr)
    {
        LogMessage("out of memory!", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_Chunks.push_back(chunk);
    // Blocks linked in address order; the last one points at the old head.
    for (int32_t i = 0; i < m_BlocksPerChunk; ++i)
    {
        char* block = chunk + static_cast<size_t>(i) * static_cast<size_t>(m_BlockSize);
        void* next = (i + 1 < m_BlocksPerChunk) ? block + m_BlockSize : m_FreeHead;
        std::memcpy(block, &next, sizeof(void*));
    }
    m_FreeHead = chunk;
}

void RegisterMemoryPool(MemoryPool* pool)
{
    if (pool == nullptr)
        return;
    // A pool registered before the initialization pass must not be lost.
    CreatePoolRegistry();
    g_PoolRegistry->push_back(pool);
}
