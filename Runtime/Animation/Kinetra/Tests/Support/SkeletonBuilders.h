#pragma once

// Skeletons with joint frames, their poses, human descriptions and root
// motion clips built in memory for the runtime's tests and benchmarks. The
// records live in the chained allocator given; nothing here frees them.

#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"

#include <vector>

namespace kinetra_test
{

struct SkeletonSpec
{
    // Per node its parent (-1 for a root), parents first.
    std::vector<int32_t> parents;
    // Per node its id; when empty node i has id 1000 + i.
    std::vector<uint32_t> ids;
    std::vector<SkeletonAxes> axes;
    // Per node its axes index; when empty, node i > 0 uses axes i - 1 while
    // there are axes left, the others none.
    std::vector<int32_t> axesIndex;
};

inline Skeleton* BuildSkeleton(const SkeletonSpec& spec, memory::ChainedAllocator& allocator)
{
    Skeleton* skeleton = NewBuiltRecord<Skeleton>(allocator);
    const size_t n = spec.parents.size();
    skeleton->m_NodeCount = static_cast<uint32_t>(n);
    if (n > 0)
    {
        SkeletonNode* nodes = static_cast<SkeletonNode*>(allocator.Allocate(sizeof(SkeletonNode) * n, 8));
        uint32_t* ids = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * n, 4));
        for (size_t i = 0; i < n; ++i)
        {
            nodes[i].m_ParentId = spec.parents[i];
            if (!spec.axesIndex.empty())
                nodes[i].m_AxesId = spec.axesIndex[i];
            else
                nodes[i].m_AxesId = i > 0 && i - 1 < spec.axes.size() ? static_cast<int32_t>(i - 1) : -1;
            ids[i] = spec.ids.empty() ? static_cast<uint32_t>(1000 + i) : spec.ids[i];
        }
        skeleton->m_Node.Set(nodes);
        skeleton->m_ID.Set(ids);
    }
    skeleton->m_AxesCount = static_cast<uint32_t>(spec.axes.size());
    if (!spec.axes.empty())
    {
        SkeletonAxes* axes =
            static_cast<SkeletonAxes*>(allocator.Allocate(sizeof(SkeletonAxes) * spec.axes.size(), 16));
        for (size_t i = 0; i < spec.axes.size(); ++i)
            axes[i] = spec.axes[i];
        skeleton->m_AxesArray.Set(axes);
    }
    return skeleton;
}

// n nodes, each the child of the one before.
inline SkeletonSpec ChainSkeletonSpec(uint32_t n)
{
    SkeletonSpec spec;
    for (uint32_t i = 0; i < n; ++i)
        spec.parents.push_back(static_cast<int32_t>(i) - 1);
    return spec;
}

// n nodes in a tree: node i's parent is (i - 1) / 2.
inline SkeletonSpec TreeSkeletonSpec(uint32_t n)
{
    SkeletonSpec spec;
    for (uint32_t i = 0; i < n; ++i)
        spec.parents.push_back(i == 0 ? -1 : static_cast<int32_t>((i - 1) / 2));
    return spec;
}

inline SkeletonPose* BuildSkeletonPose(const std::vector<xform>& transforms, memory::ChainedAllocator& allocator)
{
    SkeletonPose* pose = NewBuiltRecord<SkeletonPose>(allocator);
    pose->m_Count = static_cast<uint32_t>(transforms.size());
    if (!transforms.empty())
    {
        xform* x = static_cast<xform*>(allocator.Allocate(sizeof(xform) * transforms.size(), 16));
        for (size_t i = 0; i < transforms.size(); ++i)
            x[i] = transforms[i];
        pose->m_X.Set(x);
    }
    return pose;
}

// A human description over skeleton with every bone absent.
inline HumanDescription* BuildHumanDescription(const Skeleton* skeleton, memory::ChainedAllocator& allocator)
{
    HumanDescription* human = NewBuiltRecord<HumanDescription>(allocator);
    human->m_Skeleton.Set(const_cast<Skeleton*>(skeleton));
    for (int32_t& bone : human->m_BoneIndex)
        bone = -1;
    for (float& mass : human->m_BoneMass)
        mass = 0.0f;
    return human;
}

// A curve linear in clip time, value = slope·t + offset, bound to a slot of
// the constant's index array; its start and stop deltas are its values at
// the clip's start and stop.
// Binding slots of the motion, root and foot goal transforms (T.xyz, Q.xyzw)
// and of a body muscle.
enum ClipSlot : int32_t
{
    kMotionTX = 0,
    kMotionQX = 3,
    kMotionQY = 4,
    kMotionQW = 6,
    kRootTX = 7,
    kRootTY = 8,
    kRootQX = 10,
    kRootQY = 11,
    kRootQZ = 12,
    kRootQW = 13,
    kLeftFootTX = 14,
    kLeftFootTY = 15,
    kLeftFootTZ = 16,
    kRightFootTY = 22,
    kRightFootTZ = 23,
    kBodyDoF3Slot = 45,
};

struct LinearSlotCurve
{
    int32_t slot;
    float slope;
    float offset;
};

inline ClipSpec LinearSlotClip(const std::vector<LinearSlotCurve>& curves, float startTime, float stopTime, bool loop)
{
    ClipSpec spec;
    spec.streamedCurveCount = static_cast<uint32_t>(curves.size());
    StreamGroup group{0.0f, {}};
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const LinearSlotCurve& c = curves[i];
        group.keys.push_back(StreamKey{static_cast<uint32_t>(i), 0, 0, c.slope, c.offset});
        spec.indexArray.emplace_back(c.slot, static_cast<int32_t>(i));
        spec.deltas.push_back(ValueDelta{c.slope * startTime + c.offset, c.slope * stopTime + c.offset});
    }
    if (!curves.empty())
        spec.groups.push_back(group);
    // A clip without curves has no key stream at all.
    spec.terminatingGroup = !curves.empty();
    spec.startTime = startTime;
    spec.stopTime = stopTime;
    spec.loopTime = loop;
    return spec;
}

} // namespace kinetra_test
