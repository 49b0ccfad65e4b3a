/*
 * Turns a tree of blend nodes and the current parameter values into a list of weighted clips and
 * one blended duration. EvaluateBlendTree walks the node array once from the root, reads the
 * parameters of each inner node, has the weight function for its blend type share out the node's
 * weight, and writes a leaf entry for each clip node that ends up with weight. The weight
 * functions write into scratch arrays of a workspace that the caller allocates beforehand and that
 * must be as large as the tree. The New and Delete functions pair up on the same allocator.
 */
#include "Runtime/Animation/Kinetra/BlendTree.h"

#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <new>

namespace kinetra
{

// An unusable entry counts as length 0, so in EvaluateBlendTree it adds nothing to the duration
// although its leaf is still written.
float GetClipTableLength(const ClipTable* table, uint32_t clipID)
{
    if (table == nullptr || clipID >= table->m_Count)
        return 0;
    const ClipTableEntry& entry = table->m_Entries[clipID];
    if (entry.m_Clip == nullptr || entry.m_Constant == nullptr)
        return 0;
    return entry.m_Constant->m_StopTime - entry.m_Constant->m_StartTime;
}

namespace
{
// The entry of the id when it holds a value of the kind inside the list.
const ValueConstant* FindParameterOfKind(const ValueArrayConstant* constant, uint32_t id, ValueKind kind,
                                         uint32_t listCount)
{
    const int32_t index = LookUpValueIndex(constant, id);
    if (index < 0)
        return nullptr;
    const ValueConstant& entry = constant->m_ValueArray[static_cast<size_t>(index)];
    // m_Index counts within the list of its own kind, so it means something only when the kind
    // matches. The readers index their list directly after this check.
    if (ValueKindOf(entry.m_Type) != kind || entry.m_Index >= listCount)
        return nullptr;
    return &entry;
}
} // namespace

// On failure value is left untouched. The false result lets EvaluateBlendTree tell a missing
// parameter from one that is 0.
bool ReadFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    if (values == nullptr)
        return false;
    const ValueConstant* entry = FindParameterOfKind(constant, id, kFloatKind, values->m_FloatValues.size());
    if (entry == nullptr)
        return false;
    value = values->m_FloatValues[entry->m_Index];
    return true;
}

bool ReadBoolParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    if (values == nullptr)
        return false;
    const ValueConstant* entry = FindParameterOfKind(constant, id, kBoolKind, values->m_BoolValues.size());
    if (entry == nullptr)
        return false;
    value = values->m_BoolValues[entry->m_Index];
    return true;
}

BlendTreeInput* NewBlendTreeInput(memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(BlendTreeInput), 8)) BlendTreeInput();
}

// Frees the struct alone; the parameter arrays it points to are not released here.
void DeleteBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

// A count of 0 gets no leaf array, which is why DeleteBlendTreeOutput tests m_Leaves before
// freeing it. The count also caps how many clips EvaluateBlendTree can report.
BlendTreeOutput* NewBlendTreeOutput(uint32_t count, memory::Allocator& allocator)
{
    BlendTreeOutput* output = new (allocator.Allocate(sizeof(BlendTreeOutput), 8)) BlendTreeOutput();
    output->m_LeafCount = count;
    if (count != 0)
    {
        output->m_Leaves = static_cast<BlendTreeLeafEntry*>(allocator.Allocate(sizeof(BlendTreeLeafEntry) * count, 4));
        for (uint32_t i = 0; i < count; ++i)
            new (&output->m_Leaves[i]) BlendTreeLeafEntry();
    }
    return output;
}

void DeleteBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Leaves != nullptr)
        allocator.Deallocate(output->m_Leaves);
    allocator.Deallocate(output);
}

namespace
{
// The alignment of 4 limits T to types that need no more than that; T() starts each number at 0.
template <class T> T* NewZeroedBlendArray(uint32_t count, memory::Allocator& allocator)
{
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, 4));
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) T();
    return elements;
}
} // namespace

// count must be at least the number of nodes in the tree, or EvaluateBlendTree reports no leaves.
// Child weights are indexed by position in a node's child list, so a node may not list more than
// count children.
BlendTreeWorkspace* NewBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = new (allocator.Allocate(sizeof(BlendTreeWorkspace), 8)) BlendTreeWorkspace();
    workspace->m_Count = count;
    if (count == 0)
        return workspace;
    workspace->m_NodeWeights = NewZeroedBlendArray<float>(count, allocator);
    workspace->m_ChildWeights = NewZeroedBlendArray<float>(count, allocator);
    workspace->m_NeighborIndices = NewZeroedBlendArray<int32_t>(count, allocator);
    workspace->m_ChildVectors = static_cast<Vector2f*>(allocator.Allocate(sizeof(Vector2f) * count, 4));
    for (uint32_t i = 0; i < count; ++i)
        new (&workspace->m_ChildVectors[i]) Vector2f{0, 0};
    return workspace;
}

void DeleteBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // m_Count tells whether the arrays exist, so it must keep the value it got in
    // NewBlendTreeWorkspace.
    if (workspace->m_Count != 0)
    {
        allocator.Deallocate(workspace->m_NodeWeights);
        allocator.Deallocate(workspace->m_ChildWeights);
        allocator.Deallocate(workspace->m_NeighborIndices);
        allocator.Deallocate(workspace->m_ChildVectors);
    }
    allocator.Deallocate(workspace);
}

// Weight of one child as a ramp that is 1 at its own threshold and falls to 0 at each neighbour's;
// thresholds must ascend. With thresholds 0, 1, 3 and x = 1.5, child 1 gets (1.5 - 3) / (1 - 3) =
// 0.75, child 2 gets (1.5 - 1) / (3 - 1) = 0.25 and child 0 gets 0. Where two neighbours share a
// threshold the ramp has no width, and 1 is returned instead of dividing by 0.
float GetBlend1dChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    const float t = thresholds[child];
    if (x >= t)
    {
        if (child + 1 == count)
            return 1;
        const float next = thresholds[child + 1];
        if (x > next)
            return 0;
        const float denominator = t - next;
        return denominator == 0 ? 1 : (x - next) / denominator;
    }
    if (child == 0)
        return 1;
    const float previous = thresholds[child - 1];
    if (x < previous)
        return 0;
    const float denominator = t - previous;
    return denominator == 0 ? 1 : (x - previous) / denominator;
}

// Clamping x first gives an end child full weight for values beyond it. With no thresholds the
// weights are left as they are.
void GetBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildThresholdArray.size();
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.data();
    // Written so that a NaN parameter takes the lowest threshold.
    x = x > t[n - 1] ? t[n - 1] : (x > t[0] ? x : t[0]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = GetBlend1dChildWeight(t, n, i, x);
}

// Blends the two children whose directions enclose the point, one on each side, and gives what is
// left to the child at the origin or evenly to all. A point exactly at the origin has no
// direction, so it is handled before the search.
void GetBlend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionArray.size();
    const Vector2f* p = data.m_ChildPositionArray.data();
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0;
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1;
        return;
    }
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[i].x == 0 && p[i].y == 0)
            {
                weights[i] = 1;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / static_cast<float>(n);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (p[i].x == 0 && p[i].y == 0)
        {
            // A second child at the origin ends the call with all weights still 0.
            if (centre >= 0)
                return;
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float magnitude = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float dx = p[i].x / magnitude, dy = p[i].y / magnitude;
        const float dot = dx * x + dy * y;
        // The cross product tells the side: above 0 the child lies clockwise of the point and
        // competes for a, otherwise for b. Child directions have length 1, so the largest dot
        // product marks the smallest angle to the point.
        if (dx * y - dy * x > 0)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = static_cast<int32_t>(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = static_cast<int32_t>(i);
        }
    }
    // Stays 1 when one side has no child, so the whole weight then goes to the centre or evenly to
    // all.
    float g = 1;
    if (a >= 0 && b >= 0)
    {
        const Vector2f pa = p[a], pb = p[b];
        const float det = pa.x * pb.y - pa.y * pb.x;
        // A pair on one line through the origin spans no area: the point
        // goes to the centre as when a side has no child.
        if (std::fabs(det) >= 1e-6f)
        {
            // Solves point = u * pa + v * pb. With pa = (1, 0), pb = (0, 1) and the point (0.25,
            // 0.5), u is 0.25, v is 0.5 and g keeps the remaining 0.25.
            float u = (pb.y * x - pb.x * y) / det;
            float v = (pa.x * y - pa.y * x) / det;
            g = 1 - u - v;
            // Below 0 the point lies beyond the line between the two children, so only their
            // proportion counts: u = 1 and v = 3 become 0.25 and 0.75. Above 1, u + v is negative,
            // and the pair gets nothing.
            if (g < 0)
            {
                g = 0;
                const float sum = u + v;
                u /= sum;
                v /= sum;
            }
            else if (g > 1)
            {
                g = 1;
                u = v = 0;
            }
            weights[a] = u;
            weights[b] = v;
        }
    }
    // Without a centre child the rest is added on top of u and v, so the sum stays 1: with two
    // children and g = 0.25 each gains 0.125.
    if (centre >= 0)
        weights[centre] = g;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += g / static_cast<float>(n);
}

