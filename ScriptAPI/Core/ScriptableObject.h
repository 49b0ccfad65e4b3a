#pragma once

#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// The base of script assets; script classes add their fields after the native
// pointer. CreateInstance makes the engine object before the wrapper, so the
// constructor's binding finds the wrapper bound and does nothing; a wrapper
// made with `new` gets its engine object from that binding.
struct ScriptableObject : Object
{
    KV_CLASS(ScriptableObject);

    void ctor();

    // Bindings.
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static Ref<ScriptableObject> CreateInstance(srt::String* className);
    static Ref<ScriptableObject> CreateInstanceFromType(srt::SystemType* type);

    // Forwards.
    static Ref<ScriptableObject> CreateInstance(srt::SystemType* type) { return CreateInstanceFromType(type); }
    template <class T> static Ref<T> CreateInstance();
};
static_assert(sizeof(ScriptableObject) == sizeof(Object));

template <class T> Ref<T> ScriptableObject::CreateInstance()
{
    return kvapi::GenericCast<T>(CreateInstance(kvapi::TypeObjectOf(srt::ClassOf<T>())));
}
} // namespace KavelEngine
