#pragma once

// The steps that the generic and the humanoid root motion share: the sampled
// clip times, the part of a rotation about the vertical axis, the clip's
// offsets and hold flags, the delta of a step with its rotation clean-up and
// the step's delta time.

#include "Runtime/Animation/Kinetra/ClipSampling.h"

namespace kinetra
{

struct RootMotionTimes
{
    // Clip seconds.
    float m_PreviousTime = 0;
    float m_CurrentTime = 0;
    // Wrapped normalized times and whole cycles.
    float m_PreviousWrapped = 0;
    float m_CurrentWrapped = 0;
    float m_PreviousCycles = 0;
    float m_CurrentCycles = 0;
};

// A normalized time of the input to clip seconds, with the clip's and the
// input's cycle offset and the current time's sign as the negative flag.
float ComputeInputClipTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, float normalizedTime,
                           float& wrapped, float& cycles);
RootMotionTimes ComputeRootMotionTimes(const ClipMuscleConstant& constant, const ClipMuscleInput& input);

// Keeps only the turn of x's rotation about the vertical axis.
void KeepVerticalTurn(xform& x);

// The clip's translation offset (added unrotated) and rotation offset
// (applied on the left), derived from the start transform.
struct RootOffset
{
    float3 t;
    float4 q{0, 0, 0, 1};
};
RootOffset ComputeRootOffset(const ClipMuscleConstant& constant, const xform& start);
void ApplyRootOffset(const RootOffset& offset, xform& x);
// The offsets on all four transforms, then the hold flags on stop, previous
// and current; returns the offset.
RootOffset ApplyRootOffsetsAndHolds(const ClipMuscleConstant& constant, xform& start, xform& stop, xform& previous,
                                    xform& current);

// The delta from previous to current, across loop seams for a looping clip
// (start and stop exchanged when playing against the seams' direction), with
// the rotation cleaned to w ≥ 0; vertical restricts it to the turn about the
// vertical axis and applies the hold flags.
xform ComputeRootMotionDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                             const RootMotionTimes& times, const xform& start, const xform& stop, const xform& previous,
                             const xform& current, bool vertical);
// The whole cycles between two sampled times as a repeat count: counts past
// the int range stay at its end, and a NaN (from infinite times) counts none.
int32_t WholeCycleCount(float cycles);
// Clip seconds of the step over the speed's magnitude; 0 at speed 0.
float ComputeRootMotionDeltaTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input);

} // namespace kinetra
