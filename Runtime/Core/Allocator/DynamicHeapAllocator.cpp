/*
 * Serves requests from TLSF heaps inside system-allocated pools, and from single system blocks
 * when no pool can take them. Allocate picks one of two circular pool lists by size, tries its
 * front pool and, for small enough requests, the other pools and then a new one. TryDeallocate
 * finds the owner by address and takes back what allocation added to the counters. Both pool lists
 * and the large list are guarded by m_Mutex, which nested calls take again while it is held, so it
 * has to be recursive. With m_UseLocking false the outer locks are skipped, but changes to the
 * lists still lock.
 */
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"

#include "Platform/Tlsf/Tlsf.h"
#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <cstring>
#include <ctime>

namespace
{
constexpr int kLargeAllocationProbes = 5;

void SleepSeconds(double seconds)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    // An interrupted nanosleep stores the time left in ts, so the next round sleeps only for the
    // remainder.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

// Returns false, with result untouched, when the sum would overflow. The alignment must be at
// least 1.
bool RoundUp(size_t value, size_t alignment, size_t* result)
{
    size_t sum;
    if (__builtin_add_overflow(value, alignment - 1, &sum))
        return false;
    // Alignments are nearly always powers of two: a mask, not a division.
    *result = (alignment & (alignment - 1)) == 0 ? sum & ~(alignment - 1) : sum / alignment * alignment;
    return true;
}

// Rounds to the TLSF class width: above 32 bytes, a multiple of 2^(floor(log2 r) - 5).
bool RoundToSizeClass(size_t size, size_t alignment, size_t* result)
{
    size_t r;
    if (!RoundUp(size, alignment, &r))
        return false;
    // The guard keeps the shift below from going negative and zero away from __builtin_clzll,
    // whose result is undefined for it. Example: 1000 has log2 9, so the class width is 16 and the
    // result 1008.
    if (r > 32)
    {
        const int log2 = 63 - __builtin_clzll(static_cast<unsigned long long>(r));
        if (!RoundUp(r, size_t(1) << (log2 - 5), &r))
            return false;
    }
    *result = r;
    return true;
}

bool IsAligned(const void* ptr, int alignment)
{
    return alignment <= 1 || reinterpret_cast<uintptr_t>(ptr) % static_cast<uintptr_t>(alignment) == 0;
}
} // namespace

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking,
                                                    const char* name)
    : BaseAllocator(name), m_SplitSize(splitSize), m_UseLocking(useLocking), m_PoolSize(poolSize)
{
}

template <class LLAlloc> DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    // Large blocks are left alone: they stay valid system memory.
    Mutex::AutoLock lock(m_Mutex);
    // DestroyPool unlinks the head it is given, so each round sees the next pool until the list is
    // empty.
    for (int list = 0; list < 2; ++list)
        while (m_PoolLists[list] != nullptr)
            DestroyPool(list, m_PoolLists[list]);
}

// The lists are circular, so head->previous is the tail; Allocate relies on that to walk from back
// to front. A single pool links to itself.
template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::PushFront(int list, PoolNode* pool)
{
    PoolNode*& head = m_PoolLists[list];
    if (head == nullptr)
    {
        pool->previous = pool->next = pool;
    }
    else
    {
        pool->next = head;
        pool->previous = head->previous;
        head->previous->next = pool;
        head->previous = pool;
    }
    head = pool;
}

// Leaves the pool's own links stale: the caller either pushes it again or frees it.
template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::Unlink(int list, PoolNode* pool)
{
    PoolNode*& head = m_PoolLists[list];
    if (pool->next == pool)
    {
        head = nullptr;
        return;
    }
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    if (head == pool)
        head = pool->next;
}

