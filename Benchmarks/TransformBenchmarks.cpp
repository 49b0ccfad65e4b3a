// Transform hierarchies beside plain references in the same run: the world
// position from the per-tree slot arrays against multiplying cached local
// matrices up the chain; re-parenting leaves one by one against building the
// same tree in one pass; change notification over the flat slot run against
// a recursive walk of the transform objects.
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A component that handles "OnTransformChanged".
class BenchListener : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchListener, Component, 203)

public:
    BenchListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int64_t m_Sum = 0;
};

KAVEL_IMPLEMENT_CLASS(BenchListener)

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<BenchListener*>(receiver)->m_Sum += data.GetInt();
}

GameObject* MakeGameObject(bool listening)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    Transform* transform = static_cast<Transform*>(Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    if (listening)
        gameObject->AddComponentInternal(static_cast<Component*>(Object::Produce(BenchListener::kClassID)));
    return gameObject;
}

void DestroyGameObject(GameObject* gameObject)
{
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(gameObject->GetComponentCount() - 1);
        gameObject->GetComponentContainer().pop_back();
        DestroySingleObject(component);
    }
    DestroySingleObject(gameObject);
}

Quaternionf SomeRotation(std::mt19937& random)
{
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    const float a = angle(random) * 0.5f;
    return Quaternionf(std::sin(a) * 0.6f, 0.0f, std::sin(a) * 0.8f, std::cos(a));
}

// Ten trees of a root with 124 chains of eight below it: 9930 transforms,
// the chain ends at depth 8. Beside them, the same local values as cached
// matrices with parent indices.
struct Scene
{
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> leaves;
    std::vector<Matrix4x4f> localMatrices;
    std::vector<int32_t> parents;
    std::vector<int32_t> leafIndices;

    Scene()
    {
        std::mt19937 random(1234);
        for (int tree = 0; tree < 10; ++tree)
        {
            const int32_t rootIndex = Add(nullptr, -1, random);
            for (int chain = 0; chain < 124; ++chain)
            {
                Transform* father = gameObjects[static_cast<size_t>(rootIndex)]->QueryTransform();
                int32_t fatherIndex = rootIndex;
                for (int depth = 1; depth <= 8; ++depth)
                {
                    fatherIndex = Add(father, fatherIndex, random);
                    father = gameObjects.back()->QueryTransform();
                }
                leaves.push_back(father);
                leafIndices.push_back(fatherIndex);
            }
        }
        std::shuffle(leafIndices.begin(), leafIndices.end(), std::mt19937(99));
        std::shuffle(leaves.begin(), leaves.end(), std::mt19937(99));
    }
    ~Scene()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyGameObject(gameObject);
    }

    int32_t Add(Transform* father, int32_t fatherIndex, std::mt19937& random)
    {
        GameObject* gameObject = MakeGameObject(false);
        Transform& transform = *gameObject->QueryTransform();
        std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
        const Vector3f position(offset(random), offset(random), offset(random));
        const Quaternionf rotation = SomeRotation(random);
        const Vector3f scale(1.0f, 1.1f, 0.9f);
        transform.SetParent(father, KeepLocalPose);
        transform.SetLocalPositionRotationScale(position, rotation, scale);
        Matrix4x4f local;
        local.SetTRS(position, rotation, scale);
        gameObjects.push_back(gameObject);
        localMatrices.push_back(local);
        parents.push_back(fatherIndex);
        return static_cast<int32_t>(gameObjects.size()) - 1;
    }
};

// Made on first use and torn down before the engine shuts down.
std::unique_ptr<Scene> g_Scene;

Scene& GetScene()
{
    if (!g_Scene)
        g_Scene = std::make_unique<Scene>();
    return *g_Scene;
}

void BM_TransformGetPositionAtDepth8(benchmark::State& state)
{
    const std::vector<Transform*>& leaves = GetScene().leaves;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(leaves[i]->GetPosition());
        i = i + 1 == leaves.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_TransformGetPositionAtDepth8);

