/*
 * Runs BatchRenderer through scripted adds, flushes and pass changes, then compares the exact
 * sequence of device calls and draw callbacks with an expected log. The table test shares one
 * queue across its cases but builds a new renderer for each, starting under a pass that allows
 * batching. Later tests fix the batch key, a batch of 300 pairs and the moment per-object values
 * reach the device. The last fixture applies a real material pass, and its callbacks store a
 * number and the channel pointer instead of text, which shows which callback ran and under which
 * bindings.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Tests/BatchRendererTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Steps of a walk: add a pair, flush, or apply a pass.
enum Op
{
    kAdd,
    kFlush,
    kApplyBatchable,
    kApplyMultiPass,
    kApplyUnbatchable,
    // Applies null channels, which is how a failed pass looks to the renderer.
    kApplyFailed,
};
struct Step
{
    Op op;
    // Node and sub-mesh are read for kAdd alone; the other steps leave them at 0.
    uint32_t node = 0;
    uint32_t subMesh = 0;
};

TEST_F(BatchRendererTest, WalksDrawPairsAloneOrInBatchesOfOneKind)
{
    // Nodes 0-2 kind A may batch, 3 kind A may not, 4-5 kind B may batch.
    for (int i = 0; i < 3; ++i)
        AddNode(kKindA, true, 70 + i);
    // AddNode numbers nodes by insertion, so the steps below can name them by index. Moving one of
    // these calls would change what every later index means.
    AddNode(kKindA, false);
    AddNode(kKindB, true);
    AddNode(kKindB, true);
    // Joins several lists into one flat log. MatrixOf yields two lines (matrix, then winding), so
    // a lone draw takes three entries: those two and the draw itself.
    const auto concat = [](std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct
    {
        const char* what;
        bool allowDynamicBatching;
        std::vector<Step> steps;
        std::vector<std::string> expected;
        // Whether pairs are still held after the last step. It separates "nothing drawn because
        // held" from "nothing drawn because dropped", two outcomes that leave the same empty log.
        bool pendingAfter;
    } cases[] = {
        {"one pending pair draws alone with its own matrix",
         true,
         {{kAdd, 1, 2}, {kFlush}},
         concat({MatrixOf(1), {"A draw 1/2"}}),
         false},
        {"pairs are held until the flush and drawn in one call",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 3}, {kAdd, 2, 0}},
         {},
         true},
        {"a flush hands the held pairs over in order",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 3}, {kAdd, 2, 0}, {kFlush}, {kFlush}},
         {"A batch 0/0 1/3 2/0 dyn"},
         false},
        {"a node that may not batch flushes, draws alone, and a new batch starts",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 0}, {kAdd, 3, 1}, {kAdd, 2, 0}, {kFlush}},
         concat({{"A batch 0/0 1/0 dyn"}, MatrixOf(3), {"A draw 3/1"}, MatrixOf(2), {"A draw 2/0"}}),
         false},
        {"a change of node kind flushes under the same pass",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 0}, {kAdd, 4, 0}, {kAdd, 5, 0}, {kAdd, 2, 0}, {kFlush}},
         concat({{"A batch 0/0 1/0 dyn", "B batch 4/0 5/0 dyn"}, MatrixOf(2), {"A draw 2/0"}}),
         false},
        {"several passes of one object forbid dynamic batching",
         true,
         {{kApplyMultiPass}, {kAdd, 0, 0}, {kAdd, 1, 0}, {kFlush}},
         {"A batch 0/0 1/0 nodyn"},
         false},
        {"so does the renderer", false, {{kAdd, 0, 0}, {kAdd, 1, 0}, {kFlush}}, {"A batch 0/0 1/0 nodyn"}, false},
        {"a pass whose draws may not batch draws every pair at once",
         true,
         {{kApplyUnbatchable}, {kAdd, 0, 0}, {kAdd, 1, 0}},
         concat({MatrixOf(0), {"A draw 0/0"}, MatrixOf(1), {"A draw 1/0"}}),
         false},
        {"after a failed pass nothing is drawn and the held pairs stay",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 0}, {kApplyFailed}, {kAdd, 2, 0}, {kAdd, 3, 0}, {kAdd, 4, 0}},
         {},
         true},
        {"pairs held over a failed pass are drawn by the next flush under a good one",
         true,
         {{kAdd, 0, 0}, {kAdd, 1, 0}, {kApplyFailed}, {kAdd, 2, 0}, {kApplyBatchable}, {kFlush}},
         {"A batch 0/0 1/0 dyn"},
         false},
    };
    // Both bindings are handed over by address and are needed by later adds and flushes, so they
    // are declared outside the loop and outlive each renderer.
    ShaderChannelBindings batchable = Channels(true);
    ShaderChannelBindings unbatchable = Channels(false);
    for (const auto& c : cases)
    {
        // The device is shared by the cases, so lines from the previous case would otherwise lead
        // this one's log.
        device.calls.clear();
        BatchRenderer batch(queue, c.allowDynamicBatching);
        // Cases without an apply step depend on this pass; with no pass applied their pairs would
        // not be drawn.
        batch.SetAppliedPass(&batchable, false);
        // Example: for adds of 0/0, 1/0, 3/1, 2/0 and a flush, node 3 may not batch. The first two
        // pairs go out as one batch, 3/1 draws at once with its own matrix, and 2/0 is held until
        // the flush, where it is alone and so also draws singly.
        for (const Step& step : c.steps)
        {
            switch (step.op)
            {
            case kAdd:
                batch.Add({step.node, step.subMesh});
                break;
            case kFlush:
                batch.Flush();
                break;
            case kApplyBatchable:
                batch.SetAppliedPass(&batchable, false);
                break;
            case kApplyMultiPass:
                batch.SetAppliedPass(&batchable, true);
                break;
            case kApplyUnbatchable:
                batch.SetAppliedPass(&unbatchable, false);
                break;
            case kApplyFailed:
                batch.SetAppliedPass(nullptr, false);
                break;
            }
        }
        EXPECT_EQ(device.calls, c.expected) << c.what;
        EXPECT_EQ(batch.HasPending(), c.pendingAfter) << c.what;
    }
}

TEST_F(BatchRendererTest, BatchKeyIsTheFirstHeldNodesPropertiesHash)
{
    // The hashes 11 and 22 differ, so the key tells which node it was taken from.
    const uint32_t first = AddNode(kKindA, true, 11);
    const uint32_t second = AddNode(kKindA, true, 22);
    ShaderChannelBindings channels = Channels(true);
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    // The node with the higher index goes in first. A key of 22 therefore means "first held", not
    // "lowest index" or "last added".
    batch.Add({second, 0});
    batch.Add({first, 0});
    EXPECT_EQ(batch.GetBatchKey(), 22u);
    batch.Flush();
    // The flush emptied the batch, so this pair is first again and the key moves to 11.
    batch.Add({first, 0});
    EXPECT_EQ(batch.GetBatchKey(), 11u);
    batch.Flush();
}

TEST_F(BatchRendererTest, MoreThanTheReservedPairsReachTheBatchWhole)
{
    const uint32_t node = AddNode(kKindA, true);
    ShaderChannelBindings channels = Channels(true);
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    // One node with sub-meshes 0 to 299 makes each logged pair distinct, so a lost or reordered
    // pair can be seen in the text.
    for (uint32_t i = 0; i < 300; ++i)
        batch.Add({node, i});
    batch.Flush();
    // A single log line means the pairs were not split over several batches when the storage had
    // to grow.
    ASSERT_EQ(device.calls.size(), 1u);
    // The prefix is 23 characters: 7 for "A batch" and 4 for each of the four pairs.
    EXPECT_EQ(device.calls[0].substr(0, 23), "A batch 0/0 0/1 0/2 0/3");
    // The flag directly after 0/299 shows that this pair is the last one in the batch.
    EXPECT_NE(device.calls[0].find(" 0/299 dyn"), std::string::npos);
}

TEST_F(BatchRendererTest, PerObjectValuesReachTheDeviceOnceBeforeTheNextDraw)
{
    const uint32_t a = AddNode(kKindA, true);
    const uint32_t b = AddNode(kKindA, true);
    ShaderChannelBindings channels = Channels(true);
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    // Setting a value changes the device's builtin values at once, but the property sheet is sent
    // later, just before the next draw.
    batch.SetPerObjectVector(61, Vector4f(2, 2, 0.5f, 0.5f));
    batch.SetPerObjectTexture(19, 42, kTexDimCUBE);
    EXPECT_EQ(device.GetBuiltinValues().vectors[61].z, 0.5f);
    EXPECT_EQ(device.GetBuiltinValues().textures[19].textureID, 42u);
    batch.Add({a, 0});
    batch.Add({b, 0});
    batch.Flush();
    batch.Add({a, 1});
    batch.Flush();
    // The sheet appears once, ahead of the batch. The second flush holds one pair and logs its
    // matrix, winding and draw with no second sheet, since no value was set in between.
    const std::vector<std::string> expected = {"SetShaderPropertiesCopied kavel_LightmapST kavel_SpecCube0",
                                               "A batch 0/0 1/0 dyn", MatrixOf(a)[0], MatrixOf(a)[1], "A draw 0/1"};
    EXPECT_EQ(device.calls, expected);
}

// The pass-applying entry points on a material's real pass.
class BatchRendererPassTest : public MaterialTest
{
protected:
    static void Draw(const RenderNodeQueue&, uint32_t node, const void* channels, int32_t)
    {
        s_Drawn.push_back({node, channels});
    }
    static void Alternative(const RenderNodeQueue&, uint32_t node, const void* channels, int32_t)
    {
        // The offset of 100 marks the alternative callback, so node 0 is stored as 100 and cannot
        // be mistaken for a normal draw.
        s_Drawn.push_back({node + 100, channels});
    }
    static void Batch(const RenderNodeQueue&, const BatchDrawRequest& request, const void* channels)
    {
        // Batches are stored as 1000 plus their pair count, outside the range of the other two
        // callbacks here.
        s_Drawn.push_back({request.count + 1000, channels});
    }
    struct Drawn
    {
        uint32_t what;
        const void* channels;
    };
    // Static because the draw callbacks are plain function pointers without access to the fixture
    // object.
    inline static std::vector<Drawn> s_Drawn;
};

TEST_F(BatchRendererPassTest, AppliedPassesDrawAndFailedOnesDoNot)
{
    // The list outlives a single test, so old entries must go before counting.
    s_Drawn.clear();
    RenderNodeQueue queue(kMemTempAlloc);
    for (int i = 0; i < 2; ++i)
    {
        RenderNode node{};
        node.worldMatrix.SetIdentity();
        node.drawCallback = &Draw;
        // Node 0 has an alternative callback and node 1 has none, which gives RenderSingleWithPass
        // both cases to choose from.
        node.alternativeDrawCallback = i == 0 ? &Alternative : nullptr;
        node.batchDrawCallback = &Batch;
        node.drawFlags = 0; // drawn at once, whatever the pass allows
        queue.GetNodeArray().push_back(node);
    }
    // The node count is stored apart from the array, so filling the array is not enough.
    queue.SetNodeCounts(2, 0);
    Material* material = MakeMaterial(lit);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    Shadeform::Pass& good = lit->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    Shadeform::Pass* failing = Shadeform::Pass::Create(Shadeform::kPassKindUnsupported);
    ShaderPassContext context(kMemShader);

    BatchRenderer batch(queue, true);
    batch.ApplyShaderPass(context, *data, *lit, good, 0, 0, false, nullptr);
    const void* applied = batch.GetAppliedChannels();
    ASSERT_NE(applied, nullptr);
    // Drawn immediately because the node's flags are 0; this is the first recorded entry.
    batch.Add({1, 0});

    // Single draws leave the applied pass alone.
    batch.RenderSingleWithPass(context, *data, *lit, *failing, 0, nullptr, 0, 0, true);
    // Node 0 has the alternative the last argument asks for, so 100 is recorded. The call before
    // it used the failing pass and records nothing.
    batch.RenderSingleWithPass(context, *data, *lit, good, 0, nullptr, 0, 0, true);
    batch.RenderSingleWithPass(context, *data, *lit, good, 0, nullptr, 1, 0, true);
    EXPECT_EQ(batch.GetAppliedChannels(), applied);

    // A failed apply clears the channels, unlike the failed single draw above. The add and flush
    // that follow must therefore leave the record at three entries.
    batch.ApplyShaderPass(context, *data, *lit, *failing, 0, 0, false, nullptr);
    EXPECT_EQ(batch.GetAppliedChannels(), nullptr);
    batch.Add({0, 0});
    batch.Flush();

    const struct
    {
        uint32_t what;
        const char* why;
    } expected[] = {{1, "the pair under the applied pass"},
                    {100, "the alternative draw when asked and present"},
                    {1, "else the draw callback"}};
    ASSERT_EQ(s_Drawn.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_Drawn[i].what, expected[i].what) << expected[i].why;
        // The single draws used the same good pass, so their channel pointer equals the one from
        // the first apply.
        EXPECT_EQ(s_Drawn[i].channels, applied) << expected[i].why;
    }
    failing->Release();
    data->ReleaseWithLabel(kMemMaterial);
}
} // namespace
