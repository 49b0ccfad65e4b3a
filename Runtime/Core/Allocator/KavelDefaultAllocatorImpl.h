#pragma once

// The member definitions of KavelDefaultAllocator, for the translation units
// that instantiate it (the engine's own instance is made in
// KavelDefaultAllocator.cpp).
#include "Runtime/Core/Allocator/KavelDefaultAllocator.h"

#include "Runtime/Core/Allocator/AllocationHeader.h"

#include <cstring>

// Address map nodes: bits 25-31 of the address pick the root entry, 18-24 the
// second level, 13-17 the third, 9-12 the leaf word and 4-8 the bit. Each
// node counts the registrations below it. Links and bits are atomics because
// Contains reads them without the lock.
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::WideNode
{
    size_t count;
    std::atomic<void*> child[128];
};
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::NarrowNode
{
    size_t count;
    std::atomic<void*> child[32];
};
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::MapIndex
{
    uint32_t upper, root, second, third, word, bit;
};

namespace KavelDefaultAllocatorDetail
{
constexpr size_t kWideBytes = 1032;
constexpr size_t kNarrowBytes = 264;
constexpr size_t kLeafBytes = 136;

inline int NodeKind(size_t bytes)
{
    return bytes == kWideBytes ? 0 : (bytes == kNarrowBytes ? 1 : 2);
}

// Relaxed loads and stores: the lock orders the writers, and the map version
// tells a lock-free reader whether a node it walked through was reused.
template <class T> T Load(const std::atomic<T>& value)
{
    return value.load(std::memory_order_relaxed);
}
template <class T> void Store(std::atomic<T>& value, T v)
{
    value.store(v, std::memory_order_relaxed);
}

inline size_t RoundToBin(size_t size)
{
    return (size + AllocatorThreadCache::kBinWidth - 1) & ~(AllocatorThreadCache::kBinWidth - 1);
}
} // namespace KavelDefaultAllocatorDetail

template <class LLAlloc>
typename KavelDefaultAllocator<LLAlloc>::MapIndex KavelDefaultAllocator<LLAlloc>::IndexOf(const void* ptr)
{
    static_assert(sizeof(WideNode) == 1032 && sizeof(NarrowNode) == 264 && sizeof(LeafNode) == 136);
    const uint64_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t low = static_cast<uint32_t>(address);
    return {static_cast<uint32_t>(address >> 32),
            (low >> 25) & 127,
            (low >> 18) & 127,
            (low >> 13) & 31,
            (low >> 9) & 15,
            (low >> 4) & 31};
}

template <class LLAlloc>
KavelDefaultAllocator<LLAlloc>::KavelDefaultAllocator(const char* name, int innerIdentifier)
    : BaseAllocator(name, innerIdentifier)
{
}

