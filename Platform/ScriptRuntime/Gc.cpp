// The collector: Boehm GC built for threads. Everything that includes gc.h
// lives in this file and Liveness.cpp.
#define GC_THREADS
#include <gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Internal.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace srt
{
struct Thread
{
    pthread_t id;
    bool registeredWithCollector;
};

namespace internal
{
namespace
{
pthread_t g_MainThread;
std::atomic<bool> g_HaveMainThread{false};
thread_local Thread* t_Thread = nullptr;
thread_local int t_FinalizerDepth = 0;

// Small objects come from per-thread free lists of cleared objects, refilled a
// heap block at a time. The lists live in uncollectable, scanned memory and
// link their objects through the first word, so every object on them stays
// allocated until it is handed out; a detaching thread drops its lists. (The
// collector runs non-incremental: list updates need no dirty-page bookkeeping.)
struct FreeLists
{
    void* lists[2][GC_TINY_FREELISTS]; // [holds references][granules]
};
thread_local FreeLists* t_FreeLists = nullptr;
// Managed allocations of this thread, for tests that count them.
thread_local uint64_t t_AllocationCount = 0;

// Pointer-free objects get a kind of their own: cleared by the collector like
// its NORMAL kind, so they need no clearing here, but scanned only in the
// first word (the class record, or the free-list link while unused).
int g_PointerFreeKind = GC_I_PTRFREE;
// One byte more per object while interior pointers count, as GC_MALLOC does:
// a pointer just past an object's end must keep that object, not the next one.
size_t g_ExtraBytes = 1;

void* ReturnNullOnOom(size_t)
{
    return nullptr;
}

// Called by the collector from C code: nothing may unwind out of here.
void FinalizerTrampoline(void* object, void*)
{
    auto* o = static_cast<Object*>(object);
    try
    {
        if (o->klass != nullptr && o->klass->finalizer != nullptr)
            o->klass->finalizer(o);
    }
    catch (...)
    {
        ReportUnhandledException(CurrentExceptionToManaged());
    }
}
} // namespace

void GcStart()
{
    // Finalizers run only when the runtime pumps them, on the main thread.
    GC_set_finalize_on_demand(1);
    GC_INIT();
    GC_allow_register_threads();
    GC_set_oom_fn(&ReturnNullOnOom);
    g_PointerFreeKind = static_cast<int>(GC_new_kind(GC_new_free_list(), GC_DS_LENGTH | sizeof(void*), 0, 1));
    g_ExtraBytes = GC_get_all_interior_pointers() != 0 ? 1 : 0;
    // Room to allocate before the first collections: a tiny heap would collect
    // every few hundred kilobytes of short-lived script garbage.
    GC_expand_hp(32u << 20);
#ifdef KAVEL_SANITIZER_TSAN
    // ThreadSanitizer holds back the signals that stop the world, so threaded
    // runs would hang in the first collection: there is none under it.
    GC_disable();
#endif
    g_MainThread = pthread_self();
    g_HaveMainThread.store(true, std::memory_order_release);
}

void* GcAllocate(size_t bytes, bool hasReferences)
{
    ++t_AllocationCount;
    int kind = hasReferences ? GC_I_NORMAL : g_PointerFreeKind;
    size_t granules = (bytes + g_ExtraBytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    FreeLists* fl = t_FreeLists;
    if (granules >= GC_TINY_FREELISTS || fl == nullptr)
        return GC_generic_malloc(bytes, kind); // cleared by the collector
    void** list = &fl->lists[hasReferences ? 1 : 0][granules];
    void* p = *list;
    if (p == nullptr)
    {
        GC_generic_malloc_many(granules * GC_GRANULE_BYTES, kind, list);
        p = *list;
        if (p == nullptr)
            return nullptr;
    }
    *list = *static_cast<void**>(p);
    *static_cast<void**>(p) = nullptr; // the link; the rest is cleared already
    return p;
}

void* GcAllocateUncleared(size_t bytes)
{
    ++t_AllocationCount;
    return GC_MALLOC_ATOMIC(bytes);
}

void* GcAllocateRooted(size_t bytes)
{
    return GC_MALLOC_UNCOLLECTABLE(bytes);
}

void GcRegisterFinalizer(Object* object)
{
    GC_register_finalizer_no_order(object, &FinalizerTrampoline, nullptr, nullptr, nullptr);
}

void AttachMainThread()
{
    ThreadAttach(GetDomain());
}
} // namespace internal

using namespace internal;

bool IsMainThread()
{
    return g_HaveMainThread.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_MainThread) != 0;
}

// ---- Threads ------------------------------------------------------------------

Thread* ThreadCurrent()
{
    return t_Thread;
}

Thread* ThreadAttach(Domain*)
{
    if (t_Thread != nullptr)
        return t_Thread;
    if (!IsRunning())
        return nullptr;
    auto* t = new Thread{pthread_self(), false};
    GC_stack_base base;
    if (GC_get_stack_base(&base) == GC_SUCCESS)
        t->registeredWithCollector = GC_register_my_thread(&base) == GC_SUCCESS; // GC_DUPLICATE: known already
    // Without lists (no memory for them) allocation takes the collector's slower path.
    t_FreeLists = static_cast<FreeLists*>(GC_MALLOC_UNCOLLECTABLE(sizeof(FreeLists)));
    t_Thread = t;
    return t;
}

void ThreadDetach(Thread* thread)
{
    // Only the calling thread can leave the collector's thread list.
    if (thread == nullptr || thread != t_Thread)
        return;
    // The objects left on the lists become garbage.
    FreeLists* lists = t_FreeLists;
    t_FreeLists = nullptr;
    GC_FREE(lists);
    if (thread->registeredWithCollector)
        GC_unregister_my_thread();
    t_Thread = nullptr;
    delete thread;
}

// ---- Collection and finalizers -------------------------------------------------

void GCCollect()
{
    GC_gcollect();
    if (IsMainThread())
        RunPendingFinalizers();
}

void GCSuppressFinalize(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

int RunPendingFinalizers()
{
    // A finalizer that collects would re-enter; the outer pump picks the rest up.
    if (!IsMainThread() || t_FinalizerDepth > 0)
        return 0;
    ++t_FinalizerDepth;
    int count = GC_invoke_finalizers();
    --t_FinalizerDepth;
    return count;
}

size_t GCHeapSize()
{
    return GC_get_heap_size();
}

uint64_t GCAllocationCount()
{
    return internal::t_AllocationCount;
}

// ---- Handles ---------------------------------------------------------------------

namespace
{
// Handle values: ((index + 1) << 1) | weak. Pages never move, so the collector
// may keep the address of a weak slot as a disappearing link.
constexpr uint32_t kPageSlots = 4096;
constexpr uint32_t kMaxPages = 4096;

struct HandleTable
{
    std::mutex mutex;
    std::atomic<Object**> strongPages[kMaxPages] = {}; // uncollectable: scanned, never freed
    std::atomic<uintptr_t*> weakPages[kMaxPages] = {}; // plain memory holding hidden pointers
    uint32_t strongUsed = 0;
    uint32_t weakUsed = 0;
    std::vector<uint32_t> strongFree;
    std::vector<uint32_t> weakFree;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable(); // outlives every user
    return *table;
}

Object** StrongSlot(HandleTable& t, uint32_t index)
{
    Object** page = t.strongPages[index / kPageSlots].load(std::memory_order_acquire);
    return page != nullptr ? &page[index % kPageSlots] : nullptr;
}

uintptr_t* WeakSlot(HandleTable& t, uint32_t index)
{
    uintptr_t* page = t.weakPages[index / kPageSlots].load(std::memory_order_acquire);
    return page != nullptr ? &page[index % kPageSlots] : nullptr;
}

// Takes a free index, adding a page when needed; UINT32_MAX when the table is full.
template <class P, class Alloc>
uint32_t TakeIndex(std::vector<uint32_t>& freeList, uint32_t& used, std::atomic<P*>* pages, Alloc alloc)
{
    if (!freeList.empty())
    {
        uint32_t index = freeList.back();
        freeList.pop_back();
        return index;
    }
    if (used >= kPageSlots * kMaxPages)
        return UINT32_MAX;
    uint32_t page = used / kPageSlots;
    if (pages[page].load(std::memory_order_relaxed) == nullptr)
    {
        P* memory = alloc();
        if (memory == nullptr)
            return UINT32_MAX;
        pages[page].store(memory, std::memory_order_release);
    }
    return used++;
}

struct WeakRead
{
    uintptr_t* slot;
    Object* result;
};

void* ReadWeakLocked(void* data)
{
    auto* r = static_cast<WeakRead*>(data);
    uintptr_t hidden = std::atomic_ref<uintptr_t>(*r->slot).load(std::memory_order_relaxed);
    r->result = hidden != 0 ? static_cast<Object*>(GC_REVEAL_POINTER(hidden)) : nullptr;
    return nullptr;
}
} // namespace

uint32_t GCHandleNew(Object* object, bool)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index =
        TakeIndex(t.strongFree, t.strongUsed, t.strongPages,
                  []() { return static_cast<Object**>(GC_MALLOC_UNCOLLECTABLE(kPageSlots * sizeof(Object*))); });
    if (index == UINT32_MAX)
        return 0;
    std::atomic_ref<Object*>(*StrongSlot(t, index)).store(object, std::memory_order_release);
    return (index + 1) << 1;
}

uint32_t GCHandleNewWeak(Object* object)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index = TakeIndex(t.weakFree, t.weakUsed, t.weakPages,
                               []() { return static_cast<uintptr_t*>(std::calloc(kPageSlots, sizeof(uintptr_t))); });
    if (index == UINT32_MAX)
        return 0;
    uintptr_t* slot = WeakSlot(t, index);
    if (object != nullptr)
    {
        *slot = GC_HIDE_POINTER(object);
        GC_general_register_disappearing_link(reinterpret_cast<void**>(slot), object);
    }
    return ((index + 1) << 1) | 1u;
}

