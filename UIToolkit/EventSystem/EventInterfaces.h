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

struct IPointerEnterHandler : srt::Interface
{
    KV_CLASS(IPointerEnterHandler);
    KV_INTERFACE_METHOD(OnPointerEnter, void(PointerEventData*));
};
struct IPointerExitHandler : srt::Interface
{
    KV_CLASS(IPointerExitHandler);
    KV_INTERFACE_METHOD(OnPointerExit, void(PointerEventData*));
};
struct IPointerDownHandler : srt::Interface
{
    KV_CLASS(IPointerDownHandler);
    KV_INTERFACE_METHOD(OnPointerDown, void(PointerEventData*));
};
struct IPointerUpHandler : srt::Interface
{
    KV_CLASS(IPointerUpHandler);
    KV_INTERFACE_METHOD(OnPointerUp, void(PointerEventData*));
};
struct IPointerClickHandler : srt::Interface
{
    KV_CLASS(IPointerClickHandler);
    KV_INTERFACE_METHOD(OnPointerClick, void(PointerEventData*));
};
struct IInitializePotentialDragHandler : srt::Interface
{
    KV_CLASS(IInitializePotentialDragHandler);
    KV_INTERFACE_METHOD(OnInitializePotentialDrag, void(PointerEventData*));
};
struct IBeginDragHandler : srt::Interface
{
    KV_CLASS(IBeginDragHandler);
    KV_INTERFACE_METHOD(OnBeginDrag, void(PointerEventData*));
};
struct IDragHandler : srt::Interface
{
    KV_CLASS(IDragHandler);
    KV_INTERFACE_METHOD(OnDrag, void(PointerEventData*));
};
struct IEndDragHandler : srt::Interface
{
    KV_CLASS(IEndDragHandler);
    KV_INTERFACE_METHOD(OnEndDrag, void(PointerEventData*));
};
struct IDropHandler : srt::Interface
{
    KV_CLASS(IDropHandler);
    KV_INTERFACE_METHOD(OnDrop, void(PointerEventData*));
};
struct IScrollHandler : srt::Interface
{
    KV_CLASS(IScrollHandler);
    KV_INTERFACE_METHOD(OnScroll, void(PointerEventData*));
};
struct IUpdateSelectedHandler : srt::Interface
{
    KV_CLASS(IUpdateSelectedHandler);
    KV_INTERFACE_METHOD(OnUpdateSelected, void(BaseEventData*));
};
struct ISelectHandler : srt::Interface
{
    KV_CLASS(ISelectHandler);
    KV_INTERFACE_METHOD(OnSelect, void(BaseEventData*));
};
struct IDeselectHandler : srt::Interface
{
    KV_CLASS(IDeselectHandler);
    KV_INTERFACE_METHOD(OnDeselect, void(BaseEventData*));
};
struct IMoveHandler : srt::Interface
{
    KV_CLASS(IMoveHandler);
    KV_INTERFACE_METHOD(OnMove, void(AxisEventData*));
};
struct ISubmitHandler : srt::Interface
{
    KV_CLASS(ISubmitHandler);
    KV_INTERFACE_METHOD(OnSubmit, void(BaseEventData*));
};
struct ICancelHandler : srt::Interface
{
    KV_CLASS(ICancelHandler);
    KV_INTERFACE_METHOD(OnCancel, void(BaseEventData*));
};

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

inline constexpr int32_t kEventTriggerTypeCount = 17;

// Each kind with its interface, record type and accessor name, in table order.
#define KV_UI_EVENT_KINDS(X) \
    X(PointerEnter, pointerEnterHandler, PointerEventData) \
    X(PointerExit, pointerExitHandler, PointerEventData) \
    X(PointerDown, pointerDownHandler, PointerEventData) \
    X(PointerUp, pointerUpHandler, PointerEventData) \
    X(PointerClick, pointerClickHandler, PointerEventData) \
    X(InitializePotentialDrag, initializePotentialDrag, PointerEventData) \
    X(BeginDrag, beginDragHandler, PointerEventData) \
    X(Drag, dragHandler, PointerEventData) \
    X(EndDrag, endDragHandler, PointerEventData) \
    X(Drop, dropHandler, PointerEventData) \
    X(Scroll, scrollHandler, PointerEventData) \
    X(UpdateSelected, updateSelectedHandler, BaseEventData) \
    X(Select, selectHandler, BaseEventData) \
    X(Deselect, deselectHandler, BaseEventData) \
    X(Move, moveHandler, AxisEventData) \
    X(Submit, submitHandler, BaseEventData) \
    X(Cancel, cancelHandler, BaseEventData)
} // namespace KavelEngine::EventSystems
