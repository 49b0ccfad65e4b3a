#pragma once

// What one node of the playable graph hands its parent: the values with their
// mask, the root motion of the step and, for humanoid output, the human poses;
// and the operations mixers combine motion outputs with. Flags passed to the
// copy, accumulate and finish operations match those the records were made
// with; of the mask only the root and the two foot-goal bits are read.

#include "Runtime/Animation/Kinetra/MotionOutput.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

namespace kinetra
{

struct AnimationNodeOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    // With the root or the humanoid flag.
    MotionOutput* m_Motion = nullptr;
    // With the humanoid flag.
    HumanPose* m_Human = nullptr;
    // With the humanoid flag unless the third flag suppresses it.
    HumanPose* m_SecondHuman = nullptr;
};

AnimationNodeOutput* NewAnimationNodeOutput(const ValueArrayConstant* constant, bool root, bool humanoid,
                                            bool withoutSecondHuman, memory::Allocator& allocator);
void DeleteAnimationNodeOutput(AnimationNodeOutput* output, memory::Allocator& allocator);
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool root,
                             bool humanoid, const HumanPoseMask& mask);

// Every number 0, every transform identity, at alignment 16.
MotionOutput* NewMotionOutput(memory::Allocator& allocator);
void DeleteMotionOutput(MotionOutput* output, memory::Allocator& allocator);
// Ready to be filled: the previous motion transform and foot speeds stay.
void ResetMotionOutput(MotionOutput& output);
// Ready to be summed into: delta time and the previous motion transform stay.
void ClearMotionOutputForBlend(MotionOutput& output);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                      const HumanPoseMask& mask);
void AccumulateMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                            const HumanPoseMask& mask, float weight);
// The weight missing to 1 goes to the identity rotation; velocities and
// translations stay weighted sums.
void FinishMotionOutputBlend(MotionOutput& destination, bool root, bool humanoid, const HumanPoseMask& mask,
                             float totalWeight);

static_assert(sizeof(AnimationNodeOutput) == 40 && alignof(AnimationNodeOutput) == 8);

} // namespace kinetra
