// The transform's local and world values, its setters and the change
// notification. World values are never cached: each query walks the parent
// slots of the hierarchy block.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Transform.h"

#include <cstdint>

namespace
{
// Records of one notification stay on the stack up to this many slots.
constexpr uint32_t kStackRecordCount = 124;

// Pairs one receiver with the bits it will be told. The transform pointer is copied out of the
// hierarchy block, so the sending loop no longer reads any slots. The alignment pads pointer and
// bits to 16 bytes, so the 124 records kept on the stack take 1984 bytes.
struct alignas(16) ChangeRecord
{
    Transform* transform;
    uint32_t bits;
};
static_assert(sizeof(ChangeRecord) == 16, "a change record takes 16 bytes");

// Writes the four floats only if at least one differs and reports whether it wrote; the setters
// use that result to stay silent on a repeated value. The test is exact, with no tolerance. -0
// equals 0 and so is not stored over it, while a NaN is unequal even to itself and counts as a
// change each time.
bool StoreFloat4IfChanged(TransformFloat4& out, float x, float y, float z, float w)
{
    if (out.x == x && out.y == y && out.z == z && out.w == w)
        return false;
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
    return true;
}
} // namespace

// --- Getters --------------------------------------------------------------

Vector3f Transform::GetLocalPosition() const
{
    const TransformAccess a = GetHierarchyAccess();
    return a.hierarchy->GetLocalPosition(a.index);
}

Quaternionf Transform::GetLocalRotation() const
{
    const TransformAccess a = GetHierarchyAccess();
    return a.hierarchy->GetLocalRotation(a.index);
}

Vector3f Transform::GetLocalScale() const
{
    const TransformAccess a = GetHierarchyAccess();
    return a.hierarchy->GetLocalScale(a.index);
}

Vector3f Transform::GetPosition() const
{
    const TransformAccess a = GetHierarchyAccess();
    return CalculateGlobalPosition(*a.hierarchy, a.index);
}

Quaternionf Transform::GetRotation() const
{
    const TransformAccess a = GetHierarchyAccess();
    return CalculateGlobalRotation(*a.hierarchy, a.index);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    const TransformAccess a = GetHierarchyAccess();
    CalculateGlobalPositionAndRotation(*a.hierarchy, a.index, position, rotation);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    GetLocalToWorldMatrixOut(m);
    return m;
}

void Transform::GetLocalToWorldMatrixOut(Matrix4x4f& out) const
{
    const TransformAccess a = GetHierarchyAccess();
    CalculateLocalToWorldMatrix(*a.hierarchy, a.index, out);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    const TransformAccess a = GetHierarchyAccess();
    Matrix4x4f m;
    CalculateWorldToLocalMatrix(*a.hierarchy, a.index, m);
    return m;
}

// Built from world position and rotation alone, so the axes carry no scale. The scale of the
// parents still shows in the translation, because that is the real world position.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

// Inverts the scale-free matrix without a general inverse: the inverse of a rotation is its
// transpose, and the translation becomes minus the transposed rotation times the position. For
// position (1, 0, 0) and a quarter turn that takes x to y, the transpose gives (0, -1, 0), so the
// translation column is (0, 1, 0) and the world position maps back to the origin.
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    m.Transpose();
    const Vector3f translation = -m.MultiplyVector3(position);
    m.Get(0, 3) = translation.x;
    m.Get(1, 3) = translation.y;
    m.Get(2, 3) = translation.z;
    return m;
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    const TransformAccess a = GetHierarchyAccess();
    Matrix3x3f m;
    CalculateWorldScaleMatrix(*a.hierarchy, a.index, m);
    return m;
}

