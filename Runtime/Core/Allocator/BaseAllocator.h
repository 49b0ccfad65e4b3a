#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The interface every allocator of the memory manager implements. Alignments
// that reach Allocate and Reallocate from the memory manager are multiples of 16.
//
// The statistics are relaxed atomics: each allocator updates them from one
// writer at a time (under its own lock, or from its owning thread), while the
// memory overview may read them from any thread.
class BaseAllocator
{
public:
    // An allocator inside another passes an inner identifier (not 0) and
    // takes no number from the process-wide counter: it only has to differ
    // from every other allocator's.
    explicit BaseAllocator(const char* name, int innerIdentifier = 0);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int alignment) = 0;
    // Null when the block cannot be resized or moved; the old block then stays valid.
    virtual void* Reallocate(void* ptr, size_t size, int alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block when this allocator owns it; answers whether it did.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetBlockSize(const void* ptr) const = 0;

    virtual bool IsUsableOnThisThread() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetReservedBytes() const { return m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetPeakUsedBytes() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetOverheadBytes() const { return m_OverheadBytes.load(std::memory_order_relaxed); }
    virtual int GetAllocationCount() const { return m_AllocationCount.load(std::memory_order_relaxed); }

    // Per-thread allocators: give the calling thread its own allocator, take it away.
    virtual void AttachThread(BaseAllocator* threadAllocator) { (void)threadAllocator; }
    virtual void DetachThread() {}
    // Called once per frame (and at shutdown with checkLeaks set).
    virtual void AdvanceFrame(bool checkLeaks) { (void)checkLeaks; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Single-writer updates: load and store, no read-modify-write.
    static void Add(std::atomic<size_t>& value, size_t delta)
    {
        value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
    static void Sub(std::atomic<size_t>& value, size_t delta)
    {
        value.store(value.load(std::memory_order_relaxed) - delta, std::memory_order_relaxed);
    }
    void AddCount(int delta)
    {
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
    void UpdatePeak()
    {
        const size_t used = m_UsedBytes.load(std::memory_order_relaxed);
        if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(used, std::memory_order_relaxed);
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    std::atomic<int> m_AllocationCount{0};
    std::atomic<size_t> m_UsedBytes{0};
    std::atomic<size_t> m_ReservedBytes{0};
    std::atomic<size_t> m_PeakUsedBytes{0};
    std::atomic<size_t> m_OverheadBytes{0};
};
