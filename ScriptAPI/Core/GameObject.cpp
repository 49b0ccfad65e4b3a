/*
 * Implements the game object wrapper: constructors that have the engine create the object, thin
 * forwards to engine functions, and the array queries for components. Those queries share
 * GetComponentsInternal, differ in the flags they pass, and run the result through
 * CastArrayResult, which checks the element class before the array is treated as typed. A new
 * wrapper has to go through Internal_CreateGameObject before its other members are of use, which
 * is why both constructors call it first.
 */
#include "ScriptAPI/Core/GameObject.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

void GameObject::ctor(srt::String* name)
{
    Internal_CreateGameObject(this, name);
}

void GameObject::ctor(srt::String* name, srt::Array<srt::SystemType*>* components)
{
    // Creation comes first because each component is added to the engine object bound to this
    // wrapper.
    Internal_CreateGameObject(this, name);
    // The length is read once, and an empty list adds nothing. Nothing here rolls back: if adding
    // entry 1 raises, the game object and the component from entry 0 remain.
    const int32_t count = srt::Checked(components)->Length();
    for (int32_t i = 0; i < count; ++i)
        Internal_AddComponentWithType((*components)[i]);
}

// ---- Bindings -----------------------------------------------------------------------------

void GameObject::Internal_CreateGameObject(GameObject* mono, srt::String* name)
{
    // Static on the script side, so the wrapper appears in the name's argument list. Instance
    // bindings also pass the wrapper first but leave it out of the name, as in get_layer().
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.GameObject::Internal_CreateGameObject(KavelEngine.GameObject,System.String)")
    (ToBinding(mono), ToBinding(name));
}

Ref<Component> GameObject::GetComponent(srt::SystemType* type)
{
    // The result is typed by reinterpretation alone, and null stays null.
    return FromBinding<Component>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                   "KavelEngine.GameObject::GetComponent(System.Type)")(ToBinding(this), ToBinding(type)));
}

void GameObject::GetComponentFastPath(srt::SystemType* type, srt::IntPtr oneFurtherThanResultValue)
{
    // The engine writes its result one pointer below the address it gets. With 8-byte pointers, if
    // FastPathComponent passes &words[1] at 0x1008, the found wrapper lands in words[0] at 0x1000.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, void*),
               "KavelEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)")
    (ToBinding(this), ToBinding(type), reinterpret_cast<void*>(oneFurtherThanResultValue.value));
}

Ref<Component> GameObject::GetComponentInChildren(srt::SystemType* type, bool includeInactive)
{
    return FromBinding<Component>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*, bool),
                   "KavelEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)")(
            ToBinding(this), ToBinding(type), includeInactive));
}

Ref<Component> GameObject::GetComponentInParent(srt::SystemType* type)
{
    return FromBinding<Component>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                   "KavelEngine.GameObject::GetComponentInParent(System.Type)")(ToBinding(this), ToBinding(type)));
}

// Serves both the SystemType and the generic queries. Four bools stand in a row, so swapped
// arguments still compile; check their order at each call. For recursive, includeInactive and
// reverse, GetComponents passes false, true, false; the children queries pass true, the caller's
// flag, false; the parent queries pass true, the caller's flag, true.
srt::ArrayBase* GameObject::GetComponentsInternal(srt::SystemType* type, bool useSearchTypeAsArrayReturnType,
                                                  bool recursive, bool includeInactive, bool reverse,
                                                  srt::Object* resultList)
{
    return FromBinding<srt::ArrayBase>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*, bool, bool, bool, bool, ScriptingObject*),
                   "KavelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                   "System.Boolean,System.Boolean,System.Object)")(ToBinding(this), ToBinding(type),
                                                                   useSearchTypeAsArrayReturnType, recursive,
                                                                   includeInactive, reverse, ToBinding(resultList)));
}

Ref<Transform> GameObject::get_transform()
{
    return FromBinding<Transform>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GameObject::get_transform()")(ToBinding(this)));
}

