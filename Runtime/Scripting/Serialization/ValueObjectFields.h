#pragma once

// The engine value objects among the script field types: a managed
// AnimationCurve, Gradient, RectOffset or GUI style keeps a pointer to its
// native value right after the object header. Fields are transferred through
// a native temporary in the native value's own stored form. Included only by
// the per-kind sources.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/ScriptStyleFields.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <type_traits>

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

// A native GUI style made, copied and transferred through the registered
// hooks: owned, or a view of the style behind a script object. Without hooks
// it holds nothing and transfers nothing (no command selects it then).
class ScriptStyleValue
{
public:
    ScriptStyleValue() : m_Hooks(GetScriptStyleFieldHooks()), m_Style(m_Hooks != nullptr ? m_Hooks->create() : nullptr) {}
    // Returned as a prvalue: a copy would own a style of its own.
    static ScriptStyleValue View(void* native) { return ScriptStyleValue(native, false); }
    ScriptStyleValue(const ScriptStyleValue& other) : ScriptStyleValue() { CopyFrom(other.m_Style); }
    ScriptStyleValue& operator=(const ScriptStyleValue& other)
    {
        if (this != &other)
            CopyFrom(other.m_Style);
        return *this;
    }
    ~ScriptStyleValue()
    {
        if (m_Owned && m_Style != nullptr)
            m_Hooks->destroy(m_Style);
    }
    void* Get() const { return m_Style; }
    const ScriptStyleFieldHooks* Hooks() const { return m_Hooks; }
    // Copies the native style into this one.
    void CopyFrom(const void* native)
    {
        if (m_Hooks != nullptr && m_Style != nullptr && native != nullptr)
            m_Hooks->copy(m_Style, native);
    }

private:
    ScriptStyleValue(void* native, bool owned) : m_Hooks(GetScriptStyleFieldHooks()), m_Style(native), m_Owned(owned) {}
    const ScriptStyleFieldHooks* m_Hooks = nullptr;
    void* m_Style = nullptr;
    bool m_Owned = true;
};

template <> struct SerializeTraits<ScriptStyleValue>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    // An empty name, eight states, four insets, the font and the rest: 348 bytes.
    static constexpr size_t kMinimumSerializedSize = 348;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction> static void Transfer(ScriptStyleValue& value, TransferFunction& transfer)
    {
        const ScriptStyleFieldHooks* hooks = value.Hooks();
        if (hooks == nullptr || value.Get() == nullptr)
            return;
        if constexpr (std::is_same_v<TransferFunction, BinaryStreamWriter>)
            hooks->write(value.Get(), transfer);
        else if constexpr (std::is_same_v<TransferFunction, BinaryStreamReader>)
            hooks->read(value.Get(), transfer);
        else if constexpr (std::is_same_v<TransferFunction, BinaryStreamReaderSwapped>)
            hooks->readSwapped(value.Get(), transfer);
        else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            hooks->convertingRead(value.Get(), transfer);
        else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
            hooks->typeTree(value.Get(), transfer);
        else if constexpr (std::is_same_v<TransferFunction, PointerRemapTransfer>)
            hooks->remap(value.Get(), transfer);
    }
};

// The least bytes one stored value takes, for bounding stored counts: a
// curve without keys takes 16, a gradient 68.
template <class N> constexpr size_t kValueObjectMinimumSize = 16;
template <> inline constexpr size_t kValueObjectMinimumSize<Gradient> = 68;
template <>
inline constexpr size_t kValueObjectMinimumSize<ScriptStyleValue> = SerializeTraits<ScriptStyleValue>::kMinimumSerializedSize;

// Calls f.template operator()<M, N>() for each value-object member M with native type N.
template <class F> constexpr void ForEachValueObjectMember(F&& f)
{
    f.template operator()<kMemberRectOffset, NativeRectOffset>();
    f.template operator()<kMemberAnimationCurve, AnimationCurve>();
    f.template operator()<kMemberGradient, Gradient>();
    f.template operator()<kMemberGUIStyle, ScriptStyleValue>();
}

template <class N> N* NativeOf(ScriptingObjectPtr object)
{
    return static_cast<N*>(NativeValueOf(object));
}

// Calls f with the native value behind the object, or with a default value
// when it has none.
template <class N, class F> void WithNativeValue(ScriptingObjectPtr object, F&& f)
{
    if constexpr (std::is_same_v<N, ScriptStyleValue>)
    {
        if (void* native = NativeValueOf(object))
        {
            ScriptStyleValue view = ScriptStyleValue::View(native);
            f(view);
            return;
        }
    }
    else if (N* native = NativeOf<N>(object))
    {
        f(*native);
        return;
    }
    N fallback;
    f(fallback);
}

// Copies the value into the native value of the object in the slot, which is
// created (constructor run) and stored when null; a style then hears that it
// was read.
template <class N> void StoreValueObject(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const N& value)
{
    ScriptingObjectPtr object = GetOrCreateValueObject(klass, slot);
    if constexpr (std::is_same_v<N, ScriptStyleValue>)
    {
        if (void* native = NativeValueOf(object))
        {
            ScriptStyleValue::View(native).CopyFrom(value.Get());
            NotifyStyleDeserialized(object);
        }
    }
    else if (N* native = NativeOf<N>(object))
        *native = value;
}