// Reads only the diagonal of the world scale matrix. Where rotated parents with unequal scales
// skew the result, the off-diagonal entries are dropped, so these three numbers cannot describe
// the whole scale.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    const TransformAccess a = GetHierarchyAccess();
    return TransformPointToWorld(*a.hierarchy, a.index, point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    const TransformAccess a = GetHierarchyAccess();
    return TransformDirectionToWorld(*a.hierarchy, a.index, direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const TransformAccess a = GetHierarchyAccess();
    return InverseTransformPointThroughParents(*a.hierarchy, a.index, point);
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    const TransformAccess a = GetHierarchyAccess();
    return InverseTransformVectorThroughParents(*a.hierarchy, a.index, vector);
}

int32_t Transform::GetTransformScaleClass() const
{
    const TransformAccess a = GetHierarchyAccess();
    return CalculateGlobalScaleClass(*a.hierarchy, a.index);
}

// --- Setters --------------------------------------------------------------

bool Transform::StoreLocalPosition(const TransformAccess& a, const Vector3f& p)
{
    // The fourth float is written as 0 each time, so it does not make an equal position look
    // changed.
    return StoreFloat4IfChanged(a.hierarchy->localTRS[a.index].t, p.x, p.y, p.z, 0.0f);
}

// Compares components, not orientations: q and -q turn a vector the same way, yet replacing one by
// the other counts as a change. The callers in this file pass a normalized rotation.
bool Transform::StoreLocalRotation(const TransformAccess& a, const Quaternionf& q)
{
    return StoreFloat4IfChanged(a.hierarchy->localTRS[a.index].q, q.x, q.y, q.z, q.w);
}

bool Transform::StoreLocalScale(const TransformAccess& a, const Vector3f& s)
{
    if (!StoreFloat4IfChanged(a.hierarchy->localTRS[a.index].s, s.x, s.y, s.z, 0.0f))
        return false;
    // The class is derived from the scale and has to be renewed in the same step; a write to the
    // scale that went around this method would leave it stale.
    a.hierarchy->scaleClasses[a.index] = ClassifyTransformScale(s);
    return true;
}

// Starts at the parent slot, not at the transform's own, because a local position is expressed in
// the parent's space. A negative parent index means a root, whose local and world positions are
// the same. Under an unrotated root at (10, 0, 0) with scale 2, world (14, 0, 0) gives local (2,
// 0, 0).
Vector3f Transform::WorldToLocalPosition(const TransformAccess& a, const Vector3f& position) const
{
    const int32_t parent = a.hierarchy->parentIndices[a.index];
    return parent >= 0 ? InverseTransformPointThroughParents(*a.hierarchy, parent, position) : position;
}

// Follows the same parent rule as WorldToLocalPosition. The result is normalized for roots and
// children alike, so the world setters need no normalizing of their own.
Quaternionf Transform::WorldToLocalRotation(const TransformAccess& a, const Quaternionf& rotation) const
{
    const int32_t parent = a.hierarchy->parentIndices[a.index];
    return NormalizeSafe(parent >= 0 ? InverseTransformRotationThroughParents(*a.hierarchy, parent, rotation)
                                     : rotation);
}

// Shows the pattern of the notifying setters: store, stop if nothing changed, flag the subtree,
// then send. The flags are set before the send so that receivers already find them, and a repeated
// value costs neither a flag walk nor a message.
void Transform::SetLocalPosition(const Vector3f& position)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalPosition(a, position))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    SendTransformChanged(*a.hierarchy, a.index, ChangePosition);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    // Normalizing comes before the comparison, so (0, 0, 0, 2) is tested as (0, 0, 0, 1) and is no
    // change on a slot that holds the identity.
    if (!StoreLocalRotation(a, NormalizeSafe(rotation)))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    SendTransformChanged(*a.hierarchy, a.index, ChangeRotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalScale(a, scale))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    // A scale change is reported with the position and rotation bits as well, and the descendants
    // receive the same bits.
    SendTransformChanged(*a.hierarchy, a.index, ChangePosition | ChangeRotation | ChangeScale);
}

