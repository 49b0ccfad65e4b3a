/*
 * Gives scripts their view of a UI element's rectangle, with the layout values kept in the engine
 * and the arithmetic on them done here. Property accessors go through the INTERNAL_ bindings, and
 * the offset, inset, size and corner methods build on those accessors, so their results reach the
 * engine as plain property writes. The utility class turns screen points into rays, intersects
 * them with the plane of a rectangle and mirrors or transposes layouts, recursing into children on
 * request. Shared state is small: a static event chain of handlers and an array allocated by the
 * class initializer. The registration functions at the end publish the types and methods under the
 * string names given there.
 */
#include "ScriptAPI/UI/RectTransform.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Rendering/Camera.h"

// The engine's rectangle record, exchanged by address.
struct Rectf;

namespace
{
// Function types of the rect transform's engine bindings, the rect transform first.
using RectTransformReadPair = void(ScriptingObject*, Vector2f*);
using RectTransformWritePair = void(ScriptingObject*, const Vector2f*);
} // namespace

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- Bindings -----------------------------------------------------------------------------

void RectTransform::INTERNAL_get_rect(Rect& value)
{
    // Rectf is only declared in this file, so the record can be passed on by address but not read
    // or copied here. The function type describes the engine side of the call, while the string
    // spells out the script-side signature; a change to one needs a matching change to the other.
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.RectTransform::INTERNAL_get_rect(KavelEngine.Rect&)")
    (ToBinding(this), &ToBindingRecord<Rectf>(value));
}