// Matches by address range, so a pointer into the middle of a block finds its pool too. The caller
// does the locking, and list may be null when the list number is not needed.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolNode* DynamicHeapAllocator<LLAlloc>::FindPool(const void* ptr,
                                                                                          int* list) const
{
    for (int l = 0; l < 2; ++l)
    {
        PoolNode* head = m_PoolLists[l];
        if (head == nullptr)
            continue;
        PoolNode* pool = head;
        do
        {
            // The heap's memory is the pool's: the same test as TLSF's, on the node.
            const char* memory = static_cast<const char*>(pool->memory);
            if (static_cast<const char*>(ptr) >= memory && static_cast<const char*>(ptr) < memory + pool->size)
            {
                if (list != nullptr)
                    *list = l;
                return pool;
            }
            pool = pool->next;
        } while (pool != head);
    }
    return nullptr;
}

// Unlike FindPool, this matches only the exact address that was handed out.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeNode* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* ptr) const
{
    for (LargeNode* node = m_LargeAllocations; node != nullptr; node = node->next)
        if (node->user == ptr)
            return node;
    return nullptr;
}

// A resting block of exactly the size TLSF gives such a request: at least 16
// bytes, a multiple of 16.
template <class LLAlloc>
__attribute__((always_inline)) inline void* DynamicHeapAllocator<LLAlloc>::TakeResting(PoolNode* pool, size_t size,
                                                                                       int alignment, size_t* blockSize)
{
    if (pool->restingCount == 0 || alignment > 16 || size > RestingBlocks::kLargestSize)
        return nullptr;
    // Size 100 gives (100 - 1) / 16 = class 6, whose blocks are 112 bytes. Sizes up to 16, zero
    // included, go to class 0 directly, since size - 1 would wrap for zero.
    const size_t cls = size <= RestingBlocks::kClassWidth ? 0 : (size - 1) / RestingBlocks::kClassWidth;
    uint8_t& count = pool->resting.counts[cls];
    if (count == 0)
        return nullptr;
    --pool->restingCount;
    *blockSize = (cls + 1) * RestingBlocks::kClassWidth;
    // The block freed last is taken first.
    return pool->resting.blocks[cls][--count];
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPool(PoolNode* pool, size_t size, int alignment)
{
    size_t blockSize = 0;
    void* ptr = TakeResting(pool, size, alignment, &blockSize);
    if (ptr == nullptr)
    {
        ptr = tlsf::AllocateAligned(pool->heap, static_cast<size_t>(alignment), size);
        if (ptr == nullptr && pool->restingCount != 0)
        {
            ReleaseResting(pool);
            ptr = tlsf::AllocateAligned(pool->heap, static_cast<size_t>(alignment), size);
        }
        if (ptr == nullptr)
            return nullptr;
        // Charges the size TLSF really gave, not the size asked for, because TryDeallocate
        // subtracts tlsf::BlockSize again. The class size from TakeResting is that same figure.
        blockSize = tlsf::BlockSize(ptr);
    }
    ++pool->liveAllocations;
    Add(m_UsedBytes, blockSize);
    UpdatePeak();
    return ptr;
}

// Hands every resting block of the pool back to TLSF, which merges them.
template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::ReleaseResting(PoolNode* pool)
{
    // The live count and the used bytes stay as they are: both were lowered when these blocks came
    // to rest.
    for (size_t cls = 0; cls < RestingBlocks::kClassCount; ++cls)
    {
        for (uint8_t i = 0; i < pool->resting.counts[cls]; ++i)
            tlsf::Free(pool->heap, pool->resting.blocks[cls][i]);
        pool->resting.counts[cls] = 0;
    }
    pool->restingCount = 0;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolNode* DynamicHeapAllocator<LLAlloc>::CreatePool(int list, size_t size)
{
    size_t bytes = m_PoolSize;
    void* memory = LLAlloc::Malloc(bytes);
    // Halves the pool while the system refuses, but keeps it above twice the request. With a 1 MiB
    // pool and a 100 KiB request it tries 1 MiB, 512 KiB and 256 KiB, then gives up, as 128 KiB is
    // not above 200 KiB.
    while (memory == nullptr && bytes / 2 > 2 * size)
    {
        bytes /= 2;
        memory = LLAlloc::Malloc(bytes);
    }
    if (memory == nullptr)
        return nullptr;
    // TLSF refuses blocks too small for its bookkeeping.
    tlsf::Heap* heap = tlsf::CreateHeap(memory, bytes);
    PoolNode* pool = heap != nullptr ? static_cast<PoolNode*>(LLAlloc::Malloc(sizeof(PoolNode))) : nullptr;
    if (pool == nullptr)
    {
        // Nothing has been counted or linked yet, so undoing the heap and its memory is enough.
        if (heap != nullptr)
            tlsf::DestroyHeap(heap);
        LLAlloc::Free(memory);
        return nullptr;
    }
    *pool = PoolNode{nullptr, nullptr, heap, memory, static_cast<uint32_t>(bytes), 0, 0, {}};
    Add(m_ReservedBytes, bytes);
    // Taken whatever m_UseLocking says, because queries from other threads may be walking the
    // list.
    Mutex::AutoLock lock(m_Mutex);
    PushFront(list, pool);
    return pool;
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::DestroyPool(int list, PoolNode* pool)
{
    Mutex::AutoLock lock(m_Mutex);
    // The order matters: the pool leaves the list before its memory goes, the TLSF heap is closed
    // while that memory still exists, and the node is freed last because its fields are read until
    // then.
    Unlink(list, pool);
    tlsf::DestroyHeap(pool->heap);
    LLAlloc::Free(pool->memory);
    Sub(m_ReservedBytes, pool->size);
    LLAlloc::Free(pool);
}

template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment > 0 ? alignment : 1);
    const size_t rawSize = AllocationHeader::RawSize(size, align);
    void* raw = nullptr;
    for (int probe = 1; probe <= kLargeAllocationProbes; ++probe)
    {
        // A raw size not above the request has no room for a header, as after a wrapped sum, so it
        // counts as a failed probe and never reaches Malloc.
        raw = rawSize > size ? LLAlloc::Malloc(rawSize) : nullptr;
        if (raw != nullptr)
            break;
        if (probe == kLargeAllocationProbes)
        {
            ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                          static_cast<unsigned long long>(size));
            return nullptr;
        }
        ConsolePrintf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation "
                      "%llu.\n",
                      probe, static_cast<unsigned long long>(size));
        // The waits grow from 0.05 to 0.2 seconds, so a request that fails all five probes has
        // slept about half a second.
        SleepSeconds(probe * 0.05);
    }

    LargeNode* node = static_cast<LargeNode*>(LLAlloc::Malloc(sizeof(LargeNode)));
    if (node == nullptr)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    void* user = AllocationHeader::Write(raw, size, AllocationHeader::PaddingFor(raw, align));
    // Reserved bytes take only the asked size; header and padding are booked as overhead below.
    // TryDeallocate subtracts the same split.
    Add(m_ReservedBytes, size);
    {
        Mutex::AutoLock lock(m_Mutex);
        *node = LargeNode{m_LargeAllocations, raw, user, rawSize, size};
        m_LargeAllocations = node;
    }
    Add(m_UsedBytes, size);
    Add(m_OverheadBytes, rawSize - size);
    UpdatePeak();
    return user;
}