void Transform::SetPosition(const Vector3f& position)
{
    const TransformAccess a = GetHierarchyAccess();
    // The conversion uses the parents' values of this moment. When parent and child are both
    // placed in world space, the parent has to be set first, or its move shifts the child again.
    if (!StoreLocalPosition(a, WorldToLocalPosition(a, position)))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    SendTransformChanged(*a.hierarchy, a.index, ChangePosition);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalRotation(a, WorldToLocalRotation(a, rotation)))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    SendTransformChanged(*a.hierarchy, a.index, ChangeRotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    // Both stores run before the test, since joining the calls with || would skip the second write
    // once the first reports a change. Their order does not matter: each conversion reads only the
    // parents, not this slot's own position or rotation.
    const bool positionChanged = StoreLocalPosition(a, WorldToLocalPosition(a, position));
    const bool rotationChanged = StoreLocalRotation(a, WorldToLocalRotation(a, rotation));
    if (!positionChanged && !rotationChanged)
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    // Both bits go out even if just one of the two values changed.
    SendTransformChanged(*a.hierarchy, a.index, ChangePosition | ChangeRotation);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    const TransformAccess a = GetHierarchyAccess();
    const bool positionChanged = StoreLocalPosition(a, position);
    const bool rotationChanged = StoreLocalRotation(a, NormalizeSafe(rotation));
    const bool scaleChanged = StoreLocalScale(a, scale);
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    // Position and rotation are reported together whichever value changed, but the scale bit is
    // added only if the scale was really written.
    SendTransformChanged(*a.hierarchy, a.index,
                         scaleChanged ? ChangePosition | ChangeRotation | ChangeScale
                                      : ChangePosition | ChangeRotation);
}

// Sends nothing and, unlike SetLocalPositionWithoutNotification, records no pending bit, so
// FlushPendingChanges does not report this move later. The changed flags of the subtree are its
// only trace besides the value.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    const TransformAccess a = GetHierarchyAccess();
    if (StoreLocalPosition(a, WorldToLocalPosition(a, position)))
        a.hierarchy->SetChangedFlagsOfSubtree(a.index);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    if (StoreLocalRotation(a, WorldToLocalRotation(a, rotation)))
        a.hierarchy->SetChangedFlagsOfSubtree(a.index);
}

// Leaves no pending bits either, and flags the subtree once for both values.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    const bool positionChanged = StoreLocalPosition(a, WorldToLocalPosition(a, position));
    const bool rotationChanged = StoreLocalRotation(a, WorldToLocalRotation(a, rotation));
    if (positionChanged || rotationChanged)
        a.hierarchy->SetChangedFlagsOfSubtree(a.index);
}

// Defers the message instead of dropping it: the bit waits in pendingChanges until
// FlushPendingChanges or another send that covers this slot picks it up. Only this slot is marked,
// as descendants get their bits when the send walks the subtree.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalPosition(a, position))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    a.hierarchy->pendingChanges[a.index] |= ChangePosition;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalRotation(a, NormalizeSafe(rotation)))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    a.hierarchy->pendingChanges[a.index] |= ChangeRotation;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    const TransformAccess a = GetHierarchyAccess();
    if (!StoreLocalScale(a, scale))
        return;
    a.hierarchy->SetChangedFlagsOfSubtree(a.index);
    // Adding to the bits keeps those of earlier deferred setters, so a position change followed by
    // a scale change ends in one message that carries both.
    a.hierarchy->pendingChanges[a.index] |= ChangeScale;
}

// --- Notification ---------------------------------------------------------

