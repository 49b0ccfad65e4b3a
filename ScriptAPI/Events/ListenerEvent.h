#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Events/EventAction.h"

#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace srt
{
class ImageBuilder;
}

// Events that hold stored listeners (restored with the scene or asset that
// holds the event) and run-time listeners (callbacks added by code). A stored
// listener names an engine object, a method and maybe one fixed argument; the
// first raise after loading turns it into a call through reflection.
// Main thread only; nothing here is locked.
namespace KavelEngine
{
// The engine calls these on stored script objects: before it writes them and
// after it has read them.
struct ISerializationCallbackReceiver : srt::Interface
{
    KV_CLASS(ISerializationCallbackReceiver);
    KV_INTERFACE_METHOD(OnBeforeSerialize, void());
    KV_INTERFACE_METHOD(OnAfterDeserialize, void());
};

enum class ListenerArgumentMode : int32_t
{
    FromEvent = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

enum class ListenerCallState : int32_t
{
    Off = 0,
    On = 1,
    OnDefault = 2,
};

// Methods are the runtime's method records, passed as their address.
struct DelegateReflection : srt::Object
{
    KV_CLASS(DelegateReflection);
    // A delegate of the type bound to the target. A method whose parameters do
    // not fit the delegate's raises ArgumentException; reference parameters
    // fit each other, since every reference type shares one form.
    static srt::Delegate* CreateDelegate(srt::IntPtr method, srt::SystemType* delegateType, srt::Object* target);
    static srt::IntPtr GetMethodInfo(srt::Delegate* action);
};

// The fixed argument of a stored listener.
struct ListenerArguments : srt::Object
{
    KV_CLASS(ListenerArguments);
    Ref<KavelEngine::Object> m_ObjectValue;
    srt::String* m_ObjectValueTypeName;
    int32_t m_IntValue;
    float m_FloatValue;
    srt::String* m_StringValue;
    bool m_BoolValue;

    void ctor() {}
    Ref<KavelEngine::Object> get_objectValue() { return m_ObjectValue; }
    srt::String* get_objectValueTypeName() { return m_ObjectValueTypeName; }
    int32_t get_intValue() { return m_IntValue; }
    float get_floatValue() { return m_FloatValue; }
    srt::String* get_stringValue() { return m_StringValue; }
    bool get_boolValue() { return m_BoolValue; }
    // Cuts the type name before its version, culture or key part.
    void TrimTypeName();
    void OnBeforeSerialize() { TrimTypeName(); }
    void OnAfterDeserialize() { TrimTypeName(); }
};

// An invokable call: a stored listener turned into a call, or a run-time one.
struct ListenerCallBase : srt::Object
{
    KV_CLASS(ListenerCallBase);

    void ctor() {}
    // Only tests them: a null target, then a null method, raise ArgumentNullException.
    void ctor(srt::Object* target, srt::IntPtr method);

    KV_VIRTUAL(void, Invoke, (srt::Array<srt::Object*> * args), (args));
    void Invoke_impl(srt::Array<srt::Object*>* args); // abstract
    KV_VIRTUAL(bool, Matches, (srt::Object * target, srt::IntPtr method), (target, method));
    bool Matches_impl(srt::Object* target, srt::IntPtr method); // abstract

