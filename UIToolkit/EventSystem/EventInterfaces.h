#pragma once

#include "UIToolkit/EventSystem/EventData.h"

// The handler interfaces of the seventeen event kinds: a component takes
// part in UI input by implementing them.
namespace KavelEngine::EventSystems
{
struct IEventSystemHandler : srt::Interface
{
    KV_CLASS(IEventSystemHandler);
};

// Each kind with its interface, record type and accessor name, in table order.
#define KV_UI_EVENT_KINDS(X)                                                                                           \
    X(PointerEnter, pointerEnterHandler, PointerEventData)                                                             \
    X(PointerExit, pointerExitHandler, PointerEventData)                                                               \
    X(PointerDown, pointerDownHandler, PointerEventData)                                                               \
    X(PointerUp, pointerUpHandler, PointerEventData)                                                                   \
    X(PointerClick, pointerClickHandler, PointerEventData)                                                             \
    X(InitializePotentialDrag, initializePotentialDrag, PointerEventData)                                              \
    X(BeginDrag, beginDragHandler, PointerEventData)                                                                   \
    X(Drag, dragHandler, PointerEventData)                                                                             \
    X(EndDrag, endDragHandler, PointerEventData)                                                                       \
    X(Drop, dropHandler, PointerEventData)                                                                             \
    X(Scroll, scrollHandler, PointerEventData)                                                                         \
    X(UpdateSelected, updateSelectedHandler, BaseEventData)                                                            \
    X(Select, selectHandler, BaseEventData)                                                                            \
    X(Deselect, deselectHandler, BaseEventData)                                                                        \
    X(Move, moveHandler, AxisEventData)                                                                                \
    X(Submit, submitHandler, BaseEventData)                                                                            \
    X(Cancel, cancelHandler, BaseEventData)
#define KV_UI_HANDLER_INTERFACE(Kind, accessor, Record)                                                                \
    struct I##Kind##Handler : srt::Interface                                                                           \
    {                                                                                                                  \
        KV_CLASS(I##Kind##Handler);                                                                                    \
        KV_INTERFACE_METHOD(On##Kind, void(Record*));                                                                  \
    };
KV_UI_EVENT_KINDS(KV_UI_HANDLER_INTERFACE)
#undef KV_UI_HANDLER_INTERFACE

// The kinds in the handler table's order; stored data keeps these numbers.
enum class EventTriggerType : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    InitializePotentialDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Drop = 9,
    Scroll = 10,
    UpdateSelected = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};

} // namespace KavelEngine::EventSystems
