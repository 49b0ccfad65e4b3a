/*
 * Gives a component wrapper its own bindings plus inline shortcuts that mostly fetch the game
 * object and repeat the query there. The generic forms turn T into a type object, run the search
 * and convert the result back to T. The inline bodies need GameObject to be complete. The two
 * headers include each other, and because GameObject.h includes this one at its very end,
 * GameObject is defined first whichever header a file includes.
 */
#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// A declaration is enough, since Transform appears here just as the Ref argument of a return type.
struct Transform;

// The wrapper of a component; its state lives in the engine object. Nearly
// every member forwards to the game object it is attached to, and raises
// NullReferenceException when there is none.
struct Component : Object
{
    KV_CLASS(Component);

    // Bindings.
    Ref<Transform> get_transform();
    // The forwarding members below run this binding afresh on each call; the wrapper does not keep
    // the result.
    Ref<GameObject> get_gameObject();
    void GetComponentFastPath(srt::SystemType* type, srt::IntPtr oneFurtherThanResultValue);
    // Goes to a binding of Component itself, while the SystemType overload goes through the game
    // object. A bare nullptr argument is ambiguous between the two.
    Ref<Component> GetComponent(srt::String* type);
    void GetComponentsForListInternal(srt::SystemType* searchType, srt::Object* resultList);
    // Makes one engine call, where comparing the result of get_tag would first need the game
    // object and then its tag.
    bool CompareTag(srt::String* tag);
    void SendMessageUpwards(srt::String* methodName, srt::Object* value, SendMessageOptions options);
    void SendMessage(srt::String* methodName, srt::Object* value, SendMessageOptions options);
    void BroadcastMessage(srt::String* methodName, srt::Object* parameter, SendMessageOptions options);

    // Component queries on the game object.
    Ref<Component> GetComponent(srt::SystemType* type) { return get_gameObject()->GetComponent(type); }
    template <class T> Ref<T> GetComponent()
    {
        // Uses this component's own fast path, without get_gameObject. The static_cast checks
        // nothing and relies on the engine having searched by T; a null result stays null.
        return static_cast<T*>(kvapi::FastPathComponent(this, srt::ClassOf<T>()));
    }
    Ref<Component> GetComponentInChildren(srt::SystemType* t, bool includeInactive)
    {
        return get_gameObject()->GetComponentInChildren(t, includeInactive);
    }
    Ref<Component> GetComponentInChildren(srt::SystemType* t) { return GetComponentInChildren(t, false); }
    template <class T> Ref<T> GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive)
    {
        // T cannot be deduced from the arguments, so this inner call without <T> picks the
        // SystemType overload and does not recurse. Unlike the fast path, the result goes through
        // GenericCast.
        return kvapi::GenericCast<T>(GetComponentInChildren(kvapi::TypeObjectOf(srt::ClassOf<T>()), includeInactive));
    }
    srt::Array<Ref<Component>>* GetComponentsInChildren(srt::SystemType* t)
    {
        // The forms without the flag pass false, which leaves inactive objects out of the search.
        return GetComponentsInChildren(t, false);
    }
    srt::Array<Ref<Component>>* GetComponentsInChildren(srt::SystemType* t, bool includeInactive)
    {
        return get_gameObject()->GetComponentsInChildren(t, includeInactive);
    }
    template <class T> srt::Array<Ref<T>>* GetComponentsInChildren(bool includeInactive)
    {
        // Not the same as the SystemType form: the generic query asks the engine for an array
        // typed by T, and the result is checked against T rather than Component.
        return get_gameObject()->GetComponentsInChildren<T>(includeInactive);
    }
    template <class T> void GetComponentsInChildren(bool includeInactive, srt::List<Ref<T>>* result)
    {
        get_gameObject()->GetComponentsInChildren<T>(includeInactive, result);
    }
    template <class T> srt::Array<Ref<T>>* GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template <class T> void GetComponentsInChildren(srt::List<Ref<T>>* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    // Takes no includeInactive flag, unlike the plural GetComponentsInParent.
    Ref<Component> GetComponentInParent(srt::SystemType* t) { return get_gameObject()->GetComponentInParent(t); }
    template <class T> Ref<T> GetComponentInParent()
    {
        return kvapi::GenericCast<T>(GetComponentInParent(kvapi::TypeObjectOf(srt::ClassOf<T>())));
    }
    srt::Array<Ref<Component>>* GetComponentsInParent(srt::SystemType* t) { return GetComponentsInParent(t, false); }
    srt::Array<Ref<Component>>* GetComponentsInParent(srt::SystemType* t, bool includeInactive)
    {
        return get_gameObject()->GetComponentsInParent(t, includeInactive);
    }
    template <class T> srt::Array<Ref<T>>* GetComponentsInParent(bool includeInactive)
    {
        return get_gameObject()->GetComponentsInParent<T>(includeInactive);
    }
    template <class T> void GetComponentsInParent(bool includeInactive, srt::List<Ref<T>>* results)
    {
        get_gameObject()->GetComponentsInParent<T>(includeInactive, results);
    }
    template <class T> srt::Array<Ref<T>>* GetComponentsInParent() { return GetComponentsInParent<T>(false); }
    srt::Array<Ref<Component>>* GetComponents(srt::SystemType* type) { return get_gameObject()->GetComponents(type); }
    void GetComponents(srt::SystemType* type, srt::List<Ref<Component>>* results)
    {
        // Uses the component's own list binding, so get_gameObject is not called here, while the
        // array forms of GetComponents do call it.
        GetComponentsForListInternal(type, results);
    }
    template <class T> void GetComponents(srt::List<Ref<T>>* results)
    {
        // T is both the search type and the element type of the list, which keeps the two in step.
        GetComponentsForListInternal(kvapi::TypeObjectOf(srt::ClassOf<T>()), results);
    }
    template <class T> srt::Array<Ref<T>>* GetComponents() { return get_gameObject()->GetComponents<T>(); }

    // Runs two bindings, get_gameObject on this component and then get_tag on its result.
    srt::String* get_tag() { return get_gameObject()->get_tag(); }
    void set_tag(srt::String* value) { get_gameObject()->set_tag(value); }

    // The shorter forms send a null value with RequireReceiver.
    void SendMessageUpwards(srt::String* methodName, srt::Object* value)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessageUpwards(srt::String* methodName)
    {
        SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    // A scoped enum does not convert to or from a pointer, so this overload cannot be confused
    // with the value form. SendMessageUpwards(name, nullptr) picks the value form and therefore
    // sends RequireReceiver.
    void SendMessageUpwards(srt::String* methodName, SendMessageOptions options)
    {
        SendMessageUpwards(methodName, nullptr, options);
    }
    void SendMessage(srt::String* methodName, srt::Object* value)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(srt::String* methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
    void SendMessage(srt::String* methodName, SendMessageOptions options) { SendMessage(methodName, nullptr, options); }
    void BroadcastMessage(srt::String* methodName, srt::Object* parameter)
    {
        BroadcastMessage(methodName, parameter, SendMessageOptions::RequireReceiver);
    }
    void BroadcastMessage(srt::String* methodName)
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    void BroadcastMessage(srt::String* methodName, SendMessageOptions options)
    {
        BroadcastMessage(methodName, nullptr, options);
    }
};
// Stops the build if a new field makes the wrapper larger than Object; component state belongs in
// the engine object.
static_assert(sizeof(Component) == sizeof(Object));
} // namespace KavelEngine
