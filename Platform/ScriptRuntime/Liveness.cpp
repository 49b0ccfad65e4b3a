// The liveness scan: which managed objects of a class are reachable from given
// roots and from the statics. The world is stopped for the whole scan, so the
// scan's own memory comes from mmap (another thread may be stopped inside
// malloc) and the classes and statics are listed before the world stops.
#define GC_THREADS
#include <gc.h>

#include "Platform/ScriptRuntime/Internal.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace srt
{
namespace
{
// A growable array of words in mmap'ed memory.
struct WordStack
{
    uintptr_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    bool Push(uintptr_t w)
    {
        if (size == capacity && !Grow())
            return false;
        data[size++] = w;
        return true;
    }
    // Starts at 4096 words and then doubles. The old mapping is released only after its words are
    // copied, and a failed mmap leaves the stack as it was.
    bool Grow()
    {
        size_t bigger = capacity == 0 ? 4096 : capacity * 2;
        void* p = mmap(nullptr, bigger * sizeof(uintptr_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        if (data != nullptr)
        {
            std::memcpy(p, data, size * sizeof(uintptr_t));
            munmap(data, capacity * sizeof(uintptr_t));
        }
        data = static_cast<uintptr_t*>(p);
        capacity = bigger;
        return true;
    }
    void Release()
    {
        if (data != nullptr)
            munmap(data, capacity * sizeof(uintptr_t));
        data = nullptr;
        size = capacity = 0;
    }
};

// An open-addressing set of non-zero words in mmap'ed memory.
struct WordSet
{
    uintptr_t* slots = nullptr;
    size_t capacity = 0;
    size_t count = 0;

    // Drops the low four address bits, which differ little between aligned blocks, before mixing
    // the rest.
    static size_t Hash(uintptr_t w) { return static_cast<size_t>((w >> 4) * 0x9E3779B97F4A7C15ull); }

    // True when the word was not in the set before.
    bool Insert(uintptr_t w)
    {
        // Keeps the table at most half full, so the probe below always meets an empty slot and
        // ends. With 8192 slots the 4097th word makes it grow.
        if ((count + 1) * 2 > capacity && !Grow())
            return false;
        // The capacity is a power of two, so the mask wraps the probe around the end of the table.
        size_t mask = capacity - 1;
        for (size_t i = Hash(w) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == w)
                return false;
            if (slots[i] == 0)
            {
                slots[i] = w;
                ++count;
                return true;
            }
        }
    }
    bool Grow()
    {
        size_t bigger = capacity == 0 ? 8192 : capacity * 2;
        void* p = mmap(nullptr, bigger * sizeof(uintptr_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        uintptr_t* old = slots;
        size_t oldCapacity = capacity;
        slots = static_cast<uintptr_t*>(p); // mmap memory is zeroed
        capacity = bigger;
        count = 0;
        // Positions depend on the capacity, so each word is inserted afresh. The doubled table has
        // ample room, so these inserts do not call Grow again.
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i] != 0)
                Insert(old[i]);
        if (old != nullptr)
            munmap(old, oldCapacity * sizeof(uintptr_t));
        return true;
    }
    void Release()
    {
        if (slots != nullptr)
            munmap(slots, capacity * sizeof(uintptr_t));
        slots = nullptr;
        capacity = count = 0;
    }
};

struct StaticRange
{
    const char* begin;
    size_t bytes;
};
} // namespace

// One scan session, from LivenessBegin to LivenessEnd. `visited` lasts for all of it, so an object
// reachable from several roots or statics is reported at most once.
struct LivenessState
{
    const Class* root = nullptr;
    int maxCount = 0;
    int reported = 0;
    LivenessCallback callback = nullptr;
    void* userData = nullptr;
    WorldCallback startWorld = nullptr;
    std::vector<const Class*> classes; // sorted, for binary search
    std::vector<StaticRange> statics;
    WordSet visited;
    WordStack pending;
    // Fixed storage inside the state, so reporting needs no allocation while the world is stopped.
    Object* batch[kLivenessBatchSize];
    int batchCount = 0;
};

namespace
{
bool IsKnownClass(const LivenessState* s, const Class* k)
{
    return std::binary_search(s->classes.begin(), s->classes.end(), k);
}

// A word counts only when it starts a heap block whose first word is a class of the registry.
void Consider(LivenessState* s, uintptr_t word)
{
    // Cheap tests come first: null and words not aligned to 8 bytes cannot be object pointers.
    if (word == 0 || (word & 7) != 0)
        return;
    void* p = reinterpret_cast<void*>(word);
    // The first word is read only after GC_base confirms that a heap block starts here; an
    // arbitrary number could point to unmapped memory.
    if (GC_base(p) != p)
        return;
    if (!IsKnownClass(s, *static_cast<const Class* const*>(p)))
        return;
    // Marked when pushed, not when popped, so cycles end and an object is never pending twice.
    if (s->visited.Insert(word))
        s->pending.Push(word);
}

void ScanRange(LivenessState* s, const char* begin, size_t bytes)
{
    // Goes in whole words and ignores a shorter tail: 20 bytes give two words.
    for (size_t off = 0; off + sizeof(uintptr_t) <= bytes; off += sizeof(uintptr_t))
    {
        uintptr_t w;
        std::memcpy(&w, begin + off, sizeof w);
        Consider(s, w);
    }
}

void Report(LivenessState* s, Object* o)
{
    // A maxCount of zero or less means no limit. Once the limit is reached further objects are
    // dropped, but the scan itself goes on.
    if (s->maxCount > 0 && s->reported >= s->maxCount)
        return;
    s->batch[s->batchCount++] = o;
    ++s->reported;
    if (s->batchCount == kLivenessBatchSize)
    {
        s->callback(s->batch, s->batchCount, s->userData);
        s->batchCount = 0;
    }
}

void ScanBody(LivenessState* s, Object* o)
{
    const Class* k = o->klass;
    const char* base = reinterpret_cast<const char*>(o);
    if (k->kind == ClassKind::Array)
    {
        const Class* e = k->elementClass;
        // Elements without references, such as plain numbers, cannot lead to other objects, so the
        // whole array is skipped.
        if (e->IsValueType() && !e->hasReferences)
            return;
        auto* a = static_cast<ArrayBase*>(o);
        // Elements start at byte 32, after the array header. Ten elements of 8 bytes are scanned
        // as bytes 32 to 111.
        ScanRange(s, base + 32, a->length * e->elementSize);
        return;
    }
    // Fields start at byte 16, and instanceSize counts those first 16 bytes, so they are taken
    // off.
    if (k->hasReferences)
        ScanRange(s, base + 16, k->instanceSize - 16);
    if (k->scanFrame)
    {
        // An enumerator: its coroutine frame holds the locals.
        void* frame;
        std::memcpy(&frame, base + 16, sizeof frame);
        // The frame pointer may lie inside its block, so the block's start is looked up and all of
        // it is scanned. A frame outside the collector's heap gives null and is skipped.
        void* block = frame != nullptr ? GC_base(frame) : nullptr;
        if (block != nullptr)
            ScanRange(s, static_cast<const char*>(block), GC_size(block));
    }
}

void Drain(LivenessState* s)
{
    // An explicit stack replaces recursion, so a long chain of objects cannot exhaust the thread's
    // stack. Objects of other classes are not reported but are still scanned, since they may lead
    // to matching ones.
    while (s->pending.size > 0)
    {
        auto* o = reinterpret_cast<Object*>(s->pending.data[--s->pending.size]);
        if (ClassIsSubclassOf(o->klass, s->root))
            Report(s, o);
        ScanBody(s, o);
    }
}

void StopWorldDefault()
{
    GC_stop_world_external();
}

void StartWorldDefault()
{
    GC_start_world_external();
}
} // namespace

// Returns null, with the world still running, when the class or the callback is missing; the other
// calls accept that null. Otherwise the world stays stopped until LivenessEnd, so the callback
// must not wait for anything a stopped thread may hold.
LivenessState* LivenessBegin(const Class* rootClass, int maxCount, LivenessCallback callback, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld)
{
    if (rootClass == nullptr || callback == nullptr)
        return nullptr;
    auto* s = new LivenessState();
    s->root = rootClass;
    s->maxCount = maxCount;
    s->callback = callback;
    s->userData = userData;
    s->startWorld = startWorld != nullptr ? startWorld : &StartWorldDefault;
    std::vector<const Class*> all = internal::SnapshotClasses();
    s->classes = all;
    std::sort(s->classes.begin(), s->classes.end());
    for (const Class* k : all)
        for (const Field* f : k->fields)
        {
            // Only static fields with real storage are roots; literals are constants.
            if ((f->flags & Static) == 0 || (f->flags & Literal) != 0 || f->staticAddress == nullptr)
                continue;
            const Class* t = f->type->klass;
            // A reference static is a single pointer. A value static is scanned over its full
            // size, and only if it contains references.
            if (!t->IsValueType())
                s->statics.push_back({static_cast<const char*>(f->staticAddress), sizeof(void*)});
            else if (t->hasReferences)
                s->statics.push_back({static_cast<const char*>(f->staticAddress), t->valueSize});
        }
    (stopWorld != nullptr ? stopWorld : &StopWorldDefault)();
    return s;
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    // The root passes the same checks as any scanned word, so one that is already visited adds
    // nothing.
    Consider(state, reinterpret_cast<uintptr_t>(root));
    Drain(state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    // All ranges are queued before draining, so objects shared between statics are scanned once.
    for (const StaticRange& r : state->statics)
        ScanRange(state, r.begin, r.bytes);
    Drain(state);
}

void LivenessEnd(LivenessState* state)
{
    if (state == nullptr)
        return;
    // Delivers the last, partly filled batch while the world is still stopped.
    if (state->batchCount > 0)
        state->callback(state->batch, state->batchCount, state->userData);
    state->visited.Release();
    state->pending.Release();
    // The world starts before the delete, because freeing memory could otherwise wait for an
    // allocator lock held by a stopped thread. The mmap memory above can be released without that
    // lock.
    state->startWorld();
    delete state;
}
} // namespace srt
