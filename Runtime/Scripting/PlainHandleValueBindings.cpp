// The engine side of the value classes that own a native object through
// their handle: curves, gradients and rectangle offsets. Cleanup clears the
// handle, so a second Cleanup (or the finalizer after one) frees nothing twice.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Scripting/RectOffsetRecord.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptOwnedRecords.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <algorithm>
#include <cstdio>

namespace
{
// SetPlainHandle writes to the object's memory without a test of its own, so the null receiver has
// to be caught here.
void SetHandleOfReceiver(ScriptingObjectPtr self, void* handle)
{
    if (self == nullptr)
        RaiseNullException("%s", "");
    SetPlainHandle(self, handle);
}

// Cleanup of every class here; nothing for a missing handle.
template <class T> void FreeHandle(ScriptingObjectPtr self)
{
    // GetPlainHandle gives null for a null receiver too, so the write below always has an object.
    // T must be the type that the class's Init created, as the stored pointer is untyped and the
    // delete runs T's destructor.
    if (auto* native = static_cast<T*>(GetPlainHandle(self)))
    {
        SetPlainHandle(self, nullptr);
        KavelDelete(native, kMemDefault);
    }
}

// ---- KavelEngine.AnimationCurve ----

using ScriptKeyframe = AnimationCurve::Keyframe;
// The elements of the managed array are read directly as native keyframes, 16 bytes apart. A field
// added on one side only would shift every key after the first.
static_assert(sizeof(ScriptKeyframe) == 16);

// Without a key array the curve keeps its constructed state. Otherwise the keys are copied,
// filtered and then sorted by time, so the comparator sees only keys that RemoveInvalidKeys kept.
// The sort is stable: times 2, 0, 2 become 0, 2, 2 with the two equal keys in their given order.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    auto* curve = KavelNew<AnimationCurve>(kMemDefault);
    if (keys != nullptr)
    {
        const size_t count = ScriptingArrayLength(keys);
        const auto* first =
            static_cast<const ScriptKeyframe*>(ScriptingArrayGetElementAddress(keys, 0, sizeof(ScriptKeyframe)));
        curve->GetKeys().assign(first, first + count);
        curve->RemoveInvalidKeys();
        curve->InvalidateCache();
        std::stable_sort(curve->GetKeys().begin(), curve->GetKeys().end(),
                         [](const ScriptKeyframe& a, const ScriptKeyframe& b) { return a.time < b.time; });
        // The sort has just moved keys in place through GetKeys, so whatever was cached before it
        // must not outlive the old order.
        curve->InvalidateCache();
    }
    SetHandleOfReceiver(self, curve);
}

// Raises a null exception when the handle is missing, as it is after Cleanup.
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return static_cast<AnimationCurve*>(GetPlainHandleOrRaise(self))->Evaluate(time);
}

// ---- KavelEngine.Gradient ----

void Gradient_Init(ScriptingObjectPtr self)
{
    SetHandleOfReceiver(self, KavelNew<Gradient>(kMemDefault));
}

void Gradient_Evaluate(ScriptingObjectPtr self, float time, ColorRGBA* result)
{
    *result = static_cast<Gradient*>(GetPlainHandleOrRaise(self))->Evaluate(time);
}

// The refusals are logged before the handle is read, and change nothing.
template <class Key>
void SetGradientKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys, const char* nullMessage, const char* limitFormat,
                     void (Gradient::*setter)(const Key*, unsigned))
{
    if (keys == nullptr)
    {
        LogMessage(nullMessage, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const size_t count = ScriptingArrayLength(keys);
    // This test protects the fixed buffer below, which holds kMaxKeys entries. Exactly kMaxKeys
    // keys pass; one more is logged and the gradient keeps its old keys. The script sees no
    // exception in either refusal.
    if (count > static_cast<size_t>(Gradient::kMaxKeys))
    {
        char message[128];
        // `limitFormat` must take exactly two ints, the limit first and the given count second.
        // Longer text is cut at 127 characters.
        std::snprintf(message, sizeof(message), limitFormat, Gradient::kMaxKeys, static_cast<int>(count));
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    auto* gradient = static_cast<Gradient*>(GetPlainHandleOrRaise(self));
    // The setter gets a stack copy that dies with this call, so it must copy the keys it wants to
    // keep. Key has to match the managed element's layout, since its size is also the stride.
    Key copy[Gradient::kMaxKeys];
    std::copy_n(static_cast<const Key*>(ScriptingArrayGetElementAddress(keys, 0, sizeof(Key))), count, copy);
    (gradient->*setter)(copy, static_cast<unsigned>(count));
}

void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    SetGradientKeys<GradientColorKey>(self, keys, "SetKeys: Invalid input ColorKey array",
                                      "Max number of color keys is %d (given %d)", &Gradient::SetColorKeys);
}

void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    SetGradientKeys<GradientAlphaKey>(self, keys, "SetKeys: Invalid input AlphaKey array",
                                      "Max number of alpha keys is %d (given %d)", &Gradient::SetAlphaKeys);
}

// ---- KavelEngine.RectOffset ----

RectOffsetRecord& RectOffsetOf(ScriptingObjectPtr self)
{
    return *static_cast<RectOffsetRecord*>(GetPlainHandleOrRaise(self));
}

void DeleteRectOffsetRecord(RectOffsetRecord* record)
{
    // The memory label must be the one RectOffset_Init allocates with. The function exists as a
    // named deleter because ScriptOwnedRecords takes its address as a template argument.
    KavelDelete(record, kMemDefault);
}
// Owned insets of script objects that live for the whole run (the layout's
// containers keep theirs) stay reachable until the process ends.
using OwnedRectOffsets = ScriptOwnedRecords<RectOffsetRecord, &DeleteRectOffsetRecord>;

void RectOffset_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullException("%s", "");
    // Init does not set the handle itself; that is left to Own, and the accessors below depend on
    // it. A new record starts with four zero insets.
    OwnedRectOffsets::Get().Own(self, KavelNew<RectOffsetRecord>(kMemDefault, RectOffsetRecord{0, 0, 0, 0}));
}
void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    // Goes through the same owner as Init. Deleting the record directly, as FreeHandle does for
    // the other classes, would bypass the owner's bookkeeping.
    OwnedRectOffsets::Get().Free(self);
}

