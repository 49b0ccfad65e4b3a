// The object model's hot paths beside their plain C++ counterparts: id
// dereference against std::unordered_map, the derived-class test against
// dynamic_cast, and native message dispatch against direct virtual calls.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// A five-level chain: Object, EditorExtension, then three of ours.
class BenchLevel2 : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchLevel2, EditorExtension, 200)

public:
    BenchLevel2(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // BenchLevel3 overrides this to add one more, so the call has two possible targets that
    // virtual dispatch must tell apart. The two message handlers below do the same sums, which
    // keeps the work per call alike in both dispatch benchmarks.
    virtual void OnTransformChanged(int32_t bits) { m_Sum += bits; }
    int64_t m_Sum = 0;
};

class BenchLevel3 : public BenchLevel2
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchLevel3, BenchLevel2, 201)

public:
    BenchLevel3(MemLabelId label, ObjectCreationMode mode) : BenchLevel2(label, mode) {}
    void OnTransformChanged(int32_t bits) override { m_Sum += bits + 1; }
};

class BenchLevel4 : public BenchLevel3
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchLevel4, BenchLevel3, 202)

public:
    BenchLevel4(MemLabelId label, ObjectCreationMode mode) : BenchLevel3(label, mode) {}
};

KAVEL_IMPLEMENT_CLASS(BenchLevel2)
KAVEL_IMPLEMENT_CLASS(BenchLevel3)
KAVEL_IMPLEMENT_CLASS(BenchLevel4)

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    // The cast is unchecked. It holds because main registers this handler for BenchLevel2, where
    // m_Sum is declared; registering it for a class outside that chain would write to the wrong
    // memory.
    static_cast<BenchLevel2*>(receiver)->m_Sum += data.GetInt();
}

void HandleTransformChangedLevel3(Object* receiver, int32_t, MessageData& data)
{
    // Adds the same extra one as BenchLevel3's override. BenchLevel2 is enough for the cast, since
    // m_Sum lives there.
    static_cast<BenchLevel2*>(receiver)->m_Sum += data.GetInt() + 1;
}

constexpr int kLiveObjects = 100000;

// Holds the objects in creation order and their ids in shuffled order. It has no destructor for
// the objects: main destroys them before it takes the object model down.
struct World
{
    std::vector<Object*> objects;
    std::vector<InstanceID> randomIDs;

    World()
    {
        objects.reserve(kLiveObjects);
        // Class ids cycle through 200, 201 and 202, so object 4 is a BenchLevel3. This relies on
        // the three ids being consecutive and registered before the first call of GetWorld.
        for (int i = 0; i < kLiveObjects; ++i)
            objects.push_back(Object::Produce(BenchLevel2::kClassID + i % 3));
        for (Object* object : objects)
            randomIDs.push_back(object->GetInstanceID());
        // The random order keeps lookups from walking objects in creation order, which caches
        // would favour. The fixed seed repeats the same order on each run.
        std::shuffle(randomIDs.begin(), randomIDs.end(), std::mt19937(12345));
    }
};

World& GetWorld()
{
    // Built on the first call and not at program start, because producing objects needs the
    // classes that main registers first. The benchmarks then share one population.
    static World world;
    return world;
}

