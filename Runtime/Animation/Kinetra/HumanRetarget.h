#pragma once

// From a muscle-space human pose to a local skeleton pose of one avatar: the
// body placed where the pose's root says, the muscles applied bone by bone,
// the translation degrees of freedom, and the limb twist that spreads the
// roll of the forearms, hands, lower legs and feet over a bone and its child.

#include "Runtime/Animation/Kinetra/Avatar.h"

namespace kinetra
{

// Fills working and local; global is scratch. extra (may be null) supplies
// the goals and, applied over the first, the muscles.
void RetargetToSkeleton(const HumanDescription& human, const HumanPose& source, const HumanPose* extra,
                        const xform& avatarX, HumanPose& working, SkeletonPose& local, SkeletonPose& global);
void ApplyTranslationDoF(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local,
                         SkeletonPose& global);
// The eight twist shares of the arms and legs, lower bones first.
void TwistLimbs(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global);
// Bone a keeps w of its twist; child b takes the rest, its global rotation unchanged.
void ShareBoneTwist(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b,
                    const float4& weight);
// Moves child b's twist into a in up to passes passes, until it is below
// tolerance degrees or stops shrinking; b's global rotation is unchanged.
void MoveBoneTwist(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b,
                   int32_t passes, float tolerance);
// The end bone of the goal takes the global rotation; its roll moves into the bone above.
void SetBoneGlobalRotation(const HumanDescription& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                           SkeletonPose& global, SkeletonPose& scratch);

} // namespace kinetra
