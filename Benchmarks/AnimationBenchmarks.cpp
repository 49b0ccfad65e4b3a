// The animation blob allocator beside a plain bump allocator over
// aligned_alloc blocks doing the same work, the converting read of a
// controller constant with and without its stored blob size, the plain read
// of the same controller beside a reference reader laying out the same
// records, the plain and converting reads and the cloning of a clip, choosing and
// firing the events of a looping clip beside a plain loop doing the same lap
// arithmetic and method lookups, and the converting read of a whole clip.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Kinetra/Memory/BlobTransfer.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/AnimationData/ClipData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

namespace
{
struct Request
{
    uint32_t size;
    uint32_t alignment;
};

constexpr size_t kRequests = 10000;

// Built on the first call and then kept, so the three allocator rows work through one list and
// none of them times its making. The fixed seed repeats the sizes of 24 to 64 bytes from run to
// run, and i % 3 gives requests 0, 1 and 2 the alignments 4, 8 and 16.
const std::vector<Request>& Requests()
{
    static const std::vector<Request> requests = []
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> size(24, 64);
        const uint32_t alignments[] = {4, 8, 16};
        std::vector<Request> r(kRequests);
        for (size_t i = 0; i < kRequests; ++i)
            r[i] = Request{size(random), alignments[i % 3]};
        return r;
    }();
    return requests;
}

// Rounds up to a multiple of alignment, which must be a power of two for the mask to work. With p
// 21 and alignment 8, 21 + 7 is 28, and clearing the low three bits gives 24; a p already on a
// multiple comes back unchanged.
uintptr_t AlignUp(uintptr_t p, uintptr_t alignment)
{
    return (p + alignment - 1) & ~(alignment - 1);
}

// Every pointer non-null and aligned as asked: the row did its work.
bool CheckedAll(const std::vector<Request>& requests, void* const* results)
{
    // Null needs its own test: address 0 is a multiple of every alignment, so the remainder alone
    // would let a failed allocation pass.
    for (size_t i = 0; i < requests.size(); ++i)
        if (results[i] == nullptr || reinterpret_cast<uintptr_t>(results[i]) % requests[i].alignment != 0)
            return false;
    return true;
}

