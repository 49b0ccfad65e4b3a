/*
 * Scrolls a content rectangle inside a view rectangle and keeps up to two scrollbars in step with
 * it. Both rectangles are held as bounds in the view's local space, and UpdateBounds refreshes
 * them before positions are worked out. Dragging and the wheel move the content directly,
 * scrollbars report back through listeners found by method name, and LateUpdate adds spring and
 * inertia before it raises the change event. During a canvas rebuild the cached scrollbar data
 * comes first, then the layout of view and bars, then the bounds. The registration at the end
 * exposes the class, its enums and its event to the runtime.
 */
#include "UIToolkit/Controls/ScrollRect.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <cmath>
#include <limits>

namespace KavelEngine::UI
{
using EventSystems::InputButton;
using EventSystems::PointerEventData;

namespace
{
// Gives the view's rectangle the same form as the box from GetBounds, so that edges and sizes can
// be compared directly. The box is flat, with zero depth at z = 0.
Bounds ScrollBoundsOf(Rect rect)
{
    Bounds bounds{};
    bounds.ctor(Vector3{rect.get_center().x, rect.get_center().y, 0.0f},
                Vector3{rect.get_size().x, rect.get_size().y, 0.0f});
    return bounds;
}

// Axis 0 selects x and any other value selects y, so z cannot be reached through this helper.
float ScrollAxis(Vector3 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// The answer comes back in isChild, and the return value is just the rectangle passed in. A
// missing rectangle counts as a child, so that having one scrollbar does not stop the view from
// expanding.
RectTransform* ScrollParentIs(RectTransform* rect, Transform* parent, bool& isChild)
{
    // The null test has to come first, because it keeps get_parent from being called on a missing
    // rectangle.
    isChild = Ref<RectTransform>(rect) == nullptr || rect->get_parent().object() == parent;
    return rect;
}
} // namespace

// Sets the defaults of a new component before running the base constructor: both axes enabled,
// elastic edges, inertia on and permanent scrollbars.
void ScrollRect::ctor()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_MovementType = MovementType::Elastic;
    // LateUpdate hands this to SmoothDamp as the smoothing time, so a smaller value pulls the
    // content back to the edge faster.
    m_Elasticity = 0.1f;
    m_Inertia = true;
    // The share of speed left after one second without input. A content moving at 1000 units per
    // second has slowed to 135 one second later.
    m_DecelerationRate = 0.135f;
    m_ScrollSensitivity = 1.0f;
    m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    // Created here because LateUpdate invokes the event without a null test.
    m_OnValueChanged = kvapi::NewObject<ScrollRectEvent>();
    m_OnValueChanged->ctor();
    m_PointerStartLocalCursor = Vector2::get_zero();
    m_ContentStartPosition = Vector2::get_zero();
    m_PrevPosition = Vector2::get_zero();
    // One buffer for the corners, reused by GetBounds so that measuring does not allocate. Its
    // length must match the four corners read there.
    m_Corners = static_cast<srt::Array<Vector3>*>(srt::ArrayNew(srt::ClassOf<Vector3>(), 4));
    UIBehaviour::ctor();
}

// ---- Properties --------------------------------------------------------------------------------

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = value;
    SetDirtyCaching();
}

// Builds a delegate that calls the named one-argument method on this object. A new delegate is
// made per call, so removing a listener depends on target and method being compared, not on the
// delegate being the same object. The name must match a string registered in RegisterClass; the
// compiler does not check it.
EventAction<float>* ScrollRect::NormalizedPositionHandler(const char* method)
{
    return static_cast<EventAction<float>*>(srt::DelegateNew(
        srt::ClassOf<EventAction<float>>(), this, srt::ClassGetMethodByName(srt::ClassOf<ScrollRect>(), method, 1)));
}

// Swaps the scrollbar in the field passed by reference and moves the listener along with it.
// Either side may be null, which covers setting the first bar and clearing the last. Passing the
// bar already in place removes its listener and adds it again.
void ScrollRect::MoveScrollbarListener(Ref<Scrollbar>& field, Scrollbar* value, const char* method)
{
    // The old bar has to be detached while the field still refers to it. Otherwise it would go on
    // moving this content after being replaced.
    if (field != nullptr)
        field->get_onValueChanged()->RemoveListener(NormalizedPositionHandler(method));
    field = value;
    if (field != nullptr)
        field->get_onValueChanged()->AddListener(NormalizedPositionHandler(method));
    // Another bar means another rectangle, parent and thickness, so the values cached by
    // UpdateCachedData must be gathered again.
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    MoveScrollbarListener(m_HorizontalScrollbar, value, "SetHorizontalNormalizedPosition");
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    MoveScrollbarListener(m_VerticalScrollbar, value, "SetVerticalNormalizedPosition");
}

// Visibility decides whether the view makes room for the bar. That decision is cached in
// m_HSliderExpand, hence the dirty call that also refreshes the cache.
void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
{
    m_HorizontalScrollbarVisibility = value;
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
{
    m_VerticalScrollbarVisibility = value;
    SetDirtyCaching();
}

// Spacing is read straight from the field during layout and is part of no cached value, so marking
// the layout is enough.
void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    SetDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    SetDirty();
}

// Without a viewport the scroll rect's own rectangle is the view.
RectTransform* ScrollRect::get_viewRect()
{
    // Looks for the view in order: the rectangle found earlier, the assigned viewport, then the
    // object's own transform. The result is kept, so later calls return at once.
    if (m_ViewRect == nullptr)
        m_ViewRect = m_Viewport;
    if (m_ViewRect == nullptr)
    {
        // The static_cast below checks nothing at run time, so a transform of another class is
        // reported here first. A null transform skips the test and leaves the view null.
        Transform* own = get_transform().object();
        if (own != nullptr && !srt::ObjectIsInstanceOf(own, srt::ClassOf<RectTransform>()))
            srt::RaiseInvalidCast("Specified cast is not valid.");
        m_ViewRect = static_cast<RectTransform*>(own);
    }
    return m_ViewRect.object();
}

