/*
 * Turns anchors, anchored position, size delta and pivot into a local position and a cached
 * rectangle whose origin is the pivot. The setters run UpdateRectTransform and carry a changed
 * rectangle down through the children, since a child is laid out from its parent's m_Rect.
 * Position changes made elsewhere come back through OnTransformChanged, which folds them into the
 * anchored position, while a marker bit keeps layout's own moves from being folded in again.
 * Reparenting saves the world position and size first, then solves for the layout values that
 * restore them.
 */
#include "Runtime/UI/RectTransform.h"

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>

static_assert(UI::RectTransform::kClassID == kRectTransformClassID);

namespace UI
{
namespace
{
// A change the rect transform's own layout made; the handler ignores it.
constexpr uint32_t kOwnLayoutChange = 0x80;
constexpr uint32_t kLayoutPositionChange = ChangePosition | kOwnLayoutChange;

// An all-zero m_Rect stands for "not computed yet", as the constructor leaves it.
bool IsZeroRect(const Rectf& r)
{
    return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f;
}

// Exact on purpose of the result bits: a change too small for the setters' tolerance still counts
// as a changed rectangle here.
bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool CompareApproximately(float a, float b)
{
    // The fixed floor rules up to a magnitude of 80; beyond that the tolerance grows, for example
    // to 0.001 at 1000. A NaN never compares as close, so it counts as a change.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
    return std::fabs(b - a) < tolerance;
}
} // namespace

KAVEL_IMPLEMENT_CLASS(RectTransform)

RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr || !transform->IsDerivedFrom(RectTransform::kClassID))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode), m_Rect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0, 0), m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f)
{
}

void RectTransform::InitializeClass()
{
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    // The parameter kind must stay an integer, because the handler reads the change mask with
    // GetInt.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &RectTransform::OnTransformChanged,
                                       kMessageParamInt);
    RegisterRectTransformAnimationBinding();
}

void RectTransform::CleanupClass()
{
    CleanupRectTransformAnimationBinding();
}

