// Transform hierarchies beside plain references in the same run: the world
// position from the per-tree slot arrays against multiplying cached local
// matrices up the chain; re-parenting leaves one by one against building the
// same tree in one pass; change notification over the flat slot run against
// a recursive walk of the transform objects.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Math/MatrixKernels.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// A component that handles "OnTransformChanged".
class BenchListener : public Component
{
    // Gives the notification benchmarks a receiver with a small, visible effect: the handler adds
    // the message's integer to m_Sum.
    KAVEL_DECLARE_OBJECT_CLASS(BenchListener, Component, 203)

public:
    BenchListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int64_t m_Sum = 0;
};

KAVEL_IMPLEMENT_CLASS(BenchListener)

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    // The cast is unchecked. It holds because RegisterListenerHandler registers this function for
    // the class ID of BenchListener, with an integer parameter.
    static_cast<BenchListener*>(receiver)->m_Sum += data.GetInt();
}

GameObject* MakeGameObject(bool listening)
{
    GameObject* gameObject = MakeActiveGameObject();
    if (listening)
        gameObject->AddComponentInternal(static_cast<Component*>(Object::Produce(BenchListener::kClassID)));
    return gameObject;
}

// Returns a unit quaternion about the fixed axis (0.6, 0, 0.8), whose squares sum to 1. An angle
// of 2 gives a = 1 and about (0.505, 0, 0.673, 0.540). It takes the half angle, as quaternions
// require.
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
    // gameObjects, localMatrices and parents share one index per transform. leaves and leafIndices
    // form a second pair: entry i of both names the same chain end.
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> leaves;
    std::vector<Matrix4x4f> localMatrices;
    std::vector<int32_t> parents;
    std::vector<int32_t> leafIndices;

    Scene()
    {
        // The fixed seed repeats the same sequence of draws in each run of the program.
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
        // Both lists have 1240 entries and are shuffled with equally seeded engines, so they get
        // the same permutation and stay paired. Another seed or an extra entry in one of them
        // would make the two position benchmarks visit different transforms. The shuffle also
        // keeps the visits from following the order of creation.
        std::shuffle(leafIndices.begin(), leafIndices.end(), std::mt19937(99));
        std::shuffle(leaves.begin(), leaves.end(), std::mt19937(99));
    }
    ~Scene() { DestroyGameObjects(gameObjects); }

    // Adds one transform in both forms and returns its index for the next link of the chain. A
    // root passes a null father and -1, and that -1 later ends the walk up the parents.
    int32_t Add(Transform* father, int32_t fatherIndex, std::mt19937& random)
    {
        GameObject* gameObject = MakeGameObject(false);
        Transform& transform = *gameObject->QueryTransform();
        std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
        // The same position, rotation and scale go to the transform and to the cached matrix, so
        // the two forms describe one pose.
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

// Lazy because a Scene produces objects, which is possible only once main has started the object
// model.
LazyFixture<Scene> g_Scene;

void BM_TransformGetPositionAtDepth8(benchmark::State& state)
{
    const std::vector<Transform*>& leaves = g_Scene.Get().leaves;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(leaves[i]->GetPosition());
        // Wraps with a comparison, which keeps a division out of the timed loop.
        i = i + 1 == leaves.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_TransformGetPositionAtDepth8);

void BM_CachedMatrixChainPositionAtDepth8(benchmark::State& state)
{
    const Scene& scene = g_Scene.Get();
    size_t i = 0;
    for (auto _ : state)
    {
        int32_t index = scene.leafIndices[i];
        Matrix4x4f world = scene.localMatrices[static_cast<size_t>(index)];
        // Multiplies each parent onto the left of the result until the root's -1 is reached. The
        // first chain ends at index 8, so its walk visits 7 down to 0 and makes eight
        // multiplications. The output is also the right operand, so the kernel must cope with that
        // overlap.
        for (index = scene.parents[static_cast<size_t>(index)]; index >= 0;
             index = scene.parents[static_cast<size_t>(index)])
            MultiplyMatrices4x4(&scene.localMatrices[static_cast<size_t>(index)], &world, &world);
        benchmark::DoNotOptimize(world.GetPosition());
        i = i + 1 == scene.leafIndices.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_CachedMatrixChainPositionAtDepth8);

constexpr int kLeafCount = 10000;

// Makes separate objects without a parent; linking them is left to the two benchmarks that call
// this.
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
        // Creating and destroying the objects stays outside the timing. Each iteration needs fresh
        // leaves, because those of the last one already have a parent.
        state.PauseTiming();
        GameObject* root = MakeGameObject(false);
        std::vector<GameObject*> leaves = MakeLeaves();
        Transform* father = root->QueryTransform();
        state.ResumeTiming();
        for (GameObject* leaf : leaves)
            leaf->QueryTransform()->SetParent(father, KeepLocalPose);
        state.PauseTiming();
        // A leaf that stayed outside would make the loop look faster than it is, so the count is
        // checked before the time is accepted.
        if (father->GetChildrenCount() != int32_t(leaves.size()))
        {
            state.SkipWithError("the leaves did not all move under the root");
            break;
        }
        DestroyGameObjects(leaves);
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
            // Both directions of the link are written by hand, the child's parent and the father's
            // child list. This bypasses SetParent and leaves the whole joining work to the single
            // timed call below.
            transform->SetParentInternal(father);
            father->GetChildrenInternal().push_back(transform);
        }
        state.ResumeTiming();
        father->BuildHierarchy();
        state.PauseTiming();
        DestroyGameObjects(leaves);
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
    // The root comes first, and the objects follow in the order they were made.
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
            // The counter passes 1, 101, 201 and so on here, so no middle object listens. The
            // listeners are the root and 999 leaves, 1000 in all.
            GameObject* middle = MakeGameObject(++n % 10 == 0);
            middle->QueryTransform()->SetParent(root, KeepLocalPose);
            gameObjects.push_back(middle);
            // The size limit matters in the last group: 1 + 100 * 100 would give 10,001 objects,
            // so the last middle object gets 98 leaves instead of 99.
            for (int j = 0; j < 99 && gameObjects.size() < 10000; ++j)
            {
                GameObject* leaf = MakeGameObject(++n % 10 == 0);
                leaf->QueryTransform()->SetParent(middle->QueryTransform(), KeepLocalPose);
                gameObjects.push_back(leaf);
            }
        }
    }
    ~NotifiedTree() { DestroyGameObjects(gameObjects); }
};