    // False only when the delegate's target is a destroyed engine object.
    static bool MayInvoke(srt::Delegate* action)
    {
        srt::Object* target = srt::Checked(action)->_target;
        return !IsEngineObject(target) || static_cast<KavelEngine::Object*>(target)->m_NativePtr.value != 0;
    }
    // The engine object class sits at a fixed depth in the ancestry of every
    // class that derives from it.
    static bool IsEngineObject(const srt::Object* object)
    {
        if (object == nullptr)
            return false;
        const srt::Class* engineObject = srt::ClassOf<KavelEngine::Object>();
        const size_t depth = engineObject->ancestors.size();
        const std::vector<const srt::Class*>& ancestors = object->klass->ancestors;
        return ancestors.size() >= depth && ancestors[depth - 1] == engineObject;
    }
    // Null and objects of the class pass; anything else raises ArgumentException.
    static void CheckArgument(srt::Object* argument, const srt::Class* expected);
    template <class T> static void CheckArgument(srt::Object* argument) { CheckArgument(argument, srt::ClassOf<T>()); }
};

// A call of an EventAction<T...>; ListenerCall<> takes no arguments and
// ignores what a raise passes.
template <class... T> struct ListenerCall : ListenerCallBase
{
    KV_CLASS(ListenerCall);
    EventAction<T...>* m_Delegate;
    // A delegate never changes, so the method a raise reaches is resolved
    // once: the typed entry of the single instance method when it takes
    // exactly T..., else zero and raises go through the delegate.
    srt::IntPtr m_TypedEntry;
    bool m_TargetIsEngineObject;

    void ctor(srt::Object* target, srt::IntPtr method)
    {
        ListenerCallBase::ctor(target, method);
        srt::Delegate* created = DelegateReflection::CreateDelegate(
            method, static_cast<srt::SystemType*>(srt::ClassGetSystemType(srt::ClassOf<EventAction<T...>>())), target);
        m_Delegate = static_cast<EventAction<T...>*>(
            srt::Delegate::Combine(m_Delegate, srt::Unbox<EventAction<T...>*>(created)));
        CacheTypedEntry();
    }
    void ctor(EventAction<T...>* action)
    {
        m_Delegate = static_cast<EventAction<T...>*>(srt::Delegate::Combine(m_Delegate, action));
        CacheTypedEntry();
    }

    void CacheTypedEntry()
    {
        m_TypedEntry.value = 0;
        EventAction<T...>* action = m_Delegate;
        if (action == nullptr || action->_invocationList != nullptr || action->_target == nullptr)
            return;
        const srt::Method* method = action->method();
        if (method == nullptr || method->IsStatic())
            return;
        if ((method->flags & srt::MethodVirtual) != 0)
            if (const srt::Method* override = srt::ObjectGetVirtualMethod(action->_target, method))
                method = override;
        if (!EventAction<T...>::TypedEntryFits(method))
            return;
        m_TypedEntry.value = reinterpret_cast<intptr_t>(method->fastThunk);
        m_TargetIsEngineObject = IsEngineObject(action->_target);
    }

    void Invoke_impl(srt::Array<srt::Object*>* args)
    {
        constexpr int32_t n = sizeof...(T);
        if constexpr (n > 0)
        {
            srt::Checked(args);
            if (args->Length() != n)
                srt::RaiseArgument("Passed argument count does not match the call's parameter count.");
            CheckArguments(args, std::index_sequence_for<T...>{});
        }
        if (m_TypedEntry.value != 0)
        {
            srt::Object* target = m_Delegate->_target;
            if (m_TargetIsEngineObject && static_cast<KavelEngine::Object*>(target)->m_NativePtr.value == 0)
                return;
            InvokeTyped(target, args, std::index_sequence_for<T...>{});
            return;
        }
        if (!MayInvoke(m_Delegate))
            return;
        InvokeWith(args, std::index_sequence_for<T...>{});
    }
    bool Matches_impl(srt::Object* target, srt::IntPtr method)
    {
        EventAction<T...>* action = srt::Checked(m_Delegate);
        return action->_target == target && action->_method.value == method.value;
    }

    template <size_t... I> static void CheckArguments(srt::Array<srt::Object*>* args, std::index_sequence<I...>)
    {
        (CheckArgument<T>(args->data()[I]), ...);
    }
    template <size_t... I>
    void InvokeTyped(srt::Object* target, srt::Array<srt::Object*>* args, std::index_sequence<I...>)
    {
        auto* entry = reinterpret_cast<void (*)(srt::Object*, T...)>(m_TypedEntry.value);
        if constexpr (sizeof...(T) == 0)
            entry(target);
        else
        {
            std::tuple<T...> values{srt::Unbox<T>(args->data()[I])...};
            entry(target, std::get<I>(values)...);
        }
    }
    template <size_t... I> void InvokeWith(srt::Array<srt::Object*>* args, std::index_sequence<I...>)
    {
        EventAction<T...>* action = srt::Checked(m_Delegate);
        if constexpr (sizeof...(T) == 0)
            action->Invoke();
        else
        {
            // Evaluated in order, so the first bad element raises.
            std::tuple<T...> values{srt::Unbox<T>(args->data()[I])...};
            action->Invoke(std::get<I>(values)...);
        }
    }
};

// A call that passes its constant on every raise, whatever the raise passes.
// Every reference type shares the Object* form, which keeps the argument's
// class for the argument test.
template <class T> struct FixedArgumentCall : ListenerCall<T>
{
    KV_CLASS(FixedArgumentCall);
    srt::Array<srt::Object*>* m_FixedArgument;
    srt::IntPtr m_ArgumentClass;

    void ctor(srt::Object* target, srt::IntPtr method, T value)
    {
        m_FixedArgument = kvapi::NewArray<srt::Object*>(1);
        m_ArgumentClass.value = reinterpret_cast<intptr_t>(srt::ClassOf<T>());
        ListenerCall<T>::ctor(target, method);
        m_FixedArgument->data()[0] = srt::Box(value);
    }
    // The reference form with the class of the parameter it serves.
    void ctor(srt::Object* target, srt::IntPtr method, T value, const srt::Class* argumentClass)
    {
        ctor(target, method, value);
        m_ArgumentClass.value = reinterpret_cast<intptr_t>(argumentClass);
    }
    void Invoke_impl(srt::Array<srt::Object*>*)
    {
        if constexpr (srt::kIsManagedReference<T>)
            ListenerCallBase::CheckArgument(m_FixedArgument->data()[0],
                                            reinterpret_cast<const srt::Class*>(m_ArgumentClass.value));
        ListenerCall<T>::Invoke_impl(m_FixedArgument);
    }
};

// The calls one raise walks: stored calls first, then run-time ones.
struct ListenerCallList : srt::Object
{
    KV_CLASS(ListenerCallList);
    srt::List<ListenerCallBase*>* m_StoredCalls;
    srt::List<ListenerCallBase*>* m_AddedCalls;
    srt::List<ListenerCallBase*>* m_ExecutionList;
    bool m_Rebuild;