void BM_CachedMatrixChainPositionAtDepth8(benchmark::State& state)
{
    const Scene& scene = GetScene();
    size_t i = 0;
    for (auto _ : state)
    {
        int32_t index = scene.leafIndices[i];
        Matrix4x4f world = scene.localMatrices[static_cast<size_t>(index)];
        for (index = scene.parents[static_cast<size_t>(index)]; index >= 0;
             index = scene.parents[static_cast<size_t>(index)])
            MultiplyMatrices4x4(&scene.localMatrices[static_cast<size_t>(index)], &world, &world);
        benchmark::DoNotOptimize(world.GetPosition());
        i = i + 1 == scene.leafIndices.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_CachedMatrixChainPositionAtDepth8);

constexpr int kLeafCount = 10000;

std::vector<GameObject*> MakeLeaves()
{
    std::vector<GameObject*> leaves;
    leaves.reserve(kLeafCount);
    for (int i = 0; i < kLeafCount; ++i)
        leaves.push_back(MakeGameObject(false));
    return leaves;
}

void BM_SetParentOfTenThousandLeaves(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeGameObject(false);
        std::vector<GameObject*> leaves = MakeLeaves();
        Transform* father = root->QueryTransform();
        state.ResumeTiming();
        for (GameObject* leaf : leaves)
            leaf->QueryTransform()->SetParent(father, KeepLocalPose);
        state.PauseTiming();
        for (GameObject* leaf : leaves)
            DestroyGameObject(leaf);
        DestroyGameObject(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLeafCount);
}
BENCHMARK(BM_SetParentOfTenThousandLeaves)->Unit(benchmark::kMillisecond);

void BM_BuildHierarchyOfTenThousandLeaves(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeGameObject(false);
        std::vector<GameObject*> leaves = MakeLeaves();
        Transform* father = root->QueryTransform();
        // Linked as a read leaves them, each still holding its one-slot block.
        for (GameObject* leaf : leaves)
        {
            Transform* transform = leaf->QueryTransform();
            transform->SetParentInternal(father);
            father->GetChildrenInternal().push_back(transform);
        }
        state.ResumeTiming();
        father->BuildHierarchy();
        state.PauseTiming();
        for (GameObject* leaf : leaves)
            DestroyGameObject(leaf);
        DestroyGameObject(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLeafCount);
}
BENCHMARK(BM_BuildHierarchyOfTenThousandLeaves)->Unit(benchmark::kMillisecond);

// A root with 100 children of 99 children each (10000 transforms); one game
// object in ten listens.
struct NotifiedTree
{
    std::vector<GameObject*> gameObjects;
    Transform* root = nullptr;

    NotifiedTree()
    {
        int n = 0;
        GameObject* rootObject = MakeGameObject(true);
        gameObjects.push_back(rootObject);
        root = rootObject->QueryTransform();
        for (int i = 0; i < 100; ++i)
        {
            GameObject* middle = MakeGameObject(++n % 10 == 0);
            middle->QueryTransform()->SetParent(root, KeepLocalPose);
            gameObjects.push_back(middle);
            for (int j = 0; j < 99 && gameObjects.size() < 10000; ++j)
            {
                GameObject* leaf = MakeGameObject(++n % 10 == 0);
                leaf->QueryTransform()->SetParent(middle->QueryTransform(), KeepLocalPose);
                gameObjects.push_back(leaf);
            }
        }
    }
    ~NotifiedTree()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyGameObject(gameObject);
    }
};

std::unique_ptr<NotifiedTree> g_NotifiedTree;

NotifiedTree& GetNotifiedTree()
{
    if (!g_NotifiedTree)
        g_NotifiedTree = std::make_unique<NotifiedTree>();
    return *g_NotifiedTree;
}

void BM_SendTransformChangedOnTenThousand(benchmark::State& state)
{
    Transform* root = GetNotifiedTree().root;
    const TransformAccess access = root->GetHierarchyAccess();
    for (auto _ : state)
        Transform::SendTransformChanged(*access.hierarchy, access.index, ChangeRotation);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SendTransformChangedOnTenThousand)->Unit(benchmark::kMicrosecond);

void NotifyRecursively(Transform& transform, int32_t bits)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (gameObject->GetSupportedMessages() & kTransformChangedMessageMask)
        {
            MessageData data;
            data.SetInt(bits);
            gameObject->SendMessage(kOnTransformChanged, data);
        }
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        NotifyRecursively(transform.GetChild(i), bits | ChangePosition | ChangeThroughParent);
}

void BM_RecursiveObjectWalkNotifyOnTenThousand(benchmark::State& state)
{
    Transform* root = GetNotifiedTree().root;
    for (auto _ : state)
        NotifyRecursively(*root, ChangeRotation);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RecursiveObjectWalkNotifyOnTenThousand)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The engine start-up steps the object model needs.
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BenchListener::kClassID, &BenchListener::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    GameObject::RegisterMessageHandler(BenchListener::kClassID, kOnTransformChanged, &HandleTransformChanged,
                                       kMessageParamInt);
    MessageHandler::ResolveCallbacks();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_Scene.reset();
    g_NotifiedTree.reset();
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
