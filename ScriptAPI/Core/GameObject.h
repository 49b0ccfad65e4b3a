#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

namespace srt
{
template <class E> class EnumBuilder;
}

namespace KavelEngine
{
struct Component;
struct Transform;

// How a sent message treats objects without a receiver; the engine takes the
// value as it is.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The wrapper of a game object; its state lives in the engine object.
struct GameObject : Object
{
    KV_CLASS(GameObject);

    // Creates the engine game object (named "New Game Object" for a null
    // name) and binds it to this wrapper.
    void ctor(srt::String* name);
    // As above, then adds each listed component type in order; a null list
    // raises NullReferenceException once the game object exists.
    void ctor(srt::String* name, srt::Array<srt::SystemType*>* components);

    // Bindings.
    static void Internal_CreateGameObject(GameObject* mono, srt::String* name);
    Ref<Component> GetComponent(srt::SystemType* type);
    void GetComponentFastPath(srt::SystemType* type, srt::IntPtr oneFurtherThanResultValue);
    Ref<Component> GetComponentInChildren(srt::SystemType* type, bool includeInactive);
    Ref<Component> GetComponentInParent(srt::SystemType* type);
    // With a result list the engine fills that list and returns nothing.
    srt::ArrayBase* GetComponentsInternal(srt::SystemType* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                          bool includeInactive, bool reverse, srt::Object* resultList);
    Ref<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    srt::String* get_tag();
    void set_tag(srt::String* value);
    void SendMessage(srt::String* methodName, srt::Object* value, SendMessageOptions options);
    Ref<Component> Internal_AddComponentWithType(srt::SystemType* componentType);
    static Ref<GameObject> Find(srt::String* name);

    // Component queries.
    srt::Array<Ref<Component>>* GetComponents(srt::SystemType* type);
    srt::Array<Ref<Component>>* GetComponentsInChildren(srt::SystemType* type, bool includeInactive);
    srt::Array<Ref<Component>>* GetComponentsInParent(srt::SystemType* type, bool includeInactive);
    Ref<Component> AddComponent(srt::SystemType* componentType) { return Internal_AddComponentWithType(componentType); }
    Ref<GameObject> get_gameObject() { return this; }

    // The engine searched by T, so the fast path's answer needs no check.
    template <class T> Ref<T> GetComponent();
    template <class T> Ref<T> GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive);
    template <class T> srt::Array<Ref<T>>* GetComponents();
    template <class T> void GetComponents(srt::List<Ref<T>>* results);
    template <class T> srt::Array<Ref<T>>* GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template <class T> srt::Array<Ref<T>>* GetComponentsInChildren(bool includeInactive);
    template <class T> void GetComponentsInChildren(bool includeInactive, srt::List<Ref<T>>* results);
    template <class T> srt::Array<Ref<T>>* GetComponentsInParent(bool includeInactive);
    template <class T> void GetComponentsInParent(bool includeInactive, srt::List<Ref<T>>* results);
    // A result of another type gives null, not an exception.
    template <class T> Ref<T> AddComponent();
};
static_assert(sizeof(GameObject) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// The array the engine returned, when its elements are of `elementClass` (or
// derived); null stays null; anything else raises InvalidCastException.
srt::ArrayBase* CastArrayResult(srt::ArrayBase* array, const srt::Class* elementClass);
template <class T> srt::Array<Ref<T>>* CastArrayResult(srt::ArrayBase* array)
{
    return static_cast<srt::Array<Ref<T>>*>(CastArrayResult(array, srt::ClassOf<T>()));
}
// The component fast path of a game object or component: two zeroed words
// on the stack, the result slot and the word after it, whose address the
// engine gets; it writes the found wrapper (or null) into the slot.
template <class Owner> srt::Object* FastPathComponent(Owner* self, const srt::Class* klass)
{
    srt::Object* words[2] = {nullptr, nullptr};
    self->GetComponentFastPath(TypeObjectOf(klass), srt::IntPtr{reinterpret_cast<intptr_t>(&words[1])});
    return words[0];
}
// The named values of KavelEngine.SendMessageOptions.
void DescribeSendMessageOptions(srt::EnumBuilder<KavelEngine::SendMessageOptions>& e);
} // namespace kvapi

namespace KavelEngine
{
template <class T> Ref<T> GameObject::GetComponent()
{
    return static_cast<T*>(kvapi::FastPathComponent(this, srt::ClassOf<T>()));
}

template <class T> Ref<T> GameObject::GetComponentInChildren(bool includeInactive)
{
    return kvapi::GenericCast<T>(
        GetComponentInChildren(kvapi::TypeObjectOf(srt::ClassOf<T>()), includeInactive).object());
}

template <class T> srt::Array<Ref<T>>* GameObject::GetComponents()
{
    return kvapi::CastArrayResult<T>(
        GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), true, false, true, false, nullptr));
}

template <class T> void GameObject::GetComponents(srt::List<Ref<T>>* results)
{
    GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), false, false, true, false, results);
}

template <class T> srt::Array<Ref<T>>* GameObject::GetComponentsInChildren(bool includeInactive)
{
    return kvapi::CastArrayResult<T>(
        GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), true, true, includeInactive, false, nullptr));
}

template <class T> void GameObject::GetComponentsInChildren(bool includeInactive, srt::List<Ref<T>>* results)
{
    GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), true, true, includeInactive, false, results);
}

template <class T> srt::Array<Ref<T>>* GameObject::GetComponentsInParent(bool includeInactive)
{
    return kvapi::CastArrayResult<T>(
        GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), true, true, includeInactive, true, nullptr));
}

template <class T> void GameObject::GetComponentsInParent(bool includeInactive, srt::List<Ref<T>>* results)
{
    GetComponentsInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), true, true, includeInactive, true, results);
}

template <class T> Ref<T> GameObject::AddComponent()
{
    srt::Object* added = AddComponent(kvapi::TypeObjectOf(srt::ClassOf<T>())).object();
    return srt::ObjectIsInstanceOf(added, srt::ClassOf<T>()) ? static_cast<T*>(added) : nullptr;
}
} // namespace KavelEngine

// The generic members above convert component results, so both classes are
// complete wherever either header is included.
#include "ScriptAPI/Core/Component.h"