    void ctor();
    void AddStoredCall(ListenerCallBase* call);
    void AddListener(ListenerCallBase* call);
    // Stored calls are never removed this way; the list is marked even when nothing matched.
    void RemoveListener(srt::Object* target, srt::IntPtr method);
    void ClearStoredCalls();
    // Inline, as the event's raise is: a raise then costs the walk and the
    // calls, and the rebuild stays out of line.
    void Invoke(srt::Array<srt::Object*>* args)
    {
        srt::List<ListenerCallBase*>* execution = srt::Checked(m_ExecutionList);
        if (m_Rebuild) [[unlikely]]
            RebuildExecutionList(execution);
        // The count is read again each step: a listener may rebuild the list.
        for (int32_t i = 0; i < execution->_size; ++i)
            srt::Checked(execution->_items->data()[i])->Invoke(args);
    }
    __attribute__((noinline)) void RebuildExecutionList(srt::List<ListenerCallBase*>* execution);
};

struct ListenerEventBase;

// One stored listener.
struct PersistentListener : srt::Object
{
    KV_CLASS(PersistentListener);
    Ref<KavelEngine::Object> m_Target;
    srt::String* m_MethodToCall;
    ListenerArgumentMode m_ArgumentMode;
    ListenerArguments* m_ArgumentValues;
    ListenerCallState m_State;

