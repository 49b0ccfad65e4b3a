// Scene loading, each beside its reference in the same run:
// - the loaded-object queue (lock-free, one producer and one consumer
//   thread) against a mutex-guarded std::deque, 1,000,000 ids per run;
// - loading a level of 50,000 game objects with their transforms through the
//   scene manager (loading thread, class-ordered wake-up, scene roots), both
//   pumped without pauses and through the synchronous call with its wait
//   loop, against the persistent manager's whole-file load of the same file.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/LoadedObjectQueue.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The queue pair moves ids from a producer thread to the benchmark's own thread, which polls for
// them and adds them up. The level loads share one SceneBenchRuntime, which starts the engine's
// managers and writes a generated level into a temporary folder. Each load iteration times the
// load, then pauses the clock to count what arrived and remove it, so the next one starts without
// those objects. After the benchmarks, main destroys the preload manager, and the static runtime
// deletes its file and folder at process exit.
constexpr int32_t kQueueIDs = 1000000;
constexpr int32_t kLevelGameObjects = 50000;

bool SceneBenchQuiet(ConsoleKind, const char*, va_list)
{
    return false;
}

// Game object i at local id 2i + 1 with its transform at 2i + 2, every one a root.
std::vector<uint8_t> BuildLevel(int32_t count)
{
    tools::SerializedFileBuilder b;
    // Without stored trees: read with the current layout, as a player build's files are.
    b.typeTrees = false;
    const size_t gameObjectType = b.AddType(GameObject::kClassID);
    const size_t transformType = b.AddType(Transform::kClassID);
    for (int32_t i = 0; i < count; ++i)
    {
        // For i = 0 the pair of ids is 1 and 2, and for the last of 50,000 objects it is 99,999
        // and 100,000. No object gets id 0, which the transforms use for a null parent.
        const int64_t gameObjectID = 2 * static_cast<int64_t>(i) + 1;
        tools::ByteWriter go(false);
        // With no stored tree to describe them, the fields must be written in exactly the order
        // the current layout reads them. The component list comes first: one entry, holding the
        // class id and the pointer to the transform.
        go.I32(1).I32(Transform::kClassID).PPtr(0, gameObjectID + 1);
        go.U32(0).String("GameObject").U16(0).U8(1);
        b.AddObject(gameObjectID, gameObjectType, go.Take());

        tools::ByteWriter t(false);
        // Points back to the owning game object, so the two records refer to each other. After it
        // come the rotation (0, 0, 0, 1), the position (i, 0, 0), a scale of 1, a child count of 0
        // and the null parent that makes this a root.
        t.PPtr(0, gameObjectID);
        t.F32(0).F32(0).F32(0).F32(1);
        t.F32(static_cast<float>(i)).F32(0).F32(0);
        t.F32(1).F32(1).F32(1);
        t.I32(0).PPtr(0, 0);
        b.AddObject(gameObjectID + 1, transformType, t.Take());
    }
    return b.Build();
}

struct SceneBenchRuntime
{
    SceneBenchRuntime()
    {
        StartObjectModel({});
        SetConsoleHook(&SceneBenchQuiet);
        CreateFileSystem();
        CreateAsyncReadManager();
        InitPathNamePersistentManager();
        GetRuntimeSceneManager().CreateInitialScene();
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X
        // characters in place with the name it picked.
        char pattern[] = "/tmp/kavel-scenebench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;
        level = folder + "/level1";
        const std::vector<uint8_t> bytes = BuildLevel(kLevelGameObjects);
        WriteBytesToFile(bytes.data(), bytes.size(), level.c_str());
    }
    ~SceneBenchRuntime()
    {
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(level.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string level;
};

SceneBenchRuntime& GetSceneBenchRuntime()
{
    // Built on the first call and then shared, so the level file is written once, and only if a
    // benchmark that asks for the runtime is run.
    static SceneBenchRuntime runtime;
    return runtime;
}

void DestroyAllGameObjects()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::kClassID, gameObjects);
    // Ids are gathered before anything is destroyed, because destroying one game object may take
    // others with it. A stored pointer could then dangle, whereas an id that is no longer in the
    // map is just skipped.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* object : gameObjects)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
        if (Object* object = Object::FindInIDMap(id))
            DestroyObjectImmediate(object, true);
}

// --- Queues ---------------------------------------------------------------

