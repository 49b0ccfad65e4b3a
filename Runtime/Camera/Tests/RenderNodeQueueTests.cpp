/*
 * Checks how a render node queue is built from a set of visible renderers and what its cleanup
 * gives back. A test makes renderers whose layer is their creation index, wraps them in a visible
 * set, builds the queue and reads the layers back slot by slot, so the expected lists show the
 * node order directly. Counters for node callbacks, sheets and material references then show
 * whether the cleanup returned what the build took.
 */
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Adds one kind-1 node per source, except for sources named in skip.
class FakeProjectors : public RenderNodeExtraSource
{
public:
    explicit FakeProjectors(int32_t count) : count(count) { SetRenderNodeExtraSource(this); }
    ~FakeProjectors() override { SetRenderNodeExtraSource(nullptr); }
    int32_t GetExtraNodeSourceCount() const override { return count; }
    // Returns how many nodes were written at nodeIndex. With 0 the slot stays free for the next
    // source, so a skipped source leaves no gap in the queue.
    int32_t AddExtraNode(int32_t source, RenderNodeQueue& queue, uint32_t nodeIndex, PerThreadPageAllocator&) override
    {
        if (source == skip)
            return 0;
        RenderNode& node = queue.GetNode(nodeIndex);
        // The slot is not assumed to be clear. Zeroing it leaves the node without a cleanup
        // callback or property sheet, so extra nodes do not add to g_NodeCleanups.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.nodeKind = 1;
        node.layer = 100 + source;
        return 1;
    }
    int32_t count;
    int32_t skip = -1;
};

int g_NodeCleanups = 0;
void CountNodeCleanup(RenderNodeQueue&, uint32_t)
{
    ++g_NodeCleanups;
}

// Mesh nodes get a cleanup callback, to count the cleanup's calls.
int32_t FillWithCleanup(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    const int32_t index = FillRenderNodeCommon(queue, item);
    // A negative index means that no node was written, so there is nothing to attach the callback
    // to.
    if (index >= 0)
        queue.GetNode(static_cast<uint32_t>(index)).cleanupCallback = &CountNodeCleanup;
    return index;
}

class CleanupRenderer : public TestRenderer
{
public:
    using TestRenderer::TestRenderer;
    // Reached when the main thread fills the renderer. FillTestNodesOnJobs writes nodes without
    // calling this, so g_NodeCleanups tells main-thread nodes from job nodes.
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override
    {
        return FillWithCleanup(queue, item);
    }
};

int g_SheetsDestroyed = 0;
class CountedSheet : public ShaderPropertySheet
{
public:
    using ShaderPropertySheet::ShaderPropertySheet;
    ~CountedSheet() override { ++g_SheetsDestroyed; }
};

class RenderNodeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearRenderNodeHooks();
        g_NodeCleanups = 0;
    }
    void TearDown() override { ClearRenderNodeHooks(); }

    // The layer is the index in owned, so it runs on over several calls within one test. The
    // returned pointers stay valid when owned grows, because the renderers are allocated one by
    // one.
    std::vector<TestRenderer*> Make(std::initializer_list<uint32_t> types)
    {
        std::vector<TestRenderer*> out;
        for (uint32_t type : types)
        {
            owned.push_back(std::make_unique<CleanupRenderer>(type, static_cast<int32_t>(owned.size())));
            out.push_back(owned.back().get());
        }
        return out;
    }
    bool Build(const TestVisibleSet& set, uint32_t options)
    {
        return FinishRenderNodeJobs(ScheduleRenderNodeJobs(queue, set.arrays, set.lists, nullptr, options));
    }
    std::vector<int32_t> Layers() const
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            out.push_back(queue.GetNode(i).layer);
        return out;
    }

    RuntimeForTest runtime;
    FakeMaterials materials;
    std::vector<std::unique_ptr<TestRenderer>> owned;
    // Declared last so that it is destroyed first: some tests end with nodes still in the queue,
    // and their references go back through materials, which must still be registered then.
    RenderNodeQueue queue{kMemTempJobAlloc};
};