// m_Rect is not transferred: it is derived, and AwakeAfterLoad computes it again from these
// fields.
template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER_WITH_FLAGS(m_AnchorMin, kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(m_AnchorMax, kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(m_AnchoredPosition, kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(m_SizeDelta, kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(m_Pivot, kMetaValueTypeVector);
}

KAVEL_IMPLEMENT_SERIALIZE(RectTransform)

// Each rect transform of a loaded tree wakes itself, so the update does not propagate.
void RectTransform::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Runs before the script call below, so scripts find the rectangle already laid out. The
    // result bits are dropped, so no dimensions message goes out from here.
    UpdateRectTransform(true);
    SendReapplyDrivenProperties();
}

void RectTransform::ResetToDefaults()
{
    // The fields are written directly, without the setters, so m_Rect keeps its former value until
    // the next update.
    Super::ResetToDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ResetFromContext()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Component* renderer = gameObject->QueryComponentExactClassID(SpriteRenderer::kClassID);
    if (renderer == nullptr)
        return;
    const Sprite* sprite = static_cast<SpriteRenderer*>(renderer)->GetSprite();
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    // Pixels to units: a 100 x 50 sprite at 100 pixels per unit gives a size of (1, 0.5).
    const float unitsPerPixel = 1.0f / sprite->GetPixelsToUnits();
    const Vector2f size(sprite->GetRect().width * unitsPerPixel, sprite->GetRect().height * unitsPerPixel);
    SetSizeDelta(size);
    // The pivot below divides by both sizes.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const AABB bounds = sprite->GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // The bounds are relative to the sprite's origin, so extent minus center is the distance from
    // the lower edge to that origin. With size 1 and extent 0.5, center 0 gives pivot 0.5 and
    // center 0.5 gives pivot 0.
    SetPivot(Vector2f((e.x - c.x) / size.x, (e.y - c.y) / size.y));
}

void RectTransform::Deactivate(int32_t operation)
{
    Super::Deactivate(operation);
    if (operation == kWillDestroySingleComponentDeactivate)
    {
        MessageData noParameter;
        SendMessageToSubtree(kOnRectTransformRemoved, noParameter);
    }
    SendReapplyDrivenProperties();
}

// Returns a reference to the cache, so a later layout changes what the caller sees; copy it to
// keep an old value. A rectangle that really has zero size is computed again on each call.
const Rectf& RectTransform::GetRect()
{
    if (IsZeroRect(m_Rect))
        UpdateRectTransform(true);
    return m_Rect;
}

bool RectTransform::CompareApproximately(const Vector2f& a, const Vector2f& b)
{
    // The qualifier is needed: inside the class the member's name hides the float version.
    return UI::CompareApproximately(a.x, b.x) && UI::CompareApproximately(a.y, b.y);
}

// The field is one of the five layout members. Each value is compared with the stored one, so a
// run of steps that are each below the tolerance, every one starting from the stored value, never
// adds up to a move.
void RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    if (CompareApproximately(field, value))
        return;
    field = value;
    UpdateRectTransformWithPropagation(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}

// The other layout values stay as they are, so the rectangle itself changes. In a parent 200 wide,
// with minimum 0.5 and size delta 100, raising the maximum from 0.5 to 1 widens it from 100 to
// 200.
void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}

// With both anchors at one point the local position stays and the rectangle shifts around it: at
// width 100, going from pivot 0.5 to 0 moves m_Rect.x from -50 to 0.
void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent(0, 0, 0, 0);
    // GetRect may lay out the parent first if its cache is still zero, and that can climb further
    // up the same way.
    if (RectTransform* father = AsRectTransform(GetParent()))
        parent = father->GetRect();
    const float ax = parent.x + parent.width * m_AnchorMin.x;
    const float ay = parent.y + parent.height * m_AnchorMin.y;
    // Size delta is added to the span between the anchors. Parent (-100, -50, 200, 100), anchors
    // (0, 0) and (1, 1), size delta (-20, -20), pivot 0.5 and anchored position 0 give (-90, -40,
    // 180, 80).
    return Rectf(ax + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 ay + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 (parent.x + parent.width * m_AnchorMax.x) - ax + m_SizeDelta.x,
                 (parent.y + parent.height * m_AnchorMax.y) - ay + m_SizeDelta.y);
}

uint32_t RectTransform::UpdateRectTransform(bool notify)
{
    const Rectf r = GetRectInParentSpace();
    const Vector3f local = GetLocalPosition();
    const Vector3f target(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, local.z);
    uint32_t result = 0;
    if (target.x != local.x || target.y != local.y || target.z != local.z)
    {
        // Set silently, then announced with the own-layout bit, so OnTransformChanged does not
        // turn this move into a new anchored position.
        SetLocalPositionWithoutNotification(target);
        if (notify)
            NotifyChanged(kLayoutPositionChange);
        result |= kPositionMoved;
    }
    // Shifts the rectangle so the pivot is its origin: (-90, -40, 180, 80) with pivot 0.5 has its
    // target at (0, 0), and width 100 with pivot 0.5 always starts at -50.
    const Rectf rect(r.x - target.x, r.y - target.y, r.width, r.height);
    if (SameRect(rect, m_Rect))
        return result;
    m_Rect = rect;
    return result | kRectChanged;
}

void RectTransform::SendDimensionsChange()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(kOnRectTransformDimensionsChange);
}

void RectTransform::PropagateToChildren(bool notify)
{
    // The count is read each turn: a message handler may change the children.
    for (int32_t i = 0; i < GetChildrenCount(); ++i)
    {
        // A plain transform ends the descent. Rect transforms below it see a zero parent
        // rectangle, so this change cannot affect them.
        RectTransform* child = AsRectTransform(&GetChild(i));
        if (child == nullptr)
            continue;
        if ((child->UpdateRectTransform(true) & kRectChanged) == 0)
            continue;
        // Depth first: the grandchildren are laid out before the child is told of its own change.
        child->PropagateToChildren(notify);
        if (notify)
            child->SendDimensionsChange();
    }
}