int32_t GameObject::get_layer()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.GameObject::get_layer()")(ToBinding(this));
}

void GameObject::set_layer(int32_t value)
{
    // The value is passed on as given; any rule about its range is left to the engine.
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.GameObject::set_layer(System.Int32)")
    (ToBinding(this), value);
}

void GameObject::SetActive(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.GameObject::SetActive(System.Boolean)")
    (ToBinding(this), value);
}

bool GameObject::get_activeSelf()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.GameObject::get_activeSelf()")(ToBinding(this));
}

bool GameObject::get_activeInHierarchy()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.GameObject::get_activeInHierarchy()")(ToBinding(this));
}

srt::String* GameObject::get_tag()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GameObject::get_tag()")(ToBinding(this)));
}

void GameObject::set_tag(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GameObject::set_tag(System.String)")
    (ToBinding(this), ToBinding(value));
}

void GameObject::SendMessage(srt::String* methodName, srt::Object* value, SendMessageOptions options)
{
    // GameObject declares just this full form, without the shorter overloads that Component has,
    // so callers give the value and the options themselves.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.GameObject::SendMessage(System.String,System.Object,KavelEngine.SendMessageOptions)")
    (ToBinding(this), ToBinding(methodName), ToBinding(value), static_cast<int32_t>(options));
}

// Both AddComponent forms and the constructor with a component list end here; the constructor
// ignores the returned component.
Ref<Component> GameObject::Internal_AddComponentWithType(srt::SystemType* componentType)
{
    return FromBinding<Component>(KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                                             "KavelEngine.GameObject::Internal_AddComponentWithType(System.Type)")(
        ToBinding(this), ToBinding(componentType)));
}

Ref<GameObject> GameObject::Find(srt::String* name)
{
    // A static binding whose sole argument is the name; no wrapper goes along. A null result comes
    // back as null.
    return FromBinding<GameObject>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                              "KavelEngine.GameObject::Find(System.String)")(ToBinding(name)));
}

// ---- Component queries ----------------------------------------------------------------------

srt::Array<Ref<Component>>* GameObject::GetComponents(srt::SystemType* type)
{
    // The first false asks for an array not typed by the search type, in keeping with the
    // Component element type returned here. The search is not recursive, and inactive objects are
    // included.
    return kvapi::CastArrayResult<Component>(GetComponentsInternal(type, false, false, true, false, nullptr));
}

srt::Array<Ref<Component>>* GameObject::GetComponentsInChildren(srt::SystemType* type, bool includeInactive)
{
    return kvapi::CastArrayResult<Component>(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

srt::Array<Ref<Component>>* GameObject::GetComponentsInParent(srt::SystemType* type, bool includeInactive)
{
    // Differs from the children query in reverse alone, which turns the recursive search towards
    // the parents.
    return kvapi::CastArrayResult<Component>(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}
} // namespace KavelEngine

namespace kvapi
{
srt::ArrayBase* CastArrayResult(srt::ArrayBase* array, const srt::Class* elementClass)
{
    // The null test must come first, since the next operand reads the array's class. A match
    // returns the same array without copying: when Component is asked for, an array of Transform
    // passes, because Transform extends Component, and it keeps its own runtime class.
    if (array == nullptr || srt::ClassIsSubclassOf(array->klass->elementClass, elementClass))
        return array;
    // Raises, naming both array types.
    return static_cast<srt::ArrayBase*>(CastToClass(array, srt::ArrayClassGet(elementClass, 1)));
}

// RegisterCoreTypes passes this function to add_enum. The enumerators are listed by hand, so a new
// option needs a line here too.
void DescribeSendMessageOptions(srt::EnumBuilder<KavelEngine::SendMessageOptions>& e)
{
    e.value("RequireReceiver", KavelEngine::SendMessageOptions::RequireReceiver);
    e.value("DontRequireReceiver", KavelEngine::SendMessageOptions::DontRequireReceiver);
}
} // namespace kvapi