// The side is a template argument, so each registration below gets its own function with the plain
// signature that an internal call needs.
template <int32_t RectOffsetRecord::*Side> int32_t RectOffset_Get(ScriptingObjectPtr self)
{
    return RectOffsetOf(self).*Side;
}
template <int32_t RectOffsetRecord::*Side> void RectOffset_Set(ScriptingObjectPtr self, int32_t value)
{
    RectOffsetOf(self).*Side = value;
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffsetRecord& record = RectOffsetOf(self);
    // Computed from the current insets on each call: left 3 and right 5 give 8, and a later
    // set_left(4) gives 9.
    return record.left + record.right;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffsetRecord& record = RectOffsetOf(self);
    return record.top + record.bottom;
}
} // namespace

void RegisterAnimationCurveBindings()
{
    RegisterInternalCall("KavelEngine.AnimationCurve::Init", &AnimationCurve_Init);
    // The template argument has to name the class that Init allocates; the untyped handle gives
    // the compiler no way to notice a mismatch.
    RegisterInternalCall("KavelEngine.AnimationCurve::Cleanup", &FreeHandle<AnimationCurve>);
    RegisterInternalCall("KavelEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate);
}

void RegisterGradientBindings()
{
    RegisterInternalCall("KavelEngine.Gradient::Init", &Gradient_Init);
    RegisterInternalCall("KavelEngine.Gradient::Cleanup", &FreeHandle<Gradient>);
    RegisterInternalCall("KavelEngine.Gradient::INTERNAL_CALL_Evaluate", &Gradient_Evaluate);
    RegisterInternalCall("KavelEngine.Gradient::set_colorKeys", &Gradient_set_colorKeys);
    RegisterInternalCall("KavelEngine.Gradient::set_alphaKeys", &Gradient_set_alphaKeys);
}

void RegisterRectOffsetBindings()
{
    RegisterInternalCall("KavelEngine.RectOffset::Init", &RectOffset_Init);
    RegisterInternalCall("KavelEngine.RectOffset::Cleanup", &RectOffset_Cleanup);
    RegisterInternalCall("KavelEngine.RectOffset::get_left", &RectOffset_Get<&RectOffsetRecord::left>);
    RegisterInternalCall("KavelEngine.RectOffset::set_left", &RectOffset_Set<&RectOffsetRecord::left>);
    RegisterInternalCall("KavelEngine.RectOffset::get_right", &RectOffset_Get<&RectOffsetRecord::right>);
    RegisterInternalCall("KavelEngine.RectOffset::set_right", &RectOffset_Set<&RectOffsetRecord::right>);
    RegisterInternalCall("KavelEngine.RectOffset::get_top", &RectOffset_Get<&RectOffsetRecord::top>);
    RegisterInternalCall("KavelEngine.RectOffset::set_top", &RectOffset_Set<&RectOffsetRecord::top>);
    RegisterInternalCall("KavelEngine.RectOffset::get_bottom", &RectOffset_Get<&RectOffsetRecord::bottom>);
    RegisterInternalCall("KavelEngine.RectOffset::set_bottom", &RectOffset_Set<&RectOffsetRecord::bottom>);
    // The two sums have getters only, as a total could not say how to split itself between its
    // sides.
    RegisterInternalCall("KavelEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    RegisterInternalCall("KavelEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
}
