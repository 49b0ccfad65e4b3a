#pragma once

#include "Runtime/Core/Allocator/AllocatorThreadCache.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>
#include <type_traits>

// The general-purpose allocator over the system heap. Every block carries the
// size header of AllocationHeader.h, and every user address is recorded in an
// address map (one bit per 16-byte granule) so that Contains answers exactly
// which blocks are this allocator's own.
//
// Over the system heap, each thread keeps the small blocks (up to 256 bytes,
// alignment 16) that it frees in a cache of its own and hands them out again
// without a lock: they stay in the address map, marked free in their header,
// until the cache is full, the thread ends or detaches, or the reserved or
// overhead bytes are asked for (which first returns the asking thread's cached
// blocks to the system). Statistics are kept per thread and summed when read;
// Contains reads the address map without the lock, since map nodes are only
// recycled, never returned to the system, while the allocator lives.
template <class LLAlloc> class KavelDefaultAllocator : public BaseAllocator
{
public:
    explicit KavelDefaultAllocator(const char* name, int innerIdentifier = 0);
    ~KavelDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    // The same two without the virtual call, for the memory manager's common
    // path (defined in KavelDefaultAllocatorImpl.h, inlined where it is included).
    void* AllocateDirect(size_t size, int alignment);
    bool TryDeallocateDirect(void* ptr);
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;
    // Gives the calling thread's cached blocks back.
    void DetachThread() override;

    // Overhead charged per allocation besides the address map's nodes.
    static constexpr size_t kAllocationOverhead = 23;

private:
    struct WideNode;
    struct NarrowNode;
    struct LeafNode;
    struct MapIndex;
    static MapIndex IndexOf(const void* ptr);

    struct Window
    {
        std::atomic<uint32_t> upper;
        std::atomic<void*> root;
    };

    using Cache = AllocatorThreadCache;
    static constexpr bool kCaching = std::is_same_v<LLAlloc, LowLevelAllocator>;
    static constexpr uint64_t kCachedHeader = ~uint64_t(0);

    void* AllocateLocked(size_t size, int alignment);
    void DeallocateLocked(void* ptr, size_t size);
    Cache* ThisThreadCache() const;
    Cache* ThisThreadCacheOrNew();
    void AddUsed(Cache* cache, int64_t bytes, int64_t count);
    void RaisePeak(Cache* cache);
    void FlushBins(Cache* cache);
    void ReleaseCache(Cache* cache);
    static void ReleaseCacheOf(void* owner, Cache* cache);
    void FlushThisThread() const;
    int64_t SumShares(bool count) const;
    size_t RawSizeFor(size_t size, size_t alignment) const;

    bool RegisterAddress(const void* ptr);
    void UnregisterAddress(const void* ptr);
    bool IsRegistered(const void* ptr, Cache* cache) const;
    bool IsRegisteredWalk(uintptr_t address, Cache* cache) const;
    bool ContainsWith(const void* ptr, Cache* cache) const;
    void DeallocateWith(void* ptr, Cache* cache);
    Window* FindWindow(uint32_t upper) const;
    Window* FindOrAddWindow(uint32_t upper);
    void* NewNode(size_t bytes);
    void FreeNode(void* node, size_t bytes);
    void FreeTree(void* root);

    // 4 GiB windows of the address space, each with its own table. Window 0 is
    // for addresses below 4 GiB; the table grows without limit, since 64-bit
    // heaps (and sanitizer heaps above all) spread over many windows.
    static constexpr int kInlineWindows = 5;
    Window m_InlineWindows[kInlineWindows] = {};
    std::atomic<Window*> m_Windows{m_InlineWindows};
    std::atomic<int> m_WindowCount{kInlineWindows};
    // Replaced window tables, kept until the destructor for lock-free readers.
    void* m_RetiredWindows = nullptr;
    // Emptied map nodes, reused before new ones are made (by size: wide, narrow, leaf).
    void* m_FreeNodes[3] = {};
    // Odd while map nodes are unlinked for reuse: lock-free readers retry.
    std::atomic<uint32_t> m_MapVersion{0};
    // Bytes of map nodes in use, under the lock.
    std::atomic<size_t> m_NodeBytes{0};
    Cache* m_Caches = nullptr;
    mutable Mutex m_Mutex;
};

extern template class KavelDefaultAllocator<LowLevelAllocator>;
