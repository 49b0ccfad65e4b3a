#pragma once

// The record holding every clip binding of one controller (or one playable
// graph): per clip the slots its curves feed, the constant of all bound
// values, the per-layer value masks and the parameters curves drive. The
// binding step creates it empty and fills it.

#include "Runtime/Animation/Kinetra/ClipValues.h"

namespace kinetra
{

struct ClipBindingEntry
{
    // The clip asset; opaque to the runtime.
    void* m_Clip = nullptr;
    // How many of the clip's curves must be sampled for this set.
    uint32_t m_CurveCount = 0;
    ClipValueBinding m_Binding;
};

struct ClipBindingSet
{
    uint32_t m_MaskCount = 0;
    uint32_t m_ClipCount = 0;
    ClipBindingEntry* m_Clips = nullptr;
    uint32_t m_ParameterCount = 0;
    // Per controller value, the float slot whose curve drives it, or -1.
    int32_t* m_ParameterCurveIndex = nullptr;
    ValueArrayConstant* m_BoundValues = nullptr;
    ValueArrayMask** m_Masks = nullptr;
    int32_t m_GravityWeightIndex = -1;
    int32_t m_SecondIndex = -1;
    uint8_t m_Flags = 0;
};

static_assert(sizeof(ClipBindingEntry) == 80);

// Arrays only for non-zero counts; clip entries zeroed, parameter indices -1,
// masks null.
ClipBindingSet* NewClipBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t parameterCount,
                                  memory::Allocator& allocator);
// Null does nothing. Frees the masks, every entry's seven index arrays, the
// entries, the parameter indices, the mask table and the bound values.
void DeleteClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator);

} // namespace kinetra
