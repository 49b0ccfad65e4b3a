#pragma once

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

namespace UI
{
// The transform of every UI element: a rectangle laid out against the
// parent's rectangle from two anchors, an anchored position, a size delta and
// a pivot. The rectangle drives the x and y of the local position; z stays
// free. Main thread only.
class RectTransform : public Transform
{
    KAVEL_DECLARE_OBJECT_CLASS(RectTransform, Transform, 224)
    // The Transform part, then the five layout pairs as "Vector2f" nodes.
    KAVEL_DECLARE_SERIALIZE(RectTransform)

public:
    // The bits UpdateRectTransform reports.
    enum UpdateResult : uint32_t
    {
        kPositionMoved = 1,
        kRectChanged = 2,
    };

    RectTransform(MemLabelId label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    // Fits the rectangle to a sprite renderer's sprite on the same game object.
    void ResetFromContext() override;
    // Operation 1 tells the subtree the rectangle goes away.
    void Deactivate(int32_t operation) override;

    // Class callbacks: the field rename and the message handler; the
    // animation binding lives from initialize to cleanup.
    static void InitializeClass();
    static void CleanupClass();

    // The cached rectangle in local space; computed first when it is all zero.
    const Rectf& GetRect();

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }

    // Each compares approximately; a change is stored and laid out through
    // the subtree with notification.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores only; a plain transform replaced by this one hands over its x and y.
    void SetAnchoredPositionWithoutUpdate(const Vector2f& value) { m_AnchoredPosition = value; }

    // The rectangle in the parent's space (a parent that is no rect
    // transform counts as a zero rectangle at the origin).
    Rectf GetRectInParentSpace();
    // Moves the local x and y to the pivot and refreshes the cache; the
    // UpdateResult bits say what changed.
    uint32_t UpdateRectTransform(bool notify);
    // UpdateRectTransform, then through every child whose rectangle changed;
    // "OnRectTransformDimensionsChange" to each changed object.
    void UpdateRectTransformWithPropagation(bool notify);

    void SaveWorldRect(Vector3f& worldPosition, Rectf& rect);
    void RestoreWorldRect(const Vector3f& worldPosition, const Rectf& rect, bool notify);

    // Runs the scripts' "SendReapplyDrivenProperties" with this rect transform.
    void SendReapplyDrivenProperties();

    // Driven-property records are kept empty: recording does nothing.
    static void RecordDrivenProperties(Object* driver, RectTransform& target, int32_t properties)
    {
        (void)driver, (void)target, (void)properties;
    }

    // Per component: |b - a| < max(1e-6 max(|a|, |b|), 8e-5).
    static bool CompareApproximately(const Vector2f& a, const Vector2f& b);

protected:
    void SaveBeforeReparent(RectTransformReparentState& state) override;
    void RestoreAfterReparent(const RectTransformReparentState& state) override;
    void SetRectPositionWithoutNotification(float x, float y) override
    {
        SetAnchoredPositionWithoutUpdate(Vector2f(x, y));
    }

private:
    void SetLayoutValue(Vector2f& field, const Vector2f& value);
    void PropagateToChildren(bool notify);
    void SendDimensionsChange();
    static void OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// The rect transform behind a transform, or null for a plain one.
RectTransform* AsRectTransform(Transform* transform);
} // namespace UI