// m_Rect serves as the cache slot for the helper, so the rectangle need not be looked up for each
// layout mark.
RectTransform* ScrollRect::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

// Outside play both axes count as needing scrolling, so scrollbars stay shown.
bool ScrollRect::get_hScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    // The margin of 0.01 keeps rounding from showing a bar. With a view 200 wide, content of
    // 200.005 does not need scrolling, while 200.02 does.
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

// The same test on heights, with the same margin.
bool ScrollRect::get_vScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

// Reads the axes through their own getters, and both of those refresh the bounds first.
Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2{get_horizontalNormalizedPosition(), get_verticalNormalizedPosition()};
}

// Sets x and then y. The first call refreshes the bounds after a move, and the second measures
// again before it starts.
void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// Gives 0 with the left edges aligned and 1 with the right edges aligned. For a view from 0 to 100
// and content from -50 to 250, the result is 50 / 200 = 0.25. Elastic or unrestricted movement can
// take it outside 0 to 1.
float ScrollRect::get_horizontalNormalizedPosition()
{
    UpdateBounds();
    // With nothing hidden the division below would be by zero or by a negative length, so the
    // answer is 1 or 0 depending on which side the content lies. UpdateBounds widens small content
    // to the view, which makes equal sizes the common case here.
    if (m_ContentBounds.get_size().x <= m_ViewBounds.get_size().x)
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) /
           (m_ContentBounds.get_size().x - m_ViewBounds.get_size().x);
}

// Counts from the bottom: 0 shows the lower end and 1 the upper. A view from -100 to 0 with
// content from -400 to 0 gives 300 / 300 = 1, the top of the content.
float ScrollRect::get_verticalNormalizedPosition()
{
    UpdateBounds();
    if (m_ContentBounds.get_size().y <= m_ViewBounds.get_size().y)
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) /
           (m_ContentBounds.get_size().y - m_ViewBounds.get_size().y);
}

// ---- Moving the content ------------------------------------------------------------------------

bool ScrollRect::IsActive_impl()
{
    // Having content is part of being active. OnBeginDrag, OnDrag and OnScroll rely on this and
    // use m_Content without a test of their own.
    return UIBehaviour::IsActive_impl() && m_Content != nullptr;
}

