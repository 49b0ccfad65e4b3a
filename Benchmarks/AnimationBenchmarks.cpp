// The animation blob allocator beside a plain bump allocator over
// aligned_alloc blocks doing the same work, the converting read of a
// controller constant with and without its stored blob size, choosing and
// firing the events of a looping clip beside a plain loop doing the same lap
// arithmetic and method lookups, and the converting read of a whole clip.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/AnimationClip.h"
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
#include <random>

namespace
{
struct Request
{
    uint32_t size;
    uint32_t alignment;
};

constexpr size_t kRequests = 10000;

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

uintptr_t AlignUp(uintptr_t p, uintptr_t alignment)
{
    return (p + alignment - 1) & ~(alignment - 1);
}

// Every pointer non-null and aligned as asked: the row did its work.
bool CheckedAll(const std::vector<Request>& requests, void* const* results)
{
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
        kinetra::memory::ChainedAllocator allocator;
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = allocator.Allocate(requests[i].size, requests[i].alignment);
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_ChainedAllocator);

// The same bump work: 4096-byte blocks from aligned_alloc (larger when a
// request needs it) chained through their first word, freed at the end.
void BM_ReferenceBumpAllocator(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    constexpr uintptr_t kBlock = 4096, kHeader = 16;
    bool ok = true;
    for (auto _ : state)
    {
        void* head = nullptr;
        void* tail = nullptr;
        uintptr_t current = 0, end = 0;
        for (size_t i = 0; i < requests.size(); ++i)
        {
            const uintptr_t needed = requests[i].size + requests[i].alignment - 1;
            if (current + needed > end)
            {
                const uintptr_t capacity = needed > kBlock ? AlignUp(needed, 64) : kBlock;
                void* block = std::aligned_alloc(64, capacity + kHeader);
                *static_cast<void**>(block) = nullptr;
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

// Shown beside them without a target: each request from the C heap.
void BM_AlignedAllocOneByOne(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    bool ok = true;
    for (auto _ : state)
    {
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = std::aligned_alloc(requests[i].alignment, AlignUp(requests[i].size, requests[i].alignment));
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
        for (void* p : results)
            std::free(p);
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_AlignedAllocOneByOne);

// A controller of 100 states, stored in the current layout.
const tools::BuiltObject& StoredController(bool withSize)
{
    static const auto build = [](uint32_t size)
    {
        namespace ad = tools::animation;
        ad::ControllerData c;
        ad::State state;
        state.transitions = {ad::Transition{{{3, 1, 0.5f, 0}}, 1}, ad::Transition{}};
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
        kinetra::AnimatorControllerFields fields;
        kinetra_test::ReadController(without, fields);
        size_t used = 0;
        const auto& a = fields.m_Allocator;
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
    std::vector<uint8_t> bytes = stored.data;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    bool ok = true;
    for (auto _ : state)
    {
        kinetra::AnimatorControllerFields fields;
        std::string name;
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemAnimation);
        cursor.Begin(memory, 0, bytes.size());
        kinetra::ReadAnimatorControllerConverting(reader, name, fields);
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
    AnimationClip* clip = nullptr;
    GameObject* gameObject = nullptr;
    MonoBehaviour* behaviour = nullptr;
};

EventScene& Events()
{
    static EventScene scene = []
    {
        const ClassCallbackFunction none = nullptr;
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
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        EventScene s;
        tools::animation::ClipData data;
        data.muscleClipSize = 2048;
        data.constant.stopTime = 1;
        data.constant.loopTime = true;
        for (int i = 0; i < 500; ++i)
            data.events.push_back({(static_cast<float>(i) + 0.5f) / 500.0f, "OnFootstep", "", {0, 0}, 0, 0, 0});
        const tools::BuiltObject stored = tools::animation::WriteAnimationClip(data);
        s.clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
        ReadAgainstStoredTree(
            stored, 0, [&](ConvertingBinaryReader& reader) { s.clip->TransferReadConverting(reader); }, kMemAnimation);
        s.gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        s.gameObject->AwakeAfterLoad(4);
        s.gameObject->Activate();
        for (int32_t classID : {Transform::kClassID, MonoBehaviour::kClassID})
        {
            auto* component = static_cast<Component*>(Object::Produce(classID));
            component->ResetToDefaults();
            s.gameObject->AddComponentInternal(component);
        }
        s.behaviour = static_cast<MonoBehaviour*>(s.gameObject->QueryComponentExactClassID(MonoBehaviour::kClassID));
        return s;
    }();
    return scene;
}

// Ten laps forward: 5000 chosen events.
constexpr float kEventRangeStart = 0.0f;
constexpr float kEventRangeEnd = 9.9999f;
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
        chosen = 0;
        const int64_t laps = static_cast<int64_t>(std::floor(kEventRangeEnd / length)) + 1;
        for (int64_t lap = 0; lap < laps; ++lap)
        {
            const float offset = lap == 0 ? 0.0f : static_cast<float>(lap) * length;
            for (const AnimationEvent& e : events)
            {
                const float t = offset + e.time;
                if (t > kEventRangeEnd)
                    break;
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

// A clip of 100 float curves of 100 keys each through the converting read.
void BM_ClipConvertingRead(benchmark::State& state)
{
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
        keys = 0;
        for (const FloatCurve& curve : clip->m_FloatCurves)
            keys += static_cast<size_t>(curve.curve.GetKeyCount());
        DestroySingleObject(clip);
    }
    if (keys != 10000)
        state.SkipWithError("the read did not fill every key");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ClipConvertingRead)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