    void ctor();
    Ref<KavelEngine::Object> get_target() { return m_Target; }
    srt::String* get_methodName() { return m_MethodToCall; }
    ListenerArgumentMode get_mode() { return m_ArgumentMode; }
    ListenerArguments* get_arguments() { return m_ArgumentValues; }

    bool IsUsable();
    ListenerCallBase* ToCall(ListenerEventBase* event);
    static ListenerCallBase* MakeObjectArgumentCall(srt::Object* target, srt::IntPtr method,
                                                    ListenerArguments* arguments);
};

struct PersistentListenerGroup : srt::Object
{
    KV_CLASS(PersistentListenerGroup);
    srt::List<PersistentListener*>* m_Entries;

    void ctor();
    void RegisterCalls(ListenerCallList* calls, ListenerEventBase* event);
};

struct ListenerEventBase : srt::Object
{
    KV_CLASS(ListenerEventBase);
    ListenerCallList* m_CallList;
    PersistentListenerGroup* m_StoredListeners;
    srt::String* m_EventTypeName;
    bool m_StoredCallsDirty;

    void ctor();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    srt::String* ToString_impl();

    KV_VIRTUAL(srt::IntPtr, FindMethodImpl, (srt::String * name, srt::Object* target), (name, target));
    srt::IntPtr FindMethodImpl_impl(srt::String* name, srt::Object* target); // abstract
    KV_VIRTUAL(ListenerCallBase*, MakeCall, (srt::Object * target, srt::IntPtr method), (target, method));
    ListenerCallBase* MakeCall_impl(srt::Object* target, srt::IntPtr method); // abstract

    void AddCall(ListenerCallBase* call) { srt::Checked(m_CallList)->AddListener(call); }
    void RemoveListener(srt::Object* target, srt::IntPtr method)
    {
        srt::Checked(m_CallList)->RemoveListener(target, method);
    }
    // Inline: a raise pays for no call before the list's own walk.
    void Invoke(srt::Array<srt::Object*>* args)
    {
        if (m_StoredCallsDirty)
            RebuildStoredCalls();
        srt::Checked(m_CallList)->Invoke(args);
    }
    srt::IntPtr LookupMethod(PersistentListener* listener);
    srt::IntPtr LookupMethod(srt::String* name, srt::Object* target, ListenerArgumentMode mode,
                             const srt::Class* argumentType);
    void MarkStoredCallsDirty();
    void RebuildStoredCalls();

