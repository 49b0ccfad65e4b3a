// Rect transform layout beside a plain reference in the same run: a new size
// delta on the root of a 1,000-node tree of stretched rectangles, laid out
// through the tree with its notifications, against making exactly the calls
// one propagation makes per node, node by node in hierarchy order, without
// the setter, the approximate compares or the recursion.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/UI/RectTransform.h"

#include <vector>

namespace
{
using UI::RectTransform;

// A root, 9 children, 10 below each and 10 below those: 1,000 nodes on four
// levels. Every rectangle stretches over its parent less 2 units, and the
// pivots alternate by level, so a new root size moves every rectangle and
// every local position below the root.
struct StretchedTree
{
    std::vector<GameObject*> gameObjects; // hierarchy order
    std::vector<RectTransform*> nodes;

    StretchedTree()
    {
        RectTransform* root = Add(nullptr, 0);
        root->SetSizeDelta(Vector2f(800, 600));
        for (int a = 0; a < 9; ++a)
        {
            RectTransform* first = Add(root, 1);
            for (int b = 0; b < 10; ++b)
            {
                RectTransform* second = Add(first, 2);
                for (int c = 0; c < 10; ++c)
                    Add(second, 3);
            }
        }
    }
    ~StretchedTree() { DestroyGameObjects(gameObjects); }

    RectTransform* Add(RectTransform* parent, int level)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        gameObject->AwakeAfterLoad(4);
        gameObject->Activate();
        auto* rect = static_cast<RectTransform*>(Object::Produce(RectTransform::kClassID));
        rect->ResetToDefaults();
        gameObject->AddComponentInternal(rect);
        if (parent != nullptr)
            rect->SetParent(parent, KeepLocalPose);
        const float pivot = level % 2 == 0 ? 0.5f : 0.0f;
        rect->SetPivot(Vector2f(pivot, pivot));
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(1, 1));
        rect->SetSizeDelta(Vector2f(-2, -2));
        gameObjects.push_back(gameObject);
        nodes.push_back(rect);
        return rect;
    }
    RectTransform& Root() { return *nodes.front(); }
};

LazyFixture<StretchedTree> g_EngineTree;
LazyFixture<StretchedTree> g_ReferenceTree;

constexpr uint32_t kLayoutPositionChange = 0x81;

void BM_RectTransformSetSizeDeltaOnThousandNodeTree(benchmark::State& state)
{
    StretchedTree& tree = g_EngineTree.Get();
    RectTransform& root = tree.Root();
    RectTransform& leaf = *tree.nodes.back();
    float width = 800;
    for (auto _ : state)
    {
        width = width == 800 ? 900 : 800;
        root.SetSizeDelta(Vector2f(width, 600));
    }
    // Three levels of 2 units each below the root.
    if (leaf.GetRect().width != width - 6)
        state.SkipWithError("the leaves were not laid out");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size()));
}
BENCHMARK(BM_RectTransformSetSizeDeltaOnThousandNodeTree)->Unit(benchmark::kMicrosecond);

// The calls one propagation makes per node: the rectangle in parent space
// (into a plain array), the local position, the transform change and the
// dimension message (twice on the root, whose position does not move).
void BM_ReferenceLayoutCallsOnThousandNodeTree(benchmark::State& state)
{
    StretchedTree& tree = g_ReferenceTree.Get();
    std::vector<Rectf> rects(tree.nodes.size());
    float offset = 0;
    for (auto _ : state)
    {
        offset = offset == 0 ? 1 : 0;
        for (size_t i = 0; i < tree.nodes.size(); ++i)
        {
            RectTransform& node = *tree.nodes[i];
            rects[i] = node.GetRectInParentSpace();
            if (i != 0)
            {
                node.SetLocalPositionWithoutNotification(Vector3f(rects[i].x + offset, rects[i].y, 0));
                node.NotifyChanged(kLayoutPositionChange);
            }
            tree.gameObjects[i]->SendMessage(kOnRectTransformDimensionsChange);
        }
        tree.gameObjects[0]->SendMessage(kOnRectTransformDimensionsChange);
        benchmark::DoNotOptimize(rects.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size()));
}
BENCHMARK(BM_ReferenceLayoutCallsOnThousandNodeTree)->Unit(benchmark::kMicrosecond);
// bench-target: BM_RectTransformSetSizeDeltaOnThousandNodeTree <= 1.3x BM_ReferenceLayoutCallsOnThousandNodeTree
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{RectTransform::kClassID, &RectTransform::RegisterClass, &RectTransform::InitializeClass,
                       &RectTransform::CleanupClass}});
    const bool ran = RunBenchmarks(argc, argv);
    g_EngineTree.Reset();
    g_ReferenceTree.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