// Asks for a new layout without refreshing the cached scrollbar data. An inactive component skips
// it, since OnEnable registers for a rebuild later.
void ScrollRect::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ScrollRect::SetDirtyCaching()
{
    if (!IsActive())
        return;
    // Registering this object brings a call to Rebuild, whose early stage runs UpdateCachedData.
    // The layout mark alone does not ask for that.
    CanvasUpdateRegistry::RegisterForLayoutRebuild(this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// A move below 0.0001 units is dropped, so scrollbar feedback cannot loop.
// Without a content there is nothing to move.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    // Layout first and bounds second: sizes read before a pending layout would give a wrong hidden
    // length and so a wrong target.
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    if (m_Content == nullptr)
        return;
    const float hiddenLength = ScrollAxis(m_ContentBounds.get_size(), axis) - ScrollAxis(m_ViewBounds.get_size(), axis);
    // The place where the content's lower edge should end up. With a view from 0 to 100, content
    // 300 long and a value of 0.25, the hidden length is 200 and the target edge is 0 - 50 = -50.
    const float contentBoundsMinPosition = ScrollAxis(m_ViewBounds.get_min(), axis) - value * hiddenLength;
    Vector3 localPosition = m_Content->get_localPosition();
    const float current = axis == 0 ? localPosition.x : localPosition.y;
    // Moves by the distance between the wanted and the present edge, whatever the pivot or anchors
    // are. If the edge is at 0 and the local x is 150, a target edge of -50 gives 100.
    const float newLocalPosition = current + contentBoundsMinPosition - ScrollAxis(m_ContentBounds.get_min(), axis);
    if (Mathf::Abs(current - newLocalPosition) > 0.0001f)
    {
        (axis == 0 ? localPosition.x : localPosition.y) = newLocalPosition;
        m_Content->set_localPosition(localPosition);
        // Stops inertia on this axis, so the content does not drift away from the position just
        // set. The other axis keeps its speed.
        m_Velocity.set_Item(axis, 0.0f);
        UpdateBounds();
    }
}

// The common way for dragging, the wheel and LateUpdate to move the content. An axis that is
// switched off keeps its present coordinate whatever the caller asks for. The content must exist
// here; the callers have tested for it.
void ScrollRect::SetContentAnchoredPosition_impl(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    // An unchanged position is not written, which spares the transform a needless change and the
    // bounds a new measurement.
    if (Vector2::op_Inequality(position, current))
    {
        m_Content->set_anchoredPosition(position);
        UpdateBounds();
    }
}

// Forces a canvas update if this component has not been through a layout since it was enabled;
// Rebuild sets the flag that ends this. While a layout rebuild is running the call is skipped,
// because forcing another from inside it would nest the two.
void ScrollRect::EnsureLayoutHasRebuilt()
{
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

// ---- Bounds ------------------------------------------------------------------------------------

// Content smaller than the view counts as filling it, placed by its pivot.
void ScrollRect::UpdateBounds()
{
    // The view's own rectangle is already in its local space, and GetBounds converts the content
    // into that same space.
    m_ViewBounds = ScrollBoundsOf(get_viewRect()->get_rect());
    m_ContentBounds = GetBounds();
    // The pivot cannot be read without content. The content bounds then stay the empty box
    // returned by GetBounds.
    if (m_Content == nullptr)
        return;
    const Vector3 contentSize = m_ContentBounds.get_size();
    const Vector3 viewSize = m_ViewBounds.get_size();
    Vector3 contentPos = m_ContentBounds.get_center();
    Vector3 size = contentSize;
    const Vector3 excess = viewSize - contentSize;
    const Vector2 pivot = m_Content->get_pivot();
    if (excess.x > 0.0f)
    {
        // Shifts the centre so that the edge at the pivot stays put. With a view 100 wide, content
        // from 0 to 60 and pivot 0, the excess is 40 and the centre moves from 30 to 50, giving 0
        // to 100. A pivot of 0.5 leaves the centre alone.
        contentPos.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewSize.x;
    }
    if (excess.y > 0.0f)
    {
        // The same along y: with a pivot of 1 the centre drops by half the excess, so the top edge
        // stays fixed.
        contentPos.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewSize.y;
    }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(contentPos);
}

// Measures the content as an upright box in the view's space. Content rotated against the view
// gets the box that encloses its corners. Without content the result is an empty box.
Bounds ScrollRect::GetBounds()
{
    if (m_Content == nullptr)
        return Bounds{};
    // The extremes start the wrong way round, so the first corner replaces both of them.
    constexpr float kMax = std::numeric_limits<float>::max();
    Vector3 vMin{kMax, kMax, kMax};
    Vector3 vMax{-kMax, -kMax, -kMax};
    // World corners go through the view's inverse transform, so the canvas's own position and
    // scale drop out of the comparison with the view bounds.
    const Matrix4x4 toLocal = get_viewRect()->get_worldToLocalMatrix();
    m_Content->GetWorldCorners(m_Corners);
    for (int32_t j = 0; j < 4; ++j)
    {
        const Vector3 v = toLocal.MultiplyPoint3x4((*m_Corners)[j]);
        vMin = Vector3::Min(v, vMin);
        vMax = Vector3::Max(v, vMax);
    }
    Bounds bounds{};
    // The box starts as a point at the lowest corner and then grows to the highest. Starting from
    // a default box would pull the origin in as well.
    bounds.ctor(vMin, Vector3::get_zero());
    bounds.Encapsulate(vMax);
    return bounds;
}

// The horizontal test looks at the left edge first, the vertical one at the top.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    // Returns the correction that would bring the content back to the view's edge after moving by
    // delta. Zero means that no correction is needed, as with unrestricted movement or a
    // switched-off axis. Nothing is moved here, and the stored bounds stay as they are.
    Vector2 offset = Vector2::get_zero();
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    Vector2 min{m_ContentBounds.get_min().x, m_ContentBounds.get_min().y};
    Vector2 max{m_ContentBounds.get_max().x, m_ContentBounds.get_max().y};
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        // For a view from 0 to 100 and content from 0 to 300, a delta of 20 opens a gap at the
        // left and gives -20. A delta of -220 puts the right edge at 80 and gives 20. Should there
        // be gaps on both sides, the left edge decides.
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        // Here the upper edge decides if both sides have a gap, so short content lines up with the
        // top.
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns an overshoot into the smaller distance that is shown, with the same sign. For a view of
// 100, an overshoot of 100 shows about 35.5 and one of 1000 about 84.6. The result approaches the
// view size without reaching it.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    return (1.0f - 1.0f / (Mathf::Abs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           Mathf::Sign(overStretching);
}

// ---- Scrollbars --------------------------------------------------------------------------------

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    // The offset is how far the content is past its edge, and the bar's handle shrinks by it.
    // Missing bars are skipped.
    if (m_HorizontalScrollbar != nullptr)
    {
        const float contentWidth = m_ContentBounds.get_size().x;
        // The handle covers the visible share of the content. A view of 100, content of 400 and an
        // offset of 20 give 80 / 400 = 0.2. Content without width gets a full handle instead of a
        // division by zero.
        m_HorizontalScrollbar->set_size(
            contentWidth > 0.0f ? Mathf::Clamp01((m_ViewBounds.get_size().x - Mathf::Abs(offset.x)) / contentWidth)
                                : 1.0f);
        // Setting the value can call back into SetHorizontalNormalizedPosition through the
        // listener. The getter measures again, so the value sent matches where the content is now
        // and the resulting move falls under the threshold there.
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (m_VerticalScrollbar != nullptr)
    {
        const float contentHeight = m_ContentBounds.get_size().y;
        m_VerticalScrollbar->set_size(
            contentHeight > 0.0f ? Mathf::Clamp01((m_ViewBounds.get_size().y - Mathf::Abs(offset.y)) / contentHeight)
                                 : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

void ScrollRect::UpdateScrollbarVisibility()
{
    // Permanent bars are left untouched, so their active state remains in the hands of whoever set
    // it.
    if (m_VerticalScrollbar != nullptr && m_VerticalScrollbarVisibility != ScrollbarVisibility::Permanent)
    {
        Ref<GameObject> go = m_VerticalScrollbar->get_gameObject();
        const bool needed = get_vScrollingNeeded();
        // The state is written just when it differs, because switching an object on or off brings
        // enable callbacks and layout work with it.
        if (go->get_activeSelf() != needed)
            go->SetActive(needed);
    }
    if (m_HorizontalScrollbar != nullptr && m_HorizontalScrollbarVisibility != ScrollbarVisibility::Permanent)
    {
        Ref<GameObject> go = m_HorizontalScrollbar->get_gameObject();
        const bool needed = get_hScrollingNeeded();
        if (go->get_activeSelf() != needed)
            go->SetActive(needed);
    }
}

// The view and the scrollbars are laid out only when all three are children
// of the scroll rect.
void ScrollRect::UpdateCachedData()
{
    Transform* own = get_transform().object();
    // Layout works with the bars' rectangles, so they are looked up once per rebuild. A missing
    // bar leaves null, which the tests below treat as absent.
    m_HorizontalScrollbarRect = m_HorizontalScrollbar == nullptr
                                    ? nullptr
                                    : m_HorizontalScrollbar->get_transform()->GetComponent<RectTransform>();
    m_VerticalScrollbarRect =
        m_VerticalScrollbar == nullptr ? nullptr : m_VerticalScrollbar->get_transform()->GetComponent<RectTransform>();
    // Without a viewport the view is the scroll rect itself. It is then not its own child, so the
    // expansion flags stay false and the layout code does not resize the component.
    const bool viewIsChild = get_viewRect()->get_parent().object() == own;
    bool hScrollbarIsChild = false;
    bool vScrollbarIsChild = false;
    ScrollParentIs(m_HorizontalScrollbarRect.object(), own, hScrollbarIsChild);
    ScrollParentIs(m_VerticalScrollbarRect.object(), own, vScrollbarIsChild);
    const bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
    // The view gives up room to this bar when the bar exists, its mode asks for it, and the parent
    // test has passed. Without the shared parent, anchors and sizes of view and bars would refer
    // to different rectangles.
    m_HSliderExpand = allAreChildren && m_HorizontalScrollbarRect != nullptr &&
                      m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && m_VerticalScrollbarRect != nullptr &&
                      m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    // The thickness of each bar across its scrolling direction, which is what the view loses when
    // the bar is shown. A missing bar takes no room.
    m_HSliderHeight = m_HorizontalScrollbarRect == nullptr ? 0.0f : m_HorizontalScrollbarRect->get_rect().get_height();
    m_VSliderWidth = m_VerticalScrollbarRect == nullptr ? 0.0f : m_VerticalScrollbarRect->get_rect().get_width();
}

// Starts with the view at full size and takes room away as bars turn out to be needed. The
// vertical bar comes first, because the narrower view can change the content's height. The bounds
// are measured again after these steps, since the next test reads them.
void ScrollRect::SetLayoutHorizontal()
{
    RectTransform* view = get_viewRect();
    if (m_HSliderExpand || m_VSliderExpand)
    {
        // Anchors stretched to the parent with no size difference make the view as large as the
        // scroll rect, as if no bar were shown. Leftovers from an earlier layout would otherwise
        // distort the test.
        view->set_anchorMin(Vector2::get_zero());
        view->set_anchorMax(Vector2::get_one());
        view->set_sizeDelta(Vector2::get_zero());
        view->set_anchoredPosition(Vector2::get_zero());
        // The content is laid out against the full view first, so that its size is current when
        // the scrolling tests compare it.
        LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.object());
        m_ViewBounds = ScrollBoundsOf(view->get_rect());
        m_ContentBounds = GetBounds();
    }
    if (m_VSliderExpand && get_vScrollingNeeded())
    {
        // With stretched anchors sizeDelta is the difference from the parent's size. A bar 20 wide
        // with a spacing of 4 gives -24, so the view ends 24 units narrower than the scroll rect.
        view->set_sizeDelta(Vector2{-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y});
        // Content that follows the view's width may wrap differently now and change its height, so
        // it is laid out and measured once more.
        LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.object());
        m_ViewBounds = ScrollBoundsOf(view->get_rect());
        m_ContentBounds = GetBounds();
    }
    // Tests against the view as it is after the vertical bar took its share, so a bar needed just
    // because of that loss is noticed too.
    if (m_HSliderExpand && get_hScrollingNeeded())
    {
        view->set_sizeDelta(Vector2{view->get_sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)});
        m_ViewBounds = ScrollBoundsOf(view->get_rect());
        m_ContentBounds = GetBounds();
    }
    // The horizontal bar may have made the content need vertical scrolling.
    if (m_VSliderExpand && get_vScrollingNeeded() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2{-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y});
}

void ScrollRect::SetLayoutVertical()
{
    // The bars are placed after SetLayoutHorizontal has settled the view. The bounds are then read
    // again, since the vertical pass may have changed the content's height.
    UpdateScrollbarLayout();
    m_ViewBounds = ScrollBoundsOf(get_viewRect()->get_rect());
    m_ContentBounds = GetBounds();
}

// Stretches each bar along its side and shortens it where the other bar is shown, so that they do
// not overlap in the corner. It relies on the rectangles and flags from UpdateCachedData.
void ScrollRect::UpdateScrollbarLayout()
{
    // The condition asks about the other bar: the horizontal one must be adjusted when the
    // vertical one can come and go.
    if (m_VSliderExpand && m_HorizontalScrollbar != nullptr)
    {
        RectTransform* bar = m_HorizontalScrollbarRect.object();
        // Just the x parts change. The y parts are read back and kept, so the bar stays on the
        // side where it was placed.
        bar->set_anchorMin(Vector2{0.0f, bar->get_anchorMin().y});
        bar->set_anchorMax(Vector2{1.0f, bar->get_anchorMax().y});
        bar->set_anchoredPosition(Vector2{0.0f, bar->get_anchoredPosition().y});
        // A vertical bar 20 wide with a spacing of 4 makes this bar 24 units shorter than the
        // scroll rect. With no vertical scrolling needed it takes the full width.
        const float width = get_vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2{width, bar->get_sizeDelta().y});
    }
    if (m_HSliderExpand && m_VerticalScrollbar != nullptr)
    {
        RectTransform* bar = m_VerticalScrollbarRect.object();
        bar->set_anchorMin(Vector2{bar->get_anchorMin().x, 0.0f});
        bar->set_anchorMax(Vector2{bar->get_anchorMax().x, 1.0f});
        bar->set_anchoredPosition(Vector2{bar->get_anchoredPosition().x, 0.0f});
        // The same rule for the vertical bar, using the height and spacing of the horizontal one.
        const float height = get_hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2{bar->get_sizeDelta().x, height});
    }
}

