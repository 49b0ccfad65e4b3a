#pragma once

// An avatar's transform hierarchy: nodes parent before child, each with a
// stable id (the hash of its path below the root) and, for the nodes a
// humanoid drives, a joint frame with muscle limits. Poses hold one transform
// (or affine matrix) per node, local to the parent or global to the root.

#include "Runtime/Animation/Kinetra/Memory/Allocator.h"
#include "Runtime/Animation/Kinetra/Memory/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"

#include <cstdint>
#include <type_traits>

namespace kinetra
{

struct SkeletonNode
{
    // -1 for a root.
    int32_t m_ParentId = -1;
    // -1 when the node has no joint frame.
    int32_t m_AxesId = -1;
};

// How SetNodeMuscles turns three angles into a rotation.
enum SkeletonAxesType : uint32_t
{
    kAxesTangents = 0,
    kAxesMixedZY = 1,
    kAxesMixedYZ = 2,
    kAxesEuler = 3,
};

struct alignas(16) SkeletonAxes
{
    // The joint's frame relative to the parent's frame.
    float4 m_PreQ{0, 0, 0, 1};
    // The joint's frame relative to the node; its x axis is the bone axis.
    float4 m_PostQ{0, 0, 0, 1};
    // Only the signs of x, y, z: a negative one reverses that muscle.
    float4 m_Sgn{1, 1, 1, 1};
    // Angles (radians) reached at muscle -1 and +1.
    float4 m_LimitMin;
    float4 m_LimitMax;
    float m_Length = 0;
    uint32_t m_Type = kAxesTangents;
};

struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<SkeletonAxes> m_AxesArray;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
};

// Four columns: the x, y and z axes, then the translation; fourth components 0.
struct alignas(16) AffineMatrix
{
    float4 m_Col[4];
};

struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<AffineMatrix> m_X;
};

// Identity transforms for the skeleton's nodes; no array for 0 nodes.
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DeleteSkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
// Identity axes, zero translation.
SkeletonMatrixPose* NewSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DeleteSkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

// The first min(counts) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[map[i]] = source[i] for i below count; -1 entries are skipped.
void CopySkeletonPoseMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);
void SkeletonPoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices);

// parent·local: t = P.t + rotate(P.q, P.s ⊙ L.t), q = P.q ⊗ L.q, s = P.s ⊙ L.s.
xform ComposeScaled(const xform& parent, const xform& local);
// The local transform under parent of a global one; scale components below
// 1e-9 in magnitude count as 1.
xform InverseComposeScaled(const xform& parent, const xform& global);

// Node 0 is the root.
void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void ComputeGlobalMatrices(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
// From the stop node down to node; the stop node's parent's global is read as it is.
void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                        int32_t stopNode);
// Node and its ancestors up to and including the stop node.
void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                       int32_t stopNode);
void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                                int32_t stopNode);
void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                               int32_t stopNode);
// The product of the rotations from the root down to node, each child
// rotation mirrored by the signs of its ancestor's scale.
float4 GetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// The node's joint frame, null for a node without one.
const SkeletonAxes* GetNodeAxes(const Skeleton& skeleton, int32_t node);
// The first node with the id, or -1.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// Per node of a, the first node of b with its id, or -1.
void BuildSkeletonIndexMap(int32_t* map, const Skeleton& a, const Skeleton& b);
// Per node of b, the last node of a the map sends to it, or -1.
void BuildReverseIndexMap(int32_t* reverse, const int32_t* map, const Skeleton& a, const Skeleton& b);

// The node's local rotation from its three muscle values (fourth ignored).
void SetNodeMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node);
// The three muscle values of the node's local rotation, fourth 0.
float4 GetNodeMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// The same with the angles (radians) in place of the muscles, before the limits.
void SetNodeMuscleAngles(const Skeleton& skeleton, SkeletonPose& local, const float4& angles, int32_t node);
float4 GetNodeMuscleAngles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// Turns rotation so that its bone axis matches the reference's, keeping its
// twist; nothing for a node without axes.
void AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);

static_assert(sizeof(SkeletonNode) == 8 && sizeof(Skeleton) == 40);
static_assert(sizeof(SkeletonAxes) == 96 && alignof(SkeletonAxes) == 16 && offsetof(SkeletonAxes, m_LimitMax) == 64 &&
              offsetof(SkeletonAxes, m_Length) == 80 && offsetof(SkeletonAxes, m_Type) == 84);
static_assert(sizeof(SkeletonPose) == 16 && sizeof(SkeletonMatrixPose) == 16 && sizeof(AffineMatrix) == 64);
static_assert(!std::is_polymorphic_v<SkeletonAxes> && !std::is_polymorphic_v<SkeletonPose>);

} // namespace kinetra
