/*
 * Builds and frees the binding record as separate blocks taken from one allocator. Creation gives
 * each array a neutral content, so a set that is only partly filled can already be released.
 * Release walks the counts stored in the record, so counts and arrays have to change together.
 */
#include "Runtime/Animation/Kinetra/ClipBindingSet.h"

#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <new>

namespace kinetra
{

ClipBindingSet* NewClipBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t parameterCount,
                                  memory::Allocator& allocator)
{
    // The default member values matter here: an array whose count is zero keeps its null pointer,
    // which the delete below tests.
    ClipBindingSet* set = new (allocator.Allocate(sizeof(ClipBindingSet), 8)) ClipBindingSet();
    set->m_ClipCount = clipCount;
    set->m_MaskCount = maskCount;
    set->m_ParameterCount = parameterCount;
    if (clipCount > 0)
    {
        set->m_Clips = static_cast<ClipBindingEntry*>(allocator.Allocate(sizeof(ClipBindingEntry) * clipCount, 8));
        for (uint32_t i = 0; i < clipCount; ++i)
            new (&set->m_Clips[i]) ClipBindingEntry();
    }
    if (parameterCount > 0)
    {
        // -1 marks a parameter that no curve drives, since 0 is a valid slot.
        set->m_ParameterCurveIndex = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * parameterCount, 4));
        for (uint32_t i = 0; i < parameterCount; ++i)
            set->m_ParameterCurveIndex[i] = -1;
    }
    if (maskCount > 0)
    {
        // Deletion hands each entry on as a mask pointer, so none may stay uninitialized.
        set->m_Masks = static_cast<ValueArrayMask**>(allocator.Allocate(sizeof(ValueArrayMask*) * maskCount, 8));
        for (uint32_t i = 0; i < maskCount; ++i)
            set->m_Masks[i] = nullptr;
    }
    return set;
}

void DeleteClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // What the tables point to goes first, while the tables can still be read.
    for (uint32_t i = 0; i < set->m_MaskCount; ++i)
        DeleteValueArrayMask(set->m_Masks[i], allocator);
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        // The clip asset in the entry is not owned and is left alone.
        ClipValueBinding& binding = set->m_Clips[i].m_Binding;
        for (int16_t* array : {binding.m_PositionIndex, binding.m_QuaternionIndex, binding.m_EulerIndex,
                               binding.m_RotationOrder, binding.m_ScaleIndex, binding.m_FloatIndex, binding.m_IntIndex})
            if (array != nullptr)
                allocator.Deallocate(array);
    }
    if (set->m_Clips != nullptr)
        allocator.Deallocate(set->m_Clips);
    if (set->m_ParameterCurveIndex != nullptr)
        allocator.Deallocate(set->m_ParameterCurveIndex);
    if (set->m_Masks != nullptr)
        allocator.Deallocate(set->m_Masks);
    if (set->m_BoundValues != nullptr)
        DeleteValueArrayConstant(set->m_BoundValues, allocator);
    allocator.Deallocate(set);
}

} // namespace kinetra