// Takes the snapshot that LateUpdate compares against to find changes and to measure drag speed.
// Without content the position counts as zero.
void ScrollRect::UpdatePrevData()
{
    m_PrevPosition = m_Content == nullptr ? Vector2::get_zero() : m_Content->get_anchoredPosition();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// ---- Canvas element and lifecycle --------------------------------------------------------------

void ScrollRect::Rebuild(CanvasUpdateStage executing)
{
    // The expansion flags and thicknesses must be ready before the layout methods run, since those
    // read the cached values.
    if (executing == CanvasUpdateStage::BeforeLayout)
        UpdateCachedData();
    if (executing == CanvasUpdateStage::AfterLayout)
    {
        // Sizes are final at this stage, so bounds and bars can be brought in line with them.
        UpdateBounds();
        UpdateScrollbars(Vector2::get_zero());
        // With the snapshot taken here, the next LateUpdate does not report the result of this
        // layout as scrolling.
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

// Connects the bars and asks for a rebuild. The registration is made directly and not through
// SetDirtyCaching, which would do nothing while no content is set.
void ScrollRect::OnEnable_impl()
{
    UIBehaviour::OnEnable_impl();
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(
            NormalizedPositionHandler("SetHorizontalNormalizedPosition"));
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->AddListener(
            NormalizedPositionHandler("SetVerticalNormalizedPosition"));
    CanvasUpdateRegistry::RegisterForLayoutRebuild(this);
}

// Undoes OnEnable and clears the motion state, with the base call last. The listeners added there
// must be removed here; otherwise a bar would go on moving a disabled view, and enabling again
// would add a second listener.
void ScrollRect::OnDisable_impl()
{
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(
            NormalizedPositionHandler("SetHorizontalNormalizedPosition"));
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(
            NormalizedPositionHandler("SetVerticalNormalizedPosition"));
    // Makes the next use after enabling wait for a fresh layout, as sizes may have changed in the
    // meantime.
    m_HasRebuiltLayout = false;
    m_Velocity = Vector2::get_zero();
    // Marked directly, because SetDirty returns early once the component no longer counts as
    // active.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable_impl();
}

// ---- Input -------------------------------------------------------------------------------------

void ScrollRect::OnInitializePotentialDrag(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    // Pressing on moving content stops it at once, even if the press does not turn into a drag.
    m_Velocity = Vector2::get_zero();
}

void ScrollRect::OnBeginDrag(PointerEventData* eventData)
{
    // The activity test also vouches for m_Content, which is read below.
    if (eventData->button != InputButton::Left || !IsActive())
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2::get_zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        get_viewRect(), eventData->position, eventData->get_pressEventCamera(), m_PointerStartLocalCursor);
    // Dragging works from two fixed points, the pointer's start and the content's start. OnDrag
    // adds the whole distance since then, so rounding does not build up from event to event.
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    // While this is set, LateUpdate leaves the position to the pointer and measures speed instead.
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    // The velocity is kept, so LateUpdate can carry the content on with the speed of the drag.
    m_Dragging = false;
}

// Past the edge the content follows the pointer with growing resistance.
void ScrollRect::OnDrag(PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left || !IsActive())
        return;
    Vector2 localCursor{};
    // If the pointer cannot be mapped onto the view's plane, the content stays where it is for
    // this event.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                                  eventData->get_pressEventCamera(), localCursor))
        return;
    UpdateBounds();
    const Vector2 pointerDelta = localCursor - m_PointerStartLocalCursor;
    Vector2 position = m_ContentStartPosition + pointerDelta;
    // The bounds describe the content's present place, so the delta passed is the wanted position
    // minus the present one, not the pointer's whole way.
    const Vector2 offset = CalculateOffset(position - m_Content->get_anchoredPosition());
    // Puts the target exactly on the edge. Clamped movement stops here; elastic movement gives
    // part of the overshoot back below.
    position = position + offset;
    if (m_MovementType == MovementType::Elastic)
    {
        // The offset points back to the view, so subtracting its damped form moves outward again.
        // In a view of 100, an overshoot of 100 to the right has an offset of -100, a damped form
        // of about -35.5, and ends about 35.5 past the edge.
        if (offset.x != 0.0f)
            position.x = position.x - RubberDelta(offset.x, m_ViewBounds.get_size().x);
        if (offset.y != 0.0f)
            position.y = position.y - RubberDelta(offset.y, m_ViewBounds.get_size().y);
    }
    SetContentAnchoredPosition(position);
}

// One axis only: the larger wheel component scrolls along it.
void ScrollRect::OnScroll(PointerEventData* data)
{
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data->scrollDelta;
    // Reverses the wheel's vertical direction: turning it up lowers the content and so brings its
    // upper part into view.
    delta.y *= -1.0f;
    if (m_Vertical && !m_Horizontal)
    {
        // Lets a sideways wheel or touchpad movement drive a view that scrolls just vertically. A
        // delta of x = 3 and y = -1 becomes y = 3.
        if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        // The mirror case, so an ordinary vertical wheel scrolls a view that is just horizontal.
        if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->get_anchoredPosition();
    position = position + delta * m_ScrollSensitivity;
    // Clamped movement is corrected at once. Elastic movement may pass the edge here and is pulled
    // back by LateUpdate.
    if (m_MovementType == MovementType::Clamped)
        position = position + CalculateOffset(position - m_Content->get_anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// The per-frame step: refresh the bounds, move the content if it is free, measure the speed if it
// is dragged, then report changes. The report comes last, so that it covers the movement of this
// frame.
void ScrollRect::LateUpdate()
{
    if (m_Content == nullptr)
        return;
    EnsureLayoutHasRebuilt();
    UpdateScrollbarVisibility();
    UpdateBounds();
    // Unscaled time keeps scrolling at its normal pace when the game's time scale is slowed or set
    // to zero.
    const float deltaTime = Time::get_unscaledDeltaTime();
    // A zero delta asks how far the content lies outside its edge right now.
    Vector2 offset = CalculateOffset(Vector2::get_zero());
    // Content at rest inside its limits skips this block, and so does content being dragged, which
    // follows the pointer.
    if (!m_Dragging && (Vector2::op_Inequality(offset, Vector2::get_zero()) ||
                        Vector2::op_Inequality(m_Velocity, Vector2::get_zero())))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // The spring is chosen per axis, so one axis can return to its edge while the other
            // still glides.
            if (m_MovementType == MovementType::Elastic && offset.get_Item(axis) != 0.0f)
            {
                // SmoothDamp takes the speed by reference and updates it, so it must be read from
                // m_Velocity before the call and stored again after it. Carrying it over lets a
                // fast glide pass into the spring smoothly.
                float speed = m_Velocity.get_Item(axis);
                const float current = m_Content->get_anchoredPosition().get_Item(axis);
                position.set_Item(axis, Mathf::SmoothDamp(current, current + offset.get_Item(axis), speed, m_Elasticity,
                                                          std::numeric_limits<float>::infinity(), deltaTime));
                // Cuts off the long tail of ever smaller steps, so the axis comes to rest.
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
            }
            else if (m_Inertia)
            {
                // Raising the rate to the elapsed time makes the slowdown independent of the frame
                // rate. At 0.135, half a second leaves about 36.7 percent of the speed, and two
                // such halves leave the same 13.5 percent as one full second.
                float speed = m_Velocity.get_Item(axis) * Mathf::Pow(m_DecelerationRate, deltaTime);
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
                position.set_Item(axis, position.get_Item(axis) + speed * deltaTime);
            }
            else
                m_Velocity.set_Item(axis, 0.0f);
        }
        // The new position is applied while at least one axis still has speed. If both were set to
        // zero above, the content stays where it is.
        if (Vector2::op_Inequality(m_Velocity, Vector2::get_zero()))
        {
            if (m_MovementType == MovementType::Clamped)
            {
                // Stops the glide at the edge. The offset is overwritten on purpose of the later
                // call: UpdateScrollbars receives this value when the bars are refreshed.
                offset = CalculateOffset(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            SetContentAnchoredPosition(position);
        }
    }
    // A frame without time measures no speed (it would divide by zero).
    if (m_Dragging && m_Inertia && deltaTime > 0.0f)
    {
        // Speed is the distance since the last snapshot divided by the frame time: 10 units in
        // 0.02 seconds gives 500 units per second.
        const Vector2 newVelocity = (m_Content->get_anchoredPosition() - m_PrevPosition) / deltaTime;
        // Blending smooths out uneven pointer events. At 0.02 seconds the weight is 0.2, so a drag
        // starting from rest and measured at 500 sets the velocity to 100 in the first frame.
        m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, deltaTime * 10.0f);
    }
    // Resizing the view or the content counts as a change too, so bars and listeners are also
    // updated when the position itself stayed the same.
    if (Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) ||
        Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) ||
        Vector2::op_Inequality(m_Content->get_anchoredPosition(), m_PrevPosition))
    {
        UpdateScrollbars(offset);
        // Listeners run before the snapshot is taken. If one of them moves the content through the
        // normalized position, that move is part of the snapshot and does not raise the event
        // again in the next frame.
        m_OnValueChanged->Invoke(get_normalizedPosition());
        UpdatePrevData();
    }
}
} // namespace KavelEngine::UI

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;

