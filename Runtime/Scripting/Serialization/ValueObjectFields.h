#pragma once

// The engine value objects among the script field types: a managed
// AnimationCurve, Gradient or RectOffset keeps a pointer to its native value
// right after the object header. Fields are transferred through a native
// temporary in the native value's own stored form. Included only by the
// per-kind sources.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Serialization/SerializeTraits.h"

template <> struct SerializeTraits<NativeRectOffset>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = sizeof(NativeRectOffset);
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> static void Transfer(NativeRectOffset& o, TransferFunction& transfer)
    {
        transfer.Transfer(o.left, "m_Left");
        transfer.Transfer(o.right, "m_Right");
        transfer.Transfer(o.top, "m_Top");
        transfer.Transfer(o.bottom, "m_Bottom");
    }
};

// The least bytes one stored value takes, for bounding stored counts: a
// curve without keys takes 16, a gradient 68.
template <class N> constexpr size_t kValueObjectMinimumSize = 16;
template <> inline constexpr size_t kValueObjectMinimumSize<Gradient> = 68;

// Calls f.template operator()<M, N>() for each value-object member M with native type N.
template <class F> constexpr void ForEachValueObjectMember(F&& f)
{
    f.template operator()<kMemberRectOffset, NativeRectOffset>();
    f.template operator()<kMemberAnimationCurve, AnimationCurve>();
    f.template operator()<kMemberGradient, Gradient>();
}

template <class N> N* NativeOf(ScriptingObjectPtr object)
{
    return static_cast<N*>(NativeValueOf(object));
}

// Copies the value into the native value of the object in the slot, which is
// created (constructor run) and stored when null.
template <class N> void StoreValueObject(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const N& value)
{
    if (N* native = NativeOf<N>(GetOrCreateValueObject(klass, slot)))
        *native = value;
}