namespace
{
// Divides by the sum when it is above 0, otherwise 1/n each.
void NormalizeFreeformWeights(float* weights, uint32_t n)
{
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // A NaN sum fails this test as well and ends in equal weights.
    if (sum > 0)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / static_cast<float>(n);
}

// Pair tables and neighbour lists cover every child.
bool FreeformTablesComplete(const Blend2dDataConstant& data, uint32_t n)
{
    return data.m_ChildPairVectorArray.size() >= n * n && data.m_ChildPairAvgMagInvArray.size() >= n * n &&
           data.m_ChildNeighborListArray.size() >= n && data.m_ChildMagnitudeArray.size() >= n;
}

bool IsAtOrigin(const Vector2f& p)
{
    return p.x == 0 && p.y == 0;
}

// childVectors holds (angle, magnitude difference) per child.
float GetPolarBandInfluence(const Blend2dDataConstant& data, const Vector2f* childVectors, uint32_t i, uint32_t j,
                            bool pointAtOrigin)
{
    // The influence is 1 minus the share of the way from child i to child j that the point has
    // covered, measured in angle and magnitude; it is 1 when both parts of childVectors[i] are 0.
    // A child at the origin has no angle of its own, so the angular part of the pair is then taken
    // from the other child's angle to the point.
    const uint32_t n = data.m_ChildPositionArray.size();
    const uint32_t k = i + j * n;
    const Vector2f v = data.m_ChildPairVectorArray[k];
    const float f = data.m_ChildPairAvgMagInvArray[k];
    float vx = v.x;
    float a = childVectors[i].x;
    if (IsAtOrigin(data.m_ChildPositionArray[i]))
        vx = childVectors[j].x;
    else if (IsAtOrigin(data.m_ChildPositionArray[j]))
        vx = childVectors[i].x;
    else if (v.x == 0 || pointAtOrigin)
        a = v.x;
    return 1 - (v.y * childVectors[i].y * f + vx * a) / (v.y * v.y + vx * vx);
}

// The weights of n children whose pair tables cover them all; false (with
// 1/n each) when they do not.
bool PrepareFreeformWeights(const Blend2dDataConstant& data, float* weights, uint32_t n)
{
    if (FreeformTablesComplete(data, n))
        return true;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 1.0f / static_cast<float>(n);
    return false;
}

// Each child starts at start(i) and is lowered to the smallest influence of
// its neighbours; an influence below 0 (or at 0, when zeroCuts) gives it 0.
// The weights are then normalized.
template <class Start, class Influence>
void BoundFreeformWeights(const Blend2dDataConstant& data, float* weights, uint32_t n, bool zeroCuts, Start start,
                          Influence influence)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = start(i);
        for (uint32_t j : data.m_ChildNeighborListArray[i].m_NeighborArray)
        {
            // Neighbour indices outside the children are ignored, since the pair tables have no
            // entry for them.
            if (j >= n)
                continue;
            float h = 0;
            if (!influence(i, j, h))
                continue;
            if (h < 0 || (zeroCuts && h == 0))
            {
                w = 0;
                break;
            }
            // A NaN influence fails this comparison and the test above, so the weight stays as it
            // was.
            w = h < w ? h : w;
        }
        weights[i] = w;
    }
    NormalizeFreeformWeights(weights, n);
}
} // namespace

// Compares the point with the children by direction and distance from the origin. childVectors
// must be filled for all children before the bounding starts, because an influence may read the
// angle of the neighbour too. A child starts at 1 when the point lies in its direction, at 0.5 for
// a quarter turn and at 0 when opposite.
void GetBlend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t*,
                                          Vector2f* childVectors, float x, float y)
{
    const uint32_t n = data.m_ChildPositionArray.size();
    if (n == 0 || !PrepareFreeformWeights(data, weights, n))
        return;
    const float m = std::sqrt(x * x + y * y);
    const bool pointAtOrigin = x == 0 && y == 0;
    constexpr float kPi = 3.14159265358979323846f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f p = data.m_ChildPositionArray[i];
        float angle = 0;
        if (!pointAtOrigin && !IsAtOrigin(p))
        {
            const float c = (p.x * x + p.y * y) / (m * std::sqrt(p.x * p.x + p.y * p.y));
            // Rounding can push the cosine just past 1 or -1, where acos would return NaN. The
            // sign added next is positive when the point lies counter-clockwise of the child.
            angle = std::acos(c > 1 ? 1 : (c > -1 ? c : -1));
            if (p.x * y - p.y * x < 0)
                angle = -angle;
        }
        childVectors[i] = Vector2f{angle, m - data.m_ChildMagnitudeArray[i]};
    }
    BoundFreeformWeights(
        data, weights, n, true, [&](uint32_t i) { return 1 - std::fabs(childVectors[i].x) / kPi; },
        [&](uint32_t i, uint32_t j, float& h)
        {
            h = GetPolarBandInfluence(data, childVectors, i, j, pointAtOrigin);
            return true;
        });
}