template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    if (alignment < 1)
        alignment = 1;
    // Checked before the lock: the log's console hooks may allocate from
    // this heap.
    size_t rounded;
    if (!RoundToSizeClass(size, static_cast<size_t>(alignment), &rounded))
    {
        LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeScriptingError);
        return nullptr;
    }
    // The rounded size only chooses the list. The limits below and the pools themselves work with
    // the size as asked.
    const int list = rounded < m_SplitSize ? 0 : 1;
    void* ptr = nullptr;
    {
        OptionalLock lock(m_Mutex, m_UseLocking);
        // Requests from a quarter of the pool size up to the full size get this one try at the
        // front pool. With 1 MiB pools, 300 KiB that does not fit there goes straight to the large
        // path.
        if (size < m_PoolSize && m_PoolLists[list] != nullptr)
            ptr = AllocateFromPool(m_PoolLists[list], size, alignment);

        if (ptr == nullptr && size < m_PoolSize / 4)
        {
            // Back to front; the pool that serves moves to the front.
            if (PoolNode* head = m_PoolLists[list])
            {
                PoolNode* pool = head->previous;
                for (;;)
                {
                    // The head was tried above, so it is skipped and only marks the end. With a
                    // single pool the loop stops at once.
                    if (pool != head && (ptr = AllocateFromPool(pool, size, alignment)) != nullptr)
                    {
                        Mutex::AutoLock listLock(m_Mutex);
                        Unlink(list, pool);
                        PushFront(list, pool);
                        break;
                    }
                    if (pool == head)
                        break;
                    pool = pool->previous;
                }
            }
            if (ptr == nullptr)
            {
                // CreatePool puts the new pool in front, so the next request for this list tries
                // it first.
                if (PoolNode* pool = CreatePool(list, size))
                {
                    ptr = AllocateFromPool(pool, size, alignment);
                    // A fresh pool that cannot serve would never be given back.
                    if (ptr == nullptr)
                        DestroyPool(list, pool);
                }
            }
        }
        if (ptr != nullptr)
        {
            AddCount(1);
            return ptr;
        }
    }

    // The large path logs and sleeps between its probes, so it runs outside
    // the heap's lock: the log's console hooks may allocate from this heap.
    ptr = AllocateLarge(size, alignment);
    if (ptr == nullptr)
        return nullptr;
    OptionalLock lock(m_Mutex, m_UseLocking);
    AddCount(1);
    return ptr;
}

