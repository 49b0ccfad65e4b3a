#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>

class BaseAllocator;
class StackAllocator;
struct LowLevelAllocator;
template <class UnderlyingAllocator> class TLSAllocator;
template <class LLAlloc> class KavelDefaultAllocator;

// The single registry that turns a label into the allocator that serves it.
// It and its allocators live in a static arena, so it works before any heap
// exists and is never destroyed. The label table, the allocator list and the
// flags change only at start-up and shutdown on the main thread, while no
// other thread allocates.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kCustomSlotCount = 512;
    static constexpr MemLabelId kFirstCustomLabel = kMemLabelCount;

    MemoryManager();

    // The manager, or null before its first use.
    static MemoryManager* GetIfCreated() { return s_Instance.load(std::memory_order_acquire); }

    // The default allocator, with its per-thread caches, that serves a
    // regular label 4-125: the label's own allocator, or the NewDelete
    // allocator's inner one. Null for every other label 0-125 and while the
    // allocators are not active. The entry points' common path (MemoryFastPath.h) goes straight to it.
    using CachingAllocator = KavelDefaultAllocator<LowLevelAllocator>;
    CachingAllocator* GetCachingAllocator(MemLabelId label) const { return m_CachingAllocators[label]; }

    void* Allocate(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                     int line);
    void Deallocate(void* ptr, MemLabelId label);

    // The table entry for 0-125; for a custom label its slot's allocator, or
    // null when the slot is free (and for any other label).
    BaseAllocator* GetAllocator(MemLabelId label) const;
    // The owner search: list, fallback, custom slots, thread-local allocator.
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);

    // Gives the calling thread its temporary stack allocator of the given size
    // (on the main thread the first time, also builds the default allocators).
    void ThreadInitialize(size_t tempAllocatorBlockSize);
    // Takes it away again; on the main thread tears all allocators down.
    void ThreadCleanup();
    // AdvanceFrame on every registered allocator, in list order.
    void FrameMaintenance(bool checkLeaks);
    // AdvanceFrame(false) on the calling thread's temporary allocator only.
    void ThreadFrameMaintenance();

    void ReportOutOfMemory(size_t size, int alignment, MemLabelId label, int line, const char* file);

    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    bool AreAllocatorsActive() const { return m_AllocatorsActive.load(std::memory_order_acquire); }
    // Temporary-label allocations made while the allocators were not active
    // (kept for the record only).
    int GetInactiveTempAllocationCount() const { return m_InactiveTempAllocations.load(std::memory_order_relaxed); }

private:
    static std::atomic<MemoryManager*> s_Instance;
    friend MemoryManager& GetMemoryManager();
    static MemoryManager& Create();
    // The entry points' general paths, behind MemoryFastPath.h.
    friend void* MallocWithLabelGeneral(size_t, int, MemLabelId, uint32_t, const char*, int);
    friend void FreeWithLabelGeneral(void*, MemLabelId);

    void* AllocateInline(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void DeallocateInline(void* ptr, MemLabelId label);
    // Allocate for every request that is not a small one of a named regular label.
    void* AllocateGeneral(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void DeallocateGeneral(void* ptr, MemLabelId label);
    void InitializeMainThread();
    void InitializeDefaultAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    BaseAllocator* ResolveAllocator(MemLabelId label) const;
    void FreeByOwnerSearch(void* ptr, bool regularLabel);
    bool IsTemporaryAllocator(const BaseAllocator* allocator) const;

    int m_AllocatorCount = 0;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    std::atomic<bool> m_ThreadsSetUp{false};
    std::atomic<bool> m_AllocatorsActive{false};
    TLSAllocator<StackAllocator>* m_TempAllocator = nullptr;
    BaseAllocator* m_FallbackAllocator = nullptr;
    std::atomic<int> m_InactiveTempAllocations{0};
    mutable Mutex m_CustomSlotMutex;
    // Free slots hold the index of the next free slot (<= 512, the list
    // starting at slot 0); an occupied slot holds its allocator's address.
    // Nothing registers a custom allocator, so every slot stays free.
    uintptr_t m_CustomSlots[kCustomSlotCount];
    BaseAllocator* m_LabelAllocators[kMemLabelCount] = {};
    CachingAllocator* m_CachingAllocators[kMemLabelCount] = {};
};

MemoryManager& GetMemoryManager();
