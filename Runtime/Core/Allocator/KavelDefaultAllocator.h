#pragma once

#include "Runtime/Core/Allocator/AllocatorThreadCache.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The general-purpose allocator over the system heap. Every block carries the
// size header of AllocationHeader.h, and every user address is recorded in an
// address map (one bit per 16-byte granule) so that Contains answers exactly
// which blocks are this allocator's own.
//
// Over the system heap, each thread keeps the small blocks (up to 256 bytes,
// alignment 16) that it frees in a cache of its own and hands them out again
// without a lock (a thread whose bin is empty takes a few blocks for it at
// once): they stay in the address map, marked free in their header,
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

    // The common requests in a few instructions, for the memory manager's
    // entry points and the global operators, which inline them: a block of
    // 1-256 bytes at alignment 16 from the calling thread's cache, and a
    // free of such a block into it when the thread's map memo vouches for
    // the block. Null or false sends the caller down the general path.
    __attribute__((always_inline)) void* TryAllocateCached(size_t size)
    {
        if constexpr (!kCaching)
            return nullptr;
        Cache* cache = ThisThreadCache();
        if (cache == nullptr)
            return nullptr;
        const size_t bin = Cache::BinOf(size);
        void* block = cache->bins[bin];
        if (block == nullptr)
            return nullptr;
        cache->bins[bin] = *static_cast<void**>(block);
        --cache->binCounts[bin];
        // The padding in front is the block's own; only the size changes.
        const uint64_t header = static_cast<uint64_t>(size) << 1 | 1;
        std::memcpy(static_cast<char*>(block) - sizeof(header), &header, sizeof(header));
        cache->AddUsed(static_cast<int64_t>(size), 1);
        const int64_t used =
            static_cast<int64_t>(m_UsedBytes.load(std::memory_order_relaxed)) +
            cache->usedBytes.load(std::memory_order_relaxed);
        if (used > static_cast<int64_t>(m_PeakUsedBytes.load(std::memory_order_relaxed))) [[unlikely]]
            RaisePeakTo(used);
        return block;
    }

    __attribute__((always_inline)) bool TryDeallocateCached(void* ptr)
    {
        if constexpr (!kCaching)
            return false;
        Cache* cache = ThisThreadCache();
        return cache != nullptr && MemoSays(reinterpret_cast<uintptr_t>(ptr), cache) == 1 &&
               CacheFreedBlock(ptr, cache);
    }

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;
    // Gives the calling thread's cached blocks back.
    void DetachThread() override;

    // Overhead charged per allocation besides the address map's nodes.
    static constexpr size_t kAllocationOverhead = 23;

private:
    // What the thread's memo of the map says of an address: 1 registered,
    // 0 not, -1 when the memo does not cover it. The memo's leaf still covers
    // its stretch while the map version has not moved since the memo was
    // taken (the word is read first).
    __attribute__((always_inline)) int MemoSays(uintptr_t address, const AllocatorThreadCache* cache) const
    {
        const uintptr_t key = address >> kLeafShift;
        const AllocatorThreadCache::MapMemo& memo = cache->mapMemos[key % AllocatorThreadCache::kMapMemoCount];
        if (memo.key != key)
            return -1;
        const uint64_t word =
            static_cast<const LeafNode*>(memo.leaf)->words[address >> 9 & 15].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_MapVersion.load(std::memory_order_relaxed) != memo.version)
            return -1;
        return static_cast<int>(word >> (address >> 4 & 31) & 1);
    }

    // Puts a registered block into the thread's cache; false when it is not
    // one to cache or its bin is full. Only blocks with the 8 bytes of padding
    // that a 16-aligned system heap gives are the ones a 16-aligned request
    // reuses; a cached block's header reads as too large.
    __attribute__((always_inline)) bool CacheFreedBlock(void* ptr, AllocatorThreadCache* cache)
    {
        uint64_t header;
        std::memcpy(&header, static_cast<const char*>(ptr) - sizeof(header), sizeof(header));
        const size_t size = static_cast<size_t>(header >> 1);
        if (size - 1 >= Cache::kLargestSize || (header & 1) == 0)
            return false;
        // Padded: the padding's length sits in front of the header.
        uint32_t padding;
        std::memcpy(&padding, static_cast<const char*>(ptr) - sizeof(header) - sizeof(padding), sizeof(padding));
        if (padding != 8)
            return false;
        const size_t bin = Cache::BinOf(size);
        if (cache->binCounts[bin] >= Cache::kBinCapacity)
        {
            cache->binMisses[bin] = 0;
            return false;
        }
        std::memcpy(static_cast<char*>(ptr) - sizeof(header), &kCachedHeader, sizeof(kCachedHeader));
        *static_cast<void**>(ptr) = cache->bins[bin];
        cache->bins[bin] = ptr;
        ++cache->binCounts[bin];
        cache->AddUsed(-static_cast<int64_t>(size), -1);
        return true;
    }

    struct WideNode;
    struct NarrowNode;
    // Address map leaf: one bit per 16-byte granule of an 8 KiB stretch;
    // bits 9-12 of the address pick the word, 4-8 the bit.
    struct LeafNode
    {
        size_t count;
        std::atomic<uint64_t> words[16];
    };
    static constexpr int kLeafShift = 13;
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
    // A small block when the thread's bin for its size is empty; refills the bin.
    void* AllocateRefill(size_t size, Cache* cache);
    static constexpr int kRefillBlocks = 16;
    void DeallocateLocked(void* ptr, size_t size);
    __attribute__((always_inline)) Cache* ThisThreadCache() const
    {
        if constexpr (kCaching)
            return AllocatorThreadCaches::Find(m_AllocatorIdentifier);
        else
            return nullptr;
    }
    Cache* ThisThreadCacheOrNew();
    void AddUsed(Cache* cache, int64_t bytes, int64_t count);
    void RaisePeak(Cache* cache);
    void RaisePeakTo(int64_t used);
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
