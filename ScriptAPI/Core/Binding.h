#pragma once

#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <atomic>
#include <cstddef>
#include <typeinfo>
#include <vector>

// The engine's opaque name for a managed object; engine functions registered
// as bindings take and return it, so the script side calls them with the same
// function types.
struct ScriptingObject;
// The engine's names of the value records that bindings exchange by address;
// the script records have the same layouts.
struct Vector2f;
struct Vector3f;
struct Quaternionf;
struct Matrix4x4f;
struct AABB;

namespace kvapi
{
// Raises System.MissingMethodException whose message is the wrapper's full
// scripting name, argument list included.
[[noreturn]] void RaiseMissingBinding(const char* scriptingName);

// The engine function behind one binding wrapper. The slot is filled by the
// first successful resolution and never changes afterwards (a later
// registration under the same name has no effect on it); a failed resolution
// leaves it empty, so every later call resolves and fails again. Two threads
// resolving at once store the same pointer.
template <class F> F* BindingFunction(std::atomic<F*>& slot, const char* scriptingName)
{
    F* function = slot.load(std::memory_order_relaxed);
    if (function != nullptr) [[likely]]
        return function;
    function = srt::ResolveInternalCall<F>(scriptingName);
    if (function == nullptr)
        RaiseMissingBinding(scriptingName);
    slot.store(function, std::memory_order_relaxed);
    return function;
}

// Every binding a wrapper of this program declares, with its function type;
// complete before main, whether or not the wrapper ever runs.
struct DeclaredBinding
{
    const char* scriptingName;
    const std::type_info* signature;
};
const std::vector<DeclaredBinding>& DeclaredBindings();
bool DeclareBinding(const char* scriptingName, const std::type_info& signature);

// Managed objects cross as the engine's opaque pointer and come back typed.
inline ScriptingObject* ToBinding(const srt::Object* object)
{
    return reinterpret_cast<ScriptingObject*>(const_cast<srt::Object*>(object));
}
template <class T = srt::Object> T* FromBinding(ScriptingObject* object)
{
    return reinterpret_cast<T*>(object);
}

// Value-type records cross by address as the engine's own record type E, which
// has the same layout (e.g. ToBindingRecord<const Vector3f>(position)).
template <class E, class S> E& ToBindingRecord(S& record)
{
    return reinterpret_cast<E&>(record);
}
} // namespace kvapi

namespace kvapi::detail
{
// A scripting name as a template argument, so that the signature, whose
// parameter list has commas of its own, and the name travel as one list.
template <size_t N> struct BindingName
{
    char text[N];
    consteval BindingName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

template <class F, BindingName Name> struct Binding
{
    // `slot` returns the wrapper's own slot for a null F*.
    template <class Slot> static F* Get(Slot slot)
    {
        (void)kDeclared;
        return BindingFunction<F>(slot(static_cast<F*>(nullptr)), Name.text);
    }
    static inline const bool kDeclared = DeclareBinding(Name.text, typeid(F));
};
} // namespace kvapi::detail

// The engine function of the binding `Name` (its full scripting name, e.g.
// "KavelEngine.Object::ToString()") with function type `Signature`; each use
// of the macro is one wrapper with a slot of its own:
//     return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Transform::get_childCount()")(ToBinding(this));
// Signatures may have any number of parameters (the macro takes them as one
// variadic list: Signature, Name).
#define KV_BINDING(...)                                                                                                \
    (::kvapi::detail::Binding<__VA_ARGS__>::Get([](auto* kvTag_) -> auto& {                                            \
        static constinit std::atomic<decltype(kvTag_)> kvSlot_{nullptr};                                               \
        return kvSlot_;                                                                                                \
    }))