void Transform::SendTransformChanged(TransformHierarchy& hierarchy, int32_t slot, uint32_t bits)
{
    // Works in three passes: merge the bits into pendingChanges, copy them to records while
    // clearing them, then send. Receivers therefore run only after the walks are over, and a
    // change that a receiver defers is not wiped by the clearing pass.
    const uint32_t count = hierarchy.subtreeSizes[slot];
    uint8_t* const pending = hierarchy.pendingChanges;
    // Bits outside kPendingChangeMask are not stored in the slot; they are added back from the
    // argument when the records are made.
    pending[slot] = static_cast<uint8_t>(pending[slot] | (bits & kPendingChangeMask));

    // Descendants inherit their parent's bits and always report a position
    // change; "through parent" only when they had no change of their own.
    int32_t s = hierarchy.nextIndices[slot];
    // The walk relies on a parent being linked before its children, so that its bits are final
    // when they read them. The count ends it, because the chain can run on past the subtree.
    for (uint32_t k = 1; k < count; ++k, s = hierarchy.nextIndices[s])
    {
        // After a rotation change, a child with nothing pending gets rotation, position and
        // through-parent, while a child with a pending scale gets scale, rotation and position. A
        // clean grandchild below the latter inherits the scale bit too, and is marked
        // through-parent again.
        const uint8_t old = pending[s];
        uint32_t bitsHere = old | pending[hierarchy.parentIndices[s]] | ChangePosition | ChangeThroughParent;
        if (old != 0)
            bitsHere &= ~static_cast<uint32_t>(ChangeThroughParent);
        pending[s] = static_cast<uint8_t>(bitsHere);
    }

    alignas(16) ChangeRecord stackRecords[kStackRecordCount];
    ChangeRecord* records = stackRecords;
    void* heapRecords = nullptr;
    // 124 slots still fit on the stack and 125 go to the heap. The subtree size is the upper limit
    // for the records, as it is not yet known how many slots have interest.
    if (count > kStackRecordCount)
    {
        // The 15 spare bytes leave room to round the start up to a multiple of 16: 125 slots ask
        // for 125 * 16 + 15 = 2015 bytes. heapRecords keeps the unrounded address, because that is
        // the one to free.
        heapRecords = MallocWithLabel(static_cast<size_t>(count) * sizeof(ChangeRecord) + 15, 16, kMemTempAlloc,
                                      kAllocateOptionNone, "", __LINE__);
        // Without memory no message goes out, and the merged bits stay in pendingChanges, where a
        // later send finds them.
        if (heapRecords == nullptr)
            return;
        records = reinterpret_cast<ChangeRecord*>((reinterpret_cast<uintptr_t>(heapRecords) + 15) & ~uintptr_t(15));
    }

    uint32_t recordCount = 0;
    s = slot;
    for (uint32_t k = 0; k < count; ++k, s = hierarchy.nextIndices[s])
    {
        // A slot without interest makes no record, but its bits are cleared all the same. Adding
        // the argument gives each receiver also the bits that the mask kept out of pendingChanges.
        if (hierarchy.HasChangeInterest(s))
            records[recordCount++] = ChangeRecord{hierarchy.transforms[s], bits | pending[s]};
        pending[s] = 0;
    }

    for (uint32_t i = 0; i < recordCount; ++i)
    {
        if (GameObject* gameObject = records[i].transform->GetGameObjectPtr())
        {
            MessageData data;
            data.SetInt(static_cast<int32_t>(records[i].bits));
            gameObject->SendMessage(kOnTransformChanged, data);
        }
    }
    if (heapRecords != nullptr)
        FreeWithLabel(heapRecords, kMemTempAlloc);
}

void Transform::NotifyChanged(uint32_t bits)
{
    const TransformAccess a = GetHierarchyAccess();
    SendTransformChanged(*a.hierarchy, a.index, bits);
}

void Transform::NotifyHierarchyChange(uint32_t bits)
{
    // The transform message goes out first in both cases. If the parent and sibling order bits are
    // both set, only the parent branch below runs.
    NotifyChanged(bits);
    if (bits & ChangeParent)
    {
        // The active state is refreshed before the subtree hears of the new parent.
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->RefreshActiveAfterReparent();
        MessageData noParameter;
        SendMessageToSubtree(kOnTransformParentChanged, noParameter);
    }
    else if (bits & ChangeSiblingOrder)
    {
        // A new order concerns the parent's object, not this one. A root has no father, so nothing
        // more is sent.
        if (m_Father != nullptr)
            if (GameObject* fatherObject = m_Father->GetGameObjectPtr())
                fatherObject->SendMessage(kOnTransformChildrenChanged);
    }
}

