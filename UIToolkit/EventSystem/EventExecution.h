#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/EventSystem/EventInterfaces.h"

#include <cstdint>
#include <type_traits>

namespace KavelEngine::EventSystems
{
// Calls one method of the handler interface H on a handler: (handler, event data).
template <class H> struct EventFunction : srt::MulticastDelegate
{
    KV_CLASS(EventFunction);

    void Invoke(srt::Object* handler, srt::Object* eventData)
    {
        using Entry = EventAction<srt::Object*, srt::Object*>;
        if (_invocationList == nullptr)
            return Entry::InvokeEntry(this, handler, eventData);
        srt::Array<srt::Delegate*>* list = _invocationList;
        for (int32_t i = 0; i < list->Length(); ++i)
            Entry::InvokeEntry(list->data()[i], handler, eventData);
    }
};

using HandlerList = srt::List<srt::Object*>;
using ComponentList = srt::List<Ref<Component>>;
using TransformList = srt::List<Ref<Transform>>;

// Delivers events to the handler components of game objects. A handler
// interface H marks UI event handlers; its handlers are the components that
// implement it. Main thread only.
struct EventExecution : srt::Object
{
    KV_CLASS(EventExecution);

    static inline UI::ObjectPool<HandlerList*>* s_HandlerListPool = nullptr;
    static inline TransformList* s_InternalTransformList = nullptr;
    static void StaticInitializer();
    static void ClearHandlerList(srt::Object* list) { static_cast<HandlerList*>(srt::Checked(list))->Clear(); }

    // One event function per kind, made once: it checks the record against
    // the kind's record type and calls the handler's operation.
#define KV_UI_EVENT_FUNCTION(Kind, accessor, Record)                                                                   \
    static inline EventFunction<I##Kind##Handler>* s_##Kind##Handler = nullptr;                                        \
    static EventFunction<I##Kind##Handler>* get_##accessor()                                                           \
    {                                                                                                                  \
        kvapi::RunClassConstructor<EventExecution>();                                                                  \
        return s_##Kind##Handler;                                                                                      \
    }                                                                                                                  \
    static void Execute##Kind(srt::Object* handler, srt::Object* eventData)                                            \
    {                                                                                                                  \
        I##Kind##Handler::On##Kind(handler, RecordFor<Record>(eventData));                                             \
    }
    KV_UI_EVENT_KINDS(KV_UI_EVENT_FUNCTION)
#undef KV_UI_EVENT_FUNCTION

    // Every handler of the target gets the call; a failing handler is logged
    // and the rest still run. True when the target had a handler.
    template <class H> static bool Execute(GameObject* target, srt::Object* eventData, EventFunction<H>* functor)
    {
        kvapi::RunClassConstructor<EventExecution>();
        HandlerList* handlers = srt::Checked(s_HandlerListPool)->Get();
        GetEventList<H>(target, handlers);
        for (int32_t i = 0; i < handlers->get_Count(); ++i)
        {
            srt::Object* handler = handlers->get_Item(i);
            if (handler == nullptr || !srt::ClassIsSubclassOf(handler->klass, srt::ClassOf<H>()))
            {
                LogCastFailure(srt::ClassOf<H>(), handler);
                continue;
            }
            try
            {
                srt::Checked(functor)->Invoke(handler, eventData);
            }
            catch (const srt::ScriptException& e)
            {
                LogHandlerException(e.Get());
            }
        }
        const int32_t count = handlers->get_Count();
        s_HandlerListPool->Release(handlers);
        return count > 0;
    }

    // Root, then each parent: the first that handles the event, or null.
    template <class H>
    static Ref<GameObject> ExecuteHierarchy(GameObject* root, srt::Object* eventData,
                                            EventFunction<H>* callbackFunction)
    {
        kvapi::RunClassConstructor<EventExecution>();
        GetEventChain(root, s_InternalTransformList);
        for (int32_t i = 0; i < s_InternalTransformList->get_Count(); ++i)
        {
            Ref<GameObject> gameObject = s_InternalTransformList->get_Item(i)->get_gameObject();
            if (Execute<H>(gameObject.object(), eventData, callbackFunction))
                return gameObject;
        }
        return nullptr;
    }

    template <class H> static bool CanHandleEvent(GameObject* gameObject)
    {
        kvapi::RunClassConstructor<EventExecution>();
        HandlerList* handlers = srt::Checked(s_HandlerListPool)->Get();
        GetEventList<H>(gameObject, handlers);
        const int32_t count = handlers->get_Count();
        s_HandlerListPool->Release(handlers);
        return count != 0;
    }

    template <class H> static Ref<GameObject> GetEventHandler(GameObject* root)
    {
        if (Ref<GameObject>(root) == nullptr)
            return nullptr;
        for (Ref<Transform> t = root->get_transform(); t != nullptr; t = t->get_parent())
        {
            Ref<GameObject> gameObject = t->get_gameObject();
            if (CanHandleEvent<H>(gameObject.object()))
                return gameObject;
        }
        return nullptr;
    }

    // A behaviour gets events only while it is active and enabled.
    template <class H> static bool ShouldSendToComponent(Component* component)
    {
        if (component == nullptr || !srt::ClassIsSubclassOf(component->klass, srt::ClassOf<H>()))
            return false;
        if (srt::ClassIsSubclassOf(component->klass, srt::ClassOf<Behaviour>()) && Ref<Component>(component) != nullptr)
            return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
        return true;
    }

    template <class H> static void GetEventList(GameObject* gameObject, HandlerList* results)
    {
        if (results == nullptr)
            srt::RaiseArgumentNull("results");
        if (Ref<GameObject>(gameObject) == nullptr || !gameObject->get_activeInHierarchy())
            return;
        ComponentList* components = UI::ListPool<Ref<Component>>::Get();
        gameObject->GetComponents<Component>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* component = components->get_Item(i).object();
            if (ShouldSendToComponent<H>(component))
                results->Add(component);
        }
        UI::ListPool<Ref<Component>>::Release(components);
    }

    // The data as T; another type raises ArgumentException, null NullReferenceException.
    template <class T> static T* ValidateEventData(srt::Object* data)
    {
        if (srt::Checked(data) != nullptr && srt::ClassIsSubclassOf(data->klass, srt::ClassOf<T>()))
            return static_cast<T*>(data);
        RaiseWrongEventData(data->klass, srt::ClassOf<T>());
    }

    // A BaseEventData kind takes any record of that class as it is, null too.
    template <class T> static T* RecordFor(srt::Object* data)
    {
        if constexpr (std::is_same_v<T, BaseEventData>)
            if (data == nullptr)
                return nullptr;
        return ValidateEventData<T>(data);
    }

    // Root's transform, then each parent's, into the list (cleared first).
    static void GetEventChain(GameObject* root, TransformList* eventChain);

    static void LogCastFailure(const srt::Class* handlerType, srt::Object* element);
    static void LogHandlerException(srt::Object* exception);
    [[noreturn]] static void RaiseWrongEventData(const srt::Class* given, const srt::Class* expected);
};

// The dispatcher under its other name.
using ExecuteEvents = EventExecution;
} // namespace KavelEngine::EventSystems

namespace KavelEngine::EventSystems
{
template <class H> void EventFunction<H>::RegisterClass(srt::ClassBuilder<EventFunction<H>>& c)
{
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    srt::SetGenericInstance(c.Get(), kvui::UIGenericDefinition("EventFunction`1"), {srt::ClassOf<H>()});
    c.template method<&EventFunction::Invoke>("Invoke");
}
} // namespace KavelEngine::EventSystems