TEST_F(RenderNodeQueueTest, NothingVisibleSchedulesNoBuild)
{
    const TestVisibleSet empty({});
    EXPECT_EQ(ScheduleRenderNodeJobs(queue, empty.arrays, empty.lists, nullptr, kRenderNodeAddExtraNodes), nullptr);
    EXPECT_FALSE(FinishRenderNodeJobs(nullptr));
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

TEST_F(RenderNodeQueueTest, CombineFillsGapsFromTheEndOfTheLastFilledRange)
{
    // Each range has 5 slots and each node's id is its starting slot. For {3, 4} the nodes are 0 1
    // 2 and 5 6 7 8, in total 7. Slots 3 and 4 are gaps below the total and take 8 and 7 from the
    // end, while 5 and 6 stay put. For {0, 1, 2} the last range runs out after 11 and 10, so slot
    // 2 takes 5 from the range before.
    const struct
    {
        std::vector<uint32_t> filled;
        std::vector<int32_t> expected; // node ids by slot, over the total
    } cases[] = {
        {{3, 4}, {0, 1, 2, 8, 7, 5, 6}}, {{5, 2}, {0, 1, 2, 3, 4, 5, 6}}, {{0, 0}, {}},
        {{1, 5, 0}, {0, 9, 8, 7, 6, 5}}, {{0, 1, 2}, {11, 10, 5}},        {{2, 0, 1}, {0, 1, 10}},
    };
    for (const auto& c : cases)
    {
        const int32_t count = static_cast<int32_t>(c.filled.size());
        std::vector<RenderNode> nodes(5 * c.filled.size());
        std::vector<JobRange> ranges;
        for (int32_t i = 0; i < count; ++i)
            ranges.push_back({static_cast<uint64_t>(5 * i), 5, 5 * c.filled.size()});
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].layer = static_cast<int32_t>(i);
        std::vector<uint32_t> filled = c.filled;
        const uint32_t total = CompactRenderNodeRanges(nodes.data(), ranges.data(), filled.data(), count);
        ASSERT_EQ(total, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(nodes[i].layer, c.expected[i]) << "slot " << i;
    }
}

TEST_F(RenderNodeQueueTest, DeferredRenderersAreFilledOnTheMainThreadAfterTheJobNodes)
{
    // Type 1 fills on jobs unless its material is not ready; type 5 has no hooks.
    RegisterRenderNodeHooks(kRendererMesh, &DefaultRenderNodeMainThreadFiller, &FillTestNodesOnJobs, nullptr, nullptr);
    materials.Add(10);
    // Not ready makes AcquireIfReady fail on the job, which defers the renderer. Acquire ignores
    // the flag, so the main thread can still fill it.
    materials.Add(11, 2000, true, /*ready*/ false);
    std::vector<TestRenderer*> r = Make({kRendererTrail, kRendererMesh, kRendererMesh, kRendererTrail, kRendererMesh});
    r[1]->materials = {10};
    r[2]->materials = {11};
    r[4]->materials = {10, 0};
    const TestVisibleSet set(r);
    EXPECT_TRUE(Build(set, 0));
    // Job-filled 1 and 4 first, then the deferred ones in walk order.
    EXPECT_EQ(Layers(), (std::vector<int32_t>{1, 4, 0, 2, 3}));
    // Renderers 1 and 2 hold one reference each and renderer 4 holds two, since its id 0 falls
    // back to the default material. The two trail renderers have no materials.
    EXPECT_EQ(materials.Outstanding(), 4);

    // Every type without hooks defers everything: filled from slot 0.
    ClearRenderNodeHooks();
    queue.Cleanup();
    EXPECT_EQ(materials.Outstanding(), 0);
    EXPECT_EQ(g_NodeCleanups, 3); // the job filler sets no cleanup callback
    EXPECT_TRUE(Build(set, 0));
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(RenderNodeQueueTest, ShadowCasterBuildsSkipRenderersThatCastNoShadows)
{
    std::vector<TestRenderer*> r = Make({kRendererTrail, kRendererTrail, kRendererTrail});
    r[1]->GetRendererData().flags &= ~kShadowCastingMask;
    const TestVisibleSet set(r);
    EXPECT_TRUE(Build(set, kRenderNodeShadowCastersOnly));
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 2}));
    queue.Cleanup();
    // The same set without the option yields all three, so the gap above came from the option and
    // not from the visible set.
    EXPECT_TRUE(Build(set, 0));
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(RenderNodeQueueTest, ExtraNodesComeAfterTheRendererNodesWhenAsked)
{
    FakeProjectors projectors(3);
    projectors.skip = 1;
    std::vector<TestRenderer*> r = Make({kRendererMesh, kRendererTrail});
    const TestVisibleSet set(r);
    EXPECT_TRUE(Build(set, kRenderNodeAddExtraNodes | kRenderNodeTypeHookOption));
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 1, 100, 102}));
    EXPECT_EQ(queue.GetNode(2).nodeKind, 1u);
    EXPECT_EQ(queue.GetNode(0).nodeKind, 0u);
    queue.Cleanup();
    EXPECT_EQ(g_NodeCleanups, 2);
    // The extra source is still registered here; without the option it is not asked.
    EXPECT_TRUE(Build(set, 0));
    EXPECT_EQ(queue.GetNodeCount(), 2u);
}

