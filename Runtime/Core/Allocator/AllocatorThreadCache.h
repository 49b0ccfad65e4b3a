#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A thread's cache of freed small blocks for one allocator, and that thread's
// share of the allocator's statistics. Only the owning thread touches the bins
// and writes the shares; the allocator reads the shares and, under its own
// lock, takes the bins back. A record lives until both the thread and the
// allocator have let it go.
// Records of different threads sit on cache lines of their own.
struct alignas(64) AllocatorThreadCache
{
    static constexpr int kBinCount = 16; // blocks of 1-256 bytes, 16 bytes a bin
    static constexpr size_t kBinWidth = 16;
    static constexpr size_t kLargestSize = kBinCount * kBinWidth;
    static constexpr uint32_t kBinCapacity = 32;

    // Gives the record back to its allocator when the thread ends.
    using ReleaseFunction = void (*)(void* owner, AllocatorThreadCache* cache);

    std::atomic<int64_t> usedBytes{0};
    std::atomic<int64_t> allocationCount{0};
    void* bins[kBinCount] = {};
    uint32_t binCounts[kBinCount] = {};
    // Misses of an empty bin served one block at a time since the bin last
    // overflowed. Only a run of them has blocks taken ahead: a working set
    // that fits, or that overflows the bin anyway, would just spread over
    // more memory or send the blocks taken ahead back unused.
    uint8_t binMisses[kBinCount] = {};
    static constexpr uint8_t kMissesBeforeRefill = 8;

    // The allocator's address-map leaves last found by this thread (one per
    // 8 KiB stretch, four stretches side by side), each with the key of its
    // stretch and the map version it was found at: frees close to one another
    // skip the walk while no node left the map.
    struct MapMemo
    {
        uintptr_t key = ~uintptr_t(0);
        const void* leaf = nullptr;
        uint32_t version = 0;
    };
    static constexpr int kMapMemoCount = 4;
    MapMemo mapMemos[kMapMemoCount];

    int ownerIdentifier = 0;
    // Cleared (under the process-wide cache lock) once the allocator let go.
    std::atomic<void*> owner{nullptr};
    ReleaseFunction release = nullptr;
    // The allocator's list of its records, under the allocator's lock.
    AllocatorThreadCache* previous = nullptr;
    AllocatorThreadCache* next = nullptr;
    std::atomic<int> references{2};

    static size_t BinOf(size_t size) { return (size - 1) / kBinWidth; }

    // Owner-thread updates of the shares: plain load and store, one writer.
    void AddUsed(int64_t bytes, int64_t count)
    {
        usedBytes.store(usedBytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
        allocationCount.store(allocationCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
};

namespace AllocatorThreadCaches
{
struct Slot
{
    int ownerIdentifier;
    AllocatorThreadCache* cache;
};
constexpr int kSlotCount = 8;
// Plain data with a constant start, so that reading it needs no guard (the
// record's clean-up at thread end is registered when a record is made).
extern __thread Slot t_Slots[kSlotCount];

// Where a record for this allocator is put when that slot is free, so that
// finding it usually takes one look.
inline int PreferredSlot(int ownerIdentifier)
{
    return static_cast<int>(static_cast<unsigned>(ownerIdentifier) % kSlotCount);
}
AllocatorThreadCache* FindElsewhere(int ownerIdentifier);
// The calling thread's record for the allocator with this identifier, or null.
inline AllocatorThreadCache* Find(int ownerIdentifier)
{
    const Slot& preferred = t_Slots[PreferredSlot(ownerIdentifier)];
    if (preferred.ownerIdentifier == ownerIdentifier) [[likely]]
        return preferred.cache;
    return FindElsewhere(ownerIdentifier);
}
// Makes and registers a record for the calling thread (null when the thread
// keeps records for too many live allocators); the caller links it into its
// allocator's list under that allocator's lock.
AllocatorThreadCache* Create(void* owner, int ownerIdentifier, AllocatorThreadCache::ReleaseFunction release);
// Forgets the calling thread's record for this allocator and drops the
// thread's reference (the allocator has already let go of it).
void Forget(int ownerIdentifier);
// Drops one reference; the last frees the record.
void Unreference(AllocatorThreadCache* cache);

// Held while a record changes hands between a thread that ends and its
// allocator's destructor; taken before the allocator's own lock.
void LockLifetimes();
void UnlockLifetimes();
} // namespace AllocatorThreadCaches
