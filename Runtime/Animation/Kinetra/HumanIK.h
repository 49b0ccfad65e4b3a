#pragma once

// Inverse kinematics of a humanoid's skeleton pose: the look-at of the spine,
// neck, head and eyes, and the four limb goals, each a reach-dependent
// stretch, a two-bone solve toward the goal position, a turn of the limb
// toward its knee or elbow hint, and a rotation goal on the end bone.

#include "Runtime/Animation/Kinetra/Avatar.h"

namespace kinetra
{

// Applies the look-at and then the limb goals of the pose: positions and
// hints of all four goals before any rotation goal. global must match local
// on entry; scratch is used by the rotation goals.
void HumanIK(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch);
// The look-at target drawn toward the head's look direction (the negative y
// axis of its joint frame) from the look origin by the clamp weight c:
// unchanged while the target lies within (1 - c)·90 degrees of it.
float4 ClampLookAtTarget(const float4& target, const float4& origin, const float4& headFrame, float c);

// The rotation turning the aim point toward target a, seen from bone
// position c: the aim point lies on the line from aim origin b along the
// offset r rotated by d, at the target's distance from b. Its axis part is
// scaled by the weight e.
float4 LookAtRotation(const float4& c, const float4& b, const float4& d, const float4& r, const float4& a,
                      const float4& e);
// Lengthens the middle and end bones by up to 1 + s once the target lies
// beyond 1 - s of the limb's length.
void StretchLimb(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const float4& target,
                 const float4& stretch, SkeletonPose& local, SkeletonPose& global);
// Bends the middle joint and aims the start bone so that the end reaches the
// goal's position at weight 1. Leaves the global pose as it stood after the
// aim; the middle and end globals are stale.
void SolveTwoBoneIK(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const xform& goal,
                    SkeletonPose& local, SkeletonPose& global, const float4& weight);
// Turns the limb about its axis so that the middle joint points at the hint;
// a joint within the tolerance (a share of the limb's length) of the axis is
// not turned, and the turn fades in up to twice the tolerance.
void ApplyLimbHint(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, const float4& weight, float tolerance);

} // namespace kinetra
