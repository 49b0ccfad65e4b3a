/*
 * Moves positions, rotations and scales between value arrays and skeleton poses, using the three
 * slot numbers of a node's binding to find its values. The whole-skeleton transfers use one node
 * number for bindings and pose alike, while the chain transfers climb parent links from a towards
 * b and turn each node into a binding entry through nodeMap. Writing fills unbound parts from a
 * default, and reading leaves the value array as it is for them. The plain chain functions need a
 * valid map entry for every node they visit; the mapped ones skip nodes without one.
 */
#include "Runtime/Animation/Kinetra/TransformBinding.h"

namespace kinetra
{

namespace
{
// One node from its bound slots, unbound parts from the default.
void WriteBoundNode(const TransformBinding& binding, const xform& defaults, const ValueArray& values, xform& node)
{
    // The parts are tested one by one, so a node may be partly bound. With only quaternion slot 4
    // set, q comes from m_QuaternionValues[4] while t and s come from the defaults.
    node.t = binding.m_PositionIndex != TransformBinding::kNotBound ? values.m_PositionValues[binding.m_PositionIndex]
                                                                    : defaults.t;
    node.q = binding.m_QuaternionIndex != TransformBinding::kNotBound
                 ? values.m_QuaternionValues[binding.m_QuaternionIndex]
                 : defaults.q;
    node.s =
        binding.m_ScaleIndex != TransformBinding::kNotBound ? values.m_ScaleValues[binding.m_ScaleIndex] : defaults.s;
}

void ReadBoundNode(const TransformBinding& binding, const xform& node, ValueArray& values)
{
    // An unbound part has no slot to receive it, and kNotBound used as an index would lie far
    // outside the list.
    if (binding.m_PositionIndex != TransformBinding::kNotBound)
        values.m_PositionValues[binding.m_PositionIndex] = node.t;
    if (binding.m_QuaternionIndex != TransformBinding::kNotBound)
        values.m_QuaternionValues[binding.m_QuaternionIndex] = node.q;
    if (binding.m_ScaleIndex != TransformBinding::kNotBound)
        values.m_ScaleValues[binding.m_ScaleIndex] = node.s;
}

// visit(node) for a and its ancestors below b, parent first.
template <class Visit> void VisitChainRootFirst(const Skeleton& skeleton, int32_t a, int32_t b, Visit& visit)
{
    // The walk ends at b, which is not visited itself, or past the root. If b is not an ancestor
    // of a, the whole path up to the root is visited; a == b visits nothing.
    if (a == -1 || a == b)
        return;
    // Recursing before the visit gives the order. If node 5 has parent 3, node 3 has parent 1 and
    // b is 1, visit(3) runs before visit(5).
    VisitChainRootFirst(skeleton, skeleton.m_Node[static_cast<size_t>(a)].m_ParentId, b, visit);
    visit(a);
}
} // namespace

void WriteValuesToSkeletonPose(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                               const TransformBinding* bindings, SkeletonPose& pose, const int32_t* humanMap,
                               uint32_t firstNode)
{
    // Nodes below firstNode keep their pose too. A non-null humanMap is indexed by node number, so
    // it must reach nodeCount entries.
    for (uint32_t i = firstNode; i < nodeCount; ++i)
        if (humanMap == nullptr || humanMap[i] == -1)
            WriteBoundNode(bindings[i], defaultPose.m_X[i], values, pose.m_X[i]);
}

void ReadSkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const TransformBinding* bindings,
                              ValueArray& values)
{
    for (uint32_t i = 0; i < nodeCount; ++i)
        ReadBoundNode(bindings[i], pose.m_X[i], values);
}

void WriteChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const TransformBinding* bindings, const int32_t* nodeMap, SkeletonPose& pose, int32_t a,
                          int32_t b)
{
    auto write = [&](int32_t node)
    {
        // Two numberings meet here: the pose is indexed by the chain skeleton's node, bindings and
        // defaults by the mapped entry. A -1 in the map would turn into a huge index.
        const size_t m = static_cast<size_t>(nodeMap[node]);
        WriteBoundNode(bindings[m], defaultPose.m_X[m], values, pose.m_X[static_cast<size_t>(node)]);
    };
    VisitChainRootFirst(skeleton, a, b, write);
}

void ReadChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b)
{
    auto read = [&](int32_t node)
    { ReadBoundNode(bindings[static_cast<size_t>(nodeMap[node])], pose.m_X[static_cast<size_t>(node)], values); };
    VisitChainRootFirst(skeleton, a, b, read);
}

void WriteMappedChainFromValues(const Skeleton& skeleton, const SkeletonPose* defaultPose, const ValueArray& values,
                                const TransformBinding* bindings, uint32_t bindingCount, const int32_t* nodeMap,
                                SkeletonPose& pose, int32_t a, int32_t b)
{
    auto write = [&](int32_t node)
    {
        const int32_t m = nodeMap[node];
        // Only this node is skipped; the walk still goes on to its descendants in the chain.
        if (m < 0 || static_cast<uint32_t>(m) >= bindingCount)
            return;
        // An entry can be within the bindings yet past the default pose. With bindingCount 10 and
        // m_Count 8, entry 9 is still written, its unbound parts coming from xform().
        const xform defaults = defaultPose != nullptr && static_cast<uint32_t>(m) < defaultPose->m_Count
                                   ? defaultPose->m_X[static_cast<size_t>(m)]
                                   : xform();
        WriteBoundNode(bindings[m], defaults, values, pose.m_X[static_cast<size_t>(node)]);
    };
    VisitChainRootFirst(skeleton, a, b, write);
}

void ReadMappedChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                             uint32_t bindingCount, const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b)
{
    auto read = [&](int32_t node)
    {
        const int32_t m = nodeMap[node];
        if (m >= 0 && static_cast<uint32_t>(m) < bindingCount)
            ReadBoundNode(bindings[m], pose.m_X[static_cast<size_t>(node)], values);
    };
    VisitChainRootFirst(skeleton, a, b, read);
}

} // namespace kinetra