void BM_LoadedObjectQueue(benchmark::State& state)
{
    // The result is not needed; the call makes sure the engine is started before the first queue
    // is built, and keeps that cost out of the timed loop.
    GetSceneBenchRuntime();
    for (auto _ : state)
    {
        LoadedObjectQueue queue;
        std::thread producer([&] {
            for (InstanceID id = 0; id < kQueueIDs; ++id)
                queue.PushID(id);
        });
        int64_t sum = 0;
        // The count grows only when an id is taken, so a pass that finds the queue empty simply
        // polls again.
        for (InstanceID received = 0; received < kQueueIDs;)
        {
            const void* element = queue.GetIDQueue().Peek();
            if (element == nullptr)
                continue;
            // The id is read through the pointer before Pop gives up the element it points to.
            sum += *static_cast<const InstanceID*>(element);
            queue.GetIDQueue().Pop();
            ++received;
        }
        // Joined before the check, because leaving the loop body with a joinable std::thread would
        // end the program.
        producer.join();
        benchmark::DoNotOptimize(sum);
        // The ids 0 to 999,999 add up to 499,999,500,000, which is too large for 32 bits, hence
        // the 64-bit sum and the cast before multiplying.
        if (sum != int64_t(kQueueIDs) * (kQueueIDs - 1) / 2)
        {
            state.SkipWithError("the queue lost or changed ids");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueueIDs);
}
BENCHMARK(BM_LoadedObjectQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutexDeque(benchmark::State& state)
{
    for (auto _ : state)
    {
        sys::deque<InstanceID> queue;
        std::mutex mutex;
        std::thread producer([&] {
            for (InstanceID id = 0; id < kQueueIDs; ++id)
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(id);
            }
        });
        int64_t sum = 0;
        for (InstanceID received = 0; received < kQueueIDs;)
        {
            // The lock lasts for one pass only. On an empty queue, continue releases it too, which
            // lets the producer in to push.
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty())
                continue;
            sum += queue.front();
            queue.pop_front();
            ++received;
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueueIDs);
}
BENCHMARK(BM_MutexDeque)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Level loads ------------------------------------------------------------

// Unloads the additive scene (its roots go with it) outside the timing.
void SceneBenchUnload(benchmark::State& state, RuntimeScene* scene, int64_t& roots)
{
    state.PauseTiming();
    dynamic_array<Transform*> list(kMemTempAlloc);
    // The roots are counted while the scene is still loaded; the caller reports the count of its
    // last iteration.
    scene->CollectRootTransforms(list);
    roots = static_cast<int64_t>(list.size());
    GetRuntimeSceneManager().UnloadScene(scene);
    state.ResumeTiming();
}

void BM_SceneManagerLoadPumped(benchmark::State& state)
{
    SceneBenchRuntime& runtime = GetSceneBenchRuntime();
    int64_t roots = 0;
    for (auto _ : state)
    {
        RuntimeScene* scene = nullptr;
        LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
            "Levels/level1.map", runtime.level, "", -1, kSceneLoadAdditive, false, &scene);
        // This thread drives the load itself, one step after another with no sleep between them,
        // until the operation reports that it is done.
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloadingSingleStep(kPreloadStepSynchronous, INT_MAX);
        // The caller gives up its hold on the operation only after the last IsDone call; the scene
        // pointer was filled in separately and is used on the next line.
        operation->Release();
        SceneBenchUnload(state, scene, roots);
    }
    if (roots == 0)
        state.SkipWithError("the scene loaded no roots");
    state.counters["roots"] = static_cast<double>(roots);
    // Items are engine objects, a game object and a transform for each entry, so one iteration
    // counts as 100,000. The other two level loads count the same way, which keeps their rates
    // comparable.
    state.SetItemsProcessed(state.iterations() * kLevelGameObjects * 2);
}
BENCHMARK(BM_SceneManagerLoadPumped)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneManagerLoadSync(benchmark::State& state)
{
    SceneBenchRuntime& runtime = GetSceneBenchRuntime();
    int64_t roots = 0;
    for (auto _ : state)
    {
        RuntimeScene* scene = GetRuntimeSceneManager().LoadScene("Levels/level1.map", runtime.level, "", -1,
                                                                 kSceneLoadAdditive);
        SceneBenchUnload(state, scene, roots);
    }
    if (roots == 0)
        state.SkipWithError("the scene loaded no roots");
    state.counters["roots"] = static_cast<double>(roots);
    state.SetItemsProcessed(state.iterations() * kLevelGameObjects * 2);
}
BENCHMARK(BM_SceneManagerLoadSync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PersistentManagerWholeFile(benchmark::State& state)
{
    SceneBenchRuntime& runtime = GetSceneBenchRuntime();
    int64_t loaded = 0;
    for (auto _ : state)
    {
        GetPersistentManager().LoadFileCompletely(runtime.level.c_str());
        state.PauseTiming();
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        // This finds every live game object, not just those from the file, so the count relies on
        // earlier benchmarks having unloaded their scenes.
        Object::FindInstanceIDsOfType(GameObject::kClassID, ids);
        loaded = static_cast<int64_t>(ids.size());
        // Both the objects and the file's stream go while the clock is stopped, so the next
        // iteration has to load the whole file again.
        DestroyAllGameObjects();
        GetPersistentManager().UnloadStream(runtime.level.c_str(), true);
        state.ResumeTiming();
    }
    if (loaded == 0)
        state.SkipWithError("the load made no game objects");
    state.counters["gameObjects"] = static_cast<double>(loaded);
    state.SetItemsProcessed(state.iterations() * kLevelGameObjects * 2);
}
BENCHMARK(BM_PersistentManagerWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    const bool ok = RunBenchmarks(argc, argv);
    DestroyPreloadManager();
    return ok ? 0 : 1;
}
