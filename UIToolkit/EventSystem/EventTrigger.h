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

    void OnPointerEnter(PointerEventData* eventData) { Execute(EventTriggerType::PointerEnter, eventData); }
    void OnPointerExit(PointerEventData* eventData) { Execute(EventTriggerType::PointerExit, eventData); }
    void OnPointerDown(PointerEventData* eventData) { Execute(EventTriggerType::PointerDown, eventData); }
    void OnPointerUp(PointerEventData* eventData) { Execute(EventTriggerType::PointerUp, eventData); }
    void OnPointerClick(PointerEventData* eventData) { Execute(EventTriggerType::PointerClick, eventData); }
    void OnInitializePotentialDrag(PointerEventData* eventData) { Execute(EventTriggerType::InitializePotentialDrag, eventData); }
    void OnBeginDrag(PointerEventData* eventData) { Execute(EventTriggerType::BeginDrag, eventData); }
    void OnDrag(PointerEventData* eventData) { Execute(EventTriggerType::Drag, eventData); }
    void OnEndDrag(PointerEventData* eventData) { Execute(EventTriggerType::EndDrag, eventData); }
    void OnDrop(PointerEventData* eventData) { Execute(EventTriggerType::Drop, eventData); }
    void OnScroll(PointerEventData* eventData) { Execute(EventTriggerType::Scroll, eventData); }
    void OnUpdateSelected(BaseEventData* eventData) { Execute(EventTriggerType::UpdateSelected, eventData); }
    void OnSelect(BaseEventData* eventData) { Execute(EventTriggerType::Select, eventData); }
    void OnDeselect(BaseEventData* eventData) { Execute(EventTriggerType::Deselect, eventData); }
    void OnMove(AxisEventData* eventData) { Execute(EventTriggerType::Move, eventData); }
    void OnSubmit(BaseEventData* eventData) { Execute(EventTriggerType::Submit, eventData); }
    void OnCancel(BaseEventData* eventData) { Execute(EventTriggerType::Cancel, eventData); }
};
} // namespace KavelEngine::EventSystems