void BM_ChainedAllocator(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    bool ok = true;
    for (auto _ : state)
    {
        // The allocator is made and destroyed inside the timed loop, so its whole lifetime is
        // measured, as the reference row also makes and frees its chain on each pass.
        kinetra::memory::ChainedAllocator allocator;
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = allocator.Allocate(requests[i].size, requests[i].alignment);
        benchmark::DoNotOptimize(results.data());
        // The check is part of the timed work here as in the two rows below, which keeps them
        // comparable. Once ok is false, the && skips further checks and the row ends with an
        // error.
        ok = ok && CheckedAll(requests, results.data());
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    // An item is one request, so the reported rate is allocations per second and not passes over
    // the list.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_ChainedAllocator);

// The same bump work: 4096-byte blocks from aligned_alloc (larger when a
// request needs it) chained through their first word, freed at the end.
void BM_ReferenceBumpAllocator(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    // The header holds the link to the next block. At 16 bytes it also leaves the first address
    // behind it on a multiple of 16, the largest alignment in the request list.
    constexpr uintptr_t kBlock = 4096, kHeader = 16;
    bool ok = true;
    for (auto _ : state)
    {
        void* head = nullptr;
        void* tail = nullptr;
        // Both start at 0, so the first request fails the room test below and takes a block
        // without a special case.
        uintptr_t current = 0, end = 0;
        for (size_t i = 0; i < requests.size(); ++i)
        {
            // The worst case with padding: 40 bytes aligned to 16 need 55, whatever current is.
            // Testing this sum means the aligned pointer plus the size cannot pass end, at the
            // price of sometimes leaving a block a few bytes early.
            const uintptr_t needed = requests[i].size + requests[i].alignment - 1;
            if (current + needed > end)
            {
                // The larger size is for requests that no ordinary block could hold. The list here
                // peaks at 64 + 15 = 79 bytes, so every block taken has the ordinary capacity.
                const uintptr_t capacity = needed > kBlock ? AlignUp(needed, 64) : kBlock;
                void* block = std::aligned_alloc(64, capacity + kHeader);
                *static_cast<void**>(block) = nullptr;
                // New blocks are linked behind the tail, and the first one becomes the head. The
                // loop that frees them starts at head, so a block left out of this chain would
                // leak on every pass.
                if (tail != nullptr)
                    *static_cast<void**>(tail) = block;
                else
                    head = block;
                tail = block;
                current = reinterpret_cast<uintptr_t>(block) + kHeader;
                end = current + capacity;
            }
            const uintptr_t p = AlignUp(current, requests[i].alignment);
            results[i] = reinterpret_cast<void*>(p);
            current = p + requests[i].size;
        }
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
        for (void* block = head; block != nullptr;)
        {
            // The link lives inside the block, so it has to be read before the block is freed.
            void* next = *static_cast<void**>(block);
            std::free(block);
            block = next;
        }
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_ReferenceBumpAllocator);
// bench-target: BM_ChainedAllocator <= 1.5x BM_ReferenceBumpAllocator

// Shown beside them without a target: each request from the C heap.
void BM_AlignedAllocOneByOne(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    bool ok = true;
    for (auto _ : state)
    {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 30 bytes
        // aligned to 8 become 32.
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = std::aligned_alloc(requests[i].alignment, AlignUp(requests[i].size, requests[i].alignment));
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
        // The frees belong to the timed pass, since the other two rows also give their memory back
        // inside it.
        for (void* p : results)
            std::free(p);
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_AlignedAllocOneByOne);

// A controller of 100 states, each with two transitions of two conditions and
// a one-node blend tree, stored in the current layout.
const tools::BuiltObject& StoredController(bool withSize)
{
    // The size is the only thing that differs between the two stored controllers, so a difference
    // between the rows reading them comes from that field.
    static const auto build = [](uint32_t size)
    {
        namespace ad = tools::animation;
        ad::ControllerData c;
        // One state is filled in and then copied 100 times into the single state machine, so all
        // states carry equal transitions and the same one-leaf tree.
        ad::State state;
        state.transitions = {ad::Transition{{{3, 1, 0.5f, 0}, {4, 1, 0.25f, 0}}, 1},
                             ad::Transition{{{1, 1, 0, 0}, {2, 1, 0.75f, 0}}, 0}};
        state.blendTreeIndices = {0};
        ad::BlendNode leaf;
        leaf.clipID = 0;
        state.blendTrees = {ad::BlendTree{{leaf}}};
        c.stateMachines = {ad::StateMachine{std::vector<ad::State>(100, state), {}, {}, 0, 1}};
        c.layers = {ad::Layer{}};
        c.values = {{1, 0, 1, 0}};
        c.defaults.floats = {0};
        c.controllerSize = size;
        return ad::WriteAnimatorController(c);
    };
    static const tools::BuiltObject without = build(0);
    // The blob's size as a first read lays it out.
    static const tools::BuiltObject with = []
    {
        // Measures the blob by reading the controller stored without a size. The object named
        // without must therefore be initialised before this one, and the first call makes both,
        // whichever is asked for.
        kinetra::AnimatorControllerFields fields;
        kinetra_test::ReadController(without, fields);
        size_t used = 0;
        const auto& a = fields.m_Allocator;
        // Blocks before the tail count with their whole capacity and the tail only up to the bump
        // pointer. A 4096-byte head followed by a tail with 500 bytes taken would give 4596.
        for (const auto* b = a.GetHead(); b != nullptr; b = b->next)
            used += b == a.GetTail() ? static_cast<size_t>(a.GetCurrent() - b->data) : b->capacity;
        return build(static_cast<uint32_t>(used));
    }();
    return withSize ? with : without;
}

void BM_ControllerConvertingRead(benchmark::State& state)
{
    const tools::BuiltObject& stored = StoredController(state.range(0) != 0);
    // The stored tree and the data are made once; each read is the reader's work.
    TypeTree tree;
    kinetra_test::ToTypeTree(stored.tree, tree);
    // The block list takes a writable pointer, so the row reads from a copy of its own. One
    // pointer is passed, which makes the whole controller a single block.
    std::vector<uint8_t> bytes = stored.data;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    bool ok = true;
    for (auto _ : state)
    {
        // Fresh fields on each pass make the allocations for the blob part of the measured read,
        // which is where a stored size can make a difference.
        kinetra::AnimatorControllerFields fields;
        std::string name;
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemAnimation);
        cursor.Begin(memory, 0, bytes.size());
        kinetra::ReadAnimatorControllerConverting(reader, name, fields);
        // The failure flag is read before End closes the cursor. The shape test after it runs from
        // the null check inwards, so nothing is dereferenced before it is known to exist.
        ok = ok && !cursor.HasFailed();
        cursor.End();
        ok = ok && fields.m_Controller != nullptr && fields.m_Controller->m_StateMachineArray.size() == 1 &&
             fields.m_Controller->m_StateMachineArray[0]->m_StateConstantArray.size() == 100;
        benchmark::DoNotOptimize(fields.m_Controller);
    }
    if (!ok)
        state.SkipWithError("the controller was not read");
    state.SetLabel(state.range(0) != 0 ? "with m_ControllerSize" : "without m_ControllerSize");
}
BENCHMARK(BM_ControllerConvertingRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A clip of length 1 that loops, with 500 events spread over it, on a game
// object whose one script behaviour has no handler.
struct EventScene
{
    // Events makes these three once and keeps them; the rows borrow them and must not destroy
    // them.
    AnimationClip* clip = nullptr;
    GameObject* gameObject = nullptr;
    MonoBehaviour* behaviour = nullptr;
};

// Besides making the scene, the first call registers and initialises the runtime classes. The clip
// rows further down call it for that alone, because they produce AnimationClip objects. The static
// makes sure that registration happens once.
EventScene& Events()
{
    static EventScene scene = []
    {
        const ClassCallbackFunction none = nullptr;
        // Only GameObject and AnimationClip pass an initialiser, and only GameObject a cleanup;
        // the other classes pass the null callback in those places.
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, none, none, none);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, none,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, none, none, none);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, none, none, none);
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, none, none, none);
        RegisterClassCallbacks(MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, none, none, none);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, none, none, none);
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, none, none, none);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               none, none);
        // The order matters to anyone adding a class: its callbacks must be registered above this
        // call, and messages are resolved last, after the handler and the classes have been
        // initialised.
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        EventScene s;
        tools::animation::ClipData data;
        data.muscleClipSize = 2048;
        data.constant.stopTime = 1;
        data.constant.loopTime = true;
        // The half step keeps events off the lap boundaries: the times run 0.001, 0.003 and so on
        // up to 0.999. None falls on 0 or 1, where it would be unclear which lap owns it. They are
        // also made in ascending order, which the reference loop relies on.
        for (int i = 0; i < 500; ++i)
            data.events.push_back({(static_cast<float>(i) + 0.5f) / 500.0f, "OnFootstep", "", {0, 0}, 0, 0, 0});
        const tools::BuiltObject stored = tools::animation::WriteAnimationClip(data);
        s.clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
        ReadAgainstStoredTree(
            stored, 0, [&](ConvertingBinaryReader& reader) { s.clip->TransferReadConverting(reader); }, kMemAnimation);
        s.gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        s.gameObject->AwakeAfterLoad(4);
        // The object has to be active, because the reference loop chooses an event only while
        // IsActiveInHierarchy holds.
        s.gameObject->Activate();
        for (int32_t classID : {Transform::kClassID, MonoBehaviour::kClassID})
        {
            auto* component = static_cast<Component*>(Object::Produce(classID));
            component->ResetToDefaults();
            s.gameObject->AddComponentInternal(component);
        }
        // Fetched back by its exact class, since the loop above keeps no pointer to what it added.
        // No script is set on it, so method lookups by event name come back empty.
        s.behaviour = static_cast<MonoBehaviour*>(s.gameObject->QueryComponentExactClassID(MonoBehaviour::kClassID));
        return s;
    }();
    return scene;
}