void BM_PPtrDereference(benchmark::State& state)
{
    const std::vector<InstanceID>& ids = GetWorld().randomIDs;
    size_t i = 0;
    size_t missed = 0;
    for (auto _ : state)
    {
        Object* object = PPtr<Object>(ids[i]).Dereference();
        benchmark::DoNotOptimize(object);
        // Misses are only counted here and judged after the loop, so the timed path carries no
        // error handling.
        missed += object == nullptr ? 1 : 0;
        // Wraps by comparison, which avoids a division in the timed loop: after index 99999 comes
        // 0.
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
    if (missed != 0)
        state.SkipWithError("a live object's id gave no object");
}
BENCHMARK(BM_PPtrDereference);

void BM_PPtrDereferenceTyped(benchmark::State& state)
{
    const std::vector<InstanceID>& ids = GetWorld().randomIDs;
    size_t i = 0;
    for (auto _ : state)
    {
        // A third of the ids name plain BenchLevel2 objects, which are no BenchLevel3. A null
        // result is therefore no sign of failure, and no misses are counted here.
        BenchLevel3* object = PPtr<BenchLevel3>(ids[i]).Dereference();
        benchmark::DoNotOptimize(object);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_PPtrDereferenceTyped);

void BM_UnorderedMapFind(benchmark::State& state)
{
    const World& world = GetWorld();
    // Filled before the timed loop, so only the lookups are measured. They use the same shuffled
    // ids as the dereference benchmarks.
    std::unordered_map<int, Object*> map;
    for (Object* object : world.objects)
        map.emplace(object->GetInstanceID(), object);
    const std::vector<InstanceID>& ids = world.randomIDs;
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(ids[i]);
        Object* object = it != map.end() ? it->second : nullptr;
        benchmark::DoNotOptimize(object);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind);

// 64 objects of the three levels, each asked whether it derives from level 3.
std::vector<Object*> MixedObjects()
{
    const std::vector<Object*>& all = GetWorld().objects;
    // The first 64 objects hold 22 of level 2 and 21 each of levels 3 and 4, so 42 of them derive
    // from BenchLevel3. The population must have at least 64 objects.
    std::vector<Object*> mixed(all.begin(), all.begin() + 64);
    // Breaks up the repeating 200, 201, 202 pattern, which a branch predictor could learn.
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(7));
    return mixed;
}

void BM_IsDerivedFromClassID(benchmark::State& state)
{
    const std::vector<Object*> objects = MixedObjects();
    // Lives outside the loop so that the check below can read the last pass's count; each pass
    // starts it again from zero.
    int derived = 0;
    for (auto _ : state)
    {
        derived = 0;
        for (Object* object : objects)
            derived += object->IsDerivedFrom(BenchLevel3::kClassID);
        // The const view selects the overload that only reads its argument, so the compiler need
        // not assume that the count was changed.
        benchmark::DoNotOptimize(std::as_const(derived));
    }
    // The expected count is 42. Zero or 64 would mean that the test gave one answer for all
    // objects and measured nothing useful.
    if (derived == 0 || derived == int(objects.size()))
        state.SkipWithError("the test found every object derived or none");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(BM_IsDerivedFromClassID);

void BM_DynamicCast(benchmark::State& state)
{
    const std::vector<Object*> objects = MixedObjects();
    for (auto _ : state)
    {
        int derived = 0;
        for (Object* object : objects)
            derived += dynamic_cast<BenchLevel3*>(object) != nullptr;
        benchmark::DoNotOptimize(std::as_const(derived));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(BM_DynamicCast);

// Eight components of a game object, in a mix of handling classes.
std::vector<Object*> EightComponents()
{
    const std::vector<Object*>& all = GetWorld().objects;
    // Objects 100 to 107 have the class ids 201, 202, 200, 201, 202, 200, 201, 202: two of level 2
    // and three each of levels 3 and 4.
    return std::vector<Object*>(all.begin() + 100, all.begin() + 108);
}

void BM_MessageDispatchToEightComponents(benchmark::State& state)
{
    const std::vector<Object*> components = EightComponents();
    const MessageHandler& handler = *GetMessageHandlerPtr();
    const int32_t messageID = kOnTransformChanged.messageID;
    // One message is filled once and passed to each component; both handlers only read its
    // integer.
    MessageData data;
    data.SetInt(1);
    for (auto _ : state)
    {
        for (size_t i = 0; i < components.size(); ++i)
        {
            Object* component = components[i];
            const int32_t classID = component->GetClassIDFromFlags();
            if (handler.HasMessageCallback(classID, messageID))
                handler.HandleMessage(component, classID, messageID, data);
        }
        // Makes the compiler treat the m_Sum updates as observable, so it can't drop or merge them
        // across passes.
        benchmark::ClobberMemory();
    }
    // The 8 must match the number of objects that EightComponents returns.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MessageDispatchToEightComponents);

void BM_DirectVirtualCallsToEightComponents(benchmark::State& state)
{
    const std::vector<Object*> objects = EightComponents();
    // The casts are done before timing starts, which leaves only the virtual calls in the loop.
    // They are valid because World produces nothing but BenchLevel2 and classes derived from it.
    std::vector<BenchLevel2*> components;
    for (Object* object : objects)
        components.push_back(static_cast<BenchLevel2*>(object));
    for (auto _ : state)
    {
        for (BenchLevel2* component : components)
            component->OnTransformChanged(1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_DirectVirtualCallsToEightComponents);
} // namespace

int main(int argc, char** argv)
{
    // The engine start-up steps the object model needs.
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    // Registers the chain from base to derived. All four classes have to be in place before
    // RegisterAllClasses below.
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BenchLevel2::kClassID, &BenchLevel2::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BenchLevel3::kClassID, &BenchLevel3::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BenchLevel4::kClassID, &BenchLevel4::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    MessageHandler::RegisterMessageHandler(BenchLevel2::kClassID, kOnTransformChanged, &HandleTransformChanged,
                                           kMessageParamInt);
    MessageHandler::RegisterMessageHandler(BenchLevel3::kClassID, kOnTransformChanged, &HandleTransformChangedLevel3,
                                           kMessageParamInt);
    // Runs after both handlers are registered. BenchLevel4 has no registration of its own.
    MessageHandler::ResolveCallbacks();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The objects go first, while their classes are still registered; the calls after this undo
    // the start-up in reverse. If the chosen benchmarks never used the world, this call builds it
    // and then destroys its objects.
    for (Object* object : GetWorld().objects)
        DestroySingleObject(object);
    MessageHandler::Cleanup();
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
