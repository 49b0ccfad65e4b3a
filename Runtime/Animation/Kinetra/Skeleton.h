#pragma once

// An avatar's skeleton as the avatar constant holds it: nodes parent before
// child, each with a stable id (the hash of its path below the root).

#include "Runtime/Animation/Kinetra/Memory/OffsetPtr.h"

#include <cstdint>

namespace kinetra
{

struct SkeletonNode
{
    // -1 for a root.
    int32_t m_ParentId = -1;
    // -1 when the node has no joint frame.
    int32_t m_AxesId = -1;
};

struct SkeletonAxes;

struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<SkeletonAxes> m_AxesArray;
};

static_assert(sizeof(SkeletonNode) == 8 && sizeof(Skeleton) == 40);

// The first node with the id, or -1.
inline int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace kinetra
