#pragma once

// A clip's sampled curves into the slots of a value array, through the
// per-clip binding that names each slot's curves, with the mask of what the
// clip wrote; and the clip's start, stop and reference values of the same
// slots.

#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

namespace kinetra
{

// Per value slot of each kind the first curve that drives it, or -1. The
// owner allocates the arrays to the counts of the bound values' array.
struct ClipValueBinding
{
    int16_t* m_PositionIndex = nullptr;
    int16_t* m_QuaternionIndex = nullptr;
    // Three Euler-angle curves (degrees), used when the quaternion index is -1.
    int16_t* m_EulerIndex = nullptr;
    int16_t* m_RotationOrder = nullptr;
    int16_t* m_ScaleIndex = nullptr;
    int16_t* m_FloatIndex = nullptr;
    // The curve whose value selects an entry of the int table.
    int16_t* m_IntIndex = nullptr;
    const void* m_IntTable = nullptr;
};
static_assert(sizeof(ClipValueBinding) == 64);

// The rotation of Euler angles in degrees for rotation order 0 to 5 (order 0
// applies x, then y, then z), through the fast sine and cosine; not
// normalized again.
float4 EulerToQuaternion(float x, float y, float z, int32_t order);

// Every slot of values from the sampled curves, or from defaults when
// unbound (mask = defaultFlag there, 1 where the clip wrote). An int curve's
// value picks entry k of the table (intTableCount entries, intTableStride
// bytes apart): below 1 or NaN the first, at or past the count the last; an
// empty table leaves the slot to the defaults. Bools are not touched.
void WriteClipValues(const ValueArray& defaults, const ClipOutput& sampled, const ClipValueBinding& binding,
                     uint32_t intTableStride, uint32_t intTableCount, ValueArray& values, ValueArrayMask& mask,
                     bool defaultFlag);
// For the slots the mask flags and the binding drives: the clip's values at
// its start and stop times, and in its reference pose (the start values
// without one). Other slots keep what they hold.
void WriteClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueBinding& binding,
                          const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference);

} // namespace kinetra