// The argument is the normalized position, x and y together, as passed by LateUpdate.
void ScrollRectEvent::RegisterClass(srt::ClassBuilder<ScrollRectEvent>& c)
{
    c.extends<ListenerEvent<Vector2>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&ScrollRectEvent::ctor>();
}

// Exposes the component in the same order as InputField: base and interfaces, attributes, saved
// fields, run-time fields, then methods. The strings are the names used for lookup, and some are
// used by this class itself.
void ScrollRect::RegisterClass(srt::ClassBuilder<ScrollRect>& c)
{
    c.extends<EventSystems::UIBehaviour>()
        .implements<EventSystems::IInitializePotentialDragHandler>()
        .implements<EventSystems::IBeginDragHandler>()
        .implements<EventSystems::IDragHandler>()
        .implements<EventSystems::IEndDragHandler>()
        .implements<EventSystems::IScrollHandler>()
        .implements<ICanvasElement>()
        .implements<ILayoutElement>()
        .implements<ILayoutController>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Scroll Rect", 37));
    // get_viewRect falls back to the object's own transform and casts it to RectTransform, so the
    // component depends on having one.
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    // The settings from here to m_OnValueChanged are saved under these strings. None has a former
    // name, so a rename needs one added to keep existing data loading.
    c.field<&ScrollRect::m_Content>("m_Content", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_Horizontal>("m_Horizontal", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_Vertical>("m_Vertical", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_MovementType>("m_MovementType", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_Elasticity>("m_Elasticity", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_Inertia>("m_Inertia", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_DecelerationRate>("m_DecelerationRate", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_ScrollSensitivity>("m_ScrollSensitivity", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_Viewport>("m_Viewport", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_HorizontalScrollbar>("m_HorizontalScrollbar", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_VerticalScrollbar>("m_VerticalScrollbar", srt::Private).attribute<SerializeField>();
    c.field<&ScrollRect::m_HorizontalScrollbarVisibility>("m_HorizontalScrollbarVisibility", srt::Private)
        .attribute<SerializeField>();
    c.field<&ScrollRect::m_VerticalScrollbarVisibility>("m_VerticalScrollbarVisibility", srt::Private)
        .attribute<SerializeField>();
    c.field<&ScrollRect::m_HorizontalScrollbarSpacing>("m_HorizontalScrollbarSpacing", srt::Private)
        .attribute<SerializeField>();
    c.field<&ScrollRect::m_VerticalScrollbarSpacing>("m_VerticalScrollbarSpacing", srt::Private)
        .attribute<SerializeField>();
    c.field<&ScrollRect::m_OnValueChanged>("m_OnValueChanged", srt::Private).attribute<SerializeField>();
    // Shared by the fields below, which hold drag state, caches and snapshots. They are worked out
    // again at run time and must not be restored from saved data, where old rectangles or bounds
    // would be misleading.
    constexpr uint32_t kRunTime = srt::Private | srt::NotSerialized;
    c.field<&ScrollRect::m_PointerStartLocalCursor>("m_PointerStartLocalCursor", kRunTime);
    c.field<&ScrollRect::m_ContentStartPosition>("m_ContentStartPosition", kRunTime);
    c.field<&ScrollRect::m_ViewRect>("m_ViewRect", kRunTime);
    c.field<&ScrollRect::m_ContentBounds>("m_ContentBounds", kRunTime);
    c.field<&ScrollRect::m_ViewBounds>("m_ViewBounds", kRunTime);
    c.field<&ScrollRect::m_Velocity>("m_Velocity", kRunTime);
    c.field<&ScrollRect::m_Dragging>("m_Dragging", kRunTime);
    c.field<&ScrollRect::m_PrevPosition>("m_PrevPosition", kRunTime);
    c.field<&ScrollRect::m_PrevContentBounds>("m_PrevContentBounds", kRunTime);
    c.field<&ScrollRect::m_PrevViewBounds>("m_PrevViewBounds", kRunTime);
    c.field<&ScrollRect::m_HasRebuiltLayout>("m_HasRebuiltLayout", kRunTime);
    c.field<&ScrollRect::m_HSliderExpand>("m_HSliderExpand", kRunTime);
    c.field<&ScrollRect::m_VSliderExpand>("m_VSliderExpand", kRunTime);
    c.field<&ScrollRect::m_HSliderHeight>("m_HSliderHeight", kRunTime);
    c.field<&ScrollRect::m_VSliderWidth>("m_VSliderWidth", kRunTime);
    c.field<&ScrollRect::m_Rect>("m_Rect", kRunTime);
    c.field<&ScrollRect::m_HorizontalScrollbarRect>("m_HorizontalScrollbarRect", kRunTime);
    c.field<&ScrollRect::m_VerticalScrollbarRect>("m_VerticalScrollbarRect", kRunTime);
    c.field<&ScrollRect::m_Corners>("m_Corners", kRunTime);
    c.constructor<&ScrollRect::ctor>(srt::Family);
    c.method<&ScrollRect::get_content>("get_content");
    c.method<&ScrollRect::set_content>("set_content");
    c.method<&ScrollRect::get_horizontal>("get_horizontal");
    c.method<&ScrollRect::set_horizontal>("set_horizontal");
    c.method<&ScrollRect::get_vertical>("get_vertical");
    c.method<&ScrollRect::set_vertical>("set_vertical");
    c.method<&ScrollRect::get_movementType>("get_movementType");
    c.method<&ScrollRect::set_movementType>("set_movementType");
    c.method<&ScrollRect::get_elasticity>("get_elasticity");
    c.method<&ScrollRect::set_elasticity>("set_elasticity");
    c.method<&ScrollRect::get_inertia>("get_inertia");
    c.method<&ScrollRect::set_inertia>("set_inertia");
    c.method<&ScrollRect::get_decelerationRate>("get_decelerationRate");
    c.method<&ScrollRect::set_decelerationRate>("set_decelerationRate");
    c.method<&ScrollRect::get_scrollSensitivity>("get_scrollSensitivity");
    c.method<&ScrollRect::set_scrollSensitivity>("set_scrollSensitivity");
    c.method<&ScrollRect::get_viewport>("get_viewport");
    c.method<&ScrollRect::set_viewport>("set_viewport");
    c.method<&ScrollRect::get_horizontalScrollbar>("get_horizontalScrollbar");
    c.method<&ScrollRect::set_horizontalScrollbar>("set_horizontalScrollbar");
    c.method<&ScrollRect::get_verticalScrollbar>("get_verticalScrollbar");
    c.method<&ScrollRect::set_verticalScrollbar>("set_verticalScrollbar");
    c.method<&ScrollRect::get_horizontalScrollbarVisibility>("get_horizontalScrollbarVisibility");
    c.method<&ScrollRect::set_horizontalScrollbarVisibility>("set_horizontalScrollbarVisibility");
    c.method<&ScrollRect::get_verticalScrollbarVisibility>("get_verticalScrollbarVisibility");
    c.method<&ScrollRect::set_verticalScrollbarVisibility>("set_verticalScrollbarVisibility");
    c.method<&ScrollRect::get_horizontalScrollbarSpacing>("get_horizontalScrollbarSpacing");
    c.method<&ScrollRect::set_horizontalScrollbarSpacing>("set_horizontalScrollbarSpacing");
    c.method<&ScrollRect::get_verticalScrollbarSpacing>("get_verticalScrollbarSpacing");
    c.method<&ScrollRect::set_verticalScrollbarSpacing>("set_verticalScrollbarSpacing");
    c.method<&ScrollRect::get_onValueChanged>("get_onValueChanged");
    c.method<&ScrollRect::set_onValueChanged>("set_onValueChanged");
    c.method<&ScrollRect::get_velocity>("get_velocity");
    c.method<&ScrollRect::set_velocity>("set_velocity");
    c.method<&ScrollRect::get_normalizedPosition>("get_normalizedPosition");
    c.method<&ScrollRect::set_normalizedPosition>("set_normalizedPosition");
    c.method<&ScrollRect::get_horizontalNormalizedPosition>("get_horizontalNormalizedPosition");
    c.method<&ScrollRect::set_horizontalNormalizedPosition>("set_horizontalNormalizedPosition");
    c.method<&ScrollRect::get_verticalNormalizedPosition>("get_verticalNormalizedPosition");
    c.method<&ScrollRect::set_verticalNormalizedPosition>("set_verticalNormalizedPosition");
    // Open to derived classes, while the scrolling tests below it are private to this class.
    c.method<&ScrollRect::get_viewRect>("get_viewRect", srt::Family);
    c.method<&ScrollRect::get_rectTransform>("get_rectTransform", srt::Private);
    c.method<&ScrollRect::get_hScrollingNeeded>("get_hScrollingNeeded", srt::Private);
    c.method<&ScrollRect::get_vScrollingNeeded>("get_vScrollingNeeded", srt::Private);
    // The native override goes under the plain name, so callers of IsActive get the version that
    // also asks for content.
    c.virtual_method<&ScrollRect::IsActive_impl>("IsActive");
    c.method<&ScrollRect::StopMovement>("StopMovement");
    c.method<&ScrollRect::SetDirty>("SetDirty", srt::Family);
    c.method<&ScrollRect::SetDirtyCaching>("SetDirtyCaching", srt::Family);
    // NormalizedPositionHandler looks this name and the vertical one up at run time, with one
    // parameter. Renaming either string or changing its parameters breaks the scrollbar listeners
    // without a compile error.
    c.method<&ScrollRect::SetHorizontalNormalizedPosition>("SetHorizontalNormalizedPosition", srt::Private);
    c.method<&ScrollRect::SetVerticalNormalizedPosition>("SetVerticalNormalizedPosition", srt::Private);
    c.method<&ScrollRect::SetNormalizedPosition>("SetNormalizedPosition", srt::Private);
    // Being virtual, this is the place where a derived class can step in on movement from
    // dragging, the wheel and inertia. Moves through the normalized position do not pass through
    // it.
    c.virtual_method<&ScrollRect::SetContentAnchoredPosition_impl>("SetContentAnchoredPosition", srt::Family);
    c.method<&ScrollRect::Rebuild>("Rebuild");
    c.method<&ScrollRect::LayoutComplete>("LayoutComplete");
    c.method<&ScrollRect::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&ScrollRect::GetTransform>("GetTransform");
    c.method<&ScrollRect::IsDestroyedElement>("IsDestroyed");
    // From here to "get_layoutPriority" the entries answer the layout element interface; the two
    // SetLayout methods after them answer the controller interface.
    c.virtual_method<&ScrollRect::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal");
    c.virtual_method<&ScrollRect::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.virtual_method<&ScrollRect::get_minWidth>("get_minWidth");
    c.virtual_method<&ScrollRect::get_preferredWidth>("get_preferredWidth");
    c.virtual_method<&ScrollRect::get_flexibleWidth>("get_flexibleWidth");
    c.virtual_method<&ScrollRect::get_minHeight>("get_minHeight");
    c.virtual_method<&ScrollRect::get_preferredHeight>("get_preferredHeight");
    c.virtual_method<&ScrollRect::get_flexibleHeight>("get_flexibleHeight");
    c.virtual_method<&ScrollRect::get_layoutPriority>("get_layoutPriority");
    c.virtual_method<&ScrollRect::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.virtual_method<&ScrollRect::SetLayoutVertical>("SetLayoutVertical");
    c.virtual_method<&ScrollRect::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.virtual_method<&ScrollRect::OnBeginDrag>("OnBeginDrag");
    c.virtual_method<&ScrollRect::OnDrag>("OnDrag");
    c.virtual_method<&ScrollRect::OnEndDrag>("OnEndDrag");
    c.virtual_method<&ScrollRect::OnScroll>("OnScroll");
    c.virtual_method<&ScrollRect::LateUpdate>("LateUpdate", srt::Family);
    c.virtual_method<&ScrollRect::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&ScrollRect::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&ScrollRect::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange", srt::Family);
    c.method<&ScrollRect::EnsureLayoutHasRebuilt>("EnsureLayoutHasRebuilt", srt::Private);
    c.method<&ScrollRect::UpdateBounds>("UpdateBounds", srt::Family);
    c.method<&ScrollRect::GetBounds>("GetBounds", srt::Private);
    c.method<&ScrollRect::CalculateOffset>("CalculateOffset", srt::Private);
    c.method<&ScrollRect::RubberDelta>("RubberDelta", srt::Private);
    c.method<&ScrollRect::UpdateScrollbars>("UpdateScrollbars", srt::Private);
    c.method<&ScrollRect::UpdateScrollbarVisibility>("UpdateScrollbarVisibility", srt::Private);
    c.method<&ScrollRect::UpdateCachedData>("UpdateCachedData", srt::Private);
    c.method<&ScrollRect::UpdateScrollbarLayout>("UpdateScrollbarLayout", srt::Private);
    c.method<&ScrollRect::UpdatePrevData>("UpdatePrevData", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
// Adds the class before its event, since the nested entry names ScrollRect as the outer type.
void RegisterScrollRectTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    constexpr const char* ns = "KavelEngine.UI";
    image.add<ScrollRect>(ns, "ScrollRect");
    // The slash form nests the enum under ScrollRect for the runtime, matching its place in C++.
    // New members have to be added in the C++ enum and here.
    image.add_enum<ScrollRect::MovementType>(ns, "ScrollRect/MovementType",
                                             [](srt::EnumBuilder<ScrollRect::MovementType>& e)
                                             {
                                                 e.value("Unrestricted", ScrollRect::MovementType::Unrestricted);
                                                 e.value("Elastic", ScrollRect::MovementType::Elastic);
                                                 e.value("Clamped", ScrollRect::MovementType::Clamped);
                                             });
    image.add_enum<ScrollRect::ScrollbarVisibility>(
        ns, "ScrollRect/ScrollbarVisibility",
        [](srt::EnumBuilder<ScrollRect::ScrollbarVisibility>& e)
        {
            e.value("Permanent", ScrollRect::ScrollbarVisibility::Permanent);
            e.value("AutoHide", ScrollRect::ScrollbarVisibility::AutoHide);
            e.value("AutoHideAndExpandViewport", ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        });
    // The event stands at namespace level in C++ but is nested in ScrollRect for the runtime, so a
    // lookup has to go through the outer class.
    image.add_nested<ScrollRect, ScrollRectEvent>("ScrollRectEvent");
}
} // namespace kvui
