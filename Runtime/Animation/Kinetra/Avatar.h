#pragma once

// The avatar an animator evaluates into: the constant describing its
// hierarchy (skeleton, poses, humanoid description, root-motion chain and the
// index maps between them), and the per-frame input, workspace and output
// records made from it. The default generic avatar has no skeleton, no human
// and no root-motion node.

#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"

#include <type_traits>

namespace kinetra
{

struct HandDescription
{
    static constexpr uint32_t kPhalanxCount = 15;
    // Skeleton node per phalanx, 3 × finger + phalanx (Thumb to Little;
    // proximal, intermediate, distal); -1 when absent.
    int32_t m_PhalanxIndex[kPhalanxCount];
};

struct alignas(16) HumanDescription
{
    static constexpr uint32_t kBoneCount = 24;
    // Reference transform of the body.
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    // The skeleton's local pose with every muscle at rest.
    OffsetPtr<SkeletonPose> m_DefaultPose;
    OffsetPtr<HandDescription> m_LeftHand;
    OffsetPtr<HandDescription> m_RightHand;
    // Skeleton node of each human bone, -1 when the avatar lacks it.
    int32_t m_BoneIndex[kBoneCount];
    // Mass share of each bone's body part.
    float m_BoneMass[kBoneCount];
    // Size of the avatar; pose positions are in units of it.
    float m_Scale = 1;
    // Shares of twist kept by the upper arm, lower arm, upper leg and lower leg.
    float m_ArmTwist = 0;
    float m_ForearmTwist = 0;
    float m_UpperLegTwist = 0;
    float m_LegTwist = 0;
    // Reach margins of the arms and legs.
    float m_ArmStretch = 0;
    float m_LegStretch = 0;
    // Sideways offset of the feet.
    float m_FootOffset = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;
};

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    // Where nothing animates a node.
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint64_t m_Reserved[2];
    // Null for a generic avatar.
    OffsetPtr<HumanDescription> m_Human;
    uint32_t m_HumanToAvatarCount;
    // Per human skeleton node, the avatar node with its id, or -1.
    OffsetPtr<int32_t> m_HumanToAvatarIndex;
    uint32_t m_AvatarToHumanCount;
    // Per avatar node, the human node mapped to it, or -1.
    OffsetPtr<int32_t> m_AvatarToHumanIndex;
    // -1 for none.
    int32_t m_RootMotionNode;
    xform m_RootMotionX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    uint64_t m_Reserved2;
    uint32_t m_RootMotionToAvatarCount;
    OffsetPtr<int32_t> m_RootMotionToAvatarIndex;
};

struct AvatarInput
{
    float m_DeltaTime = 0;
    // Match-target goal, -1 for none.
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1;
    float m_PivotWeight = 1;
    uint8_t m_StabilizeFeet = 0;
    uint8_t m_KeepHumanPose = 0;
    uint8_t m_LinearVelocityBlending = 0;
    // Set each frame from the evaluated states.
    uint8_t m_IKOnFeet = 0;
};

struct AvatarWorkspace
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    SkeletonMatrixPose* m_SkeletonMatrixPose = nullptr;
    MotionOutput* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
};

struct alignas(16) AvatarOutput
{
    SkeletonPose* m_HumanSkeletonPose[3] = {};
    xform m_RootX;
    uint8_t m_ComputeHints = 0;
    uint8_t m_RunIK = 0;
    uint8_t m_PoseOutputPending = 0;
};

// Any pointer may be null. Builds the human-to-avatar and avatar-to-human
// maps with a human, else the root-motion-to-avatar map with a root-motion
// node.
AvatarConstant* NewAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                  const SkeletonPose* defaultPose, const HumanDescription* human,
                                  const Skeleton* rootMotionSkeleton, int32_t rootMotionNode, const xform& rootMotionX,
                                  memory::Allocator& allocator);
// The default generic avatar: every pointer null, no root-motion node,
// identity root-motion transform.
AvatarConstant* NewGenericAvatarConstant(memory::Allocator& allocator);
// The index maps and the record; skeletons, poses and human stay the caller's.
void DeleteAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* NewAvatarInput(const AvatarConstant* constant, memory::Allocator& allocator);
void DeleteAvatarInput(AvatarInput* input, memory::Allocator& allocator);
// The three human skeleton poses only for a human with nodes on an avatar
// skeleton.
AvatarOutput* NewAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator);
void DeleteAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
// Without the hierarchy flag: the skeleton's pose and matrix pose; with it,
// only the pose and only for a human. Two human poses for a human.
AvatarWorkspace* NewAvatarWorkspace(const AvatarConstant& constant, bool hasHierarchy, memory::Allocator& allocator);
// The motion output (with the motion flag), values and mask of the bound values.
void BindAvatarWorkspace(AvatarWorkspace& workspace, bool motion, const ValueArrayConstant* boundValues,
                         memory::Allocator& allocator);
void DeleteAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);

// The records of one animator's avatar. With a null constant the animator
// runs on a generic avatar of its own.
struct AvatarRecords
{
    AvatarConstant* m_Constant = nullptr;
    bool m_OwnsConstant = false;
    AvatarMemory* m_Memory = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarOutput* m_Output = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
};
AvatarRecords SetUpAvatarRecords(AvatarConstant* constant, bool hasHierarchy, memory::Allocator& allocator);
// The constant (when owned), input, workspace, memory, output, in this order.
void ReleaseAvatarRecords(AvatarRecords& records, memory::Allocator& allocator);

static_assert(sizeof(HandDescription) == 60);
static_assert(offsetof(HumanDescription, m_Skeleton) == 48 && offsetof(HumanDescription, m_BoneIndex) == 80 &&
              offsetof(HumanDescription, m_Scale) == 272 && offsetof(HumanDescription, m_HasLeftHand) == 304);
static_assert(sizeof(AvatarConstant) == 176 && alignof(AvatarConstant) == 16 &&
              offsetof(AvatarConstant, m_Reserved) == 24 && offsetof(AvatarConstant, m_Human) == 40 &&
              offsetof(AvatarConstant, m_HumanToAvatarCount) == 48 &&
              offsetof(AvatarConstant, m_HumanToAvatarIndex) == 56 &&
              offsetof(AvatarConstant, m_AvatarToHumanCount) == 64 &&
              offsetof(AvatarConstant, m_AvatarToHumanIndex) == 72 &&
              offsetof(AvatarConstant, m_RootMotionNode) == 80 && offsetof(AvatarConstant, m_RootMotionX) == 96 &&
              offsetof(AvatarConstant, m_RootMotionSkeleton) == 144 && offsetof(AvatarConstant, m_Reserved2) == 152 &&
              offsetof(AvatarConstant, m_RootMotionToAvatarCount) == 160 &&
              offsetof(AvatarConstant, m_RootMotionToAvatarIndex) == 168);
static_assert(sizeof(AvatarInput) == 20 && alignof(AvatarInput) == 4 && offsetof(AvatarInput, m_StabilizeFeet) == 16);
static_assert(sizeof(AvatarWorkspace) == 56 && alignof(AvatarWorkspace) == 8);
static_assert(alignof(AvatarOutput) == 16 && offsetof(AvatarOutput, m_RootX) == 32 &&
              offsetof(AvatarOutput, m_ComputeHints) == 80);
static_assert(!std::is_polymorphic_v<AvatarConstant> && !std::is_polymorphic_v<AvatarOutput>);

} // namespace kinetra
