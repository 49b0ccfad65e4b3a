#pragma once

// The humanoid side of clip sampling: the previous frame's motion, root and
// feet of a muscle clip, and the filling of a human pose from a clip's
// per-curve values, its reference pose or its start values.

#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/MotionOutput.h"

namespace kinetra
{

// Previous motion, previous root and both foot transforms at the input's previous time.
void SamplePreviousHumanMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                               ClipMemory& memory);
// values holds one value per curve of the constant's clip. Unbound slots read
// 0 (1 for a rotation's w); look-at fields, goal weights and hints, and the
// hands' other fields are left alone.
void SetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same over the reference pose and over the start values of the deltas;
// a curve past the end of those arrays reads as unbound.
void SetHumanPoseFromReferencePose(const ClipMuscleConstant& constant, HumanPose& pose);
void SetHumanPoseFromStartValues(const ClipMuscleConstant& constant, HumanPose& pose);

// The humanoid step of one clip, after SamplePreviousHumanMotion and the
// clip's evaluation at the current time into values (one per curve; null for
// a clip without curves). Fills the pose relative to the motion and the
// output's motion transform, feet, target, horizontal weight, delta time,
// velocities and foot speeds. A target index outside 0 to 5 targets the
// current motion itself.
void SampleHumanClip(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                     MotionOutput& output, HumanPose& pose, ClipMemory& memory);

} // namespace kinetra