Object* GCHandleGetTarget(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    HandleTable& t = Handles();
    uint32_t index = (handle >> 1) - 1;
    if ((handle & 1u) == 0)
    {
        Object** slot = StrongSlot(t, index);
        return slot != nullptr ? std::atomic_ref<Object*>(*slot).load(std::memory_order_acquire) : nullptr;
    }
    uintptr_t* slot = WeakSlot(t, index);
    if (slot == nullptr)
        return nullptr;
    // The collector clears the link under its allocation lock; read under it too.
    WeakRead read{slot, nullptr};
    GC_call_with_alloc_lock(&ReadWeakLocked, &read);
    return read.result;
}

void GCHandleFree(uint32_t handle)
{
    if (handle == 0)
        return;
    HandleTable& t = Handles();
    uint32_t index = (handle >> 1) - 1;
    std::lock_guard<std::mutex> lock(t.mutex);
    if ((handle & 1u) == 0)
    {
        Object** slot = StrongSlot(t, index);
        if (slot == nullptr || index >= t.strongUsed)
            return;
        std::atomic_ref<Object*>(*slot).store(nullptr, std::memory_order_release);
        t.strongFree.push_back(index);
    }
    else
    {
        uintptr_t* slot = WeakSlot(t, index);
        if (slot == nullptr || index >= t.weakUsed)
            return;
        GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
        *slot = 0;
        t.weakFree.push_back(index);
    }
}
} // namespace srt

namespace srt
{
void FreeCoroutineFrame(void* frame) noexcept
{
    GC_FREE(frame);
}
} // namespace srt
