/*
 * Evaluates small blend trees and checks the leaf weights, leaf details and duration they produce.
 * Run turns a tree description, parameter values and clip lengths into the records the evaluator
 * needs, evaluates once and copies the result out before freeing them. Tree and parameters stay in
 * a chained allocator for the fixture's lifetime; input, output and workspace come from a counting
 * one, which shows that evaluation allocates nothing and that a run leaks nothing. A last test
 * without the fixture covers creating and deleting the records themselves.
 */
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kinetra_test
{
namespace
{
// Parameter ids as the trees refer to them. Their values are arbitrary but must differ from each
// other and from 99, which the tests use as an id that no parameter has.
constexpr uint32_t kX = 11, kY = 12, kA = 21, kB = 22, kC = 23, kBool = 30;

// What one evaluation gave, copied so that it outlives the output record.
struct TreeRun
{
    // By input index; 0 for leaves left out of the list.
    std::vector<float> weights;
    // In the order the evaluator wrote them; leaves without weight are absent, so an index here is
    // not an input index.
    std::vector<BlendTreeLeafEntry> leaves;
    float duration = 0;
};

// Evaluates the tree with parameters x, y (floats kX, kY), kA..kC and a bool,
// against clips whose lengths are given (clip i lasts lengths[i] seconds).
class BlendTreeTest : public ::testing::Test
{
protected:
    // Parameters not named in values read 0. Without lengths the clip table is empty, and leaves
    // still get weights but contribute no duration.
    TreeRun Run(const BlendTreeSpec& spec, std::vector<std::pair<uint32_t, float>> values,
                const std::vector<float>& lengths = {})
    {
        ControllerSpec controller;
        controller.parameters = {{kX, kFloatType}, {kY, kFloatType}, {kA, kFloatType},
                                 {kB, kFloatType}, {kC, kFloatType}, {kBool, kBoolType}};
        ControllerConstant* constant = BuildControllerConstant(controller, m_Allocator);
        ValueArray* parameters = NewValueArray(constant->m_Values.Get(), m_Allocator);
        for (const auto& [id, v] : values)
        {
            // The index is used unchecked and leads into the float array, so values may name only
            // the declared float parameters. Unknown ids and the bool are tested through the tree
            // description instead.
            const int32_t at = LookUpValueIndex(constant->m_Values.Get(), id);
            parameters->m_FloatValues[constant->m_Values->m_ValueArray[static_cast<uint32_t>(at)].m_Index] = v;
        }
        std::vector<ClipTableEntry> entries;
        m_Constants.clear();
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            // The table entries keep raw pointers to these constants. Holding them through
            // unique_ptr keeps the addresses fixed while the vector grows.
            m_Constants.push_back(std::make_unique<ClipMuscleConstant>());
            m_Constants[i]->m_StartTime = 0;
            m_Constants[i]->m_StopTime = lengths[i];
            entries.push_back(ClipTableEntry{FakeClip(static_cast<int>(i)), m_Constants[i].get()});
        }
        // Points into entries, so it is built only after the last push_back, which could move
        // them.
        ClipTable table{entries.data(), static_cast<uint32_t>(entries.size())};
        BlendTreeConstant* tree = BuildBlendTree(spec, m_Allocator);
        // Output and workspace are sized by all nodes, not just the leaves, so there is room for
        // whatever the tree reaches.
        const uint32_t n = tree->m_NodeArray.size();
        BlendTreeInput* input = NewBlendTreeInput(m_Counting);
        BlendTreeOutput* output = NewBlendTreeOutput(n, m_Counting);
        BlendTreeWorkspace* workspace = NewBlendTreeWorkspace(n, m_Counting);
        input->m_ValueConstant = constant->m_Values.Get();
        input->m_Values = parameters;
        // The running total is compared, not the live count, because an allocation freed again
        // during evaluation would leave the live count unchanged.
        const int64_t before = m_Counting.total;
        EvaluateBlendTree(*tree, *input, *output, *workspace, &table);
        EXPECT_EQ(m_Counting.total, before) << "an evaluation allocates nothing";
        TreeRun run;
        uint32_t leafCount = 0;
        for (const BlendNodeSpec& node : spec.nodes)
            leafCount += node.clipID != kNoClip ? 1 : 0;
        run.weights.assign(leafCount, 0);
        // The list ends at the leaf count or at the first clip id of -1, whichever comes first.
        for (uint32_t i = 0; i < output->m_LeafCount && output->m_Leaves[i].m_ClipID != -1; ++i)
        {
            run.leaves.push_back(output->m_Leaves[i]);
            // Stored by input index, so a leaf that was left out keeps the 0 assigned above.
            run.weights[static_cast<size_t>(output->m_Leaves[i].m_InputIndex)] = output->m_Leaves[i].m_Weight;
        }
        run.duration = output->m_Duration;
        DeleteBlendTreeInput(input, m_Counting);
        DeleteBlendTreeOutput(output, m_Counting);
        DeleteBlendTreeWorkspace(workspace, m_Counting);
        EXPECT_EQ(m_Counting.live, 0);
        return run;
    }

    // A size mismatch leaves only this helper, since ASSERT returns from the function it stands
    // in; the calling test goes on.
    static void ExpectWeights(const TreeRun& run, const std::vector<float>& expected, const char* what)
    {
        ASSERT_EQ(run.weights.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(run.weights[i], expected[i], 1e-5f) << what << " child " << i;
    }

    memory::ChainedAllocator m_Allocator{4096};
    CountingAllocator m_Counting;
    std::vector<std::unique_ptr<ClipMuscleConstant>> m_Constants;
};

// The root is node 0 and the leaves follow, so leaf i with clip i is node i + 1. Child lists
// passed in the root therefore count from 1.
BlendTreeSpec OneLevel(BlendNodeSpec root, uint32_t leaves)
{
    BlendTreeSpec spec;
    spec.nodes.push_back(std::move(root));
    for (uint32_t i = 0; i < leaves; ++i)
        spec.nodes.push_back(LeafSpec(i));
    return spec;
}

TEST_F(BlendTreeTest, OneDimensionalWeightsInterpolateBetweenNeighbouringThresholds)
{
    // Halfway between 0 and 1 splits evenly, and values beyond either end go wholly to the end
    // child. Two children on the same threshold both get 1, so weights need not add up to 1. A NaN
    // gives the first child everything.
    const struct
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    } cases[] = {
        {{0, 1, 2}, 0.5f, {0.5f, 0.5f, 0}}, {{0, 1, 2}, 2.5f, {0, 0, 1}}, {{0, 1, 2}, 1, {0, 1, 0}},
        {{0, 1, 2}, -3, {1, 0, 0}},         {{1, 1}, 1, {1, 1}},          {{0, 1, 2}, std::nanf(""), {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const uint32_t n = static_cast<uint32_t>(c.thresholds.size());
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i < n; ++i)
            children.push_back(i + 1);
        const TreeRun run = Run(OneLevel(Blend1dSpec(kX, children, c.thresholds), n), {{kX, c.x}});
        ExpectWeights(run, c.expected, ("x = " + std::to_string(c.x)).c_str());
    }
}

TEST_F(BlendTreeTest, SimpleDirectionalSplitsThePointBetweenTheBoundingPairAndTheCentre)
{
    // At (0.25, 0.25) the two outer children take 0.25 each and the centre the remaining 0.5; at
    // (0.5, 0.5) they use up the whole weight and the centre gets 0.
    const std::vector<Vector2f> centred = {{0, 0}, {1, 0}, {0, 1}};
    // With no child at the origin, a point there has no direction to choose a pair by, so the
    // three share equally.
    const std::vector<Vector2f> noCentre = {{1, 0}, {0, 1}, {-1, 0}};
    // A second child at the origin makes the layout ambiguous, and none of the children gets
    // weight.
    const std::vector<Vector2f> twoCentres = {{0, 0}, {0, 0}, {1, 0}};
    // A strafe layout: the pair bounding the point lies on one line.
    const std::vector<Vector2f> strafe = {{0, 0}, {1, 0}, {-1, 0}};
    const struct
    {
        std::vector<Vector2f> positions;
        float x, y;
        std::vector<float> expected;
    } cases[] = {
        {centred, 0.5f, 0.5f, {0, 0.5f, 0.5f}},
        {centred, 0.25f, 0.25f, {0.5f, 0.25f, 0.25f}},
        {centred, 0, 0, {1, 0, 0}},
        {noCentre, 0, 0, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        {twoCentres, 0.5f, 0.5f, {0, 0, 0}},
        {strafe, 0.1f, 0.5f, {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const TreeRun run = Run(OneLevel(Blend2dSpec(kBlend2dSimpleDirectional, kX, kY, {1, 2, 3}, c.positions), 3),
                                {{kX, c.x}, {kY, c.y}});
        ExpectWeights(run, c.expected, ("point " + std::to_string(c.x) + "," + std::to_string(c.y)).c_str());
        EXPECT_FALSE(std::isnan(run.duration));
    }
}

TEST_F(BlendTreeTest, DirectWeightsAreTheParametersNormalizedOnlyAboveOne)
{
    // The first two cases sum to 1.4: normalized gives about 0.571 and 0.429, plain keeps 0.8 and
    // 0.6. In the third the total is below 1, so the normalized flag changes nothing.
    const struct
    {
        std::vector<float> values;
        bool normalized;
        std::vector<float> expected;
    } cases[] = {
        {{0.8f, 0.6f, 0}, true, {0.8f / 1.4f, 0.6f / 1.4f, 0}},
        {{0.8f, 0.6f, 0}, false, {0.8f, 0.6f, 0}},
        // The negative child gets nothing but lowers the total to 0.9.
        {{0.8f, 0.6f, -0.5f}, true, {0.8f, 0.6f, 0}},
    };
    for (const auto& c : cases)
    {
        const TreeRun run = Run(OneLevel(DirectSpec({1, 2, 3}, {kA, kB, kC}, c.normalized), 3),
                                {{kA, c.values[0]}, {kB, c.values[1]}, {kC, c.values[2]}});
        ExpectWeights(run, c.expected, c.normalized ? "normalized" : "plain");
    }
    // An id of -1 or of no parameter reads 0.
    const TreeRun missing = Run(OneLevel(DirectSpec({1, 2}, {kNoBlendEvent, 99}, true), 2), {});
    ExpectWeights(missing, {0, 0}, "missing ids");
}

TEST_F(BlendTreeTest, DurationIsTheWeightedLeafLengthOverTheWrittenWeight)
{
    // Leaves of 1 s and 3 s at 0.25 each: (0.25 + 0.75) / 0.5.
    TreeRun run = Run(OneLevel(DirectSpec({1, 2}, {kA, kB}, false), 2), {{kA, 0.25f}, {kB, 0.25f}}, {1, 3});
    EXPECT_FLOAT_EQ(run.duration, 2);
    ASSERT_EQ(run.leaves.size(), 2u);
    EXPECT_EQ(run.leaves[1].m_ClipID, 1);
    EXPECT_EQ(run.leaves[1].m_InputIndex, 1);

    // Only zero-weight leaves: an empty list and duration 1.
    run = Run(OneLevel(DirectSpec({1, 2}, {kA, kB}, false), 2), {}, {1, 3});
    EXPECT_TRUE(run.leaves.empty());
    // With no written weight to divide by, the duration falls back to 1 instead of 0 / 0.
    EXPECT_FLOAT_EQ(run.duration, 1);

    // A leaf time scale of 2: twice the length, half the speed; the leaf
    // keeps its mirror and cycle offset.
    BlendTreeSpec scaled;
    // The root is itself a leaf, so it carries the full weight without any blend node. The length
    // is 1.5 times 2, which gives the duration of 3 below.
    scaled.nodes.push_back(LeafSpec(0, 2, 0.3f, true));
    run = Run(scaled, {}, {1.5f});
    ASSERT_EQ(run.leaves.size(), 1u);
    EXPECT_FLOAT_EQ(run.leaves[0].m_SpeedFactor, 0.5f);
    EXPECT_TRUE(run.leaves[0].m_Mirror);
    EXPECT_FLOAT_EQ(run.leaves[0].m_CycleOffset, 0.3f);
    EXPECT_FLOAT_EQ(run.duration, 3);

    // A clip id that names no clip adds weight but no length.
    run = Run(OneLevel(DirectSpec({1, 2}, {kA, kB}, false), 2), {{kA, 0.5f}, {kB, 0.5f}}, {2});
    EXPECT_EQ(run.leaves.size(), 2u);
    // Clip 0 lasts 2 s and clip 1 is not in the table: (0.5 * 2 + 0.5 * 0) / (0.5 + 0.5) = 1.
    EXPECT_FLOAT_EQ(run.duration, 1);
}

TEST_F(BlendTreeTest, MissingParametersGiveTheNodesChildrenNothing)
{
    // The 1D node reads an unknown id; a 2D node lacks its second axis; a
    // bool is no float parameter.
    ExpectWeights(Run(OneLevel(Blend1dSpec(99, {1, 2}, {0, 1}), 2), {}), {0, 0}, "1D");
    // The x axis alone would put the point right on the first child, yet one missing axis is
    // enough to leave both without weight.
    ExpectWeights(Run(OneLevel(Blend2dSpec(kBlend2dSimpleDirectional, kX, 99, {1, 2}, {{1, 0}, {0, 1}}), 2), {{kX, 1}}),
                  {0, 0}, "2D");
    // The id exists in the controller, so it is the type that rules it out, not the lookup.
    ExpectWeights(Run(OneLevel(Blend1dSpec(kBool, {1, 2}, {0, 1}), 2), {}), {0, 0}, "bool");
}

TEST_F(BlendTreeTest, FreeformCartesianGivesAChildAllOfItsOwnPosition)
{
    const std::vector<Vector2f> positions = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}};
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const TreeRun run = Run(OneLevel(Blend2dSpec(kBlend2dFreeformCartesian, kX, kY, {1, 2, 3, 4}, positions), 4),
                                {{kX, positions[i].x}, {kY, positions[i].y}});
        std::vector<float> expected(4, 0);
        expected[i] = 1;
        ExpectWeights(run, expected, ("at child " + std::to_string(i)).c_str());
    }
    // Points between and outside the children; (5, -3) lies far beyond them and the weights still
    // have to add up to 1.
    for (const Vector2f& point : {Vector2f{0.3f, 0.2f}, Vector2f{-0.4f, 0.7f}, Vector2f{5, -3}})
    {
        const TreeRun run = Run(OneLevel(Blend2dSpec(kBlend2dFreeformCartesian, kX, kY, {1, 2, 3, 4}, positions), 4),
                                {{kX, point.x}, {kY, point.y}});
        float sum = 0;
        for (float w : run.weights)
            sum += w;
        EXPECT_NEAR(sum, 1, 1e-5f);
    }
}

TEST_F(BlendTreeTest, FreeformDirectionalFollowsThePolarBands)
{
    // Four children on the axes, the point on the first: by the band
    // formulas the first keeps 1, its two neighbours 1 − π/4 and the
    // opposite child 0, before normalization.
    const std::vector<Vector2f> positions = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const TreeRun run =
        Run(OneLevel(Blend2dSpec(kBlend2dFreeformDirectional, kX, kY, {1, 2, 3, 4}, positions), 4), {{kX, 1}, {kY, 0}});
    // About 0.2146, so the sum is 1.4292 and the expected weights are about 0.6997, 0.1502, 0 and
    // 0.1502.
    const float side = 1 - 3.14159265f / 4;
    const float sum = 1 + 2 * side;
    ExpectWeights(run, {1 / sum, side / sum, 0, side / sum}, "on the first child");

    // Every weight 0 (children opposite the point): 1/n each.
    const TreeRun opposite = Run(
        OneLevel(Blend2dSpec(kBlend2dFreeformDirectional, kX, kY, {1, 2}, {{-1, 0}, {-2, 0}}), 2), {{kX, 1}, {kY, 0}});
    // Unlike the simple directional blend, which may leave all children at 0, this one shares the
    // weight out.
    ExpectWeights(opposite, {0.5f, 0.5f}, "opposite");
}

TEST_F(BlendTreeTest, NestedNodesMultiplyTheirParentsWeight)
{
    // 1D root over a 2D node and a leaf: the 2D children share the root's
    // half.
    BlendTreeSpec spec;
    // Node 1 is the 2D blend and node 2 leaf 0, while leaves 1 to 3 are nodes 3 to 5. The 2D blend
    // alone would give 0.5, 0.25 and 0.25; its half from the root makes that 0.25, 0.125 and
    // 0.125.
    spec.nodes.push_back(Blend1dSpec(kA, {1, 2}, {0, 1}));
    spec.nodes.push_back(Blend2dSpec(kBlend2dSimpleDirectional, kX, kY, {3, 4, 5}, {{0, 0}, {1, 0}, {0, 1}}));
    spec.nodes.push_back(LeafSpec(0));
    for (uint32_t i = 1; i <= 3; ++i)
        spec.nodes.push_back(LeafSpec(i));
    const TreeRun run = Run(spec, {{kA, 0.5f}, {kX, 0.25f}, {kY, 0.25f}});
    // Input order is leaf order in the node array: leaf 0 first.
    ExpectWeights(run, {0.5f, 0.25f, 0.125f, 0.125f}, "nested");
}

TEST(BlendTreeRecordsTest, NewRecordsStartEmptyAndPieceByPieceTreesRelease)
{
    CountingAllocator allocator;
    BlendTreeOutput* output = NewBlendTreeOutput(3, allocator);
    EXPECT_EQ(output->m_Leaves[2].m_SpeedFactor, 1);
    // A new entry holds clip 0, not the -1 that Run treats as the end of the list.
    EXPECT_EQ(output->m_Leaves[2].m_ClipID, 0);
    BlendTreeOutput* empty = NewBlendTreeOutput(0, allocator);
    // With no entries the array pointer is null and costs no allocation, which the count of 4
    // below relies on.
    EXPECT_EQ(empty->m_Leaves, nullptr);
    BlendTreeWorkspace* none = NewBlendTreeWorkspace(0, allocator);
    EXPECT_EQ(allocator.live, 4) << "the output and its entries, two records without arrays";
    DeleteBlendTreeOutput(output, allocator);
    DeleteBlendTreeOutput(empty, allocator);
    DeleteBlendTreeWorkspace(none, allocator);
    // Null is accepted by all four delete functions, so a caller can release records that were
    // never made.
    DeleteBlendTreeInput(nullptr, allocator);
    DeleteBlendTreeOutput(nullptr, allocator);
    DeleteBlendTreeWorkspace(nullptr, allocator);
    DeleteBlendTreeConstant(nullptr, allocator);

    // A tree of every node kind allocated piece by piece gives every block back.
    BlendTreeSpec spec;
    spec.nodes.push_back(Blend1dSpec(kA, {1, 2, 3}, {0, 1, 2}));
    spec.nodes.push_back(Blend2dSpec(kBlend2dFreeformCartesian, kX, kY, {4, 5}, {{0, 0}, {1, 0}}));
    spec.nodes.push_back(DirectSpec({6}, {kA}, true));
    spec.nodes.push_back(LeafSpec(0));
    spec.nodes.push_back(LeafSpec(1));
    spec.nodes.push_back(LeafSpec(2));
    spec.nodes.push_back(LeafSpec(3));
    // Built straight from the counting allocator, unlike the fixture's trees, so each array inside
    // the nodes has to be freed by the delete function for the count to reach 0.
    DeleteBlendTreeConstant(BuildBlendTree(spec, allocator), allocator);
    EXPECT_EQ(allocator.live, 0);
}

} // namespace
} // namespace kinetra_test
