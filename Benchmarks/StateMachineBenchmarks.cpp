// Blend-tree evaluation of the animation runtime beside plain code doing the
// same work: a 19-node tree (a 1D root over three 2D simple directional
// nodes of five leaves each) evaluated over varying parameters into weighted
// leaves and a blended duration. The reference uses the same per-node
// formulas and the same linear parameter lookup over std::vector data.

#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra_test;

// Parameter IDs, which the lookup matches by value; they are not positions in the parameter list.
constexpr uint32_t kSpeedID = 7, kXID = 8, kYID = 9;
constexpr int kParameterSets = 64;

struct ParameterSet
{
    float speed, x, y;
};

// Speed steps through 0, 0.25 up to 2 and starts again every nine sets, so it lands both on the
// root's thresholds 0, 1 and 2 and between them. The differing sine and cosine steps spread the
// directions, with each coordinate within 0.9 of zero.
std::vector<ParameterSet> MakeParameterSets()
{
    std::vector<ParameterSet> sets;
    for (int i = 0; i < kParameterSets; ++i)
        sets.push_back(
            ParameterSet{static_cast<float>(i % 9) * 0.25f, std::sin(i * 0.7f) * 0.9f, std::cos(i * 0.45f) * 0.9f});
    return sets;
}

// The centre comes first, then four unit directions; the order matches the five children of each
// directional node.
const std::vector<Vector2f> kDirections = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Nodes are stored breadth first: the root is 0, the directional nodes are 1 to 3 and the leaves 4
// to 18. ReferenceTree::Evaluate depends on parents coming before their children.
BlendTreeSpec NineteenNodeTree()
{
    BlendTreeSpec spec;
    spec.nodes.push_back(Blend1dSpec(kSpeedID, {1, 2, 3}, {0, 1, 2}));
    for (uint32_t n = 0; n < 3; ++n)
    {
        std::vector<uint32_t> children;
        // Each directional node owns five consecutive leaves: for n = 2 they are 4 + 10 + 0 to 4 +
        // 10 + 4, which is 14 to 18.
        for (uint32_t c = 0; c < 5; ++c)
            children.push_back(4 + n * 5 + c);
        spec.nodes.push_back(Blend2dSpec(kBlend2dSimpleDirectional, kXID, kYID, children, kDirections));
    }
    // The leaf number doubles as the clip ID, so it must stay within the 15 entries of
    // ClipLengths. Durations cycle through 1.0, 1.1 and 1.2.
    for (uint32_t leaf = 0; leaf < 15; ++leaf)
        spec.nodes.push_back(LeafSpec(leaf, 1.0f + 0.1f * static_cast<float>(leaf % 3)));
    return spec;
}

// ---- The reference: the same formulas over plain vectors ----

struct ReferenceNode
{
    uint32_t type = 0;
    uint32_t x = 0, y = 0;
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions;
    // Zero or more marks a leaf; -1 marks a blend node, whose children are weighted instead.
    int32_t clip = -1;
    float duration = 1;
};

// One leaf with a positive weight. input is its position among all leaves of the tree, counting
// those left out for having no weight.
struct ReferenceLeaf
{
    float weight;
    int32_t clip;
    float speedFactor;
    int32_t input;
};

struct ReferenceTree
{
    std::vector<ReferenceNode> nodes;
    std::vector<std::pair<uint32_t, float>> parameters;
    std::vector<float> clipLengths;
    // One weight per node, written by the parent before the node itself is visited.
    std::vector<float> nodeWeights;
    // Scratch for the children of the node being evaluated, overwritten by the next blend node.
    std::vector<float> childWeights;
    std::vector<ReferenceLeaf> leaves;
    float duration = 0;

    // Scans linearly and leaves value untouched when the ID is absent.
    bool Parameter(uint32_t id, float& value) const
    {
        for (const auto& p : parameters)
            if (p.first == id)
            {
                value = p.second;
                return true;
            }
        return false;
    }