// Returns false only for an address that is in no pool and heads no large block; null counts as
// freed.
template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    // The block's header is read under the lock: start fetching it now.
    __builtin_prefetch(static_cast<const char*>(ptr) - sizeof(void*));
    OptionalLock lock(m_Mutex, m_UseLocking);

    int list = 0;
    if (PoolNode* pool = FindPool(ptr, &list))
    {
        // Read before the block is given up, since the size also selects its resting class.
        const size_t blockSize = tlsf::BlockSize(ptr);
        Sub(m_UsedBytes, blockSize);
        AddCount(-1);
        // The pool goes with its resting blocks.
        if (--pool->liveAllocations == 0)
        {
            DestroyPool(list, pool);
            return true;
        }
        if (blockSize <= RestingBlocks::kLargestSize)
        {
            // The inverse of the class choice in TakeResting: a 64-byte block gives 64 / 16 - 1 =
            // class 3, where requests of 49 to 64 bytes look. A block that finds its class full
            // goes back to TLSF.
            const size_t cls = blockSize / RestingBlocks::kClassWidth - 1;
            uint8_t& count = pool->resting.counts[cls];
            if (count < RestingBlocks::kPerClass)
            {
                pool->resting.blocks[cls][count++] = ptr;
                ++pool->restingCount;
                return true;
            }
        }
        tlsf::Free(pool->heap, ptr);
        return true;
    }

    Mutex::AutoLock listLock(m_Mutex);
    // Walking the links rather than the nodes lets the first node be removed like any other.
    LargeNode** link = &m_LargeAllocations;
    while (*link != nullptr && (*link)->user != ptr)
        link = &(*link)->next;
    LargeNode* node = *link;
    if (node == nullptr)
        return false;
    *link = node->next;
    Sub(m_UsedBytes, node->size);
    Sub(m_OverheadBytes, node->rawSize - node->size);
    Sub(m_ReservedBytes, node->size);
    AddCount(-1);
    LLAlloc::Free(node->raw);
    LLAlloc::Free(node);
    return true;
}