    // The first instance method of that name whose parameters take the types,
    // from the target's class up to (not including) System.Object, passing
    // over a method whose parameters differ from the types in being primitive.
    static srt::IntPtr FindValidMethod(srt::Object* target, srt::String* name,
                                       std::initializer_list<const srt::Class*> argumentTypes);
};

// An event whose listeners take T...; ListenerEvent<> takes none.
template <class... T> struct ListenerEvent : ListenerEventBase
{
    KV_CLASS(ListenerEvent);
    srt::Array<srt::Object*>* m_ArgumentArray;

    void ctor()
    {
        m_ArgumentArray = kvapi::NewArray<srt::Object*>(sizeof...(T));
        ListenerEventBase::ctor();
    }
    void AddListener(EventAction<T...>* action) { AddCall(MakeCall(action)); }
    void RemoveListener(EventAction<T...>* action)
    {
        srt::Checked(action);
        ListenerEventBase::RemoveListener(action->_target, DelegateReflection::GetMethodInfo(action));
    }
    void Invoke(T... args)
    {
        StoreArguments(std::index_sequence_for<T...>{}, args...);
        ListenerEventBase::Invoke(m_ArgumentArray);
    }
    srt::IntPtr FindMethodImpl_impl(srt::String* name, srt::Object* target)
    {
        return FindValidMethod(target, name, {srt::ClassOf<T>()...});
    }
    ListenerCallBase* MakeCall_impl(srt::Object* target, srt::IntPtr method)
    {
        auto* call = kvapi::NewObject<ListenerCall<T...>>();
        call->ctor(target, method);
        return call;
    }
    static ListenerCallBase* MakeCall(EventAction<T...>* action)
    {
        auto* call = kvapi::NewObject<ListenerCall<T...>>();
        call->ctor(action);
        return call;
    }
    // A raise from inside a listener overwrites these for the outer raise too.
    template <size_t... I> void StoreArguments(std::index_sequence<I...>, T... args)
    {
        ((m_ArgumentArray->data()[I] = srt::Box(args)), ...);
    }
};
} // namespace KavelEngine

namespace kvapi
{
// The class a stored type name names: first within "KavelEngine.dll", then as
// written ("Namespace.Name" or "Namespace.Name, Assembly"); null when neither.
const srt::Class* ResolveStoredTypeName(srt::String* name);

inline constexpr const char* kListenerEventNames[] = {"ListenerEvent", "ListenerEvent`1", "ListenerEvent`2",
                                                      "ListenerEvent`3", "ListenerEvent`4"};
inline constexpr const char* kListenerCallNames[] = {"ListenerCall", "ListenerCall`1", "ListenerCall`2",
                                                     "ListenerCall`3", "ListenerCall`4"};
const srt::Class* EventsGenericDefinition(const char* name);

// The event classes and the forms the engine and the UI toolkit use.
void RegisterEventTypes(srt::ImageBuilder& image);
} // namespace kvapi

namespace KavelEngine
{
template <class... T> void ListenerCall<T...>::RegisterClass(srt::ClassBuilder<ListenerCall<T...>>& c)
{
    c.template extends<ListenerCallBase>();
    if constexpr (sizeof...(T) > 0)
        srt::SetGenericInstance(c.Get(), kvapi::EventsGenericDefinition(kvapi::kListenerCallNames[sizeof...(T)]),
                                {srt::ClassOf<T>()...});
    c.template field<&ListenerCall::m_Delegate>("m_Delegate", srt::Private);
    c.template field<&ListenerCall::m_TypedEntry>("m_TypedEntry", srt::Private | srt::NotSerialized);
    c.template field<&ListenerCall::m_TargetIsEngineObject>("m_TargetIsEngineObject",
                                                            srt::Private | srt::NotSerialized);
    c.template virtual_method<&ListenerCall::Invoke_impl>("Invoke");
    c.template virtual_method<&ListenerCall::Matches_impl>("Matches");
}

template <class T> void FixedArgumentCall<T>::RegisterClass(srt::ClassBuilder<FixedArgumentCall<T>>& c)
{
    c.template extends<ListenerCall<T>>();
    srt::SetGenericInstance(c.Get(), kvapi::EventsGenericDefinition("FixedArgumentCall`1"), {srt::ClassOf<T>()});
    c.template field<&FixedArgumentCall::m_FixedArgument>("m_FixedArgument", srt::Private);
    c.template field<&FixedArgumentCall::m_ArgumentClass>("m_ArgumentClass", srt::Private);
    c.template virtual_method<&FixedArgumentCall::Invoke_impl>("Invoke");
}

template <class... T> void ListenerEvent<T...>::RegisterClass(srt::ClassBuilder<ListenerEvent<T...>>& c)
{
    c.template extends<ListenerEventBase>();
    c.flags(srt::TypeSerializable);
    if constexpr (sizeof...(T) > 0)
        srt::SetGenericInstance(c.Get(), kvapi::EventsGenericDefinition(kvapi::kListenerEventNames[sizeof...(T)]),
                                {srt::ClassOf<T>()...});
    c.template field<&ListenerEvent::m_ArgumentArray>("m_ArgumentArray", srt::Private);
    c.template constructor<&ListenerEvent::ctor>();
    c.template virtual_method<&ListenerEvent::FindMethodImpl_impl>("FindMethodImpl", srt::Family);
    c.template virtual_method<&ListenerEvent::MakeCall_impl>("MakeCall", srt::Family);
}
} // namespace KavelEngine
