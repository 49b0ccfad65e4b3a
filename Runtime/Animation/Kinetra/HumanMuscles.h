#pragma once

// Measures of a humanoid skeleton pose and the step from muscle space to it:
// the body's mass centre and orientation (what a human pose's root means),
// the folding of the muscles of optional bones the avatar lacks onto their
// neighbours, the bone-by-bone application of body and finger muscles, and
// the goal frames and knee and elbow hints derived from a pose.

#include "Runtime/Animation/Kinetra/Avatar.h"

namespace kinetra
{

// Human bones, in their fixed order.
enum HumanBoneIndex : int32_t
{
    kBoneHips = 0,
    kBoneLeftUpperLeg = 1,
    kBoneRightUpperLeg = 2,
    kBoneLeftLowerLeg = 3,
    kBoneRightLowerLeg = 4,
    kBoneLeftFoot = 5,
    kBoneRightFoot = 6,
    kBoneSpine = 7,
    kBoneChest = 8,
    kBoneNeck = 9,
    kBoneHead = 10,
    kBoneLeftShoulder = 11,
    kBoneRightShoulder = 12,
    kBoneLeftUpperArm = 13,
    kBoneRightUpperArm = 14,
    kBoneLeftLowerArm = 15,
    kBoneRightLowerArm = 16,
    kBoneLeftHand = 17,
    kBoneRightHand = 18,
    kBoneLeftToes = 19,
    kBoneRightToes = 20,
    kBoneLeftEye = 21,
    kBoneRightEye = 22,
    kBoneJaw = 23,
    kHumanBoneCount = 24,
};

// Body muscles of each bone (first, second, third), -1 for none.
extern const int32_t kBoneMuscles[kHumanBoneCount][3];
// Per goal (left foot, right foot, left hand, right hand): top, middle and end bone.
extern const int32_t kGoalChain[4][3];

// The (x, y, z) triple a bone hands to its node: (third, second, first)
// muscle, 0 where the bone has none.
float4 BoneMuscleTriple(const HumanPose& pose, int32_t bone);
// The triple of phalanx 0..2 of finger 0..4.
float4 FingerMuscleTriple(const HandPose& hand, int32_t finger, int32_t phalanx);

float4 BodyPartCenter(const HumanDescription& human, const SkeletonPose& global, int32_t bone);
// t: the mass-weighted centre of the mapped bones' parts (0 when they weigh
// nothing), q: ComputeBodyOrientation, s: 1.
xform ComputeBodyTransform(const HumanDescription& human, const SkeletonPose& global);
float4 ComputeBodyOrientation(const HumanDescription& human, const SkeletonPose& global);

void FoldMissingBoneMuscles(const HumanDescription& human, HumanPose& pose);
void ApplyBoneMuscles(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local, int32_t bone);
// Bones 1 to 23, then the hands the description has.
void ApplyHumanMuscles(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local);
void ApplyHandMuscles(const HandDescription& hand, const Skeleton& skeleton, const HandPose& handPose,
                      SkeletonPose& local);

float4 GoalAxisRotation(int32_t goal);
// Hands: the elbow; feet: the knee moved a quarter of the scale against the foot's up axis.
float4 ComputeGoalHint(const HumanDescription& human, const SkeletonPose& global, int32_t goal);

} // namespace kinetra
