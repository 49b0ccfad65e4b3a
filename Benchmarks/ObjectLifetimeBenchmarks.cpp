// Cloning, collecting and destroying objects beside references in the same
// run: cloning a 1000-object hierarchy against the bare write and read of the
// objects a clone serializes (no production, no remap); an unused-asset
// collection over 100k objects against a plain walk of the id map (a floor:
// the walk only visits what any collection must); destroying a 10k-object
// hierarchy with deletion on the "BatchDeleteObjects" thread (and, between
// the two, the same batches deleted in place) against destroying its objects
// one by one on the main thread.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Objects/Tests/SerializedTestClasses.h"
#include "Runtime/Objects/UnusedAssetCollector.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"

#include <cstdarg>
#include <vector>

KAVEL_IMPLEMENT_CLASS(ReferencingComponent)
KAVEL_IMPLEMENT_SERIALIZE(ReferencingComponent)
KAVEL_IMPLEMENT_CLASS(CloneableAsset)
KAVEL_IMPLEMENT_SERIALIZE(CloneableAsset)

namespace
{
constexpr int kFanOut = 10;

// A tree of game objects, each with a Transform and the given number of
// referencing components; node i hangs under node (i - 1) / kFanOut.
struct Tree
{
    std::vector<GameObject*> gameObjects;
    std::vector<ReferencingComponent*> components;

    Tree(int gameObjectCount, int componentsPerGameObject)
    {
        gameObjects.reserve(static_cast<size_t>(gameObjectCount));
        for (int i = 0; i < gameObjectCount; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            for (int c = 0; c < componentsPerGameObject; ++c)
            {
                auto* component =
                    static_cast<ReferencingComponent*>(Object::Produce(ReferencingComponent::kClassID));
                component->m_Value = i;
                gameObject->AddComponentInternal(component);
                components.push_back(component);
            }
            if (i > 0)
                gameObject->QueryTransform()->SetParent(
                    gameObjects[static_cast<size_t>((i - 1) / kFanOut)]->QueryTransform(), KeepLocalPose);
            gameObjects.push_back(gameObject);
        }
    }

    GameObject& Root() const { return *gameObjects.front(); }
    GameObject& ParentOf(size_t node) const { return *gameObjects[node == 0 ? 0 : (node - 1) / kFanOut]; }
};

// --- Cloning ---------------------------------------------------------------

// 250 game objects with a Transform and two components each: 1000 objects.
// One component points inside the tree (at the parent's game object, which a
// clone remaps), the other at an asset outside it (which a clone keeps).
constexpr int kCloneGameObjects = 250;
constexpr int kCloneObjects = kCloneGameObjects * 4;

// The flags a clone writes and reads with.
constexpr uint32_t kCloneWriteFlags = kTransferSkipGameObjectReference;
constexpr uint32_t kCloneReadFlags = 0x10000000u | kTransferSkipGameObjectReference;

struct CloneSource
{
    Tree tree{kCloneGameObjects, 2};
    CloneableAsset* outside = static_cast<CloneableAsset*>(Object::Produce(CloneableAsset::kClassID));
    // One object of the source's class per serialized source object, for the
    // round trip alone to read into.
    std::vector<Object*> roundTripTargets;

