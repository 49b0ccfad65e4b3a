/*
 * Implements a scrollbar and a slider, which turn pointer drags, presses and navigation moves into
 * a stored number and show that number through the anchors of a handle or a fill. Input ends in
 * Set, which limits the value, stores it, redraws and then raises the change event. UpdateVisuals
 * draws only inside container rects that UpdateCachedReferences took from the parents, so the
 * cache must be refreshed before drawing, as both OnEnable_impl methods do. Templates at the top
 * hold the direction and navigation rules the two controls share. The last part registers both
 * controls, their events and their direction enums with the script runtime.
 */
#include "UIToolkit/Controls/ValueControls.h"

#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Image.h"

#include <cmath>

namespace KavelEngine::UI
{
using EventSystems::AxisEventData;
using EventSystems::InputButton;
using EventSystems::MoveDirection;
using EventSystems::PointerEventData;

namespace
{
// Nearest integer, halves to even.
float ValueRound(float value)
{
    // The tie rule rests on the default floating-point rounding mode: 0.5 gives 0, 1.5 gives 2 and
    // 2.5 gives 2 again.
    return std::nearbyint(value);
}

// Finds the rect that a handle's anchors are measured in. A child at the root of the hierarchy has
// none and yields null, which callers take as nothing to draw or drag.
RectTransform* ValueParentRect(Transform* child)
{
    Ref<Transform> parent = child->get_parent();
    if (parent == nullptr)
        return nullptr;
    return parent->GetComponent<RectTransform>().object();
}

// Swaps the axes when the axis changed and mirrors on the new axis when the
// running direction changed; positions are kept.
template <class D> void ValueFlipLayout(RectTransform* rect, D oldDirection, D newDirection)
{
    const int32_t oldAxis = ValueDirectionAxis(oldDirection);
    const int32_t newAxis = ValueDirectionAxis(newDirection);
    // The swap must come before the mirror, because the mirror works on the new axis. Going from
    // left-to-right to top-to-bottom needs both steps, while going to bottom-to-top needs only the
    // swap.
    if (oldAxis != newAxis)
        RectTransformUtility::SwapLayoutAxes(rect, true, true);
    if (ValueDirectionReversed(oldDirection) != ValueDirectionReversed(newDirection))
        RectTransformUtility::MirrorLayoutOnAxis(rect, newAxis, true, true);
}

// The move along the control's axis when no neighbour lies that way;
// false hands the move to navigation.
template <class C> bool ValueMove(C* control, AxisEventData* eventData)
{
    // An inactive or non-interactable control keeps its value; the false result makes OnMove_impl
    // pass the move to Selectable.
    if (!control->IsActive() || !control->IsInteractable())
        return false;
    // Axis 0 is horizontal and 1 vertical. The value comes from the getter, so a stepped scrollbar
    // moves on from the snapped position rather than from the raw one in m_Value.
    const int32_t axis = control->get_axis();
    const bool reversed = control->get_reverseValue();
    const float step = control->get_stepSize();
    const float value = control->get_value();
    switch (eventData->moveDir)
    {
    case MoveDirection::Left:
        // A move across the control's axis, or one with a neighbour on that side, belongs to
        // navigation. Under automatic navigation the FindSelectable overrides report no neighbour
        // along the control's own axis, which is what lets the value change here.
        if (axis != 0 || control->FindSelectableOnLeft() != nullptr)
            return false;
        // A reversed control grows towards the left, so Left adds there: with a step of 0.1, a
        // value of 0.5 becomes 0.6 when reversed and 0.4 otherwise. Set limits results that pass
        // either end.
        control->Set(reversed ? value + step : value - step);
        return true;
    case MoveDirection::Right:
        if (axis != 0 || control->FindSelectableOnRight() != nullptr)
            return false;
        control->Set(reversed ? value - step : value + step);
        return true;
    case MoveDirection::Up:
        if (axis != 1 || control->FindSelectableOnUp() != nullptr)
            return false;
        // Up raises the value of a bottom-to-top control and lowers that of a top-to-bottom one.
        control->Set(reversed ? value - step : value + step);
        return true;
    case MoveDirection::Down:
        if (axis != 1 || control->FindSelectableOnDown() != nullptr)
            return false;
        control->Set(reversed ? value + step : value - step);
        return true;
    // A move with none of the four directions changes nothing here and goes on to Selectable.
    default:
        return false;
    }
}

// Automatic navigation does not leave the control along its own axis.
template <class C> bool ValueKeepsAxis(C* control, int32_t directionAxis)
{
    // With another navigation mode this is false even on the control's own axis, so the base
    // lookup still runs and a neighbour it finds takes the move instead of the value.
    return control->m_Navigation.get_mode() == NavigationMode::Automatic && control->get_axis() == directionAxis;
}

void ValueSetAnchors(RectTransform* rect, Vector2 anchorMin, Vector2 anchorMax)
{
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}
} // namespace

// ---- Scrollbar ---------------------------------------------------------------------------------

void Scrollbar::ctor()
{
    // The fields of this class get their defaults before the base constructor runs, so base code
    // already finds them filled.
    m_Direction = Direction::LeftToRight;
    m_Value = 0.0f;
    // The size is a fraction of the container: 0.2 makes the handle a fifth of the track.
    m_Size = 0.2f;
    // Fewer than two steps means a continuous value; see get_value.
    m_NumberOfSteps = 0;
    m_OnValueChanged = kvapi::NewObject<ScrollEvent>();
    m_OnValueChanged->ctor();
    m_Offset = Vector2::get_zero();
    Selectable::ctor();
}

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (PropertySetter::SetClass(m_HandleRect, Ref<RectTransform>(value)))
    {
        // The container is the parent of the handle, so a new handle needs a new lookup before its
        // anchors are written.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Scrollbar::set_direction(Direction value)
{
    if (value == m_Direction)
        return;
    m_Direction = value;
    // Turning the bar moves the handle but leaves the value alone, so no event is sent.
    UpdateVisuals();
}

float Scrollbar::get_value()
{
    // One step would divide by zero below, so snapping starts at two.
    if (m_NumberOfSteps < 2)
        return m_Value;
    // Five steps make four intervals: a raw 0.3 becomes 1.2, rounds to 1 and reads as 0.25. Only
    // the reading is snapped; m_Value keeps 0.3.
    const float steps = static_cast<float>(m_NumberOfSteps - 1);
    return ValueRound(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    // The limit to 0..1 is applied before the comparison, so setting 1.5 on a bar already at size
    // 1 is no change. A new size redraws the handle without an event.
    const float clamped = Mathf::Clamp01(value);
    if (clamped == m_Size)
        return;
    m_Size = clamped;
    UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (value == m_NumberOfSteps)
        return;
    m_NumberOfSteps = value;
    // Runs the unchanged raw value through the new snapping. With a raw 0.3, a change to five
    // steps shows 0.25 and sends 0.25 to the listeners.
    Set(m_Value, true);
    // Needed even after Set, which may return early. Going from five steps back to none with a raw
    // 0.3 finds 0.3 equal to 0.3, yet the handle still stands at 0.25 and has to move.
    UpdateVisuals();
}

// Compared with the stored raw value: a quantized value that equals it
// changes nothing on screen and sends nothing.
void Scrollbar::Set(float input, bool sendCallback)
{
    // Taken before m_Value is overwritten. With five steps and a stored 0.5, an input of 0.55 is
    // stored but still reads as 0.5, so Set returns without redrawing or notifying.
    const float currentValue = m_Value;
    m_Value = Mathf::Clamp01(input);
    if (currentValue == get_value())
        return;
    // The handle moves before the event goes out, so a listener sees the bar in its new state. The
    // event carries the snapped value, not the raw one.
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::SetDirection(Direction direction, bool includeRectLayouts)
{
    // Kept because set_direction overwrites m_Direction, and ValueFlipLayout needs both directions
    // to tell whether to swap, mirror or do both.
    const Direction oldDirection = m_Direction;
    set_direction(direction);
    // The flip works on the control's own rect, not on the handle. Without it only the direction
    // of the value changes and the layout stays as it was.
    if (includeRectLayouts)
        ValueFlipLayout(get_transform()->GetComponent<RectTransform>().object(), oldDirection, m_Direction);
}

void Scrollbar::UpdateCachedReferences()
{
    // Cleared first, so a removed handle or one without a parent leaves no old container behind. A
    // null container switches off drawing and dragging.
    m_ContainerRect = nullptr;
    if (m_HandleRect != nullptr)
        m_ContainerRect = ValueParentRect(m_HandleRect.object());
}

void Scrollbar::UpdateVisuals()
{
    // Also protects the use of m_HandleRect below, since a container is cached only while a handle
    // is set.
    if (m_ContainerRect == nullptr)
        return;
    // Anchors start as the full container, and only the components along the axis are replaced.
    // The handle therefore stays stretched across the bar's width.
    Vector2 anchorMin = Vector2::get_zero();
    Vector2 anchorMax = Vector2::get_one();
    // The handle can travel only the part of the track it does not cover. With size 0.2 and value
    // 0.25 it starts at 0.2 and ends at 0.4; reversed, the same value spans 0.6 to 0.8.
    const float movement = get_value() * (1.0f - m_Size);
    const int32_t axis = get_axis();
    if (get_reverseValue())
    {
        anchorMin.set_Item(axis, 1.0f - movement - m_Size);
        anchorMax.set_Item(axis, 1.0f - movement);
    }
    else
    {
        anchorMin.set_Item(axis, movement);
        anchorMax.set_Item(axis, movement + m_Size);
    }
    ValueSetAnchors(m_HandleRect.object(), anchorMin, anchorMax);
}

bool Scrollbar::MayDrag(PointerEventData* eventData)
{
    // Shared gate for presses and drags: other mouse buttons and disabled controls are ignored.
    return IsActive() && IsInteractable() && eventData->button == InputButton::Left;
}

void Scrollbar::OnBeginDrag(PointerEventData* eventData)
{
    // Done before the checks, so the start of a drag ends the paging of ClickRepeat even when the
    // drag itself is then refused.
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || m_ContainerRect == nullptr)
        return;
    // A zero offset puts the handle's centre under the pointer. It stays zero when the drag starts
    // outside the handle.
    m_Offset = Vector2::get_zero();
    Vector2 localMousePos{};
    RectTransform* handle = m_HandleRect.object();
    // Remembers where on the handle the drag took hold, measured from its centre, so the handle
    // does not jump when UpdateDrag runs. The hit test uses the camera of the entered object and
    // the conversion that of the pressed one.
    if (RectTransformUtility::RectangleContainsScreenPoint(handle, eventData->position,
                                                           eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData->position,
                                                                 eventData->get_pressEventCamera(), localMousePos))
        m_Offset = localMousePos - handle->get_rect().get_center();
}

void Scrollbar::OnDrag(PointerEventData* eventData)
{
    if (!MayDrag(eventData) || m_ContainerRect == nullptr)
        return;
    UpdateDrag(eventData);
}

void Scrollbar::UpdateDrag(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left || m_ContainerRect == nullptr)
        return;
    RectTransform* container = m_ContainerRect.object();
    Vector2 localCursor{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(container, eventData->position,
                                                                  eventData->get_pressEventCamera(), localCursor))
        return;
    RectTransform* handle = m_HandleRect.object();
    const Rect containerRect = container->get_rect();
    // Where the handle's centre should lie, counted from the container's minimum corner.
    // Subtracting m_Offset keeps the grabbed point under the pointer.
    Vector2 handleCorner = localCursor - m_Offset - containerRect.get_position();
    // Goes from the centre to the near edge. Size minus sizeDelta is the extent given by the
    // anchors alone, so padding added through sizeDelta does not shift the result.
    handleCorner = handleCorner - (handle->get_rect().get_size() - handle->get_sizeDelta()) * 0.5f;
    const float parentSize = get_axis() == 0 ? containerRect.get_width() : containerRect.get_height();
    // The length the near edge can travel. In a container 100 wide with size 0.2 and no padding, a
    // centre at 50 has its edge at 40, and 40 of 80 gives a value of 0.5.
    const float remainingSize = parentSize * (1.0f - m_Size);
    // A handle as large as its container leaves nothing to drag along.
    if (!(remainingSize > 0.0f))
        return;
    switch (m_Direction)
    {
    case Direction::LeftToRight:
        Set(handleCorner.x / remainingSize);
        break;
    case Direction::RightToLeft:
        // The edge is measured from the left here as well, while the value grows from the right,
        // so the fraction is turned round. A pointer beyond the track gives a number outside 0..1,
        // which Set limits.
        Set(1.0f - handleCorner.x / remainingSize);
        break;
    case Direction::BottomToTop:
        Set(handleCorner.y / remainingSize);
        break;
    case Direction::TopToBottom:
        Set(1.0f - handleCorner.y / remainingSize);
        break;
    }
}

void Scrollbar::OnPointerDown_impl(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown_impl(eventData);
    // Must be set before the coroutine starts, because ClickRepeat ends as soon as it finds the
    // flag false.
    isPointerDownAndNotDragging = true;
    // The coroutine keeps this event object and reads the pointer position from it again on each
    // pass.
    m_PointerDownRepeat = StartCoroutine(ClickRepeat(eventData));
}

void Scrollbar::OnPointerUp_impl(PointerEventData* eventData)
{
    Selectable::OnPointerUp_impl(eventData);
    // There is no button check here, so the release of another button ends the paging too.
    // ClickRepeat notices on its next pass.
    isPointerDownAndNotDragging = false;
}

// Pages towards the pointer once per step, resuming at the end of each frame.
srt::Enumerator Scrollbar::ClickRepeat(PointerEventData* eventData)
{
    for (;;)
    {
        // The loop's only way out; the flag is cleared by OnPointerUp_impl or by the start of a
        // drag.
        if (!isPointerDownAndNotDragging)
        {
            if (m_PointerDownRepeat != nullptr)
                StopCoroutine(m_PointerDownRepeat);
            // Drops the finished coroutine, so the field does not keep pointing at it until the
            // next press.
            m_PointerDownRepeat = nullptr;
            co_return;
        }
        RectTransform* handle = m_HandleRect.object();
        Vector2 localMousePos{};
        // Pages only while the pointer lies outside the handle. Once the handle has arrived under
        // it the value rests, but the loop keeps waiting, so paging can go on if the pointer
        // leaves the handle again.
        if (!RectTransformUtility::RectangleContainsScreenPoint(handle, eventData->position,
                                                                eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData->position,
                                                                     eventData->get_pressEventCamera(), localMousePos))
        {
            const float axisCoordinate = get_axis() == 0 ? localMousePos.x : localMousePos.y;
            if (axisCoordinate < 0.0f)
                set_value(get_value() - m_Size);
            else
                set_value(get_value() + m_Size);
        }
        // The wait comes after the paging step, so the first step is taken before any wait, and
        // the flag is read again only on resumption.
        auto* wait = kvapi::NewObject<WaitForEndOfFrame>();
        wait->ctor();
        co_yield static_cast<srt::Object*>(wait);
    }
}

void Scrollbar::OnMove_impl(AxisEventData* eventData)
{
    // The value gets the first chance at the move; focus can pass to another control only when
    // ValueMove declines.
    if (!ValueMove(this, eventData))
        Selectable::OnMove_impl(eventData);
}

Selectable* Scrollbar::FindSelectableOnLeft_impl()
{
    // Null tells ValueMove that no neighbour lies to the left, so a horizontal bar under automatic
    // navigation changes its value instead of losing focus.
    return ValueKeepsAxis(this, 0) ? nullptr : Selectable::FindSelectableOnLeft_impl();
}
Selectable* Scrollbar::FindSelectableOnRight_impl()
{
    return ValueKeepsAxis(this, 0) ? nullptr : Selectable::FindSelectableOnRight_impl();
}
Selectable* Scrollbar::FindSelectableOnUp_impl()
{
    // The vertical counterpart: only a bar running up or down keeps these moves to itself.
    return ValueKeepsAxis(this, 1) ? nullptr : Selectable::FindSelectableOnUp_impl();
}
Selectable* Scrollbar::FindSelectableOnDown_impl()
{
    return ValueKeepsAxis(this, 1) ? nullptr : Selectable::FindSelectableOnDown_impl();
}

void Scrollbar::OnEnable_impl()
{
    Selectable::OnEnable_impl();
    // The container must be known before Set and UpdateVisuals, which would otherwise draw
    // nothing.
    UpdateCachedReferences();
    // Brings a stored value into 0..1 without raising the event, so enabling the bar does not look
    // like a user's change.
    Set(m_Value, false);
    // Set returns early when the value needs no correction, so the handle is placed here in either
    // case.
    UpdateVisuals();
}

void Scrollbar::OnRectTransformDimensionsChange_impl()
{
    UIBehaviour::OnRectTransformDimensionsChange_impl();
    // An inactive bar can skip this, since OnEnable_impl draws it again.
    if (IsActive())
        UpdateVisuals();
}

// ---- Slider ------------------------------------------------------------------------------------

void Slider::ctor()
{
    m_Direction = Direction::LeftToRight;
    // The default range 0..1 makes the value and its normalized form the same.
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_WholeNumbers = false;
    m_Value = 0.0f;
    m_OnValueChanged = kvapi::NewObject<SliderEvent>();
    m_OnValueChanged->ctor();
    m_Offset = Vector2::get_zero();
    Selectable::ctor();
}

void Slider::set_fillRect(RectTransform* value)
{
    // Fill and handle are both optional and independent; the cache is refreshed before drawing
    // because the container depends on the fill's parent.
    if (PropertySetter::SetClass(m_FillRect, Ref<RectTransform>(value)))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_handleRect(RectTransform* value)
{
    if (PropertySetter::SetClass(m_HandleRect, Ref<RectTransform>(value)))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_direction(Direction value)
{
    if (value == m_Direction)
        return;
    m_Direction = value;
    UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (value == m_MinValue)
        return;
    m_MinValue = value;
    // Limits the value to the new range and notifies if that changes it: raising the minimum to
    // 0.5 turns a value of 0.2 into 0.5.
    Set(m_Value, true);
    // An unchanged value can still need a new position. At 0.5, moving the minimum from 0 to -1
    // shifts the normalized value from 0.5 to 0.75, while Set sees no change and does not draw.
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (value == m_MaxValue)
        return;
    m_MaxValue = value;
    Set(m_Value, true);
    // The same case at the upper end: with a minimum of 0, a value of 0.5 stands at 0.5 for a
    // maximum of 1 and at 0.25 for a maximum of 2.
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (value == m_WholeNumbers)
        return;
    m_WholeNumbers = value;
    // Switching on rounds the stored value, so 2.4 becomes 2 and is announced. Switching off later
    // does not bring the fraction back.
    Set(m_Value, true);
    UpdateVisuals();
}

float Slider::get_value_impl()
{
    // Rounds on reading too, since serialization or an animation can fill m_Value without passing
    // through Set_impl.
    return m_WholeNumbers ? ValueRound(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    // A range with no length has no meaningful fraction, so the slider shows its start instead of
    // dividing by nearly zero.
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    // The inverse of get_normalizedValue: 0.25 in a range of 10 to 30 asks for 15.
    set_value(m_MinValue + (m_MaxValue - m_MinValue) * Mathf::Clamp01(value));
}

float Slider::ClampValue(float input)
{
    // Rounding comes last, so the result is whole even when a limit is not.
    const float clamped = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    return m_WholeNumbers ? ValueRound(clamped) : clamped;
}

void Slider::Set_impl(float input, bool sendCallback)
{
    const float newValue = ClampValue(input);
    // Compares stored with stored, both already limited and rounded, so a drag within the same
    // whole number neither redraws nor notifies.
    if (m_Value == newValue)
        return;
    // Stored and drawn before the event, so a listener that reads the slider finds the new state.
    m_Value = newValue;
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(newValue);
}

void Slider::SetDirection(Direction direction, bool includeRectLayouts)
{
    // Must be read before set_direction replaces it, or the flip would compare the new direction
    // with itself.
    const Direction oldDirection = m_Direction;
    set_direction(direction);
    if (includeRectLayouts)
        ValueFlipLayout(get_transform()->GetComponent<RectTransform>().object(), oldDirection, m_Direction);
}

// A fill or handle without a parent keeps its previous container.
void Slider::UpdateCachedReferences()
{
    if (m_FillRect != nullptr)
    {
        m_FillTransform = m_FillRect->get_transform();
        // May be null for a fill without an image; UpdateVisuals then shows the value through
        // anchors.
        m_FillImage = m_FillTransform->GetComponent<Image>();
        if (m_FillTransform->get_parent() != nullptr)
            m_FillContainerRect = m_FillTransform->get_parent()->GetComponent<RectTransform>();
    }
    else
    {
        // A null container makes UpdateVisuals skip the fill, and with it the use of m_FillRect.
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (m_HandleRect != nullptr)
    {
        m_HandleTransform = m_HandleRect->get_transform();
        if (m_HandleTransform->get_parent() != nullptr)
            m_HandleContainerRect = m_HandleTransform->get_parent()->GetComponent<RectTransform>();
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateVisuals()
{
    const int32_t axis = get_axis();
    const bool reversed = get_reverseValue();
    if (m_FillContainerRect != nullptr)
    {
        Vector2 anchorMin = Vector2::get_zero();
        Vector2 anchorMax = Vector2::get_one();
        // A filled image shows the value by its fill amount and keeps anchors that span the whole
        // container. Otherwise the fill is stretched: 0.3 spans 0 to 0.3, or 0.7 to 1 when
        // reversed.
        if (m_FillImage != nullptr && m_FillImage->get_type() == Image::Type::Filled)
            m_FillImage->set_fillAmount(get_normalizedValue());
        else if (reversed)
            anchorMin.set_Item(axis, 1.0f - get_normalizedValue());
        else
            anchorMax.set_Item(axis, get_normalizedValue());
        ValueSetAnchors(m_FillRect.object(), anchorMin, anchorMax);
    }
    if (m_HandleContainerRect != nullptr)
    {
        Vector2 anchorMin = Vector2::get_zero();
        Vector2 anchorMax = Vector2::get_one();
        // Both anchors get the same point along the axis, so the handle keeps its own length: 0.3
        // puts it at 0.3, or at 0.7 when reversed.
        const float position = reversed ? 1.0f - get_normalizedValue() : get_normalizedValue();
        anchorMin.set_Item(axis, position);
        anchorMax.set_Item(axis, position);
        ValueSetAnchors(m_HandleRect.object(), anchorMin, anchorMax);
    }
}

void Slider::UpdateDrag(PointerEventData* eventData, Camera* cam)
{
    // The handle's container is preferred as the track, and the fill's serves a slider without a
    // handle. With neither there is nothing to measure the pointer against.
    RectTransform* clickRect =
        m_HandleContainerRect != nullptr ? m_HandleContainerRect.object() : m_FillContainerRect.object();
    if (Ref<RectTransform>(clickRect) == nullptr)
        return;
    const Rect rect = clickRect->get_rect();
    const int32_t axis = get_axis();
    // Guards the division by the track's length below.
    if (!(rect.get_size().get_Item(axis) > 0.0f))
        return;
    Vector2 localCursor{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->position, cam, localCursor))
        return;
    // Counts from the container's minimum corner, wherever its pivot lies.
    localCursor = localCursor - rect.get_position();
    // On a track 200 long, a pointer at 60 grabbed at an offset of 10 gives 50 / 200 = 0.25, or
    // 0.75 after the turn for a reversed slider. The limit holds the value at an end when the
    // pointer leaves the track.
    const float t = Mathf::Clamp01((localCursor - m_Offset).get_Item(axis) / rect.get_size().get_Item(axis));
    set_normalizedValue(get_reverseValue() ? 1.0f - t : t);
}

bool Slider::MayDrag(PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == InputButton::Left;
}

// A press on the handle only keeps where it was grabbed; one on the track
// moves the value there at once.
void Slider::OnPointerDown_impl(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown_impl(eventData);
    // Reset on each accepted press, so a press on the track does not inherit the offset of an
    // earlier grab.
    m_Offset = Vector2::get_zero();
    if (m_HandleContainerRect != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.object(), eventData->position,
                                                           eventData->get_enterEventCamera()))
    {
        Vector2 localMousePos{};
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.object(), eventData->position,
                                                                     eventData->get_pressEventCamera(), localMousePos))
            m_Offset = localMousePos;
        // Leaves the value as it is; m_Offset, measured from the handle's local origin, is applied
        // once OnDrag calls UpdateDrag.
        return;
    }
    UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnDrag(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    // Uses the m_Offset set by the press, which keeps the grabbed point under the pointer for the
    // whole drag.
    UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnMove_impl(AxisEventData* eventData)
{
    // Selectable sees the move only if the slider did not use it to change its value.
    if (!ValueMove(this, eventData))
        Selectable::OnMove_impl(eventData);
}

Selectable* Slider::FindSelectableOnLeft_impl()
{
    // Hides horizontal neighbours from ValueMove while a horizontal slider navigates
    // automatically, so the arrow changes the value.
    return ValueKeepsAxis(this, 0) ? nullptr : Selectable::FindSelectableOnLeft_impl();
}
Selectable* Slider::FindSelectableOnRight_impl()
{
    return ValueKeepsAxis(this, 0) ? nullptr : Selectable::FindSelectableOnRight_impl();
}
Selectable* Slider::FindSelectableOnUp_impl()
{
    // Does the same for a vertical slider and the moves up and down.
    return ValueKeepsAxis(this, 1) ? nullptr : Selectable::FindSelectableOnUp_impl();
}
Selectable* Slider::FindSelectableOnDown_impl()
{
    return ValueKeepsAxis(this, 1) ? nullptr : Selectable::FindSelectableOnDown_impl();
}

void Slider::OnEnable_impl()
{
    Selectable::OnEnable_impl();
    UpdateCachedReferences();
    // Corrects a loaded value to the range and whole-number rule silently. The draw after it is
    // still needed, as Set does nothing when the value was already valid.
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnRectTransformDimensionsChange_impl()
{
    UIBehaviour::OnRectTransformDimensionsChange_impl();
    // While inactive the anchors may stay out of date, because enabling the slider redraws them.
    if (IsActive())
        UpdateVisuals();
}

// An animation may have written the value or the anchors: notify only when
// what is shown changed.
void Slider::OnDidApplyAnimationProperties_impl()
{
    // The animated value bypassed Set_impl, so it is limited and rounded here before anything is
    // compared or sent.
    m_Value = ClampValue(m_Value);
    // Stands as the old value when there is neither fill nor handle, so such a slider finds no
    // difference and sends nothing.
    float oldNormalizedValue = get_normalizedValue();
    const int32_t axis = get_axis();
    const bool reversed = get_reverseValue();
    if (m_FillContainerRect != nullptr)
    {
        // What was shown is read back from the place where UpdateVisuals writes it: the fill
        // amount, or the anchor at the moving end, turned round for a reversed slider.
        if (m_FillImage != nullptr && m_FillImage->get_type() == Image::Type::Filled)
            oldNormalizedValue = m_FillImage->get_fillAmount();
        else
            oldNormalizedValue = reversed ? 1.0f - m_FillRect->get_anchorMin().get_Item(axis)
                                          : m_FillRect->get_anchorMax().get_Item(axis);
    }
    else if (m_HandleContainerRect != nullptr)
        oldNormalizedValue = reversed ? 1.0f - m_HandleRect->get_anchorMin().get_Item(axis)
                                      : m_HandleRect->get_anchorMin().get_Item(axis);
    // Must follow the readings above, because it overwrites the anchors and fill amount they come
    // from.
    UpdateVisuals();
    // If the anchors showed 0.3 and the animated value now stands at 0.5, listeners get one call
    // with the new value.
    if (oldNormalizedValue != get_normalizedValue())
        m_OnValueChanged->Invoke(m_Value);
}
} // namespace KavelEngine::UI

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;

void ScrollEvent::RegisterClass(srt::ClassBuilder<ScrollEvent>& c)
{
    // Both value events carry one float, and being serializable lets a control store its listeners
    // with its other fields.
    c.extends<ListenerEvent<float>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&ScrollEvent::ctor>();
}

void SliderEvent::RegisterClass(srt::ClassBuilder<SliderEvent>& c)
{
    c.extends<ListenerEvent<float>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&SliderEvent::ctor>();
}

void Scrollbar::RegisterClass(srt::ClassBuilder<Scrollbar>& c)
{
    // The interfaces are declared here for the runtime; the methods that answer them are
    // registered by name further down.
    c.extends<Selectable>()
        .implements<EventSystems::IBeginDragHandler>()
        .implements<EventSystems::IDragHandler>()
        .implements<EventSystems::IInitializePotentialDragHandler>()
        .implements<ICanvasElement>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Scrollbar", 34));
    c.field<&Scrollbar::m_HandleRect>("m_HandleRect", srt::Private).attribute<SerializeField>();
    c.field<&Scrollbar::m_Direction>("m_Direction", srt::Private).attribute<SerializeField>();
    c.field<&Scrollbar::m_Value>("m_Value", srt::Private)
        .attribute<SerializeField>()
        .attribute<RangeAttribute>(AttributeFactory<RangeAttribute>(0.0f, 1.0f));
    c.field<&Scrollbar::m_Size>("m_Size", srt::Private)
        .attribute<SerializeField>()
        .attribute<RangeAttribute>(AttributeFactory<RangeAttribute>(0.0f, 1.0f));
    // In this range 0 and 1 both give a continuous bar, and snapping begins at 2.
    c.field<&Scrollbar::m_NumberOfSteps>("m_NumberOfSteps", srt::Private)
        .attribute<SerializeField>()
        .attribute<RangeAttribute>(AttributeFactory<RangeAttribute>(0.0f, 11.0f));
    c.field<&Scrollbar::m_OnValueChanged>("m_OnValueChanged", srt::Private).attribute<SerializeField>();
    // Working state, not saved: the container is looked up again on enabling, and the others
    // belong to a press or drag in progress.
    c.field<&Scrollbar::m_ContainerRect>("m_ContainerRect", srt::Private | srt::NotSerialized);
    c.field<&Scrollbar::m_Offset>("m_Offset", srt::Private | srt::NotSerialized);
    c.field<&Scrollbar::m_PointerDownRepeat>("m_PointerDownRepeat", srt::Private | srt::NotSerialized);
    c.field<&Scrollbar::isPointerDownAndNotDragging>("isPointerDownAndNotDragging", srt::Private | srt::NotSerialized);
    c.constructor<&Scrollbar::ctor>(srt::Family);
    c.method<&Scrollbar::get_handleRect>("get_handleRect");
    c.method<&Scrollbar::set_handleRect>("set_handleRect");
    c.method<&Scrollbar::get_direction>("get_direction");
    c.method<&Scrollbar::set_direction>("set_direction");
    c.method<&Scrollbar::get_value>("get_value");
    c.method<&Scrollbar::set_value>("set_value");
    c.method<&Scrollbar::get_size>("get_size");
    c.method<&Scrollbar::set_size>("set_size");
    c.method<&Scrollbar::get_numberOfSteps>("get_numberOfSteps");
    c.method<&Scrollbar::set_numberOfSteps>("set_numberOfSteps");
    c.method<&Scrollbar::get_onValueChanged>("get_onValueChanged");
    c.method<&Scrollbar::set_onValueChanged>("set_onValueChanged");
    c.method<&Scrollbar::get_stepSize>("get_stepSize", srt::Private);
    c.method<&Scrollbar::get_axis>("get_axis", srt::Private);
    c.method<&Scrollbar::get_reverseValue>("get_reverseValue", srt::Private);
    // The cast picks one of the two overloads, since the bare name Set would be ambiguous as a
    // template argument.
    c.method<static_cast<void (Scrollbar::*)(float)>(&Scrollbar::Set)>("Set", srt::Private);
    c.method<static_cast<void (Scrollbar::*)(float, bool)>(&Scrollbar::Set)>("Set", srt::Private);
    c.method<&Scrollbar::SetDirection>("SetDirection");
    c.method<&Scrollbar::UpdateCachedReferences>("UpdateCachedReferences", srt::Private);
    c.method<&Scrollbar::UpdateVisuals>("UpdateVisuals", srt::Private);
    c.method<&Scrollbar::UpdateDrag>("UpdateDrag", srt::Private);
    c.method<&Scrollbar::MayDrag>("MayDrag", srt::Private);
    c.method<&Scrollbar::ClickRepeat>("ClickRepeat", srt::Family);
    c.method<&Scrollbar::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.method<&Scrollbar::OnBeginDrag>("OnBeginDrag");
    c.method<&Scrollbar::OnDrag>("OnDrag");
    // The overrides are registered under their script names without the suffix, so a virtual call
    // by that name reaches them.
    c.virtual_method<&Scrollbar::OnPointerDown_impl>("OnPointerDown");
    c.virtual_method<&Scrollbar::OnPointerUp_impl>("OnPointerUp");
    c.virtual_method<&Scrollbar::OnMove_impl>("OnMove");
    c.virtual_method<&Scrollbar::FindSelectableOnLeft_impl>("FindSelectableOnLeft");
    c.virtual_method<&Scrollbar::FindSelectableOnRight_impl>("FindSelectableOnRight");
    c.virtual_method<&Scrollbar::FindSelectableOnUp_impl>("FindSelectableOnUp");
    c.virtual_method<&Scrollbar::FindSelectableOnDown_impl>("FindSelectableOnDown");
    c.method<&Scrollbar::Rebuild>("Rebuild");
    c.method<&Scrollbar::LayoutComplete>("LayoutComplete");
    c.method<&Scrollbar::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&Scrollbar::GetTransform>("GetTransform");
    // Registered under another name than its C++ one, as the canvas element's question whether it
    // is destroyed.
    c.method<&Scrollbar::IsDestroyedElement>("IsDestroyed");
    c.virtual_method<&Scrollbar::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Scrollbar::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&Scrollbar::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange", srt::Family);
}

void Slider::RegisterClass(srt::ClassBuilder<Slider>& c)
{
    c.extends<Selectable>()
        .implements<EventSystems::IDragHandler>()
        .implements<EventSystems::IInitializePotentialDragHandler>()
        .implements<ICanvasElement>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Slider", 33));
    c.field<&Slider::m_FillRect>("m_FillRect", srt::Private).attribute<SerializeField>();
    c.field<&Slider::m_HandleRect>("m_HandleRect", srt::Private).attribute<SerializeField>();
    c.field<&Slider::m_Direction>("m_Direction", srt::Private).attribute<SerializeField>();
    c.field<&Slider::m_MinValue>("m_MinValue", srt::Private).attribute<SerializeField>();
    c.field<&Slider::m_MaxValue>("m_MaxValue", srt::Private).attribute<SerializeField>();
    c.field<&Slider::m_WholeNumbers>("m_WholeNumbers", srt::Private).attribute<SerializeField>();
    // Open to derived classes, unlike the scrollbar's private value field.
    c.field<&Slider::m_Value>("m_Value", srt::Family).attribute<SerializeField>();
    c.field<&Slider::m_OnValueChanged>("m_OnValueChanged", srt::Private).attribute<SerializeField>();
    // These caches are refilled by UpdateCachedReferences from the two serialized rects, so saving
    // them would gain nothing.
    c.field<&Slider::m_FillImage>("m_FillImage", srt::Private | srt::NotSerialized);
    c.field<&Slider::m_FillTransform>("m_FillTransform", srt::Private | srt::NotSerialized);
    c.field<&Slider::m_FillContainerRect>("m_FillContainerRect", srt::Private | srt::NotSerialized);
    c.field<&Slider::m_HandleTransform>("m_HandleTransform", srt::Private | srt::NotSerialized);
    c.field<&Slider::m_HandleContainerRect>("m_HandleContainerRect", srt::Private | srt::NotSerialized);
    c.field<&Slider::m_Offset>("m_Offset", srt::Private | srt::NotSerialized);
    c.constructor<&Slider::ctor>(srt::Family);
    c.method<&Slider::get_fillRect>("get_fillRect");
    c.method<&Slider::set_fillRect>("set_fillRect");
    c.method<&Slider::get_handleRect>("get_handleRect");
    c.method<&Slider::set_handleRect>("set_handleRect");
    c.method<&Slider::get_direction>("get_direction");
    c.method<&Slider::set_direction>("set_direction");
    c.method<&Slider::get_minValue>("get_minValue");
    c.method<&Slider::set_minValue>("set_minValue");
    c.method<&Slider::get_maxValue>("get_maxValue");
    c.method<&Slider::set_maxValue>("set_maxValue");
    c.method<&Slider::get_wholeNumbers>("get_wholeNumbers");
    c.method<&Slider::set_wholeNumbers>("set_wholeNumbers");
    // Reading and writing the value are virtual on the slider, while the scrollbar registers them
    // as plain methods, so a derived slider can replace them.
    c.virtual_method<&Slider::get_value_impl>("get_value");
    c.virtual_method<&Slider::set_value_impl>("set_value");
    c.method<&Slider::get_normalizedValue>("get_normalizedValue");
    c.method<&Slider::set_normalizedValue>("set_normalizedValue");
    c.method<&Slider::get_onValueChanged>("get_onValueChanged");
    c.method<&Slider::set_onValueChanged>("set_onValueChanged");
    c.method<&Slider::get_stepSize>("get_stepSize", srt::Private);
    c.method<&Slider::get_axis>("get_axis", srt::Private);
    c.method<&Slider::get_reverseValue>("get_reverseValue", srt::Private);
    c.method<static_cast<void (Slider::*)(float)>(&Slider::Set)>("Set", srt::Family);
    // Only the form with the callback flag is virtual; the one-argument form above it is a plain
    // method.
    c.virtual_method<&Slider::Set_impl>("Set", srt::Family);
    c.method<&Slider::ClampValue>("ClampValue", srt::Private);
    c.method<&Slider::SetDirection>("SetDirection");
    c.method<&Slider::UpdateCachedReferences>("UpdateCachedReferences", srt::Private);
    c.method<&Slider::UpdateVisuals>("UpdateVisuals", srt::Private);
    c.method<&Slider::UpdateDrag>("UpdateDrag", srt::Private);
    c.method<&Slider::MayDrag>("MayDrag", srt::Private);
    c.method<&Slider::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.method<&Slider::OnDrag>("OnDrag");
    c.virtual_method<&Slider::OnPointerDown_impl>("OnPointerDown");
    c.virtual_method<&Slider::OnMove_impl>("OnMove");
    c.virtual_method<&Slider::FindSelectableOnLeft_impl>("FindSelectableOnLeft");
    c.virtual_method<&Slider::FindSelectableOnRight_impl>("FindSelectableOnRight");
    c.virtual_method<&Slider::FindSelectableOnUp_impl>("FindSelectableOnUp");
    c.virtual_method<&Slider::FindSelectableOnDown_impl>("FindSelectableOnDown");
    c.method<&Slider::Rebuild>("Rebuild");
    c.method<&Slider::LayoutComplete>("LayoutComplete");
    c.method<&Slider::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&Slider::GetTransform>("GetTransform");
    c.method<&Slider::IsDestroyedElement>("IsDestroyed");
    c.virtual_method<&Slider::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Slider::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&Slider::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange", srt::Family);
    c.virtual_method<&Slider::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
namespace
{
// Both direction enums use the same four names, so one template fills either of them.
template <class D> void ValueDirectionValues(srt::EnumBuilder<D>& e)
{
    e.value("LeftToRight", D::LeftToRight);
    e.value("RightToLeft", D::RightToLeft);
    e.value("BottomToTop", D::BottomToTop);
    e.value("TopToBottom", D::TopToBottom);
}
} // namespace

void RegisterValueControlTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    constexpr const char* ns = "KavelEngine.UI";
    // Each control is added before the direction enum and event that are nested in it.
    image.add<Scrollbar>(ns, "Scrollbar");
    image.add_enum<ScrollbarDirection>(ns, "Scrollbar/Direction", &ValueDirectionValues<ScrollbarDirection>);
    image.add_nested<Scrollbar, ScrollEvent>("ScrollEvent");
    image.add<Slider>(ns, "Slider");
    image.add_enum<SliderDirection>(ns, "Slider/Direction", &ValueDirectionValues<SliderDirection>);
    image.add_nested<Slider, SliderEvent>("SliderEvent");
}
} // namespace kvui