    // Weights each child by linear interpolation between neighbouring thresholds, which must be
    // ascending and not empty. For thresholds 0, 1, 2 and x = 1.25 the weights are 0, (1.25 - 2) /
    // (1 - 2) = 0.75 and (1.25 - 1) / (2 - 1) = 0.25.
    void OneDimensional(const ReferenceNode& node, float x)
    {
        const std::vector<float>& t = node.thresholds;
        const size_t n = t.size();
        // Clamping gives the end children full weight outside the range. The comparisons are
        // ordered so that a NaN ends up as the first threshold.
        x = x > t[n - 1] ? t[n - 1] : (x > t[0] ? x : t[0]);
        for (size_t i = 0; i < n; ++i)
        {
            float w;
            // At or above its own threshold a child fades towards the next one, below it towards
            // the previous one. The equality tests avoid a division by zero when two thresholds
            // coincide.
            if (x >= t[i])
                w = i + 1 == n ? 1 : (x > t[i + 1] ? 0 : (t[i] == t[i + 1] ? 1 : (x - t[i + 1]) / (t[i] - t[i + 1])));
            else
                w = i == 0 ? 1 : (x < t[i - 1] ? 0 : (t[i] == t[i - 1] ? 1 : (x - t[i - 1]) / (t[i] - t[i - 1])));
            childWeights[i] = w;
        }
    }

    // Picks the nearest direction on either side of the sample, writes the sample as u times one
    // plus v times the other, and gives the remainder to the centre.
    void SimpleDirectional(const ReferenceNode& node, float x, float y)
    {
        const std::vector<Vector2f>& p = node.positions;
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i)
            childWeights[i] = 0;
        // The origin has no direction to compare, so it is settled here: the centre child takes
        // everything, or all children share equally if there is none.
        if (x == 0 && y == 0)
        {
            for (size_t i = 0; i < n; ++i)
                if (p[i].x == 0 && p[i].y == 0)
                {
                    childWeights[i] = 1;
                    return;
                }
            for (size_t i = 0; i < n; ++i)
                childWeights[i] = 1.0f / static_cast<float>(n);
            return;
        }
        int centre = -1, a = -1, b = -1;
        float bestA = -100000.0f, bestB = -100000.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (p[i].x == 0 && p[i].y == 0)
            {
                // A second point at the origin ends the node with all its weights still zero.
                if (centre >= 0)
                    return;
                centre = static_cast<int>(i);
                continue;
            }
            // Not zero, since points at the origin were skipped above.
            const float m = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            const float dx = p[i].x / m, dy = p[i].y / m, dot = dx * x + dy * y;
            // The cross product tells the sides apart: positive means the sample lies
            // counterclockwise of this direction. A direction exactly in line with the sample
            // gives zero and competes for b. On each side the largest dot product, so the smallest
            // angle, wins.
            if (dx * y - dy * x > 0)
            {
                if (dot > bestA)
                {
                    bestA = dot;
                    a = static_cast<int>(i);
                }
            }
            else if (dot > bestB)
            {
                bestB = dot;
                b = static_cast<int>(i);
            }
        }
        // The centre keeps full weight unless a usable pair is found below.
        float g = 1;
        if (a >= 0 && b >= 0)
        {
            const float det = p[a].x * p[b].y - p[a].y * p[b].x;
            // Parallel or opposite directions cannot span the plane, and dividing by their
            // determinant would blow up.
            if (std::fabs(det) >= 1e-6f)
            {
                // Cramer's rule. For the sample (0.5, 0.25), a is (1, 0) and b is (0, 1), so det =
                // 1, u = 0.5, v = 0.25 and the centre gets 0.25.
                float u = (p[b].y * x - p[b].x * y) / det, v = (p[a].x * y - p[a].y * x) / det;
                g = 1 - u - v;
                // The sample lies beyond the line joining the two points, so the pair is scaled to
                // sum to one: u = 0.9 and v = 0.6 become 0.6 and 0.4.
                if (g < 0)
                {
                    g = 0;
                    const float s = u + v;
                    u /= s;
                    v /= s;
                }
                else if (g > 1)
                {
                    g = 1;
                    u = v = 0;
                }
                childWeights[a] = u;
                childWeights[b] = v;
            }
        }
        // Without a centre child the remainder is spread over all children, added to what a and b
        // already have.
        if (centre >= 0)
            childWeights[centre] = g;
        else
            for (size_t i = 0; i < n; ++i)
                childWeights[i] += g / static_cast<float>(n);
    }

    // One forward pass pushes weights from the root to the leaves. Node weights are assigned, not
    // accumulated, so nothing needs clearing between calls, but each node may have only one
    // parent, stored before it.
    void Evaluate()
    {
        leaves.clear();
        nodeWeights[0] = 1;
        int32_t leafIndex = 0;
        float sum = 0, total = 0;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const ReferenceNode& node = nodes[i];
            const float w = nodeWeights[i];
            if (node.clip >= 0)
            {
                if (w > 0)
                {
                    leaves.push_back(ReferenceLeaf{w, node.clip, 1 / node.duration, leafIndex});
                    // The absolute value lets a negative length or duration count by its size.
                    total += std::fabs(clipLengths[static_cast<size_t>(node.clip)] * node.duration) * w;
                    sum += w;
                }
                // Counted for weightless leaves too, so input stays tied to the tree's layout.
                ++leafIndex;
                continue;
            }
            // If a parameter is missing the weighting is skipped, and these zeros then pass down
            // to the children.
            for (size_t j = 0; j < node.children.size(); ++j)
                childWeights[j] = 0;
            float x = 0, y = 0;
            if (node.type == kBlend1d)
            {
                if (Parameter(node.x, x))
                    OneDimensional(node, x);
            }
            else if (Parameter(node.x, x) && Parameter(node.y, y))
                SimpleDirectional(node, x, y);
            for (size_t j = 0; j < node.children.size(); ++j)
                nodeWeights[node.children[j]] = childWeights[j] * w;
        }
        // A partial sum is normalised: weights of 0.25 on lengths 1 and 2 total 0.75, and 0.75 /
        // 0.5 = 1.5. With no weighted leaf the duration is 1.
        duration = sum == 0 ? 1 : (sum < 1 ? total / sum : total);
    }
};

