#pragma once

// Root motion: the per-step record every node hands up, the readers that
// build transforms from a clip's motion, root and goal curves, the root
// motion of generic clips with the delta across loop seams, the conversions
// between deltas and velocities, and the weighted blend of two outputs.

#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"

#include <type_traits>

namespace kinetra
{

enum FootSpeedIndex : uint32_t
{
    kLeftFootLinearSpeed = 0,
    kLeftFootAngularSpeed,
    kRightFootLinearSpeed,
    kRightFootAngularSpeed,
};

struct alignas(16) MotionOutput
{
    // Clip seconds of the step divided by the speed's magnitude.
    float m_DeltaTime = 0;
    float3 m_Velocity;
    float3 m_AngularVelocity;
    xform m_PreviousMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PreviousRootX;
    // The previous frame's feet in the previous motion transform's frame.
    xform m_LeftFootX;
    xform m_RightFootX;
    // The match target relative to the current motion transform.
    xform m_TargetX;
    float m_GravityWeight = 0;
    // 0 when the clip holds its horizontal root position, else 1.
    float m_HorizontalWeight = 0;
    float m_FootSpeeds[4] = {};
};

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
xform EvaluateMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
xform EvaluateRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
// goal: 0 left foot, 1 right foot, 2 left hand, 3 right hand.
xform EvaluateGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, uint32_t goal, float time);
xform GetMotionStartX(const ClipMuscleConstant& constant);
xform GetMotionStopX(const ClipMuscleConstant& constant);
xform GetRootStartX(const ClipMuscleConstant& constant);
xform GetRootStopX(const ClipMuscleConstant& constant);

void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                              ClipMemory& memory);
// The step from previous to current across n loop seams, start and stop being
// the cycle's ends; for n ≥ 2 the n − 1 whole cycles between the two partial
// ones are added.
xform ComputeLoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t n);
// delta to the power n; the identity for n ≤ 0.
xform RepeatDeltaX(const xform& delta, int32_t n);

void SetLinearVelocity(MotionOutput& output, const float3& deltaPosition);
void SetAngularVelocity(MotionOutput& output, const float4& deltaRotation);
void SetVelocitiesFromDeltaX(MotionOutput& output, const xform& delta);
float3 GetDeltaPosition(const MotionOutput& output);
float4 GetDeltaRotation(const MotionOutput& output);
xform GetDeltaX(const MotionOutput& output);

// destination + weight·(source − destination) over the parts the flags and
// the mask's root and foot-goal bits select; weight ≥ 1 copies them.
void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                       const HumanPoseMask& mask, float weight);

// Rigid transforms (scale 1): a·b and the inverse.
xform ComposeRigid(const xform& a, const xform& b);
xform InverseRigid(const xform& a);

static_assert(offsetof(MotionOutput, m_Velocity) == 16 && offsetof(MotionOutput, m_AngularVelocity) == 32 &&
              offsetof(MotionOutput, m_PreviousMotionX) == 48 && offsetof(MotionOutput, m_MotionX) == 96 &&
              offsetof(MotionOutput, m_MotionStartX) == 144 && offsetof(MotionOutput, m_MotionStopX) == 192 &&
              offsetof(MotionOutput, m_PreviousRootX) == 240 && offsetof(MotionOutput, m_LeftFootX) == 288 &&
              offsetof(MotionOutput, m_RightFootX) == 336 && offsetof(MotionOutput, m_TargetX) == 384 &&
              offsetof(MotionOutput, m_GravityWeight) == 432 && offsetof(MotionOutput, m_HorizontalWeight) == 436 &&
              offsetof(MotionOutput, m_FootSpeeds) == 440);
static_assert(sizeof(MotionOutput) == 464 && alignof(MotionOutput) == 16 && !std::is_polymorphic_v<MotionOutput>);

} // namespace kinetra