// Ten laps forward: 5000 chosen events.
constexpr float kEventRangeStart = 0.0f;
// Lies between the last event of the tenth lap at 9.999 and the first of an eleventh at 10.001.
// The range thus takes ten whole laps and no part of another.
constexpr float kEventRangeEnd = 9.9999f;
// Ten laps of 500 events. It has to change together with the range or with the number of events in
// the scene.
constexpr int64_t kEventsChosen = 5000;

void BM_FireAnimationEvents(benchmark::State& state)
{
    EventScene& scene = Events();
    AnimatorStateInfo info;
    AnimatorClipInfo clipInfo{scene.clip->GetInstanceID(), 1.0f};
    for (auto _ : state)
        FireAnimationEvents(*scene.clip, *scene.behaviour, &info, &clipInfo, false, kEventRangeStart, kEventRangeEnd);
    // The range the row fired chooses every event of every lap.
    int64_t chosen = 0;
    // Counts once, outside the timed loop, over the same clip and range. The callback gets the
    // counter through its void pointer, so a change to the range that drops events turns into an
    // error instead of a faster time.
    ForEachEventInRange(
        *scene.clip, false, kEventRangeStart, kEventRangeEnd,
        [](AnimationEvent&, void* c) { ++*static_cast<int64_t*>(c); }, &chosen);
    if (chosen != kEventsChosen)
        state.SkipWithError("the range did not choose every event of every lap");
    state.SetItemsProcessed(state.iterations() * kEventsChosen);
}
BENCHMARK(BM_FireAnimationEvents)->Unit(benchmark::kMicrosecond);

