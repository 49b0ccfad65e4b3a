// Script behaviours' Update:
// - 1,000, 10,000 and 100,000 behaviours updated through the behaviour manager, the class's
//   method cache and the invocation, beside a loop of direct C++ calls of the
//   same script method on the same script objects;
// - finding the method by its cache slot beside a lookup by name in an
//   unordered_map for every call.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include <string>
#include <unordered_map>
#include <vector>

namespace bench_behaviours
{
using namespace srt;

struct GameObjectClass : bench_script::EngineObject
{
    KV_CLASS(GameObjectClass);
};
// The script: Update moves a position by a step.
struct Mover : bench_script::MonoBehaviour
{
    KV_CLASS(Mover);
    __attribute__((noinline)) void Update() { position += step; }
    float position;
    float step;
};

void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    c.extends<bench_script::EngineObject>();
}
void Mover::RegisterClass(ClassBuilder<Mover>& c)
{
    c.extends<bench_script::MonoBehaviour>();
    c.method<&Mover::Update>("Update");
    c.field<&Mover::position>("position");
    c.field<&Mover::step>("step");
}

void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
    image.add<GameObjectClass>("KavelEngine", "GameObject");
}
void RegisterGame(ImageBuilder& image)
{
    image.add<Mover>("", "Mover");
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_behaviours

namespace
{
using bench_behaviours::Mover;

constexpr int kBehavioursPerGameObject = 100;
constexpr int kDefaultBehaviours = 10000;

// A pool of behaviours on game objects of 100 each, grown on demand; the
// first `enabled` of them are on the Update list, in creation order.
struct Scene
{
    std::vector<Mover*> scripts;
    std::vector<MonoBehaviour*> behaviours;
    size_t enabled = 0;
    MonoScript* script = nullptr;
    MonoScriptCache* cache = nullptr;
};

void StartEngine()
{
    StartObjectModel({
        {::Behaviour::kClassID, &::Behaviour::RegisterClass, &::Behaviour::InitializeClass, &::Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
    });
    RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Bench.scene", "Bench", 0);
    scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(scene);
    SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
    SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID));
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    manager->SetAssemblyNames({"KavelEngine.dll", srt::kGameImageName});
    manager->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
}

void AddGameObjectOfMovers(Scene& scene)
{
    auto* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->ResetToDefaults();
    gameObject->AwakeAfterLoad(4);
    auto* transform = static_cast<::Component*>(Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    gameObject->Activate();
    for (int b = 0; b < kBehavioursPerGameObject; ++b)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID));
        behaviour->ResetToDefaults();
        behaviour->SetScript(PPtr<MonoScript>(scene.script), nullptr);
        gameObject->AddComponentInternal(behaviour);
        auto* mover = reinterpret_cast<Mover*>(behaviour->GetInstance());
        mover->step = 0.5f;
        scene.scripts.push_back(mover);
        scene.behaviours.push_back(behaviour);
    }
}

// The scene with exactly the first `count` behaviours on the Update list.
Scene& GetScene(size_t count)
{
    static Scene scene = []
    {
        Scene made;
        made.script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID));
        made.script->ResetToDefaults();
        made.script->Init("", "Mover", "", srt::kGameImageName, false);
        made.script->AwakeAfterLoad(4);
        made.cache = made.script->GetScriptCache();
        return made;
    }();
    if (scene.enabled == count && scene.behaviours.size() >= count)
        return scene;
    while (scene.behaviours.size() < count)
        AddGameObjectOfMovers(scene);
    for (size_t i = 0; i < scene.behaviours.size(); ++i)
        scene.behaviours[i]->SetEnabled(i < count);
    scene.enabled = count;
    // The first pass runs Start and integrates the new list entries.
    GetBehaviourManager().Update();
    return scene;
}

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    Scene& scene = GetScene(count);
    // The last enabled behaviour moves on every pass.
    const auto before = scene.scripts[count - 1]->position;
    for (auto _ : state)
        GetBehaviourManager().Update();
    if (std::memcmp(&before, &scene.scripts[count - 1]->position, sizeof before) == 0)
        state.SkipWithError("the passes did not run every behaviour's Update");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_BehaviourManagerUpdate)->Arg(1000)->Arg(kDefaultBehaviours)->Arg(100000);

