/*
 * Forwards each call to an engine function found by its full scripting name, with this wrapper as
 * the first argument. Managed pointers go out through ToBinding and come back through FromBinding,
 * a plain reinterpret_cast, so a result's type rests on what the engine returns. Each KV_BINDING
 * use has its own slot: the first successful call resolves the name, later ones reuse the pointer,
 * and a failed lookup raises MissingMethodException.
 */
#include "ScriptAPI/Core/Component.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Transform.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

Ref<Transform> Component::get_transform()
{
    return FromBinding<Transform>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Component::get_transform()")(ToBinding(this)));
}

Ref<GameObject> Component::get_gameObject()
{
    return FromBinding<GameObject>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Component::get_gameObject()")(ToBinding(this)));
}

void Component::GetComponentFastPath(srt::SystemType* type, srt::IntPtr oneFurtherThanResultValue)
{
    // The address crosses as void* to match the signature. FastPathComponent passes the word after
    // its result slot, not the slot itself.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, void*),
               "KavelEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)")
    (ToBinding(this), ToBinding(type), reinterpret_cast<void*>(oneFurtherThanResultValue.value));
}

Ref<Component> Component::GetComponent(srt::String* type)
{
    return FromBinding<Component>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                   "KavelEngine.Component::GetComponent(System.String)")(ToBinding(this), ToBinding(type)));
}

void Component::GetComponentsForListInternal(srt::SystemType* searchType, srt::Object* resultList)
{
    // The list crosses as a plain object, so lists of different element types share this one
    // binding; searchType tells the engine what to look for.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*),
               "KavelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)")
    (ToBinding(this), ToBinding(searchType), ToBinding(resultList));
}

bool Component::CompareTag(srt::String* tag)
{
    return KV_BINDING(bool(ScriptingObject*, ScriptingObject*),
                      "KavelEngine.Component::CompareTag(System.String)")(ToBinding(this), ToBinding(tag));
}

void Component::SendMessageUpwards(srt::String* methodName, srt::Object* value, SendMessageOptions options)
{
    // The enum crosses as int32_t, its underlying type, so DontRequireReceiver arrives as 1. The
    // name still spells the enum's scripting type, because the lookup uses the full text.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.Component::SendMessageUpwards(System.String,System.Object,KavelEngine.SendMessageOptions)")
    (ToBinding(this), ToBinding(methodName), ToBinding(value), static_cast<int32_t>(options));
}

void Component::SendMessage(srt::String* methodName, srt::Object* value, SendMessageOptions options)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.Component::SendMessage(System.String,System.Object,KavelEngine.SendMessageOptions)")
    (ToBinding(this), ToBinding(methodName), ToBinding(value), static_cast<int32_t>(options));
}

void Component::BroadcastMessage(srt::String* methodName, srt::Object* parameter, SendMessageOptions options)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.Component::BroadcastMessage(System.String,System.Object,KavelEngine.SendMessageOptions)")
    (ToBinding(this), ToBinding(methodName), ToBinding(parameter), static_cast<int32_t>(options));
}
} // namespace KavelEngine
