#pragma once

// Whole-pose arithmetic of humanoid evaluation: construction, resets, masked
// copies, composition and difference, weighting, mirroring, the weighted mix
// of a mixer and the layering of a layer mixer. The transforms handled are the
// root and the four goals; the look-at fields, goal weights and hints and the
// hands' grab transforms and floats are written only by InitHumanPose.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"

namespace kinetra
{

// Bits of the 66-bit part set (bit n is bit n mod 32 of word n / 32).
enum HumanPoseMaskBit : uint32_t
{
    kMaskRootBit = 0,
    kMaskFirstDoFBit = 1,
    kMaskFirstGoalBit = 53,
    kMaskLeftFootGoalBit = 53,
    kMaskRightFootGoalBit = 54,
    kMaskLeftHandBit = 57,
    kMaskRightHandBit = 58,
    kMaskFirstTDoFBit = 59,
    kMaskBitCount = 66,
};

enum HumanGoalIndex : uint32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
};

bool MaskHasBit(const HumanPoseMask& mask, uint32_t bit);
void SetMaskBit(HumanPoseMask& mask, uint32_t bit, bool value);
HumanPoseMask FullHumanPoseMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

void InitHumanPose(HumanPose& pose);
void InitHandPose(HandPose& hand);
void ResetHumanPose(HumanPose& pose);
void ZeroHumanPose(HumanPose& pose);
void CopyHandPoseDoF(HandPose& destination, const HandPose& source);
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool dofOnly);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask);
// a then b; out may be a or b.
void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
// a relative to b; out may be a or b.
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& out, const HumanPose& pose, float w);
void MirrorHumanPose(HumanPose& pose);
// A goal's transform (goal: HumanGoalIndex) mirrored as MirrorHumanPose mirrors it.
void MirrorGoalTransform(xform& x, uint32_t goal);
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float w);
void FinishHumanPoseBlend(HumanPose& accumulator, float totalWeight);
void LayerHumanPose(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);
void LayerHumanPoseAdditive(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);

// A goal is six four-float slots, the translation DoF seven.
static_assert(sizeof(HumanGoal) == 6 * sizeof(float4) && offsetof(HumanGoal, m_X) == 0 &&
              offsetof(HumanGoal, m_WeightT) == 48 && offsetof(HumanGoal, m_WeightR) == 52);
static_assert(sizeof(HumanPose::m_TDoFArray) == 7 * sizeof(float4) && sizeof(HumanPose::m_GoalArray) == 4 * 96);
static_assert(offsetof(HumanPose, m_RootX) == 0 && sizeof(HumanPose::m_DoFArray) == 52 * sizeof(float));
static_assert(sizeof(HumanPoseMask) == 12 && offsetof(HumanPoseMask, word2) == 8);

} // namespace kinetra