LazyFixture<NotifiedTree> g_NotifiedTree;

void BM_SendTransformChangedOnTenThousand(benchmark::State& state)
{
    Transform* root = g_NotifiedTree.Get().root;
    // Fetched once, outside the timing. It stays usable because nothing restructures the tree
    // during the loop.
    const TransformAccess access = root->GetHierarchyAccess();
    for (auto _ : state)
        Transform::SendTransformChanged(*access.hierarchy, access.index, ChangeRotation);
    // The literal must match the size limit in NotifiedTree.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SendTransformChangedOnTenThousand)->Unit(benchmark::kMicrosecond);

// The reference walk sends to an object only if its supported messages include this one. A
// transform without a game object is skipped, but its children are still visited.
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
    // A turned parent also moves its children, so they get the position and through-parent bits
    // added to the rotation bit. Deeper levels add the same bits again, which changes nothing.
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        NotifyRecursively(transform.GetChild(i), bits | ChangePosition | ChangeThroughParent);
}

void BM_RecursiveObjectWalkNotifyOnTenThousand(benchmark::State& state)
{
    Transform* root = g_NotifiedTree.Get().root;
    for (auto _ : state)
        NotifyRecursively(*root, ChangeRotation);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RecursiveObjectWalkNotifyOnTenThousand)->Unit(benchmark::kMicrosecond);

void RegisterListenerHandler()
{
    // Runs as the callback given to StartObjectModel, ahead of the fixtures that create listeners.
    GameObject::RegisterMessageHandler(BenchListener::kClassID, kOnTransformChanged, &HandleTransformChanged,
                                       kMessageParamInt);
}
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{BenchListener::kClassID, &BenchListener::RegisterClass, nullptr, nullptr}},
                     &RegisterListenerHandler);
    const bool ran = RunBenchmarks(argc, argv);
    // Both fixtures are globals. Without these resets their objects would be destroyed at program
    // exit, after the object model has stopped.
    g_Scene.Reset();
    g_NotifiedTree.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