// Compares plain offsets instead of angles, so each child starts at 1 and only its neighbours
// lower it. With a pair vector (2, 0) and a factor of 0.25, a point 0.5 to the right of child i
// gives 1 - 0.5 * 2 * 0.25 = 0.75.
void GetBlend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t*,
                                        Vector2f* childVectors, float x, float y)
{
    const uint32_t n = data.m_ChildPositionArray.size();
    if (n == 0 || !PrepareFreeformWeights(data, weights, n))
        return;
    for (uint32_t i = 0; i < n; ++i)
        childVectors[i] = Vector2f{x - data.m_ChildPositionArray[i].x, y - data.m_ChildPositionArray[i].y};
    BoundFreeformWeights(
        data, weights, n, false, [](uint32_t) { return 1.0f; },
        [&](uint32_t i, uint32_t j, float& h)
        {
            // A child does not bound itself; returning false makes the loop skip the pair.
            if (j == i)
                return false;
            const uint32_t k = j * n + i;
            const Vector2f v = data.m_ChildPairVectorArray[k];
            h = 1 - (childVectors[i].x * v.x + childVectors[i].y * v.y) * data.m_ChildPairAvgMagInvArray[k];
            return true;
        });
}

// The weight functions write one weight per data entry, so the data must have as many entries as
// the node has children. Otherwise the weights stay as the caller set them, which in
// EvaluateBlendTree means 0.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                              float y)
{
    const uint32_t children = node.m_ChildIndices.size();
    if (node.m_BlendType == kBlend1d)
    {
        const Blend1dDataConstant* data = node.m_Blend1dData.Get();
        if (data != nullptr && data->m_ChildThresholdArray.size() == children)
            GetBlend1dWeights(*data, weights, x);
        return;
    }
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    if (data == nullptr || data->m_ChildPositionArray.size() != children)
        return;
    switch (node.m_BlendType)
    {
    case kBlend2dSimpleDirectional:
        GetBlend2dSimpleDirectionalWeights(*data, weights, x, y);
        break;
    case kBlend2dFreeformDirectional:
        GetBlend2dFreeformDirectionalWeights(*data, weights, workspace.m_NeighborIndices, workspace.m_ChildVectors, x,
                                             y);
        break;
    case kBlend2dFreeformCartesian:
        GetBlend2dFreeformCartesianWeights(*data, weights, workspace.m_NeighborIndices, workspace.m_ChildVectors, x, y);
        break;
    default:
        break;
    }
}

namespace
{
// Each child has a parameter of its own as its weight; a missing, negative or NaN value gives 0.
// Children beyond the list of IDs keep the 0 they came with.
void ComputeDirectChildWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, float* weights)
{
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    const uint32_t children = node.m_ChildIndices.size();
    if (data == nullptr)
        return;
    float total = 0;
    for (uint32_t j = 0; j < children && j < data->m_ChildBlendEventIDArray.size(); ++j)
    {
        float v = 0;
        const uint32_t id = data->m_ChildBlendEventIDArray[j];
        if (id != kNoBlendEvent && !ReadFloatParameter(input.m_ValueConstant, input.m_Values, id, v))
            v = 0;
        weights[j] = v > 0 ? v : 0;
        total += v;
    }
    // Only a total above 1 is scaled down: 1.5 and 0.5 become 0.75 and 0.25, while 0.5 and 0.25
    // stay as they are.
    if (total > 1 && data->m_NormalizedBlendValues)
        for (uint32_t j = 0; j < children; ++j)
            weights[j] /= total;
}
} // namespace

