#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Threads/SpinWaitPause.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete") {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    for (Shard& shard : m_Shards)
        std::free(shard.table);
}

namespace
{
// Blocks are at least 16-byte aligned: the granule number of the address.
uint64_t Granule(const void* ptr)
{
    return reinterpret_cast<uintptr_t>(ptr) >> 4;
}
} // namespace

// Shards and slots follow the address, so that blocks made one after another
// (which the system heap places side by side) share the registry's cache
// lines: a shard per 1 MiB stretch, in turn, and inside it the granule
// folded with the stretch number so that stretches that share a shard do not
// pile onto the same slots.
IphoneNewLabelAllocator::Shard& IphoneNewLabelAllocator::ShardOf(const void* ptr) const
{
    return m_Shards[(Granule(ptr) >> 16) % kShardCount];
}

void IphoneNewLabelAllocator::Shard::Lock() const
{
    while (locked.exchange(true, std::memory_order_acquire))
        while (locked.load(std::memory_order_relaxed))
            SpinWaitPause();
}

size_t IphoneNewLabelAllocator::Shard::Slot(const void* ptr) const
{
    const uint64_t granule = Granule(ptr);
    return static_cast<size_t>(granule ^ (granule >> 16) * 0x9E3779B1u) & (capacity - 1);
}

bool IphoneNewLabelAllocator::Shard::Grow()
{
    const size_t grown = capacity == 0 ? 64 : capacity * 2;
    Entry* fresh = static_cast<Entry*>(std::calloc(grown, sizeof(Entry)));
    if (fresh == nullptr)
        return false;
    Entry* old = table;
    const size_t oldCapacity = capacity;
    table = fresh;
    capacity = grown;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].ptr == nullptr)
            continue;
        size_t s = Slot(old[i].ptr);
        while (table[s].ptr != nullptr)
            s = (s + 1) & (capacity - 1);
        table[s] = old[i];
    }
    std::free(old);
    return true;
}

bool IphoneNewLabelAllocator::Shard::Insert(const void* ptr, size_t size)
{
    // Load factor at most one half keeps the probe runs short.
    if ((count + 1) * 2 > capacity && !Grow())
        return false;
    size_t s = Slot(ptr);
    while (table[s].ptr != nullptr)
        s = (s + 1) & (capacity - 1);
    table[s] = {ptr, size};
    ++count;
    return true;
}

bool IphoneNewLabelAllocator::Shard::Find(const void* ptr, size_t* size) const
{
    if (capacity == 0 || ptr == nullptr)
        return false;
    for (size_t s = Slot(ptr);; s = (s + 1) & (capacity - 1))
    {
        if (table[s].ptr == nullptr)
            return false;
        if (table[s].ptr == ptr)
        {
            if (size != nullptr)
                *size = table[s].size;
            return true;
        }
    }
}

bool IphoneNewLabelAllocator::Shard::Erase(const void* ptr, size_t* size)
{
    if (capacity == 0 || ptr == nullptr)
        return false;
    const size_t mask = capacity - 1;
    size_t s = Slot(ptr);
    while (table[s].ptr != ptr)
    {
        if (table[s].ptr == nullptr)
            return false;
        s = (s + 1) & mask;
    }
    if (size != nullptr)
        *size = table[s].size;
    // Backward-shift deletion: pull later entries of the run into the hole
    // when their home slot does not lie between the hole and them.
    size_t hole = s;
    for (size_t next = (hole + 1) & mask; table[next].ptr != nullptr; next = (next + 1) & mask)
    {
        const size_t home = Slot(table[next].ptr);
        const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange)
        {
            table[hole] = table[next];
            hole = next;
        }
    }
    table[hole] = {nullptr, 0};
    --count;
    return true;
}

namespace
{
// The system heap's own alignment serves without posix_memalign.
constexpr int kHeapAlignment = alignof(std::max_align_t);

void* SystemAllocate(size_t size, int alignment)
{
    if (alignment <= kHeapAlignment)
        return std::malloc(size);
    void* ptr = nullptr;
    return posix_memalign(&ptr, static_cast<size_t>(alignment), size) == 0 ? ptr : nullptr;
}
} // namespace

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* ptr = SystemAllocate(size, alignment);
    if (ptr == nullptr)
        return nullptr;
    Shard& shard = ShardOf(ptr);
    shard.Lock();
    const bool inserted = shard.Insert(ptr, size);
    shard.Unlock();
    if (!inserted)
    {
        std::free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    Shard& oldShard = ShardOf(ptr);
    size_t oldSize = 0;
    oldShard.Lock();
    const bool known = oldShard.Find(ptr, &oldSize);
    oldShard.Unlock();
    if (!known)
        return nullptr;
    if (size == 0)
    {
        // As realloc to 0 bytes: the block is freed.
        Deallocate(ptr);
        return nullptr;
    }
    void* result = nullptr;
    if (alignment > kHeapAlignment)
    {
        result = SystemAllocate(size, alignment);
        if (result == nullptr)
            return nullptr;
        std::memcpy(result, ptr, oldSize < size ? oldSize : size);
        Deallocate(ptr);
    }
    else
    {
        // Out of the registry first: realloc may hand the address out again.
        // On failure the block is unchanged and goes back in (its slot was
        // just freed, so that cannot fail).
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        oldShard.Lock();
        oldShard.Erase(ptr, nullptr);
        oldShard.Unlock();
        result = std::realloc(ptr, size);
        if (result == nullptr)
        {
            oldShard.Lock();
            oldShard.Insert(reinterpret_cast<const void*>(address), oldSize);
            oldShard.Unlock();
            return nullptr;
        }
    }
    Shard& shard = ShardOf(result);
    shard.Lock();
    const bool inserted = shard.Insert(result, size);
    shard.Unlock();
    if (!inserted)
    {
        // Only when the registry cannot grow; an unregistered block could not
        // be freed safely later.
        std::free(result);
        return nullptr;
    }
    return result;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    Shard& shard = ShardOf(ptr);
    shard.Lock();
    shard.Erase(ptr, nullptr);
    shard.Unlock();
    std::free(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    Shard& shard = ShardOf(ptr);
    shard.Lock();
    const bool erased = shard.Erase(ptr, nullptr);
    shard.Unlock();
    if (erased)
        std::free(ptr);
    return erased;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    const Shard& shard = ShardOf(ptr);
    shard.Lock();
    const bool found = shard.Find(ptr, nullptr);
    shard.Unlock();
    return found;
}

size_t IphoneNewLabelAllocator::GetBlockSize(const void* ptr) const
{
    const Shard& shard = ShardOf(ptr);
    size_t size = 0;
    shard.Lock();
    shard.Find(ptr, &size);
    shard.Unlock();
    return size;
}
