// The layout rebuild of a vertical group of 1,000 children, each with a
// layout element, beside a reference that writes the same 1,000 child
// rectangles to the places the group computes (computed once beforehand)
// through the same calls the group's placement makes: an inset and size from
// the parent's left edge and from its top edge. Both run over the toolkit
// tests' fake engine, so both pay the same for every rectangle write; the
// difference is the size queries and the child collection of the rebuild.
#include "Platform/ScriptRuntime/Corlib.h"
#include "UIToolkit/Layout/LayoutGroups.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;

namespace
{
constexpr int kChildren = 1000;

struct LayoutBenchTree
{
    uitest::UiNode* group = nullptr;
    std::vector<RectTransform*> children;
};

// A 200-wide column whose children prefer heights of 10 to 19.
LayoutBenchTree& BenchTree()
{
    static LayoutBenchTree tree = []
    {
        LayoutBenchTree t;
        t.group = uitest::UiMakeLayoutNode("group");
        t.group->sizeDelta[0] = 200, t.group->sizeDelta[1] = 20000;
        auto* group = uitest::UiAddComponent<VerticalLayoutGroup>(t.group, "group");
        group->ctor();
        group->m_Spacing = 2;
        group->m_ChildForceExpandHeight = false;
        for (int i = 0; i < kChildren; ++i)
        {
            uitest::UiNode* child = uitest::UiMakeLayoutNode("child", t.group);
            auto* element = uitest::UiAddComponent<LayoutElement>(child, "child");
            element->ctor();
            element->m_MinHeight = 5;
            element->m_PreferredHeight = static_cast<float>(10 + i % 10);
            element->m_PreferredWidth = 50;
            t.children.push_back(static_cast<RectTransform*>(child->transform));
        }
        return t;
    }();
    return tree;
}

bool StartLayoutBench()
{
    if (!uitest::StartUiFakeEngine())
        return false;
    uitest::Ui().recordQueries = false;
    return true;
}

// The last child's top inset as the group computes it.
float ExpectedLastTop()
{
    float top = 0;
    for (int i = 0; i < kChildren - 1; ++i)
        top += static_cast<float>(10 + i % 10) + 2;
    return top;
}

bool LastChildAt(const LayoutBenchTree& tree, float top)
{
    const uitest::UiNode* last = tree.group->children.back();
    // Placed from the top edge: anchored y = -(inset + (1 - pivot) * size).
    const float size = static_cast<float>(10 + (kChildren - 1) % 10);
    return last->anchoredPosition[1] == -(top + 0.5f * size) && last->sizeDelta[1] == size;
}

void BM_VerticalGroupRebuild(benchmark::State& state)
{
    if (!StartLayoutBench())
        return state.SkipWithError("runtime did not start");
    LayoutBenchTree& tree = BenchTree();
    auto* root = static_cast<RectTransform*>(tree.group->transform);
    for (auto _ : state)
        LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    if (!LastChildAt(tree, ExpectedLastTop()))
        state.SkipWithError("the group did not place its children");
    state.SetItemsProcessed(state.iterations() * kChildren);
}

// The positions and sizes the group computes, written through the same calls.
void BM_ReferenceRectangleWrites(benchmark::State& state)
{
    if (!StartLayoutBench())
        return state.SkipWithError("runtime did not start");
    LayoutBenchTree& tree = BenchTree();
    auto* places = static_cast<float*>(std::aligned_alloc(64, sizeof(float) * 4 * kChildren));
    float top = 0;
    for (int i = 0; i < kChildren; ++i)
    {
        const float height = static_cast<float>(10 + i % 10);
        places[4 * i + 0] = 0;      // left inset
        places[4 * i + 1] = 200;    // width: the column's, force expanded
        places[4 * i + 2] = top;    // top inset
        places[4 * i + 3] = height; // height
        top += height + 2;
    }
    for (auto _ : state)
        for (int i = 0; i < kChildren; ++i)
        {
            RectTransform* child = tree.children[static_cast<size_t>(i)];
            child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, places[4 * i], places[4 * i + 1]);
            child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, places[4 * i + 2], places[4 * i + 3]);
        }
    if (!LastChildAt(tree, places[4 * (kChildren - 1) + 2]))
        state.SkipWithError("the reference did not place the children");
    std::free(places);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
} // namespace

BENCHMARK(BM_VerticalGroupRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceRectangleWrites)->Unit(benchmark::kMicrosecond);
// bench-target: BM_VerticalGroupRebuild <= 2.5x BM_ReferenceRectangleWrites
BENCHMARK_MAIN();