void RectTransform::INTERNAL_get_anchorMin(Vector2& value)
{
    KV_BINDING(RectTransformReadPair, "KavelEngine.RectTransform::INTERNAL_get_anchorMin(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

void RectTransform::INTERNAL_set_anchorMin(Vector2& value)
{
    // The reference parameter is not const, yet the binding takes a const record: the engine reads
    // the value and the caller's vector is not its output.
    KV_BINDING(RectTransformWritePair, "KavelEngine.RectTransform::INTERNAL_set_anchorMin(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(value));
}

void RectTransform::INTERNAL_get_anchorMax(Vector2& value)
{
    KV_BINDING(RectTransformReadPair, "KavelEngine.RectTransform::INTERNAL_get_anchorMax(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

void RectTransform::INTERNAL_set_anchorMax(Vector2& value)
{
    KV_BINDING(RectTransformWritePair, "KavelEngine.RectTransform::INTERNAL_set_anchorMax(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(value));
}

void RectTransform::INTERNAL_get_anchoredPosition(Vector2& value)
{
    KV_BINDING(RectTransformReadPair, "KavelEngine.RectTransform::INTERNAL_get_anchoredPosition(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

void RectTransform::INTERNAL_set_anchoredPosition(Vector2& value)
{
    KV_BINDING(RectTransformWritePair, "KavelEngine.RectTransform::INTERNAL_set_anchoredPosition(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(value));
}

void RectTransform::INTERNAL_get_sizeDelta(Vector2& value)
{
    KV_BINDING(RectTransformReadPair, "KavelEngine.RectTransform::INTERNAL_get_sizeDelta(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

void RectTransform::INTERNAL_set_sizeDelta(Vector2& value)
{
    KV_BINDING(RectTransformWritePair, "KavelEngine.RectTransform::INTERNAL_set_sizeDelta(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(value));
}

void RectTransform::INTERNAL_get_pivot(Vector2& value)
{
    KV_BINDING(RectTransformReadPair, "KavelEngine.RectTransform::INTERNAL_get_pivot(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

void RectTransform::INTERNAL_set_pivot(Vector2& value)
{
    KV_BINDING(RectTransformWritePair, "KavelEngine.RectTransform::INTERNAL_set_pivot(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<const Vector2f>(value));
}

// ---- Properties -----------------------------------------------------------------------------

namespace
{
// R is deduced from the member pointer, so a single helper serves the Rect getter and the Vector2
// getters. The binding fills the local by reference, and the caller receives a copy that no later
// engine change can reach.
template <class R> R RectTransformRead(RectTransform* self, void (RectTransform::*read)(R&))
{
    R value{};
    (self->*read)(value);
    return value;
}

// Multiplies component by component, so (100, 40) and (0.5, 0.25) give (50, 10). The offset
// setters use it to treat both axes in one expression.
Vector2 Times(Vector2 a, Vector2 b)
{
    return Vector2::Scale(a, b);
}

// The component of the axis; another index raises the indexer's exception.
float AxisComponent(Vector2 v, int32_t axis)
{
    return v.get_Item(axis);
}

// The vector arrives by value, so the caller's own is untouched and the other component passes
// through. This lets a setter change one axis: (3, 7) with axis 1 and value 9 becomes (3, 9).
Vector2 WithComponent(Vector2 v, int32_t axis, float value)
{
    v.set_Item(axis, value);
    return v;
}
} // namespace

Rect RectTransform::get_rect()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_rect);
}
Vector2 RectTransform::get_anchorMin()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_anchorMin);
}
void RectTransform::set_anchorMin(Vector2 value)
{
    // The by-value parameter also serves as the named variable the binding's non-const reference
    // needs; a temporary could not be bound to it.
    INTERNAL_set_anchorMin(value);
}
Vector2 RectTransform::get_anchorMax()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_anchorMax);
}
void RectTransform::set_anchorMax(Vector2 value)
{
    INTERNAL_set_anchorMax(value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_anchoredPosition);
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    INTERNAL_set_anchoredPosition(value);
}
Vector2 RectTransform::get_sizeDelta()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_sizeDelta);
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    INTERNAL_set_sizeDelta(value);
}
Vector2 RectTransform::get_pivot()
{
    return RectTransformRead(this, &RectTransform::INTERNAL_get_pivot);
}
void RectTransform::set_pivot(Vector2 value)
{
    INTERNAL_set_pivot(value);
}

// Each value is read from the engine where the step needs it, so a value set
// earlier in the same step is read back, not reused.
void RectTransform::set_offsetMin(Vector2 value)
{
    const Vector2 anchoredPosition = get_anchoredPosition();
    const Vector2 sizeDelta = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    // The lower left corner lies at the anchored position minus size times pivot, and offset is
    // how far it has to move. On one axis with position 0, size 100 and pivot 0.5 the corner is at
    // -50, so a value of -30 gives an offset of 20.
    const Vector2 offset = value - (anchoredPosition - Times(sizeDelta, pivot));
    // Moving the lower corner up shrinks the rectangle by the same amount: 100 becomes 80.
    set_sizeDelta(get_sizeDelta() - offset);
    const Vector2 movedFrom = get_anchoredPosition();
    // Shifting the position by the offset times (1 - pivot) keeps the opposite corner in place. In
    // the example the position becomes 10, so the edges are 10 - 40 = -30 and 10 + 40 = 50, the
    // upper one as before.
    set_anchoredPosition(movedFrom + Times(offset, Vector2::get_one() - get_pivot()));
}

// Mirrors set_offsetMin for the upper right corner, which lies at the position plus size times (1
// - pivot). With position 0, size 100 and pivot 0.25 that corner is at 75; a value of 95 gives an
// offset of 20, a size of 120 and a position of 5. The upper edge is then 5 + 90 = 95 and the
// lower edge stays at -25.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 anchoredPosition = get_anchoredPosition();
    const Vector2 sizeDelta = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    const Vector2 offset = value - (anchoredPosition + Times(sizeDelta, Vector2::get_one() - pivot));
    set_sizeDelta(get_sizeDelta() + offset);
    const Vector2 movedFrom = get_anchoredPosition();
    // Here the weight is the pivot itself, not its complement, because the lower corner is the one
    // that must stay still.
    set_anchoredPosition(movedFrom + Times(offset, get_pivot()));
}

// ---- Driven properties ----------------------------------------------------------------------

void RectTransform::DrivenPropertiesHandler::Invoke(RectTransform* driven)
{
    EventAction<RectTransform*>::InvokeAll(this, driven);
}

namespace
{
// Combine and Remove hand back the base delegate type, so the class is tested before the
// static_cast, which checks nothing itself. Null passes through, which lets the event field become
// empty again.
RectTransform::DrivenPropertiesHandler* AsDrivenPropertiesHandler(srt::Delegate* combined)
{
    if (combined != nullptr &&
        !srt::ObjectIsInstanceOf(combined, srt::ClassOf<RectTransform::DrivenPropertiesHandler>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<RectTransform::DrivenPropertiesHandler*>(combined);
}
} // namespace

void RectTransform::add_reapplyDrivenProperties(DrivenPropertiesHandler* handler)
{
    // The field is assigned only after the cast check has returned, so a raised cast error leaves
    // the earlier chain in place.
    reapplyDrivenProperties = AsDrivenPropertiesHandler(srt::Delegate::Combine(reapplyDrivenProperties, handler));
}

void RectTransform::remove_reapplyDrivenProperties(DrivenPropertiesHandler* handler)
{
    reapplyDrivenProperties = AsDrivenPropertiesHandler(srt::Delegate::Remove(reapplyDrivenProperties, handler));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The field is read once into a local that is both tested and invoked. A handler that adds or
    // removes handlers while it runs replaces the field, not the pointer being called here. With
    // no handlers the call does nothing.
    if (DrivenPropertiesHandler* handlers = reapplyDrivenProperties)
        handlers->Invoke(driven);
}

// ---- Corners and sizes ----------------------------------------------------------------------

void RectTransform::GetLocalCorners(srt::Array<Vector3>* fourCornersArray)
{
    if (fourCornersArray == nullptr || fourCornersArray->Length() < 4)
    {
        Debug::LogError(
            srt::StringNew("Calling GetLocalCorners with an array that is null or has less than 4 elements."));
        return;
    }
    // The rectangle is fetched once, so all four corners come from the same reading.
    const Rect r = get_rect();
    // The order written is lower left, upper left, upper right, lower right, with z at 0. A rect
    // at (-50, -20) of size 100 by 40 gives (-50, -20), (-50, 20), (50, 20), (50, -20). Elements
    // past the fourth are not touched.
    const float x = r.x, y = r.y, xMax = r.x + r.width, yMax = r.y + r.height;
    (*fourCornersArray)[0] = Vector3{x, y, 0.0f};
    (*fourCornersArray)[1] = Vector3{x, yMax, 0.0f};
    (*fourCornersArray)[2] = Vector3{xMax, yMax, 0.0f};
    (*fourCornersArray)[3] = Vector3{xMax, y, 0.0f};
}

void RectTransform::GetWorldCorners(srt::Array<Vector3>* fourCornersArray)
{
    // The test is repeated here although GetLocalCorners has its own: that method would only log
    // and return, and the loop below would then index a null or short array. It also lets the
    // message name the method the script called.
    if (fourCornersArray == nullptr || fourCornersArray->Length() < 4)
    {
        Debug::LogError(
            srt::StringNew("Calling GetWorldCorners with an array that is null or has less than 4 elements."));
        return;
    }
    GetLocalCorners(fourCornersArray);
    // Works in place: each local corner is read, transformed and overwritten by its world
    // position, so the corner order is kept.
    for (int32_t i = 0; i < 4; ++i)
        (*fourCornersArray)[i] = TransformPoint((*fourCornersArray)[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    // Top and Bottom act on component 1, Left and Right on component 0. Right and Top are the far
    // ends, where the anchor is 1; Top therefore gives axis 1 and anchor 1, Left gives axis 0 and
    // anchor 0.
    const int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Right || edge == Edge::Top;
    const float anchor = end ? 1.0f : 0.0f;
    set_anchorMin(WithComponent(get_anchorMin(), axis, anchor));
    set_anchorMax(WithComponent(get_anchorMax(), axis, anchor));
    // Both anchors now share one value on this axis, so the parent's extent adds nothing and
    // sizeDelta is the full size. SetSizeWithCurrentAnchors shows the same rule with a span of 0.
    set_sizeDelta(WithComponent(get_sizeDelta(), axis, size));
    const float pivot = AxisComponent(get_pivot(), axis);
    // The position is that of the pivot, measured from the anchored edge. With inset 10, size 100
    // and pivot 0.25, Left gives 10 + 25 = 35, so the near edge is at 35 - 25 = 10. Right gives
    // -10 - 75 = -85, so the right edge is at -85 + 75 = -10, which is 10 inside the parent.
    const float position = end ? -inset - (1.0f - pivot) * size : inset + pivot * size;
    // Only the chosen axis is replaced; the other keeps its anchors, size and position throughout
    // this method.
    set_anchoredPosition(WithComponent(get_anchoredPosition(), axis, position));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // The numeric value of Axis doubles as the vector component index, so Horizontal must stay 0
    // and Vertical 1.
    const int32_t index = static_cast<int32_t>(axis);
    const float parentSize = AxisComponent(GetParentSize(), index);
    const float anchorMax = AxisComponent(get_anchorMax(), index);
    const float span = anchorMax - AxisComponent(get_anchorMin(), index);
    // The anchors already contribute the parent's size times their span, so sizeDelta holds just
    // the remainder. With a parent of 400, anchors at 0.25 and 0.75 and a wanted size of 300, the
    // result is 300 - 200 = 100. A parent size of zero leaves the wanted size itself.
    set_sizeDelta(WithComponent(get_sizeDelta(), index, size - parentSize * span));
}

namespace
{
// A transform taken as a rect transform: one of another class counts as none.
RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr || !srt::ObjectIsInstanceOf(transform, srt::ClassOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}
} // namespace

Vector2 RectTransform::GetParentSize()
{
    RectTransform* parent = AsRectTransform(get_parent().object());
    // The test goes through the engine object's own conversion rather than a plain pointer
    // comparison. Having no parent and having a parent of another class both end here, since
    // AsRectTransform turns each into null.
    if (!KavelEngine::Object::op_Implicit(parent))
        return Vector2::get_zero();
    return parent->get_rect().get_size();
}

// ---- Plane ----------------------------------------------------------------------------------

void Plane::ctor(Vector3 inNormal, Vector3 inPoint)
{
    // The normal must be stored before the distance is computed, because the dot product uses the
    // normalized one. For normal (0, 0, -1) and a point at z 5 the distance is 5, and the plane
    // equation gives -5 + 5 = 0.
    m_Normal = Vector3::Normalize(inNormal);
    m_Distance = -Vector3::Dot(m_Normal, inPoint);
}

bool Plane::Raycast(Ray ray, float& enter) const
{
    const float a = Vector3::Dot(ray.direction, m_Normal);
    // Putting origin + t * direction into the plane equation gives t = b / a. For a plane through
    // the origin with normal (0, 0, -1) and a ray from z -100 along +z, a is -1, b is -100 and t
    // is 100.
    const float b = -Vector3::Dot(ray.origin, m_Normal) - m_Distance;
    // A direction nearly perpendicular to the normal runs along the plane, and the division below
    // would give a huge or undefined value.
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = b / a;
    // An origin lying exactly on the plane gives 0 and counts as no hit.
    return enter > 0.0f;
}

// ---- RectTransformUtility -------------------------------------------------------------------

void RectTransformUtility::StaticInitializer()
{
    s_Corners = static_cast<srt::Array<Vector3>*>(srt::ArrayNew(srt::ClassOf<Vector3>(), 4));
}

void RectTransformUtility::EnsureClassInitialized()
{
    // The static entry points call this before their own work, and those that call one another
    // repeat it. The INTERNAL_CALL_ bindings do not, so a new caller of theirs has to do it first.
    kvapi::RunClassConstructor<RectTransformUtility>();
}

bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint,
                                                                      Camera* cam)
{
    // Both objects go to the engine as they are; null is not tested on this side.
    return KV_BINDING(bool(ScriptingObject*, const Vector2f*, ScriptingObject*),
                      "KavelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                      "KavelEngine.RectTransform,KavelEngine.Vector2&,KavelEngine.Camera)")(
        ToBinding(rect), &ToBindingRecord<const Vector2f>(screenPoint), ToBinding(cam));
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                                          Vector2& value)
{
    // The two vectors have different roles: the first is passed as const input, the last is the
    // record the engine writes.
    KV_BINDING(void(const Vector2f*, ScriptingObject*, ScriptingObject*, Vector2f*),
               "KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(KavelEngine.Vector2&,"
               "KavelEngine.Transform,KavelEngine.Canvas,KavelEngine.Vector2&)")
    (&ToBindingRecord<const Vector2f>(point), ToBinding(elementTransform), ToBinding(canvas),
     &ToBindingRecord<Vector2f>(value));
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas, Rect& value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, Rectf*),
               "KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(KavelEngine.RectTransform,"
               "KavelEngine.Canvas,KavelEngine.Rect&)")
    (ToBinding(rectTransform), ToBinding(canvas), &ToBindingRecord<Rectf>(value));
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    EnsureClassInitialized();
    return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, cam);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    EnsureClassInitialized();
    // Zero-filled before the call, so the returned value is defined even where the engine writes
    // nothing.
    Vector2 output{};
    Internal_PixelAdjustPoint(point, elementTransform, canvas, output);
    return output;
}

void RectTransformUtility::Internal_PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas,
                                                     Vector2& output)
{
    EnsureClassInitialized();
    INTERNAL_CALL_PixelAdjustPoint(point, elementTransform, canvas, output);
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    EnsureClassInitialized();
    Rect value{};
    INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, value);
    return value;
}

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    EnsureClassInitialized();
    // With a camera the screen point is passed on with depth 0 and the camera builds the ray.
    if (KavelEngine::Object::op_Inequality(cam, nullptr))
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0.0f});
    Ray ray{};
    // Without a camera, screen coordinates are taken directly as world x and y, and the ray runs
    // along +z from z -100. An unrotated rectangle at z -150 lies behind that start, so Raycast
    // reports no hit for it.
    ray.ctor(Vector3{screenPos.x, screenPos.y, -100.0f}, Vector3{0.0f, 0.0f, 1.0f});
    return ray;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector3& worldPoint)
{
    EnsureClassInitialized();
    // Cleared before anything can fail, so a caller that gets false sees the zero vector rather
    // than its old contents.
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    RectTransform* target = srt::Checked(rect);
    Plane plane{};
    // The plane passes through the transform's position, and its normal is the rectangle's local
    // -z axis turned into world space. The rectangle's extent plays no part: a point outside its
    // edges but on its plane still counts as a hit.
    plane.ctor(target->get_rotation() * Vector3{0.0f, 0.0f, -1.0f}, target->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector2& localPoint)
{
    EnsureClassInitialized();
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 worldPoint{};
    // This call has already used rect for its rotation and position by the time it returns true,
    // so the conversion below adds no test of its own.
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, worldPoint))
        return false;
    const Vector3 local = rect->InverseTransformPoint(worldPoint);
    // The local z is dropped, since the hit lies on the rectangle's own plane.
    localPoint = Vector2{local.x, local.y};
    return true;
}

