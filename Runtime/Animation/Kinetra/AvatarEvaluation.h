#pragma once

// The avatar steps an animator runs each frame after its graph: the feet
// pivot and the root motion (graph pass), the retargeting of the human pose
// with the feet stabilised (retarget pass), the inverse kinematics and the
// write of the human skeleton into the avatar's pose. Every step but the
// root motion acts only on an avatar with a human whose skeleton has nodes.

#include "Runtime/Animation/Kinetra/Avatar.h"

namespace kinetra
{

// R(q): per axis 2·atan(q.axis / w), with small w replaced (x and y by
// 0.00002255548, z by 0.000001).
float4 RotationVector(const float4& q);
// Q(v): the inverse of R, each angle wrapped into [-π, π].
float4 RotationFromVector(const float4& v);

void ApplyFeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                    AvatarOutput& output, AvatarWorkspace& workspace);
void AccumulateAvatarRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                                AvatarMemory& memory, AvatarOutput& output);
void RetargetHumanPose(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                       AvatarMemory& memory, AvatarOutput& output, bool keepPose);
// side 0 left, 1 right.
void StabilizeFoot(int32_t side, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                   AvatarOutput& output, AvatarWorkspace& workspace);
void SolveHumanIK(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                  AvatarMemory& memory, AvatarOutput& output, bool computeHints);
void WriteHumanSkeletonToAvatar(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                                AvatarMemory& memory, AvatarOutput& output);

} // namespace kinetra
