/*
 * Declares the scrollbar and slider controls, both built on Selectable, with their direction types
 * and value-change events. The two direction types use the same numbers, which lets a pair of
 * templates work out the axis and the reversal for either control. Writes to a control's value go
 * through its two-argument Set, whose flag says whether the callback is wanted. Both controls also
 * carry the canvas element methods, so CanvasUpdateRegistry can hold them in its queues.
 */
#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"

#include <cstdint>

namespace KavelEngine::UI
{
struct Image;

// Where the value of a scrollbar or slider grows; 0 and 1 lie on the
// horizontal axis, 2 and 3 on the vertical one, 1 and 3 run reversed. Each
// control has its own type of these values.
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
// The test goes by number, not by enumerator, so one template serves both direction types. 2 and 3
// give axis 1; any other number gives 0, even one outside the enum. Renumbering a direction would
// change the axis without a compile error.
template <class D> int32_t ValueDirectionAxis(D direction)
{
    return static_cast<int32_t>(direction) == 2 || static_cast<int32_t>(direction) == 3 ? 1 : 0;
}
// Together with the axis this tells all four directions apart: TopToBottom is 3, so axis 1 and
// reversed, while BottomToTop is 2, so axis 1 and not reversed.
template <class D> bool ValueDirectionReversed(D direction)
{
    return static_cast<int32_t>(direction) == 1 || static_cast<int32_t>(direction) == 3;
}

// A scrollbar's value change, with the shown value.
struct ScrollEvent : ListenerEvent<float>
{
    KV_CLASS(ScrollEvent);
    void ctor() { ListenerEvent<float>::ctor(); }
};

// A handle of relative size sliding along its container; a held press beside
// the handle pages towards the pointer.
struct Scrollbar : Selectable
{
    KV_CLASS(Scrollbar);
    using Direction = ScrollbarDirection;

    Ref<RectTransform> m_HandleRect;
    Direction m_Direction;
    float m_Value;
    float m_Size;
    // Counts positions, not gaps: 5 positions leave 4 gaps between 0 and 1. With 1 or less,
    // get_stepSize treats the scrollbar as having no steps.
    int32_t m_NumberOfSteps;
    ScrollEvent* m_OnValueChanged;
    Ref<RectTransform> m_ContainerRect;
    Vector2 m_Offset;
    Coroutine* m_PointerDownRepeat;
    bool isPointerDownAndNotDragging;

