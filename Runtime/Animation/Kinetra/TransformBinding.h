#pragma once

// How a generic animator's transforms are driven by value slots: per skeleton
// node the position, quaternion and scale slot of the value array, and the
// transfers between value arrays and skeleton poses, for the whole skeleton
// or for one chain of ancestors.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"

namespace kinetra
{

struct TransformBinding
{
    static constexpr uint32_t kNotBound = 0xFFFFFFFFu;
    uint32_t m_PositionIndex = kNotBound;
    uint32_t m_QuaternionIndex = kNotBound;
    uint32_t m_ScaleIndex = kNotBound;
};

// Nodes firstNode to nodeCount − 1 from their bound slots or the default
// pose; nodes whose human map entry is not -1 keep their pose.
void WriteValuesToSkeletonPose(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                               const TransformBinding* bindings, SkeletonPose& pose, const int32_t* humanMap,
                               uint32_t firstNode);
void ReadSkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const TransformBinding* bindings,
                              ValueArray& values);
// Node a and its ancestors below b, root side first; nodeMap sends the
// chain skeleton's nodes to binding and default pose entries.
void WriteChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const TransformBinding* bindings, const int32_t* nodeMap, SkeletonPose& pose, int32_t a,
                          int32_t b);
void ReadChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b);
// The same for a node map that may hold -1 or entries at or past
// bindingCount: such nodes are neither written nor read. A null default pose,
// or one too short for an entry, counts as the identity.
void WriteMappedChainFromValues(const Skeleton& skeleton, const SkeletonPose* defaultPose, const ValueArray& values,
                                const TransformBinding* bindings, uint32_t bindingCount, const int32_t* nodeMap,
                                SkeletonPose& pose, int32_t a, int32_t b);
void ReadMappedChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                             uint32_t bindingCount, const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b);

static_assert(sizeof(TransformBinding) == 12);

} // namespace kinetra
