#pragma once

// Operations on value arrays and their masks and weight sets: constants,
// copies in order, through index maps and under masks, and the blend
// arithmetic of the mixer and layer playables. Records blended together are
// built from one constant, so their counts match.

#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

namespace kinetra
{

// One float per value of the int, float, position, quaternion and scale
// kinds (the bool pair stays empty); scratch of one blend, never serialized.
struct ValueArrayWeight
{
    BlobArray<float> m_BoolValues;
    BlobArray<float> m_IntValues;
    BlobArray<float> m_FloatValues;
    BlobArray<float> m_PositionValues;
    BlobArray<float> m_QuaternionValues;
    BlobArray<float> m_ScaleValues;
};
static_assert(sizeof(ValueArrayWeight) == 96 && offsetof(ValueArrayWeight, m_ScaleValues) == 80);

// count entries of type, entry i at index i.
ValueArrayConstant* NewValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                            memory::Allocator& allocator);
void DeleteValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The first entry of the id, or -1 (also for a null or empty constant).
int32_t LookUpValueIndex(const ValueArrayConstant* constant, uint32_t id);

void SetValueArrayMask(ValueArrayMask& mask, bool value);
void SetValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

ValueArrayWeight* NewValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight& weights, float value);
void DeleteValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);

// map: one source entry (or -1) per destination entry; entries of differing
// types are skipped.
void GatherValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// map: one destination entry (or -1) per source entry.
void ScatterValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// Over destination's counts, the flagged values of every kind but bools.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Adds w × input to each value the input flags; the first input of a value
// starts it from 0. Quaternions flip to the running sum's side; ints take the
// heaviest input's value (the first of equal weights).
void AccumulateValueArray(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& outputMask,
                          const ValueArray& input, const ValueArrayMask& inputMask, float w);
// Completes weights below 1 from defaults (when given) and normalizes every
// flagged quaternion.
void FinishValueArrayBlend(ValueArray& output, const ValueArrayMask& outputMask, const ValueArrayWeight& weights,
                           const ValueArray* defaults);
// One layer over the values below it (base where untouched is set, else
// output); clears untouched for each value written.
void LayerValueArray(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                     ValueArray& output, ValueArrayMask& untouched, float w);
// values becomes its difference from reference, for the flagged values.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// output += w × (a − b) for the flagged values.
void AddValueArrayDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask,
                             float w);

} // namespace kinetra