TEST_F(RenderNodeQueueTest, CleanupReleasesSheetsAndMaterialsOfEveryNode)
{
    materials.Add(10);
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    std::vector<TestRenderer*> r = Make({kRendererMesh, kRendererSprite, kRendererMesh});
    for (TestRenderer* renderer : r)
    {
        renderer->materials = {10, 0, 10};
        renderer->GetRendererData().customProperties = sheet;
    }
    // The type hooks create and destroy their data once per build.
    static int s_Created = 0, s_Destroyed = 0;
    // Lambdas passed as plain function pointers cannot capture, hence the static counters. The
    // create hook returns the address of s_Created, and the destroy hook counts a call only if it
    // receives that same address.
    RegisterRenderNodeHooks(
        kRendererSprite, &DefaultRenderNodeMainThreadFiller, &FillTestNodesOnJobs,
        []() -> void* { return &++s_Created; }, [](void* data) { s_Destroyed += data == &s_Created; });
    const TestVisibleSet set(r);
    EXPECT_TRUE(Build(set, 0));
    EXPECT_EQ(s_Created, 1);
    EXPECT_EQ(s_Destroyed, 1);
    // One reference from the test plus one for each of the three nodes; setting customProperties
    // on a renderer takes none.
    EXPECT_EQ(sheet->GetRefCount(), 4);
    // Three renderers with three slots each, where id 0 counts as a reference to the default
    // material.
    EXPECT_EQ(materials.Outstanding(), 9);
    queue.Cleanup();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(materials.Outstanding(), 0);
    EXPECT_EQ(g_NodeCleanups, 2); // the sprite node was filled by the hook
    sheet->ReleaseWithLabel(kMemShader);

    // When the queue holds the last references, the cleanup frees each sheet
    // with the label it was made with; checked builds refuse a temporary-label
    // block freed with a regular label and the reverse.
    for (const MemLabelId label : {kMemShader, kMemTempJobAlloc})
    {
        g_SheetsDestroyed = 0;
        ShaderPropertySheet* own = KavelNew<CountedSheet>(label, label);
        for (TestRenderer* renderer : r)
            renderer->GetRendererData().customProperties = own;
        EXPECT_TRUE(Build(set, 0));
        // Drops the test's own reference, leaving the three held by the nodes. The sheet must
        // therefore outlive this line and go away in the cleanup.
        own->ReleaseWithLabel(label);
        EXPECT_EQ(g_SheetsDestroyed, 0) << label;
        queue.Cleanup();
        EXPECT_EQ(g_SheetsDestroyed, 1) << label;
    }
    // The last sheet is already freed, so the renderers must not keep pointing at it.
    for (TestRenderer* renderer : r)
        renderer->GetRendererData().customProperties = nullptr;
}
} // namespace