ReferenceTree MakeReference(const BlendTreeSpec& spec, const std::vector<float>& lengths)
{
    ReferenceTree tree;
    for (const BlendNodeSpec& s : spec.nodes)
    {
        ReferenceNode node;
        node.type = s.type;
        node.x = s.eventX;
        node.y = s.eventY;
        node.children = s.children;
        node.thresholds = s.thresholds;
        node.positions = s.positions;
        node.clip = s.clipID == kNoClip ? -1 : static_cast<int32_t>(s.clipID);
        node.duration = s.duration;
        tree.nodes.push_back(node);
    }
    // Parameters in the controller's order: two others first, as in the engine row.
    tree.parameters = {{1, 0}, {2, 0}, {kSpeedID, 0}, {kXID, 0}, {kYID, 0}};
    tree.clipLengths = lengths;
    // The node count is an upper bound for children and leaves as well, so evaluation never has to
    // grow a buffer inside the timed loop.
    tree.nodeWeights.assign(spec.nodes.size(), 0);
    tree.childWeights.assign(spec.nodes.size(), 0);
    tree.leaves.reserve(spec.nodes.size());
    return tree;
}

// Lengths repeat every four clips while leaf durations repeat every three, so twelve different
// products occur among the 15 leaves.
std::vector<float> ClipLengths()
{
    std::vector<float> lengths;
    for (int i = 0; i < 15; ++i)
        lengths.push_back(0.5f + 0.25f * static_cast<float>(i % 4));
    return lengths;
}

// The engine's records for the tree, with the controller's parameters.
struct EngineTree
{
    EngineTree()
    {
        ControllerSpec controller;
        controller.parameters = {
            {1, kFloatType}, {2, kFloatType}, {kSpeedID, kFloatType}, {kXID, kFloatType}, {kYID, kFloatType}};
        constant = BuildControllerConstant(controller, blob);
        values = NewValueArray(constant->m_Values.Get(), blob);
        tree = BuildBlendTree(NineteenNodeTree(), blob);
        const std::vector<float> lengths = ClipLengths();
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            clipConstants.push_back(std::make_unique<ClipMuscleConstant>());
            // Each constant is allocated on its own, so the pointer stored in entries survives
            // growth of clipConstants.
            clipConstants.back()->m_StopTime = lengths[i];
            entries.push_back(ClipTableEntry{FakeClip(static_cast<int>(i)), clipConstants.back().get()});
        }
        // Taken only after the loop, because adding entries can move their storage.
        clips = ClipTable{entries.data(), static_cast<uint32_t>(entries.size())};
        const uint32_t n = tree->m_NodeArray.size();
        input = NewBlendTreeInput(blob);
        output = NewBlendTreeOutput(n, blob);
        workspace = NewBlendTreeWorkspace(n, blob);
        // The input refers to the ValueArray that Set writes, so new parameters need no further
        // binding.
        input->m_ValueConstant = constant->m_Values.Get();
        input->m_Values = values;
    }
    // Slots 2 to 4 follow the order of controller.parameters in the constructor; changing that
    // order means changing these indices and the matching ones in the reference.
    void Set(const ParameterSet& p)
    {
        values->m_FloatValues[2] = p.speed;
        values->m_FloatValues[3] = p.x;
        values->m_FloatValues[4] = p.y;
    }

    // Declared before the members built from it, so it is ready when the constructor's body runs
    // and is destroyed after them.
    memory::ChainedAllocator blob{1 << 16};
    ControllerConstant* constant = nullptr;
    ValueArray* values = nullptr;
    BlendTreeConstant* tree = nullptr;
    std::vector<std::unique_ptr<ClipMuscleConstant>> clipConstants;
    std::vector<ClipTableEntry> entries;
    ClipTable clips;
    BlendTreeInput* input = nullptr;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
};

