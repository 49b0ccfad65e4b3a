#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"

#include <atomic>

// The allocator of the NewDelete label (the global operators new and delete):
// plain system heap calls. It keeps a registry of the blocks it handed out,
// since the system heap cannot safely say whether a foreign or interior
// pointer is one of its blocks; the registry answers Contains and the sizes.
// The registry is split by address into shards, each behind its own short
// spin lock, so that threads allocating at once rarely meet.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // Looks the block up and frees it in one pass.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The size that was asked for.
    size_t GetBlockSize(const void* ptr) const override;

private:
    struct Entry
    {
        const void* ptr;
        size_t size;
    };

    // Open addressing with linear probing over system-heap memory (the
    // registry must not allocate through the operators it serves).
    struct alignas(64) Shard
    {
        Entry* table = nullptr;
        size_t capacity = 0; // a power of two, or 0
        size_t count = 0;
        mutable std::atomic<bool> locked{false};

        void Lock() const;
        void Unlock() const { locked.store(false, std::memory_order_release); }
        bool Insert(const void* ptr, size_t size);
        bool Find(const void* ptr, size_t* size) const;
        bool Erase(const void* ptr, size_t* size);
        bool Grow();
        size_t Slot(const void* ptr) const;
    };
    static constexpr size_t kShardCount = 64;
    Shard& ShardOf(const void* ptr) const;

    mutable Shard m_Shards[kShardCount];
};