namespace
{
// Children first, each with keep positioning off; the count is read anew
// before each step.
template <class Flip> void FlipChildren(RectTransform* rect, Flip flip)
{
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        RectTransform* child = AsRectTransform(rect->GetChild(i).object());
        // Children that are not rect transforms are skipped, and rect transforms below them are
        // not reached.
        if (KavelEngine::Object::op_Inequality(child, nullptr))
            flip(child);
    }
}
} // namespace

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    EnsureClassInitialized();
    if (KavelEngine::Object::op_Equality(rect, nullptr))
        return;
    // Children get keepPositioning false whatever the caller passed, so the flag affects only the
    // topmost rectangle.
    if (recursive)
        FlipChildren(rect, [axis](RectTransform* child) { FlipLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = rect->get_pivot();
    // Mirrors the pivot about the middle of the axis: 0.25 becomes 0.75 and 0.5 stays. With
    // keepPositioning this is the only change made to this rectangle.
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 anchoredPosition = rect->get_anchoredPosition();
    anchoredPosition.set_Item(axis, -anchoredPosition.get_Item(axis));
    rect->set_anchoredPosition(anchoredPosition);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // The old minimum is saved because the next line overwrites it before the new maximum is
    // computed. Mirroring also exchanges the two roles: anchors 0.25 and 0.5 become 0.5 and 0.75,
    // so the minimum stays below the maximum.
    const float oldMin = anchorMin.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    EnsureClassInitialized();
    if (KavelEngine::Object::op_Equality(rect, nullptr))
        return;
    // As in FlipLayoutOnAxis, the children are transposed with positioning included, whatever this
    // call was asked to keep.
    if (recursive)
        FlipChildren(rect, [](RectTransform* child) { FlipLayoutAxes(child, false, true); });
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    // Unlike the single-axis flip, this one changes the size even when positioning is kept: a
    // sizeDelta of (100, 40) becomes (40, 100).
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    // Position and both anchors swap x and y. Minimum and maximum need no exchange here, because
    // each component is still paired with its counterpart. A second call with the same arguments
    // restores the values.
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

// ---- Registration ---------------------------------------------------------------------------

void RectTransform::DrivenPropertiesHandler::RegisterClass(srt::ClassBuilder<DrivenPropertiesHandler>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&DrivenPropertiesHandler::Invoke>("Invoke");
}

void RectTransform::RegisterClass(srt::ClassBuilder<RectTransform>& c)
{
    c.extends<Transform>();
    c.static_field<&RectTransform::reapplyDrivenProperties>("reapplyDrivenProperties", srt::Private);
    c.method<&RectTransform::get_rect>("get_rect");
    c.method<&RectTransform::get_anchorMin>("get_anchorMin");
    c.method<&RectTransform::set_anchorMin>("set_anchorMin");
    c.method<&RectTransform::get_anchorMax>("get_anchorMax");
    c.method<&RectTransform::set_anchorMax>("set_anchorMax");
    c.method<&RectTransform::get_anchoredPosition>("get_anchoredPosition");
    c.method<&RectTransform::set_anchoredPosition>("set_anchoredPosition");
    c.method<&RectTransform::get_sizeDelta>("get_sizeDelta");
    c.method<&RectTransform::set_sizeDelta>("set_sizeDelta");
    c.method<&RectTransform::get_pivot>("get_pivot");
    c.method<&RectTransform::set_pivot>("set_pivot");
    c.method<&RectTransform::set_offsetMin>("set_offsetMin");
    c.method<&RectTransform::set_offsetMax>("set_offsetMax");
    // Static methods carry explicit flags, public included, while the instance methods around them
    // rely on the defaults of method().
    c.method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties",
                                                          srt::Public | srt::MethodStatic);
    c.method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties",
                                                             srt::Public | srt::MethodStatic);
    // The engine looks this method up by name, so the string must stay the same even if the C++
    // function is renamed.
    c.method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties",
                                                          srt::Public | srt::MethodStatic);
    c.method<&RectTransform::GetLocalCorners>("GetLocalCorners");
    c.method<&RectTransform::GetWorldCorners>("GetWorldCorners");
    c.method<&RectTransform::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge");
    c.method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
    c.method<&RectTransform::GetParentSize>("GetParentSize", srt::Private);
}