template <class LLAlloc> KavelDefaultAllocator<LLAlloc>::~KavelDefaultAllocator()
{
    // The threads' records let go of this allocator first: their cached
    // blocks go back to the system (the map goes anyway). Live blocks stay
    // valid system memory.
    AllocatorThreadCaches::LockLifetimes();
    {
        Mutex::AutoLock lock(m_Mutex);
        while (Cache* cache = m_Caches)
        {
            m_Caches = cache->next;
            for (int bin = 0; bin < Cache::kBinCount; ++bin)
            {
                while (void* block = cache->bins[bin])
                {
                    cache->bins[bin] = *static_cast<void**>(block);
                    LLAlloc::Free(AllocationHeader::Raw(block));
                }
                cache->binCounts[bin] = 0;
            }
            cache->owner.store(nullptr, std::memory_order_release);
            AllocatorThreadCaches::Unreference(cache);
        }
    }
    AllocatorThreadCaches::UnlockLifetimes();

    Mutex::AutoLock lock(m_Mutex);
    Window* windows = m_Windows.load(std::memory_order_relaxed);
    const int windowCount = m_WindowCount.load(std::memory_order_relaxed);
    for (int i = 0; i < windowCount; ++i)
        if (void* root = windows[i].root.load(std::memory_order_relaxed))
            FreeTree(root);
    if (windows != m_InlineWindows)
        LLAlloc::Free(windows - 1);
    while (void* retired = m_RetiredWindows)
    {
        m_RetiredWindows = *static_cast<void**>(retired);
        LLAlloc::Free(retired);
    }
    for (void*& list : m_FreeNodes)
        while (void* node = list)
        {
            list = *static_cast<void**>(node);
            LLAlloc::Free(node);
        }
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FreeTree(void* rootNode)
{
    using KavelDefaultAllocatorDetail::Load;
    WideNode* root = static_cast<WideNode*>(rootNode);
    for (auto& s : root->child)
    {
        if (Load(s) == nullptr)
            continue;
        for (auto& t : static_cast<WideNode*>(Load(s))->child)
        {
            if (Load(t) == nullptr)
                continue;
            for (auto& leaf : static_cast<NarrowNode*>(Load(t))->child)
                LLAlloc::Free(Load(leaf));
            LLAlloc::Free(Load(t));
        }
        LLAlloc::Free(Load(s));
    }
    LLAlloc::Free(root);
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::NewNode(size_t bytes)
{
    void*& list = m_FreeNodes[KavelDefaultAllocatorDetail::NodeKind(bytes)];
    void* node = list;
    if (node != nullptr)
    {
        // A reused node is cleared word by word: a lock-free reader may still
        // be looking at it (and will retry, as the map version moved on).
        list = *static_cast<void**>(node);
        std::atomic<uint64_t>* words = static_cast<std::atomic<uint64_t>*>(node);
        for (size_t i = 0; i < bytes / sizeof(uint64_t); ++i)
            words[i].store(0, std::memory_order_relaxed);
    }
    else
    {
        node = LLAlloc::Calloc(1, bytes);
        if (node == nullptr)
            return nullptr;
    }
    m_NodeBytes.store(m_NodeBytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    return node;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FreeNode(void* node, size_t bytes)
{
    // Kept for reuse rather than returned to the system, so that a lock-free
    // reader never reads freed memory; it no longer counts as overhead.
    m_NodeBytes.store(m_NodeBytes.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
    void*& list = m_FreeNodes[KavelDefaultAllocatorDetail::NodeKind(bytes)];
    static_cast<std::atomic<void*>*>(node)->store(list, std::memory_order_relaxed);
    list = node;
}

template <class LLAlloc>
inline typename KavelDefaultAllocator<LLAlloc>::Window* KavelDefaultAllocator<LLAlloc>::FindWindow(uint32_t upper) const
{
    using KavelDefaultAllocatorDetail::Load;
    Window* windows = m_Windows.load(std::memory_order_acquire);
    if (upper == 0)
        return &windows[0];
    const int count = m_WindowCount.load(std::memory_order_acquire);
    for (int i = 1; i < count; ++i)
        if (Load(windows[i].root) != nullptr && Load(windows[i].upper) == upper)
            return &windows[i];
    return nullptr;
}

template <class LLAlloc>
typename KavelDefaultAllocator<LLAlloc>::Window* KavelDefaultAllocator<LLAlloc>::FindOrAddWindow(uint32_t upper)
{
    using KavelDefaultAllocatorDetail::Load;
    using KavelDefaultAllocatorDetail::Store;
    if (Window* window = FindWindow(upper))
        return window;
    Window* windows = m_Windows.load(std::memory_order_relaxed);
    const int count = m_WindowCount.load(std::memory_order_relaxed);
    for (int i = 1; i < count; ++i)
    {
        if (Load(windows[i].root) == nullptr)
        {
            Store(windows[i].upper, upper);
            return &windows[i];
        }
    }
    // Every window is taken by another upper word: add one. The old table
    // stays readable until the destructor. A grown table has one slot before
    // its windows that readers never see: it links the table into the
    // retired list, so retiring writes nothing a lock-free reader may read.
    const int grown = count * 2;
    Window* block = static_cast<Window*>(LLAlloc::Calloc(size_t(grown) + 1, sizeof(Window)));
    if (block == nullptr)
        return nullptr;
    Window* table = block + 1;
    for (int i = 0; i < count; ++i)
    {
        Store(table[i].upper, Load(windows[i].upper));
        Store(table[i].root, Load(windows[i].root));
    }
    Window* added = &table[count];
    Store(added->upper, upper);
    m_Windows.store(table, std::memory_order_release);
    m_WindowCount.store(grown, std::memory_order_release);
    if (windows != m_InlineWindows)
    {
        Window* retired = windows - 1;
        *reinterpret_cast<void**>(retired) = m_RetiredWindows;
        m_RetiredWindows = retired;
    }
    return added;
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::RegisterAddress(const void* ptr)
{
    using KavelDefaultAllocatorDetail::Load;
    using KavelDefaultAllocatorDetail::Store;
    const MapIndex at = IndexOf(ptr);
    Window* window = FindOrAddWindow(at.upper);
    if (window == nullptr)
        return false;

    // Make the missing nodes first, so that a failure leaves the map unchanged.
    WideNode* root = static_cast<WideNode*>(Load(window->root));
    const bool newRoot = root == nullptr;
    if (newRoot && (root = static_cast<WideNode*>(NewNode(sizeof(WideNode)))) == nullptr)
        return false;
    WideNode* second = static_cast<WideNode*>(Load(root->child[at.root]));
    const bool newSecond = second == nullptr;
    if (newSecond && (second = static_cast<WideNode*>(NewNode(sizeof(WideNode)))) == nullptr)
    {
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }
    NarrowNode* third = static_cast<NarrowNode*>(Load(second->child[at.second]));
    const bool newThird = third == nullptr;
    if (newThird && (third = static_cast<NarrowNode*>(NewNode(sizeof(NarrowNode)))) == nullptr)
    {
        if (newSecond)
            FreeNode(second, sizeof(WideNode));
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }
    LeafNode* leaf = static_cast<LeafNode*>(Load(third->child[at.third]));
    if (leaf == nullptr && (leaf = static_cast<LeafNode*>(NewNode(sizeof(LeafNode)))) == nullptr)
    {
        if (newThird)
            FreeNode(third, sizeof(NarrowNode));
        if (newSecond)
            FreeNode(second, sizeof(WideNode));
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }

    // Released below, so that a reader that finds a link finds its node cleared.
    leaf->words[at.word].store(Load(leaf->words[at.word]) | uint64_t(1) << at.bit, std::memory_order_relaxed);
    ++root->count;
    ++second->count;
    ++third->count;
    ++leaf->count;
    third->child[at.third].store(leaf, std::memory_order_release);
    second->child[at.second].store(third, std::memory_order_release);
    root->child[at.root].store(second, std::memory_order_release);
    window->root.store(root, std::memory_order_release);
    return true;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::UnregisterAddress(const void* ptr)
{
    using KavelDefaultAllocatorDetail::Load;
    using KavelDefaultAllocatorDetail::Store;
    const MapIndex at = IndexOf(ptr);
    Window* window = FindWindow(at.upper);
    if (window == nullptr || Load(window->root) == nullptr)
        return;
    WideNode* root = static_cast<WideNode*>(Load(window->root));
    WideNode* second = static_cast<WideNode*>(Load(root->child[at.root]));
    if (second == nullptr)
        return;
    NarrowNode* third = static_cast<NarrowNode*>(Load(second->child[at.second]));
    if (third == nullptr)
        return;
    LeafNode* leaf = static_cast<LeafNode*>(Load(third->child[at.third]));
    const uint64_t bit = uint64_t(1) << at.bit;
    if (leaf == nullptr || (Load(leaf->words[at.word]) & bit) == 0)
        return;

    Store(leaf->words[at.word], Load(leaf->words[at.word]) & ~bit);
    if (--leaf->count != 0)
    {
        --third->count;
        --second->count;
        --root->count;
        return;
    }
    // Nodes go out of the map: readers that pass through them must retry.
    const uint32_t version = Load(m_MapVersion);
    m_MapVersion.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    Store<void*>(third->child[at.third], nullptr);
    FreeNode(leaf, sizeof(LeafNode));
    if (--third->count == 0)
    {
        Store<void*>(second->child[at.second], nullptr);
        FreeNode(third, sizeof(NarrowNode));
    }
    if (--second->count == 0)
    {
        Store<void*>(root->child[at.root], nullptr);
        FreeNode(second, sizeof(WideNode));
    }
    if (--root->count == 0)
    {
        Store<void*>(window->root, nullptr);
        FreeNode(root, sizeof(WideNode));
    }
    m_MapVersion.store(version + 2, std::memory_order_release);
}

template <class LLAlloc>
__attribute__((always_inline)) inline bool KavelDefaultAllocator<LLAlloc>::IsRegistered(const void* ptr,
                                                                                        Cache* cache) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if (cache != nullptr)
        if (const int says = MemoSays(address, cache); says >= 0) [[likely]]
            return says != 0;
    return IsRegisteredWalk(address, cache);
}

template <class LLAlloc>
__attribute__((noinline)) bool KavelDefaultAllocator<LLAlloc>::IsRegisteredWalk(uintptr_t address, Cache* cache) const
{
    auto findLeaf = [this, address]() -> const void*
    {
        const Window* window = FindWindow(static_cast<uint32_t>(address >> 32));
        const void* node = window != nullptr ? window->root.load(std::memory_order_acquire) : nullptr;
        if (node == nullptr)
            return nullptr;
        node = static_cast<const WideNode*>(node)->child[address >> 25 & 127].load(std::memory_order_acquire);
        if (node == nullptr)
            return nullptr;
        node = static_cast<const WideNode*>(node)->child[address >> 18 & 127].load(std::memory_order_acquire);
        if (node == nullptr)
            return nullptr;
        return static_cast<const NarrowNode*>(node)->child[address >> 13 & 31].load(std::memory_order_acquire);
    };
    auto inLeaf = [address](const void* leaf)
    {
        if (leaf == nullptr)
            return false;
        const uint64_t word =
            static_cast<const LeafNode*>(leaf)->words[address >> 9 & 15].load(std::memory_order_relaxed);
        return (word >> (address >> 4 & 31) & 1) != 0;
    };
    // A seqlock read: the walk counts only when no node was unlinked meanwhile.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const uint32_t before = m_MapVersion.load(std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;
        const void* leaf = findLeaf();
        const bool found = inLeaf(leaf);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_MapVersion.load(std::memory_order_relaxed) == before) [[likely]]
        {
            if (cache != nullptr && leaf != nullptr)
            {
                const uintptr_t key = address >> kLeafShift;
                cache->mapMemos[key % Cache::kMapMemoCount] = {key, leaf, before};
            }
            return found;
        }
    }
    // Under the lock no node moves.
    Mutex::AutoLock lock(m_Mutex);
    return inLeaf(findLeaf());
}

// --- Per-thread caches and statistics ---------------------------------------

// Under the lock.
template <class LLAlloc> typename KavelDefaultAllocator<LLAlloc>::Cache* KavelDefaultAllocator<LLAlloc>::ThisThreadCacheOrNew()
{
    if constexpr (!kCaching)
        return nullptr;
    if (Cache* cache = ThisThreadCache())
        return cache;
    Cache* cache = AllocatorThreadCaches::Create(this, m_AllocatorIdentifier, &ReleaseCacheOf);
    if (cache == nullptr)
        return nullptr;
    cache->next = m_Caches;
    if (m_Caches != nullptr)
        m_Caches->previous = cache;
    m_Caches = cache;
    return cache;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::AddUsed(Cache* cache, int64_t bytes, int64_t count)
{
    if (cache != nullptr)
    {
        cache->AddUsed(bytes, count);
        return;
    }
    // Threads without a record count in the shared totals, under the lock.
    Add(m_UsedBytes, static_cast<size_t>(bytes));
    AddCount(static_cast<int>(count));
}

template <class LLAlloc> inline void KavelDefaultAllocator<LLAlloc>::RaisePeak(Cache* cache)
{
    // Exact while one thread allocates: the shared total plus this thread's
    // share. Other threads' unsettled shares are not seen here.
    int64_t used = static_cast<int64_t>(m_UsedBytes.load(std::memory_order_relaxed));
    if (cache != nullptr)
        used += cache->usedBytes.load(std::memory_order_relaxed);
    RaisePeakTo(used);
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::RaisePeakTo(int64_t used)
{
    size_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
    while (used > static_cast<int64_t>(peak) &&
           !m_PeakUsedBytes.compare_exchange_weak(peak, static_cast<size_t>(used), std::memory_order_relaxed))
    {
    }
}

// Under the lock: the cached blocks go back to the system.
template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FlushBins(Cache* cache)
{
    for (int bin = 0; bin < Cache::kBinCount; ++bin)
    {
        while (void* block = cache->bins[bin])
        {
            cache->bins[bin] = *static_cast<void**>(block);
            UnregisterAddress(block);
            LLAlloc::Free(AllocationHeader::Raw(block));
        }
        cache->binCounts[bin] = 0;
    }
}

// Under the lock: the record's blocks and shares go back, and the allocator lets go of it.
template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::ReleaseCache(Cache* cache)
{
    FlushBins(cache);
    Add(m_UsedBytes, static_cast<size_t>(cache->usedBytes.load(std::memory_order_relaxed)));
    AddCount(static_cast<int>(cache->allocationCount.load(std::memory_order_relaxed)));
    cache->usedBytes.store(0, std::memory_order_relaxed);
    cache->allocationCount.store(0, std::memory_order_relaxed);
    if (cache->previous != nullptr)
        cache->previous->next = cache->next;
    else
        m_Caches = cache->next;
    if (cache->next != nullptr)
        cache->next->previous = cache->previous;
    cache->previous = cache->next = nullptr;
    cache->owner.store(nullptr, std::memory_order_release);
    AllocatorThreadCaches::Unreference(cache);
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::ReleaseCacheOf(void* owner, Cache* cache)
{
    KavelDefaultAllocator* allocator = static_cast<KavelDefaultAllocator*>(owner);
    Mutex::AutoLock lock(allocator->m_Mutex);
    allocator->ReleaseCache(cache);
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::DetachThread()
{
    Cache* cache = ThisThreadCache();
    if (cache == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        ReleaseCache(cache);
    }
    AllocatorThreadCaches::Forget(m_AllocatorIdentifier);
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FlushThisThread() const
{
    if (Cache* cache = ThisThreadCache())
    {
        KavelDefaultAllocator* self = const_cast<KavelDefaultAllocator*>(this);
        Mutex::AutoLock lock(m_Mutex);
        self->FlushBins(cache);
    }
}

template <class LLAlloc> int64_t KavelDefaultAllocator<LLAlloc>::SumShares(bool count) const
{
    Mutex::AutoLock lock(m_Mutex);
    int64_t sum = count ? m_AllocationCount.load(std::memory_order_relaxed)
                        : static_cast<int64_t>(m_UsedBytes.load(std::memory_order_relaxed));
    for (const Cache* cache = m_Caches; cache != nullptr; cache = cache->next)
        sum += (count ? cache->allocationCount : cache->usedBytes).load(std::memory_order_relaxed);
    return sum;
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::GetUsedBytes() const
{
    return static_cast<size_t>(SumShares(false));
}

template <class LLAlloc> int KavelDefaultAllocator<LLAlloc>::GetAllocationCount() const
{
    return static_cast<int>(SumShares(true));
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::GetOverheadBytes() const
{
    FlushThisThread();
    return static_cast<size_t>(SumShares(true)) * kAllocationOverhead + m_NodeBytes.load(std::memory_order_relaxed);
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::GetReservedBytes() const
{
    FlushThisThread();
    return GetUsedBytes() + static_cast<size_t>(SumShares(true)) * kAllocationOverhead;
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::RawSizeFor(size_t size, size_t alignment) const
{
    // A block that may be cached is made large enough for any size of its bin.
    if (kCaching && size - 1 < Cache::kLargestSize)
        size = KavelDefaultAllocatorDetail::RoundToBin(size);
    return AllocationHeader::RawSize(size, alignment);
}

// --- Allocation ---------------------------------------------------------------

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    return AllocateDirect(size, alignment);
}

template <class LLAlloc>
__attribute__((always_inline)) inline void* KavelDefaultAllocator<LLAlloc>::AllocateDirect(size_t size, int alignment)
{
    if (alignment == 16 && size - 1 < Cache::kLargestSize)
    {
        if (void* block = TryAllocateCached(size))
            return block;
        // Never a record without caching.
        if (Cache* cache = ThisThreadCache())
        {
            uint8_t& misses = cache->binMisses[Cache::BinOf(size)];
            if (misses >= Cache::kMissesBeforeRefill)
                return AllocateRefill(size, cache);
            ++misses;
        }
    }
    return AllocateLocked(size, alignment);
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::AllocateRefill(size_t size, Cache* cache)
{
    // The bin of this size is empty: a few more blocks of the bin's size are
    // taken from the system with the one asked for and registered under one
    // lock, so that the next requests of this size are served without it.
    const size_t binSize = KavelDefaultAllocatorDetail::RoundToBin(size);
    const size_t rawSize = AllocationHeader::RawSize(binSize, 16);
    const size_t bin = Cache::BinOf(size);
    void* raws[kRefillBlocks];
    raws[0] = LLAlloc::Malloc(rawSize);
    if (raws[0] == nullptr)
        return nullptr;
    // A heap whose blocks would not be cached when freed gets none taken ahead.
    const int wanted = AllocationHeader::PaddingFor(raws[0], 16) == 8 ? kRefillBlocks : 1;
    int count = 1;
    while (count < wanted && (raws[count] = LLAlloc::Malloc(rawSize)) != nullptr)
        ++count;
    void* user = AllocationHeader::Write(raws[0], size, AllocationHeader::PaddingFor(raws[0], 16));

    Mutex::AutoLock lock(m_Mutex);
    if (!RegisterAddress(user))
    {
        for (int i = 0; i < count; ++i)
            LLAlloc::Free(raws[i]);
        return nullptr;
    }
    AddUsed(cache, static_cast<int64_t>(size), 1);
    RaisePeak(cache);
    for (int i = 1; i < count; ++i)
    {
        // Only blocks laid out as a freed one would be cached (see CacheFreedBlock).
        const size_t padding = AllocationHeader::PaddingFor(raws[i], 16);
        void* block = padding == 8 && cache->binCounts[bin] < Cache::kBinCapacity
                          ? AllocationHeader::Write(raws[i], binSize, padding)
                          : nullptr;
        if (block == nullptr || !RegisterAddress(block))
        {
            LLAlloc::Free(raws[i]);
            continue;
        }
        std::memcpy(static_cast<char*>(block) - sizeof(kCachedHeader), &kCachedHeader, sizeof(kCachedHeader));
        *static_cast<void**>(block) = cache->bins[bin];
        cache->bins[bin] = block;
        ++cache->binCounts[bin];
    }
    return user;
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::AllocateLocked(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment);
    void* raw = LLAlloc::Malloc(RawSizeFor(size, align));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Write(raw, size, AllocationHeader::PaddingFor(raw, align));

    Mutex::AutoLock lock(m_Mutex);
    // An unregistered block could not be told apart from a foreign one when
    // freed, so a failed registration fails the allocation.
    if (!RegisterAddress(user))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    Cache* cache = ThisThreadCacheOrNew();
    AddUsed(cache, static_cast<int64_t>(size), 1);
    RaisePeak(cache);
    return user;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (ptr != nullptr)
        DeallocateWith(ptr, ThisThreadCache());
}

template <class LLAlloc>
__attribute__((always_inline)) inline void KavelDefaultAllocator<LLAlloc>::DeallocateWith(void* ptr, Cache* cache)
{
    if constexpr (kCaching)
        if (cache != nullptr && CacheFreedBlock(ptr, cache))
            return;
    DeallocateLocked(ptr, AllocationHeader::BlockSize(ptr));
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::DeallocateLocked(void* ptr, size_t size)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        AddUsed(ThisThreadCacheOrNew(), -static_cast<int64_t>(size), -1);
        UnregisterAddress(ptr);
    }
    LLAlloc::Free(AllocationHeader::Raw(ptr));
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);

    const size_t align = static_cast<size_t>(alignment);
    const size_t oldSize = AllocationHeader::BlockSize(ptr);
    const size_t oldPadding = AllocationHeader::Padding(ptr);

    // Held across realloc: the map must never name an address that realloc
    // has already handed back to the system.
    // The kept bytes must survive the resize at their old offset too, which
    // lies further in when the old alignment was the larger one.
    const size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = RawSizeFor(size, align);
    if (oldPadding + AllocationHeader::kHeaderSize + kept > rawSize)
        rawSize = oldPadding + AllocationHeader::kHeaderSize + kept;

    Mutex::AutoLock lock(m_Mutex);
    void* raw = LLAlloc::Realloc(AllocationHeader::Raw(ptr), rawSize);
    if (raw == nullptr)
        return nullptr;

    const size_t padding = AllocationHeader::PaddingFor(raw, align);
    uint8_t* bytes = static_cast<uint8_t*>(raw);
    if (padding != oldPadding)
        std::memmove(bytes + padding + AllocationHeader::kHeaderSize,
                     bytes + oldPadding + AllocationHeader::kHeaderSize, kept);
    void* user = AllocationHeader::Write(raw, size, padding);

    Cache* cache = ThisThreadCacheOrNew();
    AddUsed(cache, -static_cast<int64_t>(oldSize), 0);
    const bool registered = user == ptr || RegisterAddress(user);
    if (user != ptr)
        UnregisterAddress(ptr);
    if (!registered)
    {
        // Only when the system cannot spare a map node. A block without its
        // map entry could never be freed safely, so it goes now.
        AddUsed(cache, 0, -1);
        LLAlloc::Free(raw);
        return nullptr;
    }
    AddUsed(cache, static_cast<int64_t>(size), 0);
    RaisePeak(cache);
    return user;
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    // A registered block is this allocator's memory, so its header can be
    // read: a block resting in a thread's cache is not a live block.
    return ContainsWith(ptr, ThisThreadCache());
}

template <class LLAlloc>
__attribute__((always_inline)) inline bool KavelDefaultAllocator<LLAlloc>::ContainsWith(const void* ptr, Cache* cache) const
{
    return IsRegistered(ptr, cache) && AllocationHeader::Header(ptr) != kCachedHeader;
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    return TryDeallocateDirect(ptr);
}

template <class LLAlloc>
__attribute__((always_inline)) inline bool KavelDefaultAllocator<LLAlloc>::TryDeallocateDirect(void* ptr)
{
    if (TryDeallocateCached(ptr))
        return true;
    // As the base's, without dispatching twice or finding the thread's record twice.
    Cache* cache = ThisThreadCache();
    if (!ContainsWith(ptr, cache))
        return false;
    DeallocateWith(ptr, cache);
    return true;
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::GetBlockSize(const void* ptr) const
{
    return AllocationHeader::BlockSize(ptr);
}