void Transform::SendMessageToSubtree(const MessageIdentifier& message, MessageData& data)
{
    // Receivers may move or destroy objects of the subtree: collect the game
    // objects first and find each again before sending.
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    struct Collector
    {
        dynamic_array<InstanceID>& ids;
        // Goes depth first, so a parent's object is told before those of its children. A transform
        // without a game object adds no id, but its children are still visited.
        void Visit(const Transform& t)
        {
            if (const GameObject* gameObject = t.GetGameObjectPtr())
                ids.push_back(gameObject->GetInstanceID());
            for (int32_t i = 0; i < t.GetChildrenCount(); ++i)
                Visit(t.GetChild(i));
        }
    };
    Collector{receivers}.Visit(*this);
    for (InstanceID id : receivers)
    {
        // A receiver that no longer resolves is skipped. The class is checked before the cast,
        // since the id alone does not prove that a game object was found.
        Object* object = Object::FindInIDMap(id);
        if (object != nullptr && object->GetClassIDFromFlags() == GameObject::kClassID)
            static_cast<GameObject*>(object)->SendMessage(message, data);
    }
}

// Sends what the deferred local setters left behind. It looks for the topmost slots with pending
// bits and lets one SendTransformChanged report each with its subtree, so bits deeper down merge
// into that send instead of causing a second message.
void Transform::FlushPendingChanges()
{
    const TransformAccess a = GetHierarchyAccess();
    TransformHierarchy& hierarchy = *a.hierarchy;
    const uint32_t count = hierarchy.subtreeSizes[a.index];
    int32_t s = a.index;
    uint32_t visited = 0;
    // visited counts slots covered, not steps: in a subtree of 6 with a clean root followed by a
    // pending child of size 3, it goes 1, 4, 5, 6. A negative link ends the walk too.
    while (visited < count && s >= 0)
    {
        const uint8_t bits = hierarchy.pendingChanges[s];
        if (bits == 0)
        {
            s = hierarchy.nextIndices[s];
            ++visited;
            continue;
        }
        // The send covers the whole subtree of s; go on after it.
        const uint32_t size = hierarchy.subtreeSizes[s];
        // This is the slot behind the last one of the subtree; the next slot of s itself could be
        // its first child, which the send already covers.
        const int32_t after = hierarchy.nextIndices[hierarchy.GetLastInSubtree(s)];
        SendTransformChanged(hierarchy, s, bits);
        s = after;
        visited += size;
    }
}

// Reads the source's world values before writing anything. If the source lies below this
// transform, writing first would move it and change what is then read.
void Transform::CopyWorldPoseFrom(Transform& source)
{
    const TransformAccess from = source.GetHierarchyAccess();
    const TransformAccess to = GetHierarchyAccess();
    if (from.hierarchy == nullptr || to.hierarchy == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    Matrix3x3f scale;
    CalculateGlobalPositionAndRotation(*from.hierarchy, from.index, position, rotation);
    CalculateWorldScaleMatrix(*from.hierarchy, from.index, scale);
    const bool rectangle = source.GetClassIDFromFlags() == kRectTransformClassID;
    // Rectangle state is taken from the source before the pose is written and put on this
    // transform afterwards, so the restore has the last word.
    RectTransformReparentState rectState{};
    if (rectangle)
        source.SaveBeforeReparent(rectState);
    SetWorldPositionRotationScale(*to.hierarchy, to.index, position, rotation, scale);
    if (rectangle)
        RestoreAfterReparent(rectState);
}