    CloneSource()
    {
        for (size_t i = 0; i < tree.components.size(); ++i)
        {
            const size_t node = i / 2;
            tree.components[i]->m_Target = i % 2 == 0 ? static_cast<Object*>(&tree.ParentOf(node)) : outside;
            roundTripTargets.push_back(Object::Produce(ReferencingComponent::kClassID));
        }
    }
    ~CloneSource()
    {
        for (Object* target : roundTripTargets)
            DestroySingleObject(target);
        DestroyGameObjectHierarchy(tree.Root());
        DestroySingleObject(outside);
    }
};

LazyFixture<CloneSource> g_CloneSource;

void BM_CloneObjectOf1000ObjectHierarchy(benchmark::State& state)
{
    GameObject& root = g_CloneSource.Get().tree.Root();
    for (auto _ : state)
    {
        Object* clone = CloneObject(root);
        benchmark::DoNotOptimize(clone);
        // Each clone must go before the next; its deletion is not what is measured.
        state.PauseTiming();
        if (clone == nullptr)
        {
            state.SkipWithError("the clone gave no object");
            break;
        }
        DestroyGameObjectHierarchy(*static_cast<GameObject*>(clone));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCloneObjects);
}
BENCHMARK(BM_CloneObjectOf1000ObjectHierarchy)->Unit(benchmark::kMicrosecond);

// The serialization a clone does for the same objects, into objects that
// already exist: one block writer per pass, the source written and read back.
void BM_WriteReadSameObjectsWithoutRemap(benchmark::State& state)
{
    const CloneSource& source = g_CloneSource.Get();
    for (auto _ : state)
    {
        BlockMemoryCacheWriter blocks(kMemTempAlloc);
        for (size_t i = 0; i < source.tree.components.size(); ++i)
        {
            BinaryStreamWriter writer;
            CacheCursorWriter& cursor = writer.SetupWrite(kCloneWriteFlags, -2);
            cursor.Begin(blocks);
            source.tree.components[i]->TransferWrite(writer);
            cursor.End();

            Object& target = *source.roundTripTargets[i];
            MemoryCacherReadBlocks readBlocks(blocks.GetBlocks(), blocks.GetFileSize(),
                                              BlockMemoryCacheWriter::kBlockSize);
            BinaryStreamReader reader(kCloneReadFlags, nullptr, target.GetMemoryLabel());
            reader.GetCursor().Begin(readBlocks, 0, blocks.GetFileSize());
            target.TransferRead(reader);
            reader.GetCursor().End();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCloneObjects);
}
BENCHMARK(BM_WriteReadSameObjectsWithoutRemap)->Unit(benchmark::kMicrosecond);

// --- Unused-asset collection ------------------------------------------------

// 25 trees of 1000 game objects with a Transform and a component each, every
// component pointing at an asset of its own: 100k objects, all reachable, so
// every pass sees the same objects and deletes none.
constexpr int kCollectTrees = 25;
constexpr int kCollectGameObjectsPerTree = 1000;
constexpr int kCollectObjects = kCollectTrees * kCollectGameObjectsPerTree * 4;

struct CollectWorld
{
    std::vector<Tree> trees;
    std::vector<CloneableAsset*> assets;

    CollectWorld()
    {
        trees.reserve(kCollectTrees);
        for (int t = 0; t < kCollectTrees; ++t)
        {
            trees.emplace_back(kCollectGameObjectsPerTree, 1);
            for (ReferencingComponent* component : trees.back().components)
            {
                assets.push_back(static_cast<CloneableAsset*>(Object::Produce(CloneableAsset::kClassID)));
                component->m_Target = assets.back();
            }
        }
    }
    ~CollectWorld()
    {
        for (Tree& tree : trees)
            DestroyGameObjectHierarchy(tree.Root());
        for (CloneableAsset* asset : assets)
            DestroySingleObject(asset);
    }
};

LazyFixture<CollectWorld> g_CollectWorld;

// Keeps the collection's report of every pass off the output.
bool DropConsoleText(ConsoleKind, const char*, va_list)
{
    return false;
}

void BM_CollectUnusedAssetsOf100kObjects(benchmark::State& state)
{
    g_CollectWorld.Get();
    SetConsoleHook(&DropConsoleText);
    for (auto _ : state)
        CollectUnusedAssets(false);
    SetConsoleHook(nullptr);
    state.SetItemsProcessed(state.iterations() * kCollectObjects);
}
BENCHMARK(BM_CollectUnusedAssetsOf100kObjects)->Unit(benchmark::kMillisecond);

// Every object of the id map visited once, its class, persistence and hide
// flags read: what a collection must at least do before it marks anything.
void BM_PlainIDMapWalkOf100kObjects(benchmark::State& state)
{
    g_CollectWorld.Get();
    for (auto _ : state)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(Object::kClassID, objects);
        uint64_t sum = 0;
        for (Object* object : objects)
            sum += static_cast<uint64_t>(object->GetClassIDFromFlags()) + (object->IsPersistent() ? 1u : 0u) +
                   static_cast<uint64_t>(object->GetHideFlags());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCollectObjects);
}
BENCHMARK(BM_PlainIDMapWalkOf100kObjects)->Unit(benchmark::kMillisecond);

// --- Hierarchy destruction ---------------------------------------------------

// 5000 game objects with a Transform each: 10k objects, made afresh (untimed)
// for every pass.
constexpr int kDestroyGameObjects = 5000;
constexpr int kDestroyObjects = kDestroyGameObjects * 2;

// Main-thread time of destroy on a fresh tree per pass; the tree is made
// untimed.
void DestroyFreshTrees(benchmark::State& state, void (*destroy)(GameObject&))
{
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject& root = Tree(kDestroyGameObjects, 0).Root();
        state.ResumeTiming();
        destroy(root);
    }
    state.SetItemsProcessed(state.iterations() * kDestroyObjects);
}

// With the deletion thread running, the destructors and frees happen there.
void BM_DestroyGameObjectHierarchyBatchedOnThread(benchmark::State& state)
{
    InitializeBatchDelete();
    DestroyFreshTrees(state, &DestroyGameObjectHierarchy);
    CleanupBatchDelete();
}
BENCHMARK(BM_DestroyGameObjectHierarchyBatchedOnThread)->Unit(benchmark::kMicrosecond);

// The same batches with no deletion thread: deleted on the main thread at
// commit, which shows what the thread takes off it.
void BM_DestroyGameObjectHierarchyBatchedInPlace(benchmark::State& state)
{
    DestroyFreshTrees(state, &DestroyGameObjectHierarchy);
}
BENCHMARK(BM_DestroyGameObjectHierarchyBatchedInPlace)->Unit(benchmark::kMicrosecond);

void MarkWillDestroy(Transform& transform)
{
    transform.GetGameObject().WillDestroyGameObject();
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkWillDestroy(transform.GetChild(i));
}

// Children first, then each game object with its components.
void DestroyEachObject(Transform& transform)
{
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        DestroyEachObject(transform.GetChild(i));
    DestroyGameObject(&transform.GetGameObject());
}

// The engine's preparation (deactivation, the destroying flags, the root
// detached), then DestroySingleObject per object on the main thread.
void DestroyHierarchyObjectByObject(GameObject& root)
{
    root.Deactivate(kWillDestroyGameObjectDeactivate);
    Transform& transform = *root.QueryTransform();
    MarkWillDestroy(transform);
    transform.SetParent(nullptr, KeepWorldPose);
    DestroyEachObject(transform);
}

void BM_DestroySingleObjectPerObject(benchmark::State& state)
{
    DestroyFreshTrees(state, &DestroyHierarchyObjectByObject);
}
BENCHMARK(BM_DestroySingleObjectPerObject)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{ReferencingComponent::kClassID, &ReferencingComponent::RegisterClass, nullptr, nullptr},
                      {CloneableAsset::kClassID, &CloneableAsset::RegisterClass, nullptr, nullptr}});
    const bool ran = RunBenchmarks(argc, argv);
    g_CloneSource.Reset();
    g_CollectWorld.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
