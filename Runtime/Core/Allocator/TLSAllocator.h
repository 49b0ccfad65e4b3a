#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

// The front of the per-thread allocators: each thread that attached one gets
// served by its own, found through a thread-local pointer without locking.
// Only one instance may exist, since the thread-local pointer is process-wide.
template <class UnderlyingAllocator> class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Null when the calling thread has no allocator of its own.
    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;
    bool IsUsableOnThisThread() const override;
    bool CheckIntegrity() override { return true; }

    // Sums over the attached threads' allocators.
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;

    // Takes ownership of the calling thread's allocator (made with label Manager).
    void AttachThread(BaseAllocator* threadAllocator) override;
    // Destroys the calling thread's allocator and frees it with label Manager.
    void DetachThread() override;
    void AdvanceFrame(bool checkLeaks) override;

    UnderlyingAllocator* GetThreadAllocator() const;

private:
    template <class Getter> size_t Sum(Getter getter) const;

    UnderlyingAllocator* m_ThreadAllocators[kMaxThreads] = {};
    mutable Mutex m_SlotMutex;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