void Plane::RegisterClass(srt::ClassBuilder<Plane>& c)
{
    c.field<&Plane::m_Normal>("m_Normal", srt::Private);
    c.field<&Plane::m_Distance>("m_Distance", srt::Private);
    // Publishing ctor as the constructor makes script-built planes go through the normalization
    // above.
    c.constructor<&Plane::ctor>();
    c.method<&Plane::get_normal>("get_normal");
    c.method<&Plane::get_distance>("get_distance");
    c.method<&Plane::Raycast>("Raycast");
}

void DrivenRectTracker::RegisterClass(srt::ClassBuilder<DrivenRectTracker>& c)
{
    c.method<&DrivenRectTracker::Add>("Add");
    c.method<&DrivenRectTracker::Clear>("Clear");
}

void RectTransformUtility::RegisterClass(srt::ClassBuilder<RectTransformUtility>& c)
{
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    c.static_field<&RectTransformUtility::s_Corners>("s_Corners", srt::Private);
    c.method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint", kStatic);
    c.method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint", kStatic);
    c.method<&RectTransformUtility::Internal_PixelAdjustPoint>("Internal_PixelAdjustPoint", kStatic);
    c.method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect", kStatic);
    c.method<&RectTransformUtility::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle", kStatic);
    c.method<&RectTransformUtility::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle", kStatic);
    c.method<&RectTransformUtility::ScreenPointToRay>("ScreenPointToRay", kStatic);
    c.method<&RectTransformUtility::FlipLayoutOnAxis>("FlipLayoutOnAxis", kStatic);
    c.method<&RectTransformUtility::FlipLayoutAxes>("FlipLayoutAxes", kStatic);
    // The two alternative names are registered as methods of their own, whose bodies forward to
    // the flips, so behaviour needs changing in one place only.
    c.method<&RectTransformUtility::MirrorLayoutOnAxis>("MirrorLayoutOnAxis", kStatic);
    c.method<&RectTransformUtility::SwapLayoutAxes>("SwapLayoutAxes", kStatic);
    c.method<&RectTransformUtility::GetTransposed>("GetTransposed", srt::Private | srt::MethodStatic);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterUITypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    RegisterCanvasTypes(image);
    image.add<RectTransform>("KavelEngine", "RectTransform");
    // The script-side name differs from the C++ one: DrivenPropertiesHandler appears to scripts as
    // ReapplyDrivenProperties, nested in RectTransform.
    image.add_nested<RectTransform, RectTransform::DrivenPropertiesHandler>("ReapplyDrivenProperties");
    // Labels are strings, but the numbers come from the C++ enumeration, so reordering these lines
    // leaves the values unchanged.
    image.add_enum<RectTransform::Edge>("KavelEngine", "RectTransform/Edge",
                                        [](srt::EnumBuilder<RectTransform::Edge>& e)
                                        {
                                            e.value("Left", RectTransform::Edge::Left);
                                            e.value("Right", RectTransform::Edge::Right);
                                            e.value("Top", RectTransform::Edge::Top);
                                            e.value("Bottom", RectTransform::Edge::Bottom);
                                        });
    image.add_enum<RectTransform::Axis>("KavelEngine", "RectTransform/Axis",
                                        [](srt::EnumBuilder<RectTransform::Axis>& e)
                                        {
                                            e.value("Horizontal", RectTransform::Axis::Horizontal);
                                            e.value("Vertical", RectTransform::Axis::Vertical);
                                        });
    image.add<Plane>("KavelEngine", "Plane");
    image.add<DrivenRectTracker>("KavelEngine", "DrivenRectTracker");
    image.add<RectTransformUtility>("KavelEngine", "RectTransformUtility");
}
} // namespace kvapi