void RectTransform::UpdateRectTransformWithPropagation(bool notify)
{
    // A pure move stops here, because children depend on this rectangle and not on where it sits.
    if ((UpdateRectTransform(notify) & kRectChanged) == 0)
        return;
    PropagateToChildren(notify);
    SendDimensionsChange();
    if (notify)
        SendDimensionsChange();
}

void RectTransform::OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID;
    RectTransform& self = *static_cast<RectTransform*>(receiver);
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    if ((mask & ChangeParent) != 0)
    {
        // The same layout values give another rectangle against the new parent.
        self.UpdateRectTransformWithPropagation(true);
        return;
    }
    // Goes on only for a position change that is neither layout's own nor part of a sibling
    // reorder.
    if ((mask & (ChangePosition | kOwnLayoutChange | ChangeSiblingOrder)) != ChangePosition)
        return;
    const Rectf r = self.GetRectInParentSpace();
    const Vector3f local = self.GetLocalPosition();
    const Vector2f pivotInParent(r.x + r.width * self.m_Pivot.x, r.y + r.height * self.m_Pivot.y);
    // The pivot is where the old values would put it, so the difference is the outside move. With
    // the pivot at (0, 0), moving the local position to (30, 5) adds (30, 5).
    self.SetAnchoredPosition(self.m_AnchoredPosition + Vector2f(local.x, local.y) - pivotInParent);
}

void RectTransform::SaveWorldRect(Vector3f& worldPosition, Rectf& rect)
{
    // Must come before GetPosition, since computing a zero rectangle may move the transform.
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::RestoreWorldRect(const Vector3f& worldPosition, const Rectf& rect, bool notify)
{
    // Refreshes m_Rect against the current parent, so the next step measures the right difference.
    UpdateRectTransform(notify);
    // Size follows size delta one to one: if 100 was saved and the new parent stretches it to 250,
    // size delta drops by 150.
    m_SizeDelta += Vector2f(rect.width - m_Rect.width, rect.height - m_Rect.height);
    // The new size can move the pivot, so the position must be settled before it is measured.
    UpdateRectTransform(notify);
    const Vector3f d = worldPosition - GetPosition();
    const Matrix4x4f m = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // Only the rotation and scale part is applied, as d is an offset and must not pick up the
    // translation.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransformWithPropagation(notify);
}

void RectTransform::SaveBeforeReparent(RectTransformReparentState& state)
{
    Rectf rect;
    SaveWorldRect(state.worldPosition, rect);
    // RestoreAfterReparent reads these in the same order: x, y, width, height.
    state.rectangle[0] = rect.x;
    state.rectangle[1] = rect.y;
    state.rectangle[2] = rect.width;
    state.rectangle[3] = rect.height;
}

void RectTransform::RestoreAfterReparent(const RectTransformReparentState& state)
{
    RestoreWorldRect(state.worldPosition,
                     Rectf(state.rectangle[0], state.rectangle[1], state.rectangle[2], state.rectangle[3]), true);
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (GetMonoManagerPtr() == nullptr)
        return;
    const ScriptingMethodPtr method = GetScriptingClassTable().method_RectTransform_SendReapplyDrivenProperties;
    if (method == nullptr)
        return;
    // The method is static: no instance is passed, and this object's wrapper is its single
    // argument.
    void* arguments[] = {GetOrCreateScriptingWrapper(this)};
    ScriptingExceptionPtr exception = nullptr;
    // A script exception is caught here and logged against this object, so waking or deactivating
    // carries on.
    ScriptingMethodInvoke(method, nullptr, arguments, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), "");
}
} // namespace UI
