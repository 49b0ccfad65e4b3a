#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class Transform;
struct Matrix3x3f;
struct Matrix4x4f;

// What changed about a transform; the int parameter of "OnTransformChanged".
enum TransformChangeBits : uint32_t
{
    ChangePosition = 0x01,
    ChangeRotation = 0x02,
    ChangeScale = 0x08,
    // A descendant whose only reason is an ancestor's change.
    ChangeThroughParent = 0x10,
    ChangeParent = 0x40,
    ChangeReset = 0x80,
    ChangeSiblingOrder = 0x100,
    // Only these are kept as pending changes per slot.
    kPendingChangeMask = 0x1F,
};

// Classification of a local scale (and, folded over the ancestors, of a
// world scale), as renderers use it.
enum TransformScaleClass : int32_t
{
    ScaleNone = 0,
    ScaleUniform = 1,
    ScaleNonUniform = 2,
    // Always together with ScaleNonUniform.
    ScaleOddNegative = 4,
};

// Four floats on a 16-byte boundary; the fourth is 0 for positions and scales.
struct alignas(16) TransformFloat4
{
    float x, y, z, w;
};

struct TransformTRS
{
    TransformFloat4 t;
    TransformFloat4 q;
    TransformFloat4 s;
};

// One block of parallel per-slot arrays for all transforms of one tree,
// owned by the root transform (always slot 0). Used slots are linked in
// depth-first pre-order through nextIndices/prevIndices; free slots form the
// free list that starts at firstFree. Main thread only.
struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;
    TransformTRS* localTRS;
    int32_t* parentIndices;
    // Slots of the subtree, the slot itself included.
    uint32_t* subtreeSizes;
    // One bit per slot: the slot's game object handles "OnTransformChanged".
    uint32_t* changeInterest;
    Transform** transforms;
    // Change bits accumulated but not yet sent.
    uint8_t* pendingChanges;
    // Set whenever the slot or an ancestor changes.
    uint8_t* changedFlags;
    int32_t* scaleClasses;
    int32_t* nextIndices;
    int32_t* prevIndices;

    // One allocation (label Default) with every slot on the free list in
    // ascending order; null when the memory cannot be had.
    static TransformHierarchy* Create(uint32_t capacity);
    static void Free(TransformHierarchy* hierarchy);

    // Order-list maintenance; first..last is a linked run.
    void UnlinkRange(int32_t first, int32_t last);
    void InsertRangeAfter(int32_t slot, int32_t first, int32_t last);
    void PushRangeToFreeList(int32_t first, int32_t last);
    // Takes slot (which must be the free list's head) off the free list.
    void PopFreeHead(int32_t slot);
    // To the slot and every ancestor up to the root.
    void AddToSubtreeSizes(int32_t slot, int32_t delta);
    // The last slot of the run of slot's subtree.
    int32_t GetLastInSubtree(int32_t slot) const;

    bool HasChangeInterest(int32_t slot) const { return (changeInterest[slot >> 5] >> (slot & 31)) & 1u; }
    void SetChangeInterest(int32_t slot, bool interested);
    // changedFlags = 1 for the slot and its whole subtree.
    void SetChangedFlagsOfSubtree(int32_t slot);
    // Stores a local TRS (the rotation as given) and reclassifies the scale.
    void SetLocalTRSAndClassify(int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                                const Vector3f& scale);

    Vector3f GetLocalPosition(int32_t slot) const
    {
        const TransformFloat4& t = localTRS[slot].t;
        return Vector3f(t.x, t.y, t.z);
    }
    Quaternionf GetLocalRotation(int32_t slot) const
    {
        const TransformFloat4& q = localTRS[slot].q;
        return Quaternionf(q.x, q.y, q.z, q.w);
    }
    Vector3f GetLocalScale(int32_t slot) const
    {
        const TransformFloat4& s = localTRS[slot].s;
        return Vector3f(s.x, s.y, s.z);
    }

    // Copies the subtree at slot of source into free slots of target, taken
    // from target's free list in order, and links them as one run; gives the
    // first and last new slot. Pending changes of the copies are cleared.
    static void CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t slot, TransformHierarchy& target,
                                       int32_t& first, int32_t& last);
    // The same into slots 0..n-1 of a freshly created target of capacity n.
    static void CopySubtreeToFresh(const TransformHierarchy& source, int32_t slot, TransformHierarchy& target,
                                   int32_t& first, int32_t& last);
    // Points every transform of the subtree at slot to its slot in target and
    // sets the parent slots (-1 at slot 0, else the father's slot).
    static void RebindTransforms(TransformHierarchy& target, int32_t slot);
    // A new block of the capacity holding the transform's whole tree; the
    // transforms are rebound and the old block freed. Nothing when the
    // capacity is unchanged.
    static void Reallocate(Transform& transform, uint32_t capacity);
    // Used by object cloning: for each slot of target from firstSlot in list
    // order, binds the transform, sets its father from the parent slots and
    // sizes its children like the source transform's, child k being the
    // target transform at slotMap[source child k's slot].
    static void LinkClonedTransforms(TransformHierarchy& target, Transform* const* sources, const int32_t* slotMap,
                                     int32_t firstSlot);
};

// Normalizes a stored rotation: q / |q| when |q|² > 1e-30, else the identity.
Quaternionf NormalizeSafe(const Quaternionf& q);
// The TransformScaleClass of one local scale.
int32_t ClassifyTransformScale(const Vector3f& scale);

// World-space math over a hierarchy slot; nothing is cached, every query
// walks the parent slots up to the root.
Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t slot);
Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t slot);
void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& position,
                                        Quaternionf& rotation);
// R(root)·D(root)·…·R(slot)·D(slot).
void CalculateGlobalRotationScale(const TransformHierarchy& hierarchy, int32_t slot, Matrix3x3f& out);
void CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out);
// The inverse of the local-to-world matrix; its 3x3 part is the identity when
// the determinant's magnitude is below 1e-30.
void CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out);
// A point of slot's space into world space.
Vector3f TransformPointToWorld(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point);
// A direction of slot's space into world space: mirrored by negative scales
// and rotated, never scaled or moved.
Vector3f TransformDirectionToWorld(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction);
// Rwᵀ·RS: the scale and shear that remain once the world rotation is taken out.
void CalculateWorldScaleMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix3x3f& out);
int32_t CalculateGlobalScaleClass(const TransformHierarchy& hierarchy, int32_t slot);

// A world point into the space below slot: the inverse of each level from the
// root down to slot, slot included. Scale components below 1e-9 count as 1.
// Callers that want a transform's local position pass its father's slot.
Vector3f InverseTransformPointThroughParents(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point);
// The same without the translation.
Vector3f InverseTransformVectorThroughParents(const TransformHierarchy& hierarchy, int32_t slot,
                                              const Vector3f& vector);
// A world rotation into the space below slot (root first, slot included);
// a negatively scaled level mirrors it.
Quaternionf InverseTransformRotationThroughParents(const TransformHierarchy& hierarchy, int32_t slot,
                                                   const Quaternionf& rotation);
// Gives the slot the world position, rotation and world scale matrix (as
// CalculateWorldScaleMatrix makes it, with the world rotation taken out)
// under its current parent; the local scale becomes the diagonal of
// R(local)ᵀ·P⁻¹·R(rotation)·scaleMatrix, P being the parent's rotation-scale
// (the identity for a root or a singular parent). Sets the changed flags of
// the subtree when anything changed and sends nothing; true when anything
// changed.
bool SetWorldPositionRotationScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position,
                                   const Quaternionf& rotation, const Matrix3x3f& scaleMatrix);
