/*
 * Forwards each call to the allocator the calling thread attached, through a thread-local pointer
 * and without a lock. A second record of the same allocators, the slot table under a mutex, exists
 * so that the byte counts can be summed across threads. AttachThread fills both and DetachThread
 * clears both before it destroys the allocator. A thread with nothing attached gets null, false or
 * zero.
 */
#include "Runtime/Core/Allocator/TLSAllocator.h"

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// The calling thread's allocator. Constant-initialized, so it is usable from
// the first allocation of every thread on.
thread_local BaseAllocator* t_ThreadAllocator = nullptr;
// Counts live instances, so a new one may follow once the former is destroyed.
std::atomic<int> g_TLSAllocatorInstances{0};
} // namespace

template <class T> TLSAllocator<T>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // The old value is tested, so the first instance sees 0. A further one is reported but still
    // constructed.
    if (g_TLSAllocatorInstances.fetch_add(1, std::memory_order_relaxed) != 0)
        LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", __LINE__,
                   kLogModeError);
}

template <class T> TLSAllocator<T>::~TLSAllocator()
{
    g_TLSAllocatorInstances.fetch_sub(1, std::memory_order_relaxed);
}

template <class T> T* TLSAllocator<T>::GetThreadAllocator() const
{
    // The cast is unchecked: whatever is passed to AttachThread must really be a T.
    return static_cast<T*>(t_ThreadAllocator);
}

template <class T> void* TLSAllocator<T>::Allocate(size_t size, int alignment)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template <class T> void* TLSAllocator<T>::Reallocate(void* ptr, size_t size, int alignment)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Reallocate(ptr, size, alignment) : nullptr;
}

template <class T> void TLSAllocator<T>::Deallocate(void* ptr)
{
    if (T* allocator = GetThreadAllocator())
        allocator->Deallocate(ptr);
}

template <class T> bool TLSAllocator<T>::TryDeallocate(void* ptr)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->TryDeallocate(ptr);
}

template <class T> bool TLSAllocator<T>::Contains(const void* ptr) const
{
    T* allocator = GetThreadAllocator();
    // Asks just the calling thread's allocator, so a pointer from another thread's block is not
    // found here.
    return allocator != nullptr && allocator->Contains(ptr);
}

template <class T> size_t TLSAllocator<T>::GetBlockSize(const void* ptr) const
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->GetBlockSize(ptr) : 0;
}

template <class T> bool TLSAllocator<T>::IsUsableOnThisThread() const
{
    return GetThreadAllocator() != nullptr;
}

template <class T> template <class Getter> size_t TLSAllocator<T>::Sum(Getter getter) const
{
    // Held over the whole sum, so DetachThread cannot clear a slot and destroy its allocator while
    // the getter reads it.
    Mutex::AutoLock lock(m_SlotMutex);
    size_t total = 0;
    for (T* allocator : m_ThreadAllocators)
        if (allocator != nullptr)
            total += getter(allocator);
    return total;
}

template <class T> size_t TLSAllocator<T>::GetUsedBytes() const
{
    return Sum([](T* a) { return a->GetUsedBytes(); });
}

template <class T> size_t TLSAllocator<T>::GetReservedBytes() const
{
    return Sum([](T* a) { return a->GetReservedBytes(); });
}

template <class T> size_t TLSAllocator<T>::GetOverheadBytes() const
{
    return Sum([](T* a) { return a->GetOverheadBytes(); });
}

template <class T> void TLSAllocator<T>::AttachThread(BaseAllocator* threadAllocator)
{
    // Needs no lock, as no other thread sees this variable; the mutex is for the shared table.
    t_ThreadAllocator = threadAllocator;
    Mutex::AutoLock lock(m_SlotMutex);
    // With every slot taken the thread is still served, but left out of the sums.
    for (T*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = static_cast<T*>(threadAllocator);
            break;
        }
    }
}

template <class T> void TLSAllocator<T>::DetachThread()
{
    T* allocator = GetThreadAllocator();
    if (allocator == nullptr)
        return;
    // Cleared first, so that nothing called during the teardown can reach the dying allocator
    // through this front.
    t_ThreadAllocator = nullptr;
    {
        // This scope ends before the destructor runs. By then no slot names the allocator, so Sum
        // cannot meet it, and the mutex is not held during the free.
        Mutex::AutoLock lock(m_SlotMutex);
        for (T*& slot : m_ThreadAllocators)
            if (slot == allocator)
                slot = nullptr;
    }
    // The destructor and the release of the memory are separate steps because the object lives in
    // labelled memory, not in memory from new.
    allocator->~T();
    FreeWithLabel(allocator, kMemManager);
}

template <class T> void TLSAllocator<T>::AdvanceFrame(bool checkLeaks)
{
    // Advances the calling thread's allocator only, so each attached thread has to make this call
    // itself.
    if (T* allocator = GetThreadAllocator())
        allocator->AdvanceFrame(checkLeaks);
}

// The member bodies are visible only here, so this line generates the code that the header's
// extern template declaration refers to. Another underlying type would need its own pair.
template class TLSAllocator<StackAllocator>;