// The reference: the script's Update called directly on the same objects.
void BM_DirectUpdateCalls(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    Scene& scene = GetScene(count);
    Mover* const* scripts = scene.scripts.data();
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
            scripts[i]->Update();
    benchmark::DoNotOptimize(scene.scripts.front()->position);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_DirectUpdateCalls)->Arg(1000)->Arg(kDefaultBehaviours)->Arg(100000);
// bench-target: BM_BehaviourManagerUpdate/1000 <= 4x BM_DirectUpdateCalls/1000
// bench-target: BM_BehaviourManagerUpdate/10000 <= 4x BM_DirectUpdateCalls/10000
// bench-target: BM_BehaviourManagerUpdate/100000 <= 5x BM_DirectUpdateCalls/100000

// The reference that touches per behaviour what an update list must: the
// behaviour (for its game object), the game object's active state, and the
// script object, called through a function pointer. Past the caches (100,000
// behaviours of 384 bytes each) the behaviours' own lines, which the direct
// calls never read, set the pace.
void BM_DirectUpdateCallsThroughBehaviours(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    Scene& scene = GetScene(count);
    MonoBehaviour* const* behaviours = scene.behaviours.data();
    Mover* const* scripts = scene.scripts.data();
    void (*volatile call)(Mover*) = [](Mover* mover) { mover->Update(); };
    void (*const update)(Mover*) = call;
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
        {
            const GameObject* gameObject = behaviours[i]->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsKnownActiveInHierarchy())
                update(scripts[i]);
        }
    benchmark::DoNotOptimize(scene.scripts.front()->position);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_DirectUpdateCallsThroughBehaviours)->Arg(100000);
// bench-target: BM_BehaviourManagerUpdate/100000 <= 2x BM_DirectUpdateCallsThroughBehaviours/100000

void BM_MethodBySlot(benchmark::State& state)
{
    const ScriptingMethodPtr* methods = GetScene(kDefaultBehaviours).cache->methods.data();
    if (!methods[kScriptMethodUpdate])
        state.SkipWithError("the cache holds no Update");
    for (auto _ : state)
        for (int i = 0; i < kDefaultBehaviours; ++i)
        {
            ScriptingMethodPtr method = methods[kScriptMethodUpdate];
            benchmark::DoNotOptimize(method);
        }
    state.SetItemsProcessed(state.iterations() * kDefaultBehaviours);
}
BENCHMARK(BM_MethodBySlot);

// The reference: the method looked up by its name on every call.
void BM_MethodByName(benchmark::State& state)
{
    std::unordered_map<std::string, ScriptingMethodPtr> byName;
    MonoScriptCache* cache = GetScene(kDefaultBehaviours).cache;
    for (int32_t slot = 0; slot < kScriptMethodSlotCount; ++slot)
        if (const char* name = GetScriptMethodName(slot))
            byName.emplace(name, cache->methods[static_cast<size_t>(slot)]);
    const std::string update = "Update";
    for (auto _ : state)
        for (int i = 0; i < kDefaultBehaviours; ++i)
        {
            ScriptingMethodPtr method = byName.find(update)->second;
            benchmark::DoNotOptimize(method);
        }
    state.SetItemsProcessed(state.iterations() * kDefaultBehaviours);
}
BENCHMARK(BM_MethodByName);
// bench-target: BM_MethodBySlot >= 10x BM_MethodByName
} // namespace

int main(int argc, char** argv)
{
    if (!bench_script::StartBenchScriptImages(bench_behaviours::kEngine, bench_behaviours::kGame))
        return 1;
    StartEngine();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
