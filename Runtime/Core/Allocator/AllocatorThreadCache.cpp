#include "Runtime/Core/Allocator/AllocatorThreadCache.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace AllocatorThreadCaches
{
__thread Slot t_Slots[kSlotCount];
} // namespace AllocatorThreadCaches

namespace
{
using AllocatorThreadCaches::Slot;
using AllocatorThreadCaches::t_Slots;

// A thread that ends holds it while it waits for its allocator's lock, which
// busy threads hold often; threads ending beside it (a pool shutting down)
// sleep rather than spin on it. Constant-initialised with a trivial
// destructor, so it serves threads that end during static destruction too.
std::mutex g_LifetimeLock;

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
    g_LifetimeLock.lock();
}

void UnlockLifetimes()
{
    g_LifetimeLock.unlock();
}
} // namespace AllocatorThreadCaches