// Tries to resize a pool block through TLSF first; large blocks, and pool blocks TLSF cannot
// resize, are copied into a new allocation. The allocation count stays balanced, as the copy paths
// add one and remove one.
template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        TryDeallocate(ptr);
        return nullptr;
    }
    if (alignment < 1)
        alignment = 1;
    OptionalLock lock(m_Mutex, m_UseLocking);

    size_t oldSize = 0;
    if (PoolNode* pool = FindPool(ptr, nullptr))
    {
        oldSize = tlsf::BlockSize(ptr);
        size_t rounded;
        void* moved = RoundUp(size, static_cast<size_t>(alignment), &rounded)
                          ? tlsf::Reallocate(pool->heap, ptr, rounded)
                          : nullptr;
        if (moved != nullptr)
        {
            // The new size is added before the old one is subtracted, so the peak covers both:
            // going from 112 to 208 bytes briefly counts 320.
            Add(m_UsedBytes, tlsf::BlockSize(moved));
            UpdatePeak();
            Sub(m_UsedBytes, oldSize);
            if (IsAligned(moved, alignment))
                return moved;
            // TLSF moved the block to an address below the asked alignment.
            void* aligned = Allocate(size, alignment);
            // TLSF may already have given up the old address, so moved is the one pointer that
            // still reaches the data.
            if (aligned == nullptr)
                return moved;
            std::memcpy(aligned, moved, size);
            TryDeallocate(moved);
            return aligned;
        }
    }
    else if (LargeNode* node = FindLarge(ptr))
    {
        oldSize = node->size;
    }
    else
    {
        return nullptr; // not a block of this heap
    }

    // The old block is freed only after the copy, so on failure the caller gets null and still
    // owns ptr.
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    // For a pool block oldSize is TLSF's block size, which can exceed what was asked for; taking
    // the smaller size keeps the copy within both blocks.
    std::memcpy(result, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return result;
}

// A heap without locking still locks queries made off the main thread, which pairs with the locks
// taken around list changes.
template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::LockForQueries() const
{
    return m_UseLocking || !IsMainThread();
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::Contains(const void* ptr) const
{
    OptionalLock lock(m_Mutex, LockForQueries());
    return FindPool(ptr, nullptr) != nullptr || FindLarge(ptr) != nullptr;
}

// Pool blocks report TLSF's rounded size, large blocks the size in their header. An address
// outside the pools is read as a large block, so ptr must belong to this heap.
template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::GetBlockSize(const void* ptr) const
{
    OptionalLock lock(m_Mutex, LockForQueries());
    if (FindPool(ptr, nullptr) != nullptr)
        return tlsf::BlockSize(ptr);
    return AllocationHeader::BlockSize(ptr);
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    bool consistent = true;
    for (PoolNode* head : m_PoolLists)
    {
        if (head == nullptr)
            continue;
        PoolNode* pool = head;
        do
        {
            // The check stands left of && so that later pools are still examined after one has
            // failed.
            consistent = tlsf::CheckIntegrity(pool->heap) && consistent;
            tlsf::Walk(
                pool->heap, [](void*, size_t, bool, void*) {}, nullptr);
            pool = pool->next;
        } while (pool != head);
    }
    return consistent;
}

template <class LLAlloc> int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (PoolNode* head : m_PoolLists)
    {
        if (head == nullptr)
            continue;
        PoolNode* pool = head;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != head);
    }
    return count;
}

template <class LLAlloc> int DynamicHeapAllocator<LLAlloc>::GetLargeAllocationCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (LargeNode* node = m_LargeAllocations; node != nullptr; node = node->next)
        ++count;
    return count;
}

// The members are defined in this source file, so a heap over another low-level allocator needs
// its own instantiation here.
template class DynamicHeapAllocator<LowLevelAllocator>;
