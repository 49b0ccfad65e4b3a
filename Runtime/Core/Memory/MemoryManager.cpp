/*
 * Hands out and takes back memory by label: a label picks an allocator from a table, and a block
 * that the table's choice does not own is traced by asking the allocators in turn. Until the main
 * thread's ThreadInitialize has filled the tables, and again after its ThreadCleanup, the fallback
 * allocator serves all requests. The global entry points try MemoryFastPath first where they can,
 * then an inlined common path, then the general path that covers temporary labels, custom labels
 * and odd sizes. The acquire and release pair on the active flag publishes the tables to other
 * threads.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Allocator/KavelDefaultAllocatorImpl.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryAssert.h"
#include "Runtime/Core/Memory/MemoryFastPath.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if KAVEL_SANITIZER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using DefaultAllocator = KavelDefaultAllocator<LowLevelAllocator>;
using FallbackAllocator = DynamicHeapAllocator<LowLevelAllocator>;
using TempAllocator = TLSAllocator<StackAllocator>;

constexpr size_t kFallbackPoolSize = 0x100000;
constexpr int kTempJobBlockSize = 0x40000;
constexpr int kTempJobMaxBlocks = 64;
// Used twice: as headroom in the overflow test and as the size limit of the common path in
// AllocateInline. A request of 65536 bytes still takes that path, one of 65537 does not, so a
// change here moves both.
constexpr size_t kOverflowMargin = 65536;
constexpr size_t kReportCapacity = 30720;

// The manager and the allocators it builds, carved from one static arena by a
// bump pointer. Sized for exactly that fixed set.
template <class T> constexpr size_t ArenaBytes()
{
    static_assert(alignof(T) <= 64, "arena slots are 64-byte aligned");
    // Rounds up to the next multiple of 64: a 65-byte type takes 128 bytes, a 64-byte type exactly
    // 64. Together with the alignment of g_Arena this keeps each slot on a 64-byte boundary.
    return (sizeof(T) + 63) & ~size_t(63);
}
// Each ArenaNew call made during start-up needs its term in this sum. The four default allocators
// are the general, game object, graphics and profiler ones; adding a fifth without raising the
// count ends in the trap in ArenaNew.
constexpr size_t kArenaSize = ArenaBytes<MemoryManager>() + ArenaBytes<FallbackAllocator>() +
                              4 * ArenaBytes<DefaultAllocator>() + ArenaBytes<ThreadsafeLinearAllocator>() +
                              ArenaBytes<IphoneNewLabelAllocator>() + ArenaBytes<TempAllocator>();
alignas(64) unsigned char g_Arena[kArenaSize];
// Only grows. Nothing gives a slot back, so the set of allocators can be built once per process.
size_t g_ArenaUsed = 0;

template <class T, class... Args> T* ArenaNew(Args&&... args)
{
    const size_t bytes = ArenaBytes<T>();
    // Cannot happen with the fixed allocator set; a trap beats corrupting memory.
    if (g_ArenaUsed + bytes > kArenaSize)
        __builtin_trap();
    void* slot = g_Arena + g_ArenaUsed;
    // Must advance before the constructor runs: MemoryManager's constructor calls ArenaNew itself
    // for the fallback allocator, and would otherwise be given the slot the manager is being built
    // in.
    g_ArenaUsed += bytes;
    return new (slot) T(static_cast<Args&&>(args)...);
}

int RoundAlignment(int alignment)
{
    if (alignment < 1)
        alignment = 1;
    // Setting the low four bits of alignment - 1 and adding 1 rounds up to a multiple of 16: 1
    // gives (0 | 15) + 1 = 16, 16 stays 16, and 17 gives (16 | 15) + 1 = 32.
    return ((alignment - 1) | 15) + 1;
}

// Size 0 becomes 1, the alignment a multiple of 16; false (after the message)
// when size + alignment + 64 KiB would overflow.
bool NormalizeRequest(size_t& size, int& alignment, uint32_t options)
{
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);
    // The limit is subtracted from SIZE_MAX rather than added to size, because the addition could
    // itself wrap. With alignment 16 the largest size let through is SIZE_MAX - 65552.
    if (size > SIZE_MAX - static_cast<size_t>(alignment) - kOverflowMargin)
    {
        // The option only lowers the kind of message; the request fails either way.
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
                   (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarningWithLocation
                                                                      : kLogModeScriptingError);
        return false;
    }
    return true;
}

bool IsRegularLabel(MemLabelId label)
{
    return !IsTempLabel(label);
}

// Appends formatted text to a bounded buffer, cutting what does not fit.
void Append(char* buffer, size_t capacity, size_t& length, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Append(char* buffer, size_t capacity, size_t& length, const char* format, ...)
{
    // Once only the terminator's byte is left, later calls do nothing, so a full report stays a
    // valid string.
    if (length + 1 >= capacity)
        return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer + length, capacity - length, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what it stored. With
    // capacity 4096 and length 4090, a 20-character text stores 5 characters, and the minimum sets
    // length to 4095 instead of 4110. A negative result, an encoding error, leaves length as it
    // was.
    if (written > 0)
        length = std::min(capacity - 1, length + static_cast<size_t>(written));
}
} // namespace

void MemoryAssertFailed(const char* message, const char* file, int line)
{
    std::fprintf(stderr, "Memory rule broken: %s (%s:%d)\n", message, file, line);
    // Flushed by hand because abort is not required to flush open streams.
    std::fflush(stderr);
    std::abort();
}

// Constant-initialised, like the arena and its counter, so a static constructor in another source
// file can ask for the manager before this file's dynamic initialisation.
std::atomic<MemoryManager*> MemoryManager::s_Instance{nullptr};

// The first call happens on the main thread during start-up (static
// constructors included), before any other thread runs.
__attribute__((noinline)) MemoryManager& MemoryManager::Create()
{
    MemoryManager* manager = ArenaNew<MemoryManager>();
    // Published only when the constructor has finished. The release store pairs with the acquire
    // loads in GetMemoryManager and GetIfCreated, so whoever sees the pointer also sees a built
    // manager.
    s_Instance.store(manager, std::memory_order_release);
    return *manager;
}

MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = MemoryManager::s_Instance.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return MemoryManager::Create();
}

namespace
{
inline MemoryManager& Manager()
{
    return GetMemoryManager();
}
} // namespace

MemoryManager::MemoryManager()
{
    // Links all custom slots into the free list: slot 0 holds 1, slot 1 holds 2, and slot 511
    // holds 512, which is one past the last slot and ends the list.
    for (int i = 0; i < kCustomSlotCount; ++i)
        m_CustomSlots[i] = static_cast<uintptr_t>(i + 1);
    m_FallbackAllocator = ArenaNew<FallbackAllocator>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    // With no null entries in the table, a label lookup works before the default allocators exist.
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = m_FallbackAllocator;
}

// The order of registration matters: the owner search and the frame upkeep walk the list forwards,
// and ThreadCleanup destroys it backwards.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount < kMaxAllocators)
        m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::InitializeDefaultAllocators()
{
    BaseAllocator* defaults = ArenaNew<DefaultAllocator>("ALLOC_DEFAULT");
    BaseAllocator* tempJob =
        ArenaNew<ThreadsafeLinearAllocator>(kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB");
    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>();
    BaseAllocator* gameObject = ArenaNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = ArenaNew<DefaultAllocator>("ALLOC_GFX");
    BaseAllocator* profiler = ArenaNew<DefaultAllocator>("ALLOC_PROFILER");
    for (BaseAllocator* allocator : {defaults, tempJob, newDelete, gameObject, gfx, profiler})
        RegisterAllocator(allocator);

    // The blanket assignment has to come first, since the lines after it override single labels.
    // kMemTempOverflow is not overridden, so requests that the thread's stack allocator cannot
    // serve end up in the default allocator.
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = defaults;
    m_LabelAllocators[kMemTempJobAlloc] = tempJob;
    m_LabelAllocators[kMemNewDelete] = newDelete;
    m_LabelAllocators[kMemBaseObject] = gameObject;
    for (MemLabelId label :
         {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_LabelAllocators[label] = gfx;
    for (MemLabelId label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocators[label] = profiler;
    for (int label = kMemRegularLabels; label < kMemLabelCount; ++label)
    {
        BaseAllocator* allocator = m_LabelAllocators[label];
        // The static_cast is valid only for objects built as DefaultAllocator, hence the
        // comparison with exactly those four. The NewDelete allocator is another type and gets its
        // inner allocator below. Temporary labels lie before the loop's start and keep null, even
        // where the label table names a default allocator.
        if (allocator == defaults || allocator == gameObject || allocator == gfx || allocator == profiler)
            m_CachingAllocators[label] = static_cast<DefaultAllocator*>(allocator);
    }
    m_CachingAllocators[kMemNewDelete] = &static_cast<IphoneNewLabelAllocator*>(newDelete)->GetBlocks();
}

// Runs once per process, on the main thread. The temporary allocator must be in place before the
// active flag is set, because the general paths use m_TempAllocator without a null test as soon as
// they see the flag.
void MemoryManager::InitializeMainThread()
{
    InitializeDefaultAllocators();
    TempAllocator* temp = ArenaNew<TempAllocator>("ALLOC_TEMP_THREAD");
    m_TempAllocator = temp;
    m_LabelAllocators[kMemTempAlloc] = temp;
    RegisterAllocator(temp);
    // ThreadCleanup does not reset this flag, so a later ThreadInitialize on the main thread does
    // not build a second set, for which the arena has no room.
    m_ThreadsSetUp.store(true, std::memory_order_release);
    m_AllocatorsActive.store(true, std::memory_order_release);
}

void MemoryManager::ThreadInitialize(size_t tempAllocatorBlockSize)
{
    const bool mainThread = IsMainThread();
    if (mainThread && !m_ThreadsSetUp.load(std::memory_order_acquire))
        InitializeMainThread();
    // Before the main thread's set-up, or after its clean-up, there is nothing
    // to attach to; a thread set up twice keeps its first allocator, whose
    // blocks may still be live.
    if (m_TempAllocator == nullptr || m_TempAllocator->IsUsableOnThisThread())
        return;
    // The stack allocator object itself is an ordinary block under the manager's label, allocated
    // only after the default allocators are active. Failure has already been reported by Allocate;
    // the thread then goes on without a stack allocator, and its TempAlloc requests are served as
    // TempOverflow.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory)
        StackAllocator(tempAllocatorBlockSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_TempAllocator->AttachThread(stack);
}

void MemoryManager::ThreadCleanup()
{
    // Each thread detaches from every registered allocator. For a thread other than the main one
    // that is all; the shared tables stay as they are.
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DetachThread();
    if (!IsMainThread())
        return;

    m_TempAllocator = nullptr;
    // Cleared before the destructors run, so that requests from here on go to the fallback
    // allocator and not to one being torn down.
    m_AllocatorsActive.store(false, std::memory_order_release);
    // They live in the arena: only their destructors run.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = m_FallbackAllocator;
    for (CachingAllocator*& entry : m_CachingAllocators)
        entry = nullptr;
}

void MemoryManager::FrameMaintenance(bool checkLeaks)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->AdvanceFrame(checkLeaks);
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (m_TempAllocator != nullptr)
        m_TempAllocator->AdvanceFrame(false);
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelAllocators[label];
    // Custom labels follow the named ones directly, so the first custom label is slot 0. A free
    // slot, say slot 3 holding 4, is not above 512 and yields null; a larger value is an
    // allocator's address.
    if (label >= kFirstCustomLabel && label < kFirstCustomLabel + kCustomSlotCount)
    {
        Mutex::AutoLock lock(m_CustomSlotMutex);
        const uintptr_t slot = m_CustomSlots[label - kFirstCustomLabel];
        if (slot > static_cast<uintptr_t>(kCustomSlotCount))
            return reinterpret_cast<BaseAllocator*>(slot);
    }
    return nullptr;
}

BaseAllocator* MemoryManager::ResolveAllocator(MemLabelId label) const
{
    BaseAllocator* allocator = GetAllocator(label);
    KAVEL_MEMORY_ASSERT(allocator != nullptr, "memory label without an allocator");
    // In release builds a label without an allocator is served as Default
    // rather than crashing.
    return allocator != nullptr ? allocator : m_LabelAllocators[kMemDefault];
}

bool MemoryManager::IsTemporaryAllocator(const BaseAllocator* allocator) const
{
    // The null test is needed because m_TempAllocator is null before set-up and after clean-up,
    // when a missing owner would compare equal to it. Blocks served as TempOverflow are not
    // recognised here, since they live in the default allocator.
    return allocator != nullptr && (allocator == static_cast<const BaseAllocator*>(m_TempAllocator) ||
                                    allocator == m_LabelAllocators[kMemTempJobAlloc]);
}

// Asks each allocator whether the address is its own; the first that says yes wins. The cost grows
// with the number of allocators and includes a lock for the custom slots, which is why freeing
// tries the label's own allocator first.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsUsableOnThisThread() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_CustomSlotMutex);
        for (uintptr_t slot : m_CustomSlots)
        {
            if (slot <= static_cast<uintptr_t>(kCustomSlotCount))
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(slot);
            if (allocator->Contains(ptr))
                return allocator;
        }
    }
    // The loop above passes over the temporary allocator when it is not usable on this thread;
    // here it is asked without that condition, as the last resort.
    if (m_TempAllocator != nullptr && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

void MemoryManager::FreeByOwnerSearch(void* ptr, bool regularLabel)
{
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    KAVEL_MEMORY_ASSERT(!(regularLabel && IsTemporaryAllocator(owner)),
                        "a temporary-label block was freed with a regular label");
    (void)regularLabel;
    // With no owner found, the block goes to the C heap only while the allocators are active.
    // After shutdown an unowned address may belong to a destroyed allocator, and std::free on it
    // would be undefined behaviour.
    if (owner != nullptr)
        owner->Deallocate(ptr);
    else if (AreAllocatorsActive())
        std::free(ptr);
#if KAVEL_SANITIZER_ASAN
    else
        // A block of an allocator that is gone is left alone on purpose: it
        // is no leak of its owner, who has freed it.
        __lsan_ignore_object(ptr);
#endif
}

void* MemoryManager::Allocate(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                              int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

// Inlined into the global entry points below.
__attribute__((always_inline)) inline void* MemoryManager::AllocateInline(size_t size, int alignment, MemLabelId label,
                                                                          uint32_t options, const char* file, int line)
{
    // The common request first: a small block of a named regular label, at
    // most 16-byte aligned, while the allocators are active. It needs none of
    // the adjustments below (its size is not 0 and cannot overflow, its
    // alignment rounds to 16).
    if (size - 1 < kOverflowMargin && static_cast<unsigned>(alignment) - 1 < 16 &&
        static_cast<unsigned>(label) - kMemRegularLabels < kMemLabelCount - kMemRegularLabels &&
        AreAllocatorsActive()) [[likely]]
    {
        // Calling the caching allocator directly skips the label table. For NewDelete this is the
        // inner allocator, and DeallocateInline makes the same choice, so both sides agree on the
        // owner.
        CachingAllocator* caching = m_CachingAllocators[label];
        void* ptr =
            caching != nullptr ? caching->AllocateDirect(size, 16) : m_LabelAllocators[label]->Allocate(size, 16);
        if (ptr == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, 16, label, line, file);
        return ptr;
    }
    return AllocateGeneral(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateGeneral(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                                     int line)
{
    if (!NormalizeRequest(size, alignment, options))
        return nullptr;

    void* ptr = nullptr;
    if (!AreAllocatorsActive())
    {
        // DeallocateGeneral takes the count down again only if the block is freed while the
        // allocators are still inactive. One freed later stays counted.
        if (IsTempLabel(label))
            m_InactiveTempAllocations.fetch_add(1, std::memory_order_relaxed);
        ptr = m_FallbackAllocator->Allocate(size, alignment);
    }
    else
    {
        MemLabelId served = label;
        if (label == kMemTempAlloc)
        {
            // Null from the stack allocator is not yet a failure: the request is tried once more
            // as TempOverflow. Only served changes; label keeps the caller's value for the
            // out-of-memory report.
            ptr = m_TempAllocator->Allocate(size, alignment);
            served = kMemTempOverflow;
        }
        if (ptr == nullptr)
            ptr = ResolveAllocator(served)->Allocate(size, alignment);
    }
    if (ptr == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    DeallocateInline(ptr, label);
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateInline(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    // A named regular label while the allocators are active: its allocator,
    // then the owner search.
    if (static_cast<unsigned>(label) - kMemRegularLabels < kMemLabelCount - kMemRegularLabels &&
        AreAllocatorsActive()) [[likely]]
    {
        CachingAllocator* caching = m_CachingAllocators[label];
        const bool freed =
            caching != nullptr ? caching->TryDeallocateDirect(ptr) : m_LabelAllocators[label]->TryDeallocate(ptr);
        // Reached, for example, by a block allocated before start-up finished: it came from the
        // fallback allocator, but its label now names another one.
        if (!freed)
            FreeByOwnerSearch(ptr, true);
        return;
    }
    DeallocateGeneral(ptr, label);
}

void MemoryManager::DeallocateGeneral(void* ptr, MemLabelId label)
{
    if (!AreAllocatorsActive())
    {
        if (IsTempLabel(label))
            m_InactiveTempAllocations.fetch_sub(1, std::memory_order_relaxed);
        // Passes false even for a regular label: while the allocators are inactive the TempJob
        // entry is the fallback allocator, so the owner search would take every fallback block for
        // a temporary one and fail its assertion.
        FreeByOwnerSearch(ptr, false);
        return;
    }

    if (IsRegularLabel(label))
    {
        if (!ResolveAllocator(label)->TryDeallocate(ptr))
            FreeByOwnerSearch(ptr, true);
        return;
    }
    if (label == kMemTempAlloc)
    {
        KAVEL_MEMORY_ASSERT(!m_TempAllocator->IsUsableOnThisThread() || m_TempAllocator->Contains(ptr),
                            "a TempAlloc block was freed on another thread or with the wrong label");
        // Mirrors AllocateGeneral: the stack allocator first, and a block it does not own is then
        // treated as TempOverflow.
        if (m_TempAllocator->TryDeallocate(ptr))
            return;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = m_LabelAllocators[label];
    KAVEL_MEMORY_ASSERT(allocator->Contains(ptr), "a block was freed with a temporary label it was not allocated with");
    allocator->Deallocate(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int alignment, MemLabelId label, uint32_t options,
                                const char* file, int line)
{
    // Follows the usual realloc contract: a null block is a plain allocation, size 0 frees and
    // returns null, and a size that overflows returns null with the old block untouched.
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (!NormalizeRequest(size, alignment, options))
        return nullptr;

    void* result = nullptr;
    if (!AreAllocatorsActive())
    {
        result = m_FallbackAllocator->Reallocate(ptr, size, alignment);
    }
    else if (IsTempLabel(label))
    {
        MemLabelId served = label;
        // Only a thread without a stack allocator had its TempAlloc blocks
        // served as TempOverflow; a stack block must never reach another allocator.
        if (label == kMemTempAlloc && !m_TempAllocator->IsUsableOnThisThread())
            served = kMemTempOverflow;
        BaseAllocator* allocator = m_LabelAllocators[served];
        KAVEL_MEMORY_ASSERT(allocator->Contains(ptr),
                            "a block was reallocated with a temporary label it was not allocated with");
        result = allocator->Reallocate(ptr, size, alignment);
    }
    else
    {
        BaseAllocator* allocator = ResolveAllocator(label);
        // The label's own allocator resizes its blocks itself. A block from elsewhere, such as one
        // from the fallback allocator made before start-up, is moved: allocated anew under the
        // label, copied, then freed by its old owner.
        if (allocator->Contains(ptr))
        {
            result = allocator->Reallocate(ptr, size, alignment);
        }
        else
        {
            BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
            KAVEL_MEMORY_ASSERT(owner != nullptr, "reallocation of a block that no allocator owns");
            KAVEL_MEMORY_ASSERT(!IsTemporaryAllocator(owner),
                                "a temporary-label block was reallocated with a regular label");
            if (owner == nullptr)
                return nullptr; // its size is unknown: nothing can be copied safely
            result = Allocate(size, alignment, label, options, file, line);
            if (result == nullptr)
                return nullptr; // already reported; the old block stays valid
            // Read before the block is freed. Copying the smaller of the two sizes keeps both ends
            // in bounds: growing from 64 to 100 bytes copies 64, shrinking from 64 to 40 copies
            // 40.
            const size_t oldSize = owner->GetBlockSize(ptr);
            std::memcpy(result, ptr, oldSize < size ? oldSize : size);
            owner->Deallocate(ptr);
            return result;
        }
    }
    if (result == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return result;
}

void MemoryManager::ReportOutOfMemory(size_t size, int alignment, MemLabelId label, int line, const char* file)
{
    char fallback[4096];
    // The null-on-failure option is vital: without it a failed allocation here would call
    // ReportOutOfMemory again, without end. On failure the report goes into the 4096-byte local
    // buffer and is cut to fit.
    char* text = static_cast<char*>(
        Allocate(kReportCapacity, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    const size_t capacity = text != nullptr ? kReportCapacity : sizeof(fallback);
    char* buffer = text != nullptr ? text : fallback;
    size_t length = 0;
    buffer[0] = '\0';

    Append(buffer, capacity, length, "Could not allocate memory: System out of memory!\n");
    Append(buffer, capacity, length, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, alignment,
           GetMemLabelName(label));
    Append(buffer, capacity, length, "Allocation happend at: Line:%d in %s\n", line, file != nullptr ? file : "");
    Append(buffer, capacity, length, "Memory overview\n\n");
    // Lists registered allocators only. The fallback allocator is not among them, and while the
    // allocators are not set up the overview is empty.
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i];
        Append(buffer, capacity, length, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
               allocator->GetUsedBytes(), allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
    }

    // The text is passed as an argument, not as the format, since file names in it may contain
    // percent signs.
    ConsolePrintf("%s", buffer);
    LogMessage(buffer, 0, "", __LINE__, kLogModeOutOfMemory);
    if (text != nullptr)
        Deallocate(text, kMemTempAlloc);
}

// Kept out of line so that MallocWithLabel stays small; the inlined common path is expanded in
// here instead.
__attribute__((noinline)) void* MallocWithLabelGeneral(size_t size, int alignment, MemLabelId label, uint32_t options,
                                                       const char* file, int line)
{
    return Manager().AllocateInline(size, alignment, label, options, file, line);
}

__attribute__((noinline)) void FreeWithLabelGeneral(void* ptr, MemLabelId label)
{
    Manager().DeallocateInline(ptr, label);
}

void* MallocWithLabel(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    // Null from the fast path can simply mean that the request is not one it handles. The general
    // path starts over and does any reporting.
    if (void* ptr = MemoryFastPath::TryAllocate(size, alignment, label))
        return ptr;
    return MallocWithLabelGeneral(size, alignment, label, options, file, line);
}

void* CallocWithLabel(size_t count, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                      int line)
{
    size_t total;
    // Catches a product that wraps: with a 64-bit size_t, 2^33 elements of 2^31 bytes would give 0
    // and so a tiny block.
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
                   (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarningWithLocation
                                                                      : kLogModeScriptingError);
        return nullptr;
    }
    void* ptr = Manager().Allocate(total, alignment, label, options, file, line);
    // Clears the bytes asked for, not the adjusted size: for a total of 0 the caller gets a block,
    // but nothing in it is cleared.
    if (ptr != nullptr)
        std::memset(ptr, 0, total);
    return ptr;
}

void* ReallocWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                       int line)
{
    return Manager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelId label)
{
    // Null ends here, before the fast path sees it. False from TryFree leaves the block to the
    // general path.
    if (ptr == nullptr || MemoryFastPath::TryFree(ptr, label))
        return;
    FreeWithLabelGeneral(ptr, label);
}

void* NewWithLabel(size_t size, MemLabelId label, int alignment, const char* file, int line)
{
    // Failure is reported by Allocate and then handed on as null; nothing is thrown here.
    return Manager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* ptr, MemLabelId label) noexcept
{
    FreeWithLabel(ptr, label);
}
