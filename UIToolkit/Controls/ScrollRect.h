/*
 * Declares a scrolling view component whose settings, drag state and measured bounds sit in one
 * object, so event handlers, layout callbacks and the frame update all work on shared fields.
 * Inline setters mostly just store a value, and the code that reads the field later picks it up.
 * Writes of a normalized position on a single axis meet in SetNormalizedPosition, which takes the
 * axis as an index. Size changes of the rectangle are passed on to SetDirty.
 */
#pragma once

#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/EventSystem/EventInterfaces.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>

namespace KavelEngine::UI
{
// A forward declaration is enough because this header handles scrollbars only through pointers and
// Ref; code that reaches into one needs the full definition.
struct Scrollbar;

// The normalized position after a move of the content.
struct ScrollRectEvent : ListenerEvent<Vector2>
{
    KV_CLASS(ScrollRectEvent);
    // This ctor is an ordinary method that hides the inherited one, so the base is named
    // explicitly. An unqualified call would call itself without end, and leaving it out would skip
    // the base setup.
    void ctor() { ListenerEvent<Vector2>::ctor(); }
};

// Moves one child rectangle, the content, inside the view by drags and the
// wheel, keeps it in the view elastically or by a clamp, lets it glide after
// a drag and drives up to two scrollbars.
struct ScrollRect : EventSystems::UIBehaviour
{
    KV_CLASS(ScrollRect);
    // The numbers are written out, so reordering the names leaves the stored value of each mode
    // unchanged.
    enum class MovementType : int32_t
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };
    enum class ScrollbarVisibility : int32_t
    {
        Permanent = 0,
        AutoHide = 1,
        AutoHideAndExpandViewport = 2,
    };

    Ref<RectTransform> m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    MovementType m_MovementType;
    float m_Elasticity;
    bool m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    Ref<RectTransform> m_Viewport;
    Ref<Scrollbar> m_HorizontalScrollbar;
    Ref<Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility;
    ScrollbarVisibility m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    ScrollRectEvent* m_OnValueChanged;

    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    Ref<RectTransform> m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout;
    bool m_HSliderExpand;
    bool m_VSliderExpand;
    float m_HSliderHeight;
    float m_VSliderWidth;
    Ref<RectTransform> m_Rect;
    Ref<RectTransform> m_HorizontalScrollbarRect;
    Ref<RectTransform> m_VerticalScrollbarRect;
    srt::Array<Vector3>* m_Corners;

    // None of the fields above has an initializer in the class, so any starting value that the
    // allocation itself does not supply has to be set here.
    void ctor();

    RectTransform* get_content() { return m_Content.object(); }
    // Only the reference changes: velocity, bounds and the drag start values keep what they held
    // for the former content until other code updates them.
    void set_content(RectTransform* value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    MovementType get_movementType() { return m_MovementType; }
    void set_movementType(MovementType value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    RectTransform* get_viewport() { return m_Viewport.object(); }
    void set_viewport(RectTransform* value);
    Scrollbar* get_horizontalScrollbar() { return m_HorizontalScrollbar.object(); }
    void set_horizontalScrollbar(Scrollbar* value);
    Scrollbar* get_verticalScrollbar() { return m_VerticalScrollbar.object(); }
    void set_verticalScrollbar(Scrollbar* value);
    ScrollbarVisibility get_horizontalScrollbarVisibility() { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalScrollbarVisibility() { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(ScrollbarVisibility value);
    float get_horizontalScrollbarSpacing() { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    ScrollRectEvent* get_onValueChanged() { return m_OnValueChanged; }
    // The pointer is stored without a check, so a null passed here is what get_onValueChanged
    // returns afterwards.
    void set_onValueChanged(ScrollRectEvent* value) { m_OnValueChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    // Accepted in any state: neither m_Dragging nor m_Inertia is consulted here.
    void set_velocity(Vector2 value) { m_Velocity = value; }
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    // Axis 0 is horizontal and axis 1 is vertical. For example, setting the vertical position to
    // 0.25 becomes SetNormalizedPosition(0.25, 1). The value is handed on as given, with no clamp
    // at this point.
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    RectTransform* get_viewRect();
    RectTransform* get_rectTransform();
    bool get_hScrollingNeeded();
    bool get_vScrollingNeeded();

    bool IsActive_impl();
    // Clears both components of the velocity but leaves the content where it is and does not end a
    // drag, since m_Dragging is untouched.
    void StopMovement() { m_Velocity = Vector2::get_zero(); }
    void SetDirty();
    void SetDirtyCaching();
    // Does the same as the property setter, in the form of a plain method taking one float, so a
    // caller needs no axis index.
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    void SetNormalizedPosition(float value, int32_t axis);
    // The parameters appear twice, once with types and once as bare names, and both lists must
    // agree in order. Calling SetContentAnchoredPosition_impl directly runs the body of this
    // class, because that is an ordinary member and takes no part in overriding.
    KV_VIRTUAL(void, SetContentAnchoredPosition, (Vector2 position), (position));
    void SetContentAnchoredPosition_impl(Vector2 position);

    // ICanvasElement.
    void Rebuild(CanvasUpdateStage executing);
    // Both completion callbacks are empty, so this element does no work of its own once layout or
    // graphics have finished.
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* GetTransform() { return get_transform().object(); }
    bool IsDestroyedElement() { return IsDestroyed(); }

    // The layout element states nothing; the controller lays out the view.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    // The sizes are negative rather than 0 because 0 would read as a real size, while -1 leaves
    // the size unstated.
    float get_minWidth() { return -1.0f; }
    float get_preferredWidth() { return -1.0f; }
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return -1.0f; }
    float get_preferredHeight() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return -1; }
    void SetLayoutHorizontal();
    void SetLayoutVertical();

    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData);
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    void OnScroll(EventSystems::PointerEventData* data);
    void LateUpdate();

    void OnEnable_impl();
    void OnDisable_impl();
    // May run many times while a rectangle is being resized, so SetDirty has to cope with repeated
    // calls.
    void OnRectTransformDimensionsChange_impl() { SetDirty(); }

    void EnsureLayoutHasRebuilt();
    void UpdateBounds();
    Bounds GetBounds();
    Vector2 CalculateOffset(Vector2 delta);
    // Static, so the result cannot depend on the state of a particular view: the caller has to
    // pass in both the overshoot and the view size, in the same unit and for the same axis.
    static float RubberDelta(float overStretching, float viewSize);
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void UpdateCachedData();
    void UpdateScrollbarLayout();
    void UpdatePrevData();

private:
    // The method is given as text, which the compiler cannot match against the members. Renaming a
    // method that is passed this way means changing the string as well.
    EventAction<float>* NormalizedPositionHandler(const char* method);
    // The field comes by reference so that one body can serve either scrollbar and replace the
    // stored Ref itself; passing it by value would change only a copy. The field and the method
    // name must belong to the same axis.
    void MoveScrollbarListener(Ref<Scrollbar>& field, Scrollbar* value, const char* method);
};
} // namespace KavelEngine::UI