// The same laps over the same events with the same comparisons, each chosen
// event looked up in the behaviour's method cache.
void BM_ReferenceEventLoop(benchmark::State& state)
{
    EventScene& scene = Events();
    const std::vector<AnimationEvent>& events = scene.clip->m_Events;
    const float length = scene.clip->GetLength();
    int64_t chosen = 0;
    int64_t found = 0;
    for (auto _ : state)
    {
        // Reset on each pass so that the check after the loop compares one pass with 5000. The
        // found count is left to grow, since it has to be 0 after any number of passes.
        chosen = 0;
        // With an end of 9.9999 and a length of 1, floor gives 9 and the sum 10, numbered 0 to 9.
        const int64_t laps = static_cast<int64_t>(std::floor(kEventRangeEnd / length)) + 1;
        for (int64_t lap = 0; lap < laps; ++lap)
        {
            const float offset = lap == 0 ? 0.0f : static_cast<float>(lap) * length;
            for (const AnimationEvent& e : events)
            {
                const float t = offset + e.time;
                // Leaving the lap at the first event beyond the end is right only because the
                // events are sorted by time.
                if (t > kEventRangeEnd)
                    break;
                // The start is exclusive and the end inclusive: an event exactly at the start is
                // not chosen, one exactly at the end is.
                if (kEventRangeStart < t && scene.gameObject->IsActiveInHierarchy())
                {
                    ++chosen;
                    found += scene.behaviour->FindMethod(e.functionName.c_str()) != nullptr;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (chosen != kEventsChosen || found != 0)
        state.SkipWithError("the reference did not choose every event of every lap");
    state.SetItemsProcessed(state.iterations() * kEventsChosen);
}
BENCHMARK(BM_ReferenceEventLoop)->Unit(benchmark::kMicrosecond);
// bench-target: BM_FireAnimationEvents <= 1.5x BM_ReferenceEventLoop

// The plain read of the controller beside a sequential reader written here:
// the same bytes in the same field order into the same records, with the
// same allocations from a chained allocator and the same bulk copies.
class ReferenceControllerReader
{
public:
    // Only the allocator is kept by reference. The records that Read returns live in its memory,
    // so they are valid no longer than the allocator is, while the input bytes are copied out and
    // may go earlier.
    ReferenceControllerReader(const uint8_t* data, size_t size, kinetra::memory::ChainedAllocator& allocator)
        : m_Start(data), m_At(data), m_End(data + size), m_Allocator(allocator)
    {
    }

    kinetra::ControllerConstant* Read(uint32_t& size, std::map<uint32_t, std::string>& names,
                                      std::vector<kinetra::ClipReference>& clips)
    {
        std::string name;
        // The name is not handed back, but it has to be read to bring the cursor to the size that
        // follows it.
        String(name);
        size = U32();
        // Has to come before the first New, so that the allocator knows the stored size of the
        // blob before it places any record.
        m_Allocator.Reserve(size);
        auto* c = New<kinetra::ControllerConstant>();
        Nodes(c->m_LayerArray, [&](kinetra::LayerConstant& l) { Layer(l); });
        Nodes(c->m_StateMachineArray, [&](kinetra::StateMachineConstant& m) { Machine(m); });
        auto* values = New<kinetra::ValueArrayConstant>();
        c->m_Values.Set(values);
        Elements(values->m_ValueArray, [&](kinetra::ValueConstant& v) {
            v.m_ID = U32();
            v.m_TypeID = U32();
            v.m_Type = U32();
            v.m_Index = U32();
        });
        auto* defaults = New<kinetra::ValueArray>();
        c->m_DefaultValues.Set(defaults);
        // The flags are single bytes, so the cursor may stop off a multiple of four. Five flags
        // after their count end 9 bytes on and Align moves to 12; the second Align finds a
        // multiple of four and moves nothing.
        Bulk(defaults->m_BoolValues);
        Align();
        Align();
        Bulk(defaults->m_IntValues);
        Bulk(defaults->m_FloatValues);
        // Read field by field because a stored vector has three floats while the record in memory
        // has a fourth component. The quaternions have four in both places and can be copied in
        // bulk.
        Elements(defaults->m_PositionValues, [&](kinetra::float3& v) { Float3(v); });
        Bulk(defaults->m_QuaternionValues);
        Elements(defaults->m_ScaleValues, [&](kinetra::float3& v) { Float3(v); });
        const uint32_t nameCount = U32();
        for (uint32_t i = 0; i < nameCount; ++i)
        {
            const uint32_t key = U32();
            std::string text;
            String(text);
            // If a key came twice, emplace would keep the first text and drop the second.
            names.emplace(key, std::move(text));
        }
        clips.resize(U32());
        for (kinetra::ClipReference& clip : clips)
        {
            // A stored reference takes 12 bytes. The first 4 become the instance ID and the other
            // 8 are stepped over, which keeps the cursor right for the next one.
            clip.m_InstanceID = static_cast<InstanceID>(U32());
            m_At += 8;
        }
        // Ranges, indices and behaviours are empty here.
        m_At += 12;
        // One flag byte is skipped, and Align then passes its three bytes of padding, so the
        // cursor ends where the stored object ends.
        m_At += 1;
        Align();
        return c;
    }
    // Equal to the stored size only if every field was stepped over with its right width, so the
    // row uses it to prove that this layout still matches the writer.
    size_t Consumed() const { return static_cast<size_t>(m_At - m_Start); }

private:
    // Builds the record in allocator memory. Nobody calls a destructor for it; the memory goes
    // when the allocator does.
    template <class T> T* New()
    {
        return new (m_Allocator.Allocate(sizeof(T), kinetra::BlobRecordAlignment<T>())) T();
    }
    // The copy through memcpy works at any address and takes the bytes in the machine's own order.
    uint32_t U32()
    {
        uint32_t v;
        std::memcpy(&v, m_At, 4);
        m_At += 4;
        return v;
    }
    float F32()
    {
        float v;
        std::memcpy(&v, m_At, 4);
        m_At += 4;
        return v;
    }
    bool Bool() { return *m_At++ != 0; }
    // Rounds the offset from m_Start, not the address, so the result does not depend on where the
    // buffer lies. Offset 9 becomes (9 + 3) with the low two bits cleared, which is 12.
    void Align() { m_At = m_Start + ((m_At - m_Start + 3) & ~static_cast<ptrdiff_t>(3)); }
    // A length, that many characters without a terminator, then padding. A name of 5 characters
    // takes 4 + 5 bytes and the cursor moves on to 12.
    void String(std::string& s)
    {
        const uint32_t n = U32();
        s.assign(reinterpret_cast<const char*>(m_At), n);
        m_At += n;
        Align();
    }
    void Float3(kinetra::float3& v)
    {
        v.x = F32();
        v.y = F32();
        v.z = F32();
    }
    // Counts are checked against the bytes left, as the engine checks them.
    template <class T> T* Storage(kinetra::BlobArray<T>& list, uint32_t count)
    {
        if (count > static_cast<size_t>(m_End - m_At))
            count = 0;
        // The count is set before the early return, so an empty list says 0 and allocates nothing.
        list.m_Count = count;
        if (count == 0)
            return nullptr;
        T* elements = static_cast<T*>(m_Allocator.Allocate(count * sizeof(T), alignof(T)));
        // The elements are constructed before anything is read into them, since some of them hold
        // lists or pointers that must start out empty.
        for (uint32_t i = 0; i < count; ++i)
            new (&elements[i]) T();
        list.m_Data.Set(elements);
        return elements;
    }
    // Fits only element types whose bytes in memory equal the stored ones. The cursor is not
    // aligned afterwards, so a caller with one-byte elements has to do that.
    template <class T> void Bulk(kinetra::BlobArray<T>& list)
    {
        const uint32_t count = U32();
        if (T* elements = Storage(list, count))
        {
            std::memcpy(elements, m_At, count * sizeof(T));
            m_At += count * sizeof(T);
        }
    }
    template <class T, class Each> void Elements(kinetra::BlobArray<T>& list, Each each)
    {
        const uint32_t count = U32();
        T* elements = Storage(list, count);
        for (uint32_t i = 0; i < count; ++i)
            each(elements[i]);
    }
    // The pointer array is allocated first, then each node, and the callback fills a node with all
    // its children before the next one is made. Records therefore lie in the blob in the order in
    // which they are stored, depth first.
    template <class T, class Each> void Nodes(kinetra::BlobArray<kinetra::OffsetPtr<T>>& list, Each each)
    {
        const uint32_t count = U32();
        kinetra::OffsetPtr<T>* pointers = Storage(list, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            T* node = New<T>();
            pointers[i].Set(node);
            each(*node);
        }
    }
    void Conditions(kinetra::BlobArray<kinetra::OffsetPtr<kinetra::ConditionConstant>>& list)
    {
        Nodes(list, [&](kinetra::ConditionConstant& c) {
            c.m_ConditionMode = U32();
            c.m_EventID = U32();
            c.m_EventThreshold = F32();
            c.m_ExitTime = F32();
        });
    }
    void Transitions(kinetra::BlobArray<kinetra::OffsetPtr<kinetra::TransitionConstant>>& list)
    {
        // The conditions are stored ahead of the transition's own fields. With two conditions a
        // transition takes 76 bytes: 36 for the count and the conditions, 28 for seven words, 4
        // for two padded flags, 4 for the interruption source and 4 for two more padded flags.
        Nodes(list, [&](kinetra::TransitionConstant& t) {
            Conditions(t.m_ConditionConstantArray);
            t.m_DestinationState = U32();
            t.m_FullPathID = U32();
            t.m_ID = U32();
            t.m_UserID = U32();
            t.m_TransitionDuration = F32();
            t.m_TransitionOffset = F32();
            t.m_ExitTime = F32();
            t.m_HasExitTime = Bool();
            t.m_HasFixedDuration = Bool();
            Align();
            t.m_InterruptionSource = static_cast<int32_t>(U32());
            t.m_OrderedInterruption = Bool();
            t.m_CanTransitionToSelf = Bool();
            Align();
        });
    }
    void Layer(kinetra::LayerConstant& l)
    {
        l.m_StateMachineIndex = U32();
        l.m_StateMachineMotionSetIndex = U32();
        l.m_BodyMask.word0 = U32();
        l.m_BodyMask.word1 = U32();
        l.m_BodyMask.word2 = U32();
        // The mask record is made even when its list is empty, so the layer's pointer is set in
        // every case.
        auto* mask = New<kinetra::SkeletonMask>();
        l.m_SkeletonMask.Set(mask);
        Elements(mask->m_Data, [&](kinetra::SkeletonMaskElement& e) {
            e.m_PathHash = U32();
            e.m_Weight = F32();
        });
        l.m_Binding = U32();
        l.m_LayerBlendingMode = static_cast<int32_t>(U32());
        l.m_DefaultWeight = F32();
        l.m_IKPass = Bool();
        l.m_SyncedLayerAffectsTiming = Bool();
        Align();
    }
    void Node(kinetra::BlendTreeNodeConstant& n)
    {
        n.m_BlendType = U32();
        n.m_BlendEventID = U32();
        n.m_BlendEventYID = U32();
        Bulk(n.m_ChildIndices);
        // All three kinds of blend data are stored for each node, whatever its blend type, so all
        // three records are made and linked.
        auto* d1 = New<kinetra::Blend1dDataConstant>();
        n.m_Blend1dData.Set(d1);
        Bulk(d1->m_ChildThresholdArray);
        auto* d2 = New<kinetra::Blend2dDataConstant>();
        n.m_Blend2dData.Set(d2);
        Bulk(d2->m_ChildPositionArray);
        Bulk(d2->m_ChildMagnitudeArray);
        Bulk(d2->m_ChildPairVectorArray);
        Bulk(d2->m_ChildPairAvgMagInvArray);
        // Each neighbour list is itself a count with its numbers, so the outer list cannot be
        // copied in bulk but the inner ones can.
        Elements(d2->m_ChildNeighborListArray, [&](kinetra::MotionNeighborList& l) { Bulk(l.m_NeighborArray); });
        auto* direct = New<kinetra::BlendDirectDataConstant>();
        n.m_BlendDirectData.Set(direct);
        Bulk(direct->m_ChildBlendEventIDArray);
        direct->m_NormalizedBlendValues = Bool();
        Align();
        n.m_ClipID = U32();
        n.m_Duration = F32();
        n.m_CycleOffset = F32();
        n.m_Mirror = Bool();
        Align();
    }
    void State(kinetra::StateConstant& s)
    {
        Transitions(s.m_TransitionConstantArray);
        Bulk(s.m_BlendTreeConstantIndexArray);
        Nodes(s.m_BlendTreeConstantArray,
              [&](kinetra::BlendTreeConstant& t) { Nodes(t.m_NodeArray, [&](kinetra::BlendTreeNodeConstant& n) { Node(n); }); });
        s.m_NameID = U32();
        s.m_PathID = U32();
        s.m_FullPathID = U32();
        s.m_TagID = U32();
        s.m_SpeedParamID = U32();
        s.m_MirrorParamID = U32();
        s.m_CycleOffsetParamID = U32();
        s.m_Speed = F32();
        s.m_CycleOffset = F32();
        // Four flags fill one word, so from a multiple of four the Align after them moves nothing.
        // It would start to matter if a flag were added or removed.
        s.m_IKOnFeet = Bool();
        s.m_WriteDefaultValues = Bool();
        s.m_Loop = Bool();
        s.m_Mirror = Bool();
        Align();
    }
    void Machine(kinetra::StateMachineConstant& m)
    {
        Nodes(m.m_StateConstantArray, [&](kinetra::StateConstant& s) { State(s); });
        Transitions(m.m_AnyStateTransitionConstantArray);
        // Selectors nest one level deeper than states do: each has transitions and each of those
        // its own conditions, which are read after the destination.
        Nodes(m.m_SelectorStateConstantArray, [&](kinetra::SelectorStateConstant& s) {
            Nodes(s.m_TransitionConstantArray, [&](kinetra::SelectorTransitionConstant& t) {
                t.m_Destination = U32();
                Conditions(t.m_ConditionConstantArray);
            });
            s.m_FullPathID = U32();
            s.m_IsEntry = Bool();
            Align();
        });
        m.m_DefaultState = U32();
        m.m_MotionSetCount = U32();
    }

    // The origin for both Align and Consumed; it stays put while m_At moves.
    const uint8_t* m_Start;
    const uint8_t* m_At;
    const uint8_t* m_End;
    kinetra::memory::ChainedAllocator& m_Allocator;
};

bool ControllerOfHundredStates(const kinetra::ControllerConstant* c)
{
    // Looks at the last state and its second transition, so a read that went wrong part of the way
    // through the states does not pass on the state count alone.
    return c != nullptr && c->m_StateMachineArray.size() == 1 &&
           c->m_StateMachineArray[0]->m_StateConstantArray.size() == 100 &&
           c->m_StateMachineArray[0]->m_StateConstantArray[99]->m_TransitionConstantArray[1]->m_ConditionConstantArray.size() == 2;
}

void BM_ControllerPlainRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes = StoredController(true).data;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    bool ok = true;
    for (auto _ : state)
    {
        kinetra::AnimatorControllerFields fields;
        std::string name;
        BinaryStreamReader reader(0, nullptr, kMemAnimation);
        reader.GetCursor().Begin(memory, 0, bytes.size());
        // The name is stored ahead of the controller's fields and is not one of them, so it has to
        // be read first to place the cursor.
        reader.Transfer(name, "m_Name");
        fields.Transfer(reader);
        // End gives the position reached, and comparing it with the size shows that the read used
        // up all the bytes, the same proof the reference row gets from Consumed.
        ok = ok && !reader.GetCursor().HasFailed() && reader.GetCursor().End() == bytes.size();
        ok = ok && ControllerOfHundredStates(fields.m_Controller);
        benchmark::DoNotOptimize(fields.m_Controller);
    }
    if (!ok)
        state.SkipWithError("the controller was not read");
}
BENCHMARK(BM_ControllerPlainRead)->Unit(benchmark::kMicrosecond);

void BM_ReferenceControllerRead(benchmark::State& state)
{
    const std::vector<uint8_t>& stored = StoredController(true).data;
    // 64-byte aligned bytes from the C heap.
    const size_t padded = (stored.size() + 63) & ~static_cast<size_t>(63);
    uint8_t* bytes = static_cast<uint8_t*>(std::aligned_alloc(64, padded));
    std::memcpy(bytes, stored.data(), stored.size());
    bool ok = true;
    for (auto _ : state)
    {
        // Takes the block size that the engine's own fields use, so both rows ask the heap for
        // blocks in the same way.
        kinetra::memory::ChainedAllocator allocator(kinetra::AnimatorControllerFields::kBlockSize);
        std::map<uint32_t, std::string> names;
        std::vector<kinetra::ClipReference> clips;
        uint32_t size = 0;
        ReferenceControllerReader reader(bytes, stored.size(), allocator);
        const kinetra::ControllerConstant* c = reader.Read(size, names, clips);
        ok = ok && reader.Consumed() == stored.size() && ControllerOfHundredStates(c);
        benchmark::DoNotOptimize(c);
    }
    std::free(bytes);
    if (!ok)
        state.SkipWithError("the reference did not read the controller");
}
BENCHMARK(BM_ReferenceControllerRead)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ControllerPlainRead <= 1.3x BM_ReferenceControllerRead

// A clip of 100 float curves of 100 keys each through the converting read.
void BM_ClipConvertingRead(benchmark::State& state)
{
    // Called for the class registration only; the scene it returns is not used here.
    Events();
    tools::animation::ClipData data;
    for (int c = 0; c < 100; ++c)
    {
        tools::animation::FloatCurveData curve;
        curve.attribute = "m_Value" + std::to_string(c);
        curve.path = "Body";
        curve.classID = 114;
        for (int k = 0; k < 100; ++k)
            curve.keys.push_back({static_cast<float>(k) / 30.0f, static_cast<float>(k), 0, 0});
        data.floatCurves.push_back(curve);
    }
    const tools::BuiltObject stored = tools::animation::WriteAnimationClip(data);
    size_t keys = 0;
    for (auto _ : state)
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
        ReadAgainstStoredTree(
            stored, 0, [&](ConvertingBinaryReader& reader) { clip->TransferReadConverting(reader); }, kMemAnimation);
        // Counted afresh on each pass, so the check below sees the last clip read: 100 curves of
        // 100 keys are 10000.
        keys = 0;
        for (const FloatCurve& curve : clip->m_FloatCurves)
            keys += static_cast<size_t>(curve.curve.GetKeyCount());
        // Each pass destroys the clip it made, which puts producing and destroying the object
        // inside the measured time and keeps memory from growing with the iterations.
        DestroySingleObject(clip);
    }
    if (keys != 10000)
        state.SkipWithError("the read did not fill every key");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ClipConvertingRead)->Unit(benchmark::kMicrosecond);
// A clip of 200 rotation curves of 50 keys.
const tools::BuiltObject& StoredClipOf200Curves()
{
    static const tools::BuiltObject stored = []
    {
        tools::animation::ClipData data;
        for (int c = 0; c < 200; ++c)
        {
            tools::animation::QuatCurveData curve;
            curve.path = "Bone" + std::to_string(c);
            for (int k = 0; k < 50; ++k)
                curve.keys.push_back({static_cast<float>(k) / 30.0f, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
            data.rotationCurves.push_back(curve);
        }
        return tools::animation::WriteAnimationClip(data);
    }();
    return stored;
}

bool ClipOf200Curves(const AnimationClip& clip)
{
    // The count is tested before index 199 is used, and the key count of the last curve shows that
    // the read got to the end of the list.
    return clip.m_RotationCurves.size() == 200 && clip.m_RotationCurves[199].curve.GetKeyCount() == 50;
}

// 0: the plain read from a memory file; 1: the converting read of the same
// bytes; 2: a clone (write, read, remap).
void BM_ClipOf200Curves(benchmark::State& state)
{
    Events();
    const tools::BuiltObject& stored = StoredClipOf200Curves();
    std::vector<uint8_t> bytes = stored.data;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    // The clone's source is read once before the timing starts. The other two modes make it as
    // well without using it, which costs them nothing in the measured loop.
    auto* source = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
    {
        BinaryStreamReader reader(0, nullptr, kMemAnimation);
        reader.GetCursor().Begin(memory, 0, bytes.size());
        source->TransferRead(reader);
        reader.GetCursor().End();
    }
    bool ok = ClipOf200Curves(*source);
    for (auto _ : state)
    {
        AnimationClip* clip = nullptr;
        if (state.range(0) == 2)
            clip = static_cast<AnimationClip*>(CloneObject(*source));
        else
        {
            clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
            if (state.range(0) == 0)
            {
                // Reader and cursor are set up anew on each pass, while the memory blocks beneath
                // them are shared.
                BinaryStreamReader reader(0, nullptr, kMemAnimation);
                reader.GetCursor().Begin(memory, 0, bytes.size());
                clip->TransferRead(reader);
                reader.GetCursor().End();
            }
            else
                ReadAgainstStoredTree(
                    stored, 0, [&](ConvertingBinaryReader& reader) { clip->TransferReadConverting(reader); },
                    kMemAnimation);
        }
        ok = ok && clip != nullptr && ClipOf200Curves(*clip);
        // Destroying the copy is timed in all three modes alike, so the differences between them
        // come from how the clip was filled.
        DestroySingleObject(clip);
    }
    DestroySingleObject(source);
    if (!ok)
        state.SkipWithError("the clip was not read");
    state.SetLabel(state.range(0) == 0 ? "plain read" : state.range(0) == 1 ? "converting read" : "clone");
}
BENCHMARK(BM_ClipOf200Curves)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