    void ctor();
    RectTransform* get_handleRect() { return m_HandleRect.object(); }
    void set_handleRect(RectTransform* value);
    Direction get_direction() { return m_Direction; }
    void set_direction(Direction value);
    float get_value();
    // Passes true for sendCallback, as the one-argument Set does. Code that must not ask for the
    // callback has to use the two-argument Set with false.
    void set_value(float value) { Set(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    ScrollEvent* get_onValueChanged() { return m_OnValueChanged; }
    // Swaps the whole event object, so listeners added to the former one do not move over. The
    // pointer is stored as given, null included.
    void set_onValueChanged(ScrollEvent* value) { m_OnValueChanged = value; }
    // 5 steps give 1 / 4 = 0.25, and 2 steps give 1. The test for more than 1 also keeps a count
    // of 1 from dividing by zero; that case and a count of 0 use 0.1.
    float get_stepSize() { return m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f; }
    int32_t get_axis() { return ValueDirectionAxis(m_Direction); }
    bool get_reverseValue() { return ValueDirectionReversed(m_Direction); }

    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void SetDirection(Direction direction, bool includeRectLayouts);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(EventSystems::PointerEventData* eventData);
    bool MayDrag(EventSystems::PointerEventData* eventData);
    srt::Enumerator ClickRepeat(EventSystems::PointerEventData* eventData);

    // Clears the flag on the event data so that the press need not travel a threshold distance
    // before it counts as a drag.
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnPointerDown_impl(EventSystems::PointerEventData* eventData);
    void OnPointerUp_impl(EventSystems::PointerEventData* eventData);
    void OnMove_impl(EventSystems::AxisEventData* eventData);
    Selectable* FindSelectableOnLeft_impl();
    Selectable* FindSelectableOnRight_impl();
    Selectable* FindSelectableOnUp_impl();
    Selectable* FindSelectableOnDown_impl();

    // The canvas element steps do nothing.
    void Rebuild(CanvasUpdateStage) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* GetTransform() { return get_transform().object(); }
    // Named apart from the inherited IsDestroyed it forwards to: a method of that name here would
    // hide the inherited one and call itself.
    bool IsDestroyedElement() { return IsDestroyed(); }

    void OnEnable_impl();
    // The qualified name picks the base version; without it the call would come back to this
    // method and never end.
    void OnDisable_impl() { Selectable::OnDisable_impl(); }
    void OnRectTransformDimensionsChange_impl();
};

// A slider's value change, with the stored value.
struct SliderEvent : ListenerEvent<float>
{
    KV_CLASS(SliderEvent);
    void ctor() { ListenerEvent<float>::ctor(); }
};

// A value between a minimum and a maximum, shown by a fill and a handle.
struct Slider : Selectable
{
    KV_CLASS(Slider);
    using Direction = SliderDirection;

    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    Direction m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    SliderEvent* m_OnValueChanged;
    Ref<Image> m_FillImage;
    Ref<Transform> m_FillTransform;
    Ref<RectTransform> m_FillContainerRect;
    Ref<Transform> m_HandleTransform;
    Ref<RectTransform> m_HandleContainerRect;
    Vector2 m_Offset;

    void ctor();
    RectTransform* get_fillRect() { return m_FillRect.object(); }
    void set_fillRect(RectTransform* value);
    RectTransform* get_handleRect() { return m_HandleRect.object(); }
    void set_handleRect(RectTransform* value);
    Direction get_direction() { return m_Direction; }
    void set_direction(Direction value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    // Callers use get_value, while get_value_impl is Slider's own body. A direct call of the
    // latter passes by an override in a derived class.
    KV_VIRTUAL(float, get_value, (), ());
    float get_value_impl();
    KV_VIRTUAL(void, set_value, (float value), (value));
    // Goes through the virtual Set, so a derived class that overrides Set also catches writes made
    // through the value property.
    void set_value_impl(float value) { Set(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    SliderEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(SliderEvent* value) { m_OnValueChanged = value; }
    // A range from 0 to 50 gives a step of 5. With whole numbers the step is 1 however wide the
    // range is, and with equal limits the other branch gives 0.
    float get_stepSize() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    int32_t get_axis() { return ValueDirectionAxis(m_Direction); }
    bool get_reverseValue() { return ValueDirectionReversed(m_Direction); }

    // Not virtual itself; it reaches the virtual two-argument form, which is the one to override.
    void Set(float input) { Set(input, true); }
    KV_VIRTUAL(void, Set, (float input, bool sendCallback), (input, sendCallback));
    void Set_impl(float input, bool sendCallback);
    float ClampValue(float input);
    void SetDirection(Direction direction, bool includeRectLayouts);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(EventSystems::PointerEventData* eventData, Camera* cam);
    bool MayDrag(EventSystems::PointerEventData* eventData);

    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnPointerDown_impl(EventSystems::PointerEventData* eventData);
    void OnMove_impl(EventSystems::AxisEventData* eventData);
    Selectable* FindSelectableOnLeft_impl();
    Selectable* FindSelectableOnRight_impl();
    Selectable* FindSelectableOnUp_impl();
    Selectable* FindSelectableOnDown_impl();

    // The registry calls Rebuild once per stage, so a slider in the layout queue gets three of
    // these empty calls and one in the graphic queue gets two.
    void Rebuild(CanvasUpdateStage) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* GetTransform() { return get_transform().object(); }
    bool IsDestroyedElement() { return IsDestroyed(); }

    void OnEnable_impl();
    void OnDisable_impl() { Selectable::OnDisable_impl(); }
    void OnRectTransformDimensionsChange_impl();
    void OnDidApplyAnimationProperties_impl();
};
} // namespace KavelEngine::UI