// Parents must stand before their children in the node array, since each node's weight has to be
// written before the single forward pass reaches it. The root starts with 1, and a child's weight
// is its share times its parent's. Weights are assigned rather than added, so a node listed by two
// parents keeps the value from the later one.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipTable* clips)
{
    // Entries not filled below keep clip -1, which marks them as unused; their other fields are
    // not reset.
    for (uint32_t i = 0; i < output.m_LeafCount; ++i)
        output.m_Leaves[i].m_ClipID = -1;
    output.m_Duration = 0;
    const uint32_t nodeCount = tree.m_NodeArray.size();
    if (nodeCount == 0 || workspace.m_Count < nodeCount)
    {
        // No tree, or a workspace too small for it, gives no leaves and a duration of 1.
        output.m_Duration = 1;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    nodeWeights[0] = 1;
    uint32_t written = 0;
    int32_t leafIndex = 0;
    float weightSum = 0;
    float duration = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float weight = nodeWeights[i];
        if (node.m_ClipID != kNoClip)
        {
            if (weight > 0 && written < output.m_LeafCount)
            {
                BlendTreeLeafEntry& leaf = output.m_Leaves[written++];
                leaf.m_Weight = weight;
                leaf.m_ClipID = static_cast<int32_t>(node.m_ClipID);
                // m_Duration stretches the clip: 2 plays it at speed 0.5, and a clip of length 3
                // counts as 6 in the duration. The absolute value below keeps a negative stretch
                // from shortening the blend.
                leaf.m_SpeedFactor = node.m_Duration == 0 ? 1 : 1 / node.m_Duration;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_CycleOffset = node.m_CycleOffset;
                leaf.m_InputIndex = leafIndex;
                duration += std::fabs(GetClipTableLength(clips, node.m_ClipID) * node.m_Duration) * weight;
                weightSum += weight;
            }
            // Clip nodes without weight are counted too, so a clip keeps its input index when the
            // weights change.
            ++leafIndex;
            continue;
        }
        const uint32_t children = node.m_ChildIndices.size();
        if (children == 0)
            continue;
        // A node whose parameters are missing gives its children nothing.
        for (uint32_t j = 0; j < children; ++j)
            childWeights[j] = 0;
        if (node.m_BlendType == kBlendDirect)
            ComputeDirectChildWeights(node, input, childWeights);
        else if (node.m_BlendType <= kBlend2dFreeformCartesian)
        {
            float x = 0, y = 0;
            const bool haveX = ReadFloatParameter(input.m_ValueConstant, input.m_Values, node.m_BlendEventID, x);
            const bool haveY = node.m_BlendType == kBlend1d ||
                               ReadFloatParameter(input.m_ValueConstant, input.m_Values, node.m_BlendEventYID, y);
            if (haveX && haveY)
                ComputeBlendChildWeights(node, workspace, childWeights, x, y);
        }
        // The shares go into the node weights before the next node reuses the scratch array.
        for (uint32_t j = 0; j < children; ++j)
        {
            const uint32_t child = node.m_ChildIndices[j];
            if (child < nodeCount)
                nodeWeights[child] = childWeights[j] * weight;
        }
    }
    // The duration so far is a weighted sum, so weights adding up to less than 1 need scaling: a
    // single clip of length 2 at weight 0.5 sums to 1, and 1 / 0.5 gives 2 again. A sum above 1 is
    // not divided.
    if (weightSum == 0)
        duration = 1;
    else if (weightSum < 1)
        duration /= weightSum;
    output.m_Duration = duration;
}

// Meant for a node whose lists and data blocks were each allocated on their own from this
// allocator, because each is freed separately. Contents go before their container, since the
// pointers to them are stored inside it.
void DeleteBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    auto release = [&](auto& list)
    {
        if (!list.m_Data.IsNull())
            allocator.Deallocate(list.m_Data.Get());
    };
    release(node->m_ChildIndices);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        release(data->m_ChildThresholdArray);
        allocator.Deallocate(data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        release(data->m_ChildPositionArray);
        release(data->m_ChildMagnitudeArray);
        release(data->m_ChildPairVectorArray);
        release(data->m_ChildPairAvgMagInvArray);
        // The inner lists must be freed before the array that holds them.
        for (MotionNeighborList& list : data->m_ChildNeighborListArray)
            release(list.m_NeighborArray);
        release(data->m_ChildNeighborListArray);
        allocator.Deallocate(data);
    }
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        release(data->m_ChildBlendEventIDArray);
        allocator.Deallocate(data);
    }
    allocator.Deallocate(node);
}

// Frees the nodes first, then the array of pointers to them, then the tree itself, as each step
// still reads from the next block.
void DeleteBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (OffsetPtr<BlendTreeNodeConstant>& node : tree->m_NodeArray)
        DeleteBlendTreeNodeConstant(node.Get(), allocator);
    if (!tree->m_NodeArray.m_Data.IsNull())
        allocator.Deallocate(tree->m_NodeArray.m_Data.Get());
    allocator.Deallocate(tree);
}

} // namespace kinetra
