#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

namespace tlsf
{
struct Heap;
}

// A pool heap: requests below a quarter of the pool size are served from
// TLSF heaps inside system-allocated pools; bigger ones are single system
// blocks with the AllocationHeader.h header ("large" blocks). A pool is given
// back to the system as soon as its last allocation is freed.
//
// A freed pool block of up to 4 KiB rests in its pool (up to four of each
// size), and a request of exactly that size at alignment 16 takes it back without
// TLSF's splitting and merging. Resting blocks count as freed in every
// statistic; when TLSF cannot serve a request in a pool, the pool's resting
// blocks go back to TLSF first and the request is tried again, so resting
// never makes a pool or a large block that TLSF alone would not.
template <class LLAlloc> class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Rounded sizes below splitSize use the first pool list, the rest the second.
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    int GetLargeAllocationCount() const;

private:
    // Resting blocks by TLSF block size, 16 bytes a class, up to four of
    // each: kept beside the pool rather than linked through the blocks, so
    // that taking one does not read the block's memory.
    struct RestingBlocks
    {
        static constexpr size_t kClassWidth = 16;
        static constexpr size_t kClassCount = 256;
        static constexpr size_t kLargestSize = kClassCount * kClassWidth;
        static constexpr uint8_t kPerClass = 4;
        uint8_t counts[kClassCount];
        void* blocks[kClassCount][kPerClass];
    };
    struct PoolNode
    {
        PoolNode* previous;
        PoolNode* next;
        tlsf::Heap* heap;
        void* memory;
        uint32_t size;
        uint32_t liveAllocations;
        uint32_t restingCount;
        RestingBlocks resting;
    };
    struct LargeNode
    {
        LargeNode* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };

    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool take) : m_Mutex(take ? &mutex : nullptr)
        {
            if (m_Mutex)
                m_Mutex->Lock();
        }
        ~OptionalLock()
        {
            if (m_Mutex)
                m_Mutex->Unlock();
        }
        OptionalLock(const OptionalLock&) = delete;
        OptionalLock& operator=(const OptionalLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    void PushFront(int list, PoolNode* pool);
    void Unlink(int list, PoolNode* pool);
    PoolNode* FindPool(const void* ptr, int* list) const;
    LargeNode* FindLarge(const void* ptr) const;
    void* AllocateFromPool(PoolNode* pool, size_t size, int alignment);
    void* TakeResting(PoolNode* pool, size_t size, int alignment, size_t* blockSize);
    void ReleaseResting(PoolNode* pool);
    PoolNode* CreatePool(int list, size_t size);
    void DestroyPool(int list, PoolNode* pool);
    void* AllocateLarge(size_t size, int alignment);
    bool LockForQueries() const;

    size_t m_SplitSize;
    PoolNode* m_PoolLists[2] = {nullptr, nullptr};
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeNode* m_LargeAllocations = nullptr;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
