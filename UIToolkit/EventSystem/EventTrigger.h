#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "UIToolkit/EventSystem/EventInterfaces.h"

namespace KavelEngine::EventSystems
{
// A stored event with the event's record as its argument.
struct TriggerEvent : ListenerEvent<srt::Object*>
{
    KV_CLASS(TriggerEvent);
    void ctor() { ListenerEvent<srt::Object*>::ctor(); }
};

// Receives every kind of UI event and calls the stored callbacks chosen
// for that kind.
struct EventTrigger : MonoBehaviour
{
    KV_CLASS(EventTrigger);

    struct Entry : srt::Object
    {
        KV_CLASS(Entry);
        EventTriggerType eventID;
        TriggerEvent* callback;

        // A new entry answers clicks.
        void ctor()
        {
            eventID = EventTriggerType::PointerClick;
            callback = kvapi::NewObject<TriggerEvent>();
            callback->ctor();
        }
    };

    srt::List<Entry*>* m_Delegates;

    void ctor() { MonoBehaviour::ctor(); }
    srt::List<Entry*>* get_triggers();
    void set_triggers(srt::List<Entry*>* value) { m_Delegates = value; }
    // The former name of the same list.
    srt::List<Entry*>* get_delegates() { return get_triggers(); }
    void set_delegates(srt::List<Entry*>* value) { set_triggers(value); }

    // Every entry of the kind with a callback, in list order.
    void Execute(EventTriggerType id, BaseEventData* eventData);

#define KV_UI_TRIGGER_HANDLER(Kind, accessor, Record)                                                                  \
    void On##Kind(Record* eventData)                                                                                   \
    {                                                                                                                  \
        Execute(EventTriggerType::Kind, eventData);                                                                    \
    }
    KV_UI_EVENT_KINDS(KV_UI_TRIGGER_HANDLER)
#undef KV_UI_TRIGGER_HANDLER
};
} // namespace KavelEngine::EventSystems