// The engine row's results equal the reference's for every parameter set.
bool EngineMatchesReference(EngineTree& engine, ReferenceTree& reference, const std::vector<ParameterSet>& sets)
{
    for (const ParameterSet& p : sets)
    {
        engine.Set(p);
        reference.parameters[2].second = p.speed;
        reference.parameters[3].second = p.x;
        reference.parameters[4].second = p.y;
        EvaluateBlendTree(*engine.tree, *engine.input, *engine.output, *engine.workspace, &engine.clips);
        reference.Evaluate();
        if (std::fabs(engine.output->m_Duration - reference.duration) > 1e-5f)
            return false;
        // The reference lists only leaves with positive weight, so this also requires the engine
        // to pack its weighted leaves at the front in the same order.
        for (size_t i = 0; i < reference.leaves.size(); ++i)
        {
            const BlendTreeLeafEntry& leaf = engine.output->m_Leaves[i];
            if (leaf.m_ClipID != reference.leaves[i].clip ||
                std::fabs(leaf.m_Weight - reference.leaves[i].weight) > 1e-6f)
                return false;
        }
        // If the engine's array has room beyond those leaves, the next entry must carry clip ID
        // -1, which rules out extra leaves.
        if (reference.leaves.size() < engine.output->m_LeafCount &&
            engine.output->m_Leaves[reference.leaves.size()].m_ClipID != -1)
            return false;
    }
    return true;
}

void BM_EvaluateBlendTree(benchmark::State& state)
{
    EngineTree engine;
    ReferenceTree reference = MakeReference(NineteenNodeTree(), ClipLengths());
    const std::vector<ParameterSet> sets = MakeParameterSets();
    // Checked once before timing, so the two rows are compared only when they compute the same
    // result.
    if (!EngineMatchesReference(engine, reference, sets))
    {
        state.SkipWithError("the engine's weights differ from the reference's");
        return;
    }
    size_t i = 0;
    float checksum = 0;
    for (auto _ : state)
    {
        // Cycling through the 64 sets varies which branches are taken from one iteration to the
        // next.
        engine.Set(sets[i++ % sets.size()]);
        EvaluateBlendTree(*engine.tree, *engine.input, *engine.output, *engine.workspace, &engine.clips);
        checksum += engine.output->m_Duration;
        benchmark::DoNotOptimize(engine.output->m_Leaves);
    }
    // Written as a negation so that a NaN checksum is reported too.
    if (!(checksum > 0))
        state.SkipWithError("no duration was blended");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateBlendTree);

void BM_EvaluateBlendTreeReference(benchmark::State& state)
{
    ReferenceTree reference = MakeReference(NineteenNodeTree(), ClipLengths());
    const std::vector<ParameterSet> sets = MakeParameterSets();
    size_t i = 0;
    float checksum = 0;
    for (auto _ : state)
    {
        // Walks the same sets in the same order as the engine row, writing the parameters inside
        // the timed loop there as here.
        const ParameterSet& p = sets[i++ % sets.size()];
        reference.parameters[2].second = p.speed;
        reference.parameters[3].second = p.x;
        reference.parameters[4].second = p.y;
        reference.Evaluate();
        checksum += reference.duration;
        benchmark::DoNotOptimize(reference.leaves.data());
    }
    if (!(checksum > 0))
        state.SkipWithError("no duration was blended");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateBlendTreeReference);
// bench-target: BM_EvaluateBlendTree <= 1.2x BM_EvaluateBlendTreeReference
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
