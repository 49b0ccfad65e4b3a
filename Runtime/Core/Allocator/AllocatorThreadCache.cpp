#include "Runtime/Core/Allocator/AllocatorThreadCache.h"

#include "Runtime/Core/Threads/SpinWaitPause.h"

#include <cstdlib>
#include <new>

namespace AllocatorThreadCaches
{
__thread Slot t_Slots[kSlotCount];
} // namespace AllocatorThreadCaches

namespace
{
using AllocatorThreadCaches::Slot;
using AllocatorThreadCaches::t_Slots;

std::atomic<bool> g_LifetimeLock{false};

struct SlotCleaner
{
    ~SlotCleaner()
    {
        for (Slot& slot : t_Slots)
        {
            AllocatorThreadCache* cache = slot.cache;
            if (cache == nullptr)
                continue;
            slot = Slot{0, nullptr};
            AllocatorThreadCaches::LockLifetimes();
            if (void* owner = cache->owner.load(std::memory_order_acquire))
                cache->release(owner, cache);
            AllocatorThreadCaches::UnlockLifetimes();
            AllocatorThreadCaches::Unreference(cache);
        }
    }
};
thread_local SlotCleaner t_Cleaner;
} // namespace

namespace AllocatorThreadCaches
{
AllocatorThreadCache* FindElsewhere(int ownerIdentifier)
{
    for (const Slot& slot : t_Slots)
        if (slot.ownerIdentifier == ownerIdentifier)
            return slot.cache;
    return nullptr;
}

AllocatorThreadCache* Create(void* owner, int ownerIdentifier, AllocatorThreadCache::ReleaseFunction release)
{
    (void)&t_Cleaner; // constructs the cleaner, which runs when the thread ends
    Slot* free = nullptr;
    for (Slot& slot : t_Slots)
    {
        // A record whose allocator let go is only waiting for this thread.
        if (slot.cache != nullptr && slot.cache->owner.load(std::memory_order_acquire) == nullptr)
        {
            Unreference(slot.cache);
            slot = Slot{0, nullptr};
        }
        if (slot.cache == nullptr && free == nullptr)
            free = &slot;
    }
    if (t_Slots[PreferredSlot(ownerIdentifier)].cache == nullptr)
        free = &t_Slots[PreferredSlot(ownerIdentifier)];
    if (free == nullptr)
        return nullptr;
    void* memory = std::aligned_alloc(alignof(AllocatorThreadCache), sizeof(AllocatorThreadCache));
    if (memory == nullptr)
        return nullptr;
    AllocatorThreadCache* cache = new (memory) AllocatorThreadCache();
    cache->ownerIdentifier = ownerIdentifier;
    cache->owner.store(owner, std::memory_order_release);
    cache->release = release;
    *free = Slot{ownerIdentifier, cache};
    return cache;
}

void Forget(int ownerIdentifier)
{
    for (Slot& slot : t_Slots)
    {
        if (slot.ownerIdentifier == ownerIdentifier && slot.cache != nullptr)
        {
            AllocatorThreadCache* cache = slot.cache;
            slot = Slot{0, nullptr};
            Unreference(cache);
            return;
        }
    }
}

void Unreference(AllocatorThreadCache* cache)
{
    if (cache->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        cache->~AllocatorThreadCache();
        std::free(cache);
    }
}

void LockLifetimes()
{
    while (g_LifetimeLock.exchange(true, std::memory_order_acquire))
        SpinWaitPause();
}

void UnlockLifetimes()
{
    g_LifetimeLock.store(false, std::memory_order_release);
}
} // namespace AllocatorThreadCaches
