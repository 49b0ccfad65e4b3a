/*
 * Builds and edits the slot block of a transform tree and computes world-space values from it.
 * Local-to-world queries start at a slot and climb parentIndices, applying one ancestor after
 * another; the inverse queries need the opposite order and get it from RootFirstChain. Structural
 * edits are split into small steps: order links, subtree sizes, parent slots and the Transform
 * objects' own back references are updated by different methods, so a caller has to combine them
 * until all agree again. Subtree walks trust subtreeSizes and nextIndices together, and a stale
 * count makes them stop early or run into a neighbouring subtree.
 */
#include "Runtime/Objects/TransformHierarchy.h"

#include "Runtime/Core/Allocator/BatchAllocator.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// An absolute tolerance, not one relative to the size of the scale.
constexpr float kScaleClassEpsilon = 1e-4f;
constexpr float kInverseScaleEpsilon = 1e-9f;
constexpr float kSingularDeterminant = 1e-30f;

Vector3f ToVector3(const TransformFloat4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const TransformFloat4& v)
{
    return Quaternionf(v.x, v.y, v.z, v.w);
}

// v rotated by the unit quaternion q.
Vector3f Rotate(const TransformFloat4& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    // Expands q·v·q⁻¹ without building a matrix, which holds only for unit q. A 90° turn about z,
    // q = (0, 0, 0.7071, 0.7071), on (1, 0, 0) gives t = (0, 1.4142, 0); then t·w adds (0, 1, 0)
    // and u×t adds (-1, 0, 0), leaving (0, 1, 0).
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// v rotated by the inverse of the unit quaternion q.
Vector3f RotateInverse(const TransformFloat4& q, const Vector3f& v)
{
    const Vector3f u(-q.x, -q.y, -q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// Yields 1 or -1 and never 0, so a zero scale cannot wipe out a quaternion component in Mirror.
// Negative zero counts as negative.
float SignOf(float value)
{
    return std::signbit(value) ? -1.0f : 1.0f;
}

// A negatively scaled level mirrors the rotation below it into a proper rotation.
Quaternionf Mirror(const Quaternionf& q, const TransformFloat4& s)
{
    // With S the diagonal matrix of the signs, this is the quaternion of S·R(q)·S. Scale (-1, 1,
    // 1) keeps x and negates y and z. Applying it twice with the same scale restores q, which is
    // why both the world and the inverse rotation walks can use it.
    const float sx = SignOf(s.x), sy = SignOf(s.y), sz = SignOf(s.z);
    return Quaternionf(q.x * (sy * sz), q.y * (sx * sz), q.z * (sx * sy), q.w);
}

// Equals the inverse only for unit quaternions.
Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

void RotationMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    out = Matrix3x3f(m);
}

// out = a·b; out may not alias.
void Multiply(const Matrix3x3f& a, const Matrix3x3f& b, Matrix3x3f& out)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
}

Matrix3x3f Transposed(const Matrix3x3f& m)
{
    Matrix3x3f t = m;
    t.Transpose();
    return t;
}

// R(slot)·D(slot).
void LevelRotationScale(const TransformTRS& trs, Matrix3x3f& out)
{
    RotationMatrix(ToQuaternion(trs.q), out);
    const float scale[3] = {trs.s.x, trs.s.y, trs.s.z};
    // Multiplying by a diagonal matrix on the right scales columns, so column c takes scale
    // component c. Scaling rows would apply the scale after the rotation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) *= scale[c];
}

float Determinant(const Matrix3x3f& m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

// The inverse by cofactors over the determinant; the identity when
// |determinant| < 1e-30.
void InvertOrIdentity(const Matrix3x3f& m, Matrix3x3f& out)
{
    // The test is on the determinant, not on single scales: a uniform scale of 1e-9 has
    // determinant 1e-27 and is still inverted, while 1e-11 gives 1e-33 and yields the identity.
    const float det = Determinant(m);
    if (std::fabs(det) < kSingularDeterminant)
    {
        out.SetIdentity();
        return;
    }
    const float inv = 1.0f / det;
    // The cofactors are written already transposed, as the adjugate needs. m is read while out is
    // being filled, so the two must be different objects.
    out.Get(0, 0) = (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) * inv;
    out.Get(0, 1) = (m.Get(0, 2) * m.Get(2, 1) - m.Get(0, 1) * m.Get(2, 2)) * inv;
    out.Get(0, 2) = (m.Get(0, 1) * m.Get(1, 2) - m.Get(0, 2) * m.Get(1, 1)) * inv;
    out.Get(1, 0) = (m.Get(1, 2) * m.Get(2, 0) - m.Get(1, 0) * m.Get(2, 2)) * inv;
    out.Get(1, 1) = (m.Get(0, 0) * m.Get(2, 2) - m.Get(0, 2) * m.Get(2, 0)) * inv;
    out.Get(1, 2) = (m.Get(0, 2) * m.Get(1, 0) - m.Get(0, 0) * m.Get(1, 2)) * inv;
    out.Get(2, 0) = (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0)) * inv;
    out.Get(2, 1) = (m.Get(0, 1) * m.Get(2, 0) - m.Get(0, 0) * m.Get(2, 1)) * inv;
    out.Get(2, 2) = (m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0)) * inv;
}

// Keeps division by a flattened axis finite by leaving that component undivided. Small values at
// or above the limit keep their sign and size.
float SafeDivisor(float scale)
{
    return std::fabs(scale) < kInverseScaleEpsilon ? 1.0f : scale;
}

Vector3f DivideByScale(const Vector3f& v, const TransformFloat4& s)
{
    return Vector3f(v.x / SafeDivisor(s.x), v.y / SafeDivisor(s.y), v.z / SafeDivisor(s.z));
}

// The slots from the root down to a slot. Deep chains spill into temporary
// memory; ordinary ones stay on the stack.
class RootFirstChain
{
public:
    // Walks the parents twice, first to count and then to fill from the back, so that the root
    // lands at index 0. Slot 5 under 2 under 0 gives {0, 2, 5}. A negative slot gives an empty
    // chain, and the inverse walks then return their input unchanged.
    RootFirstChain(const TransformHierarchy& hierarchy, int32_t slot) : m_Heap(kMemTempAlloc)
    {
        int32_t depth = 0;
        for (int32_t s = slot; s >= 0; s = hierarchy.parentIndices[s])
            ++depth;
        m_Slots = m_Inline;
        if (depth > kInlineCount)
        {
            m_Heap.resize_uninitialized(static_cast<size_t>(depth));
            m_Slots = m_Heap.data();
        }
        m_Count = depth;
        int32_t i = depth;
        for (int32_t s = slot; s >= 0; s = hierarchy.parentIndices[s])
            m_Slots[--i] = s;
    }

    int32_t size() const { return m_Count; }
    int32_t operator[](int32_t i) const { return m_Slots[i]; }

private:
    // A chain of 64 slots still fits inline; the 65th moves the whole list to m_Heap.
    static constexpr int32_t kInlineCount = 64;
    int32_t m_Inline[kInlineCount];
    dynamic_array<int32_t> m_Heap;
    // Points into this object's own m_Inline or into m_Heap, so a chain must not be copied member
    // by member: the copy would still refer to the first object's storage.
    int32_t* m_Slots;
    int32_t m_Count;
};

void StoreFloat4(TransformFloat4& out, float x, float y, float z, float w)
{
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
}
} // namespace

// --- Block ----------------------------------------------------------------

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    TransformHierarchy* hierarchy = nullptr;
    const size_t n = capacity;
    BatchAllocator batch;
    batch.Add(reinterpret_cast<void**>(&hierarchy), -1, sizeof(TransformHierarchy), 1, alignof(TransformHierarchy));
    // The offsets name the array pointers inside the struct that are to be filled in. A new
    // per-slot array needs an entry here and an initial value below.
    batch.Add(offsetof(TransformHierarchy, localTRS), 0, sizeof(TransformTRS), n, 16);
    batch.Add(offsetof(TransformHierarchy, parentIndices), 0, sizeof(int32_t), n, 4);
    batch.Add(offsetof(TransformHierarchy, subtreeSizes), 0, sizeof(uint32_t), n, 4);
    // Rounds up to whole 32-bit words: 32 slots need one word, 33 need two.
    batch.Add(offsetof(TransformHierarchy, changeInterest), 0, sizeof(uint32_t), (n + 31) / 32, 4);
    batch.Add(offsetof(TransformHierarchy, transforms), 0, sizeof(Transform*), n, 8);
    batch.Add(offsetof(TransformHierarchy, pendingChanges), 0, sizeof(uint8_t), n, 1);
    batch.Add(offsetof(TransformHierarchy, scaleClasses), 0, sizeof(int32_t), n, 4);
    batch.Add(offsetof(TransformHierarchy, changedFlags), 0, sizeof(uint8_t), n, 1);
    batch.Add(offsetof(TransformHierarchy, nextIndices), 0, sizeof(int32_t), n, 4);
    batch.Add(offsetof(TransformHierarchy, prevIndices), 0, sizeof(int32_t), n, 4);
    // hierarchy is still null before this call and may be dereferenced only after it succeeds.
    if (batch.Commit(kMemDefault) == nullptr)
        return nullptr;

    hierarchy->capacity = capacity;
    hierarchy->firstFree = capacity > 0 ? 0 : -1;
    // A zeroed slot holds a zero quaternion and zero scale, not an identity transform, so whoever
    // takes a slot must store a TRS before it is used in any world-space query.
    std::memset(hierarchy->localTRS, 0, n * sizeof(TransformTRS));
    std::memset(hierarchy->subtreeSizes, 0, n * sizeof(uint32_t));
    std::memset(hierarchy->changeInterest, 0, (n + 31) / 32 * sizeof(uint32_t));
    std::memset(hierarchy->pendingChanges, 0, n);
    std::memset(hierarchy->changedFlags, 0, n);
    // Chains the free list in both directions. For three slots nextIndices becomes {1, 2, -1} and
    // prevIndices {-1, 0, 1}; -1 marks either end.
    for (size_t i = 0; i < n; ++i)
    {
        const int32_t slot = static_cast<int32_t>(i);
        hierarchy->parentIndices[i] = -1;
        hierarchy->transforms[i] = nullptr;
        hierarchy->scaleClasses[i] = ScaleNone;
        hierarchy->nextIndices[i] = i + 1 < n ? slot + 1 : -1;
        hierarchy->prevIndices[i] = slot - 1;
    }
    return hierarchy;
}

void TransformHierarchy::Free(TransformHierarchy* hierarchy)
{
    // Releases the block alone. The Transform objects it points to are left as they are and must
    // no longer use their hierarchy pointer.
    if (hierarchy != nullptr)
        FreeWithLabel(hierarchy, kMemDefault);
}

// Closes the gap around the run and keeps the links inside it: taking 1..2 out of 0-1-2-3 leaves
// 0-3 and a separate 1-2. Subtree sizes, parent slots and firstFree are not adjusted here.
void TransformHierarchy::UnlinkRange(int32_t first, int32_t last)
{
    const int32_t before = prevIndices[first];
    const int32_t after = nextIndices[last];
    if (before >= 0)
        nextIndices[before] = after;
    if (after >= 0)
        prevIndices[after] = before;
    prevIndices[first] = -1;
    nextIndices[last] = -1;
}

// The run must already be detached, because its outer links are overwritten without telling the
// old neighbours. With slot set to GetLastInSubtree(parent), the run lands behind the parent's
// whole subtree, which is the place of a last child in pre-order.
void TransformHierarchy::InsertRangeAfter(int32_t slot, int32_t first, int32_t last)
{
    const int32_t after = nextIndices[slot];
    nextIndices[slot] = first;
    prevIndices[first] = slot;
    nextIndices[last] = after;
    if (after >= 0)
        prevIndices[after] = last;
}

// Puts a detached run in front of the free list in its own order: pushing 2-3 onto a list starting
// at 7 gives 2-3-7. The loop ends only at last, so last must be reachable from first.
void TransformHierarchy::PushRangeToFreeList(int32_t first, int32_t last)
{
    for (int32_t s = first;; s = nextIndices[s])
    {
        // The local TRS, scale class, changed flag and interest bit keep their old values, so the
        // next user of the slot has to write them.
        transforms[s] = nullptr;
        parentIndices[s] = -1;
        subtreeSizes[s] = 0;
        pendingChanges[s] = 0;
        if (s == last)
            break;
    }
    nextIndices[last] = firstFree;
    if (firstFree >= 0)
        prevIndices[firstFree] = last;
    prevIndices[first] = -1;
    firstFree = first;
}

void TransformHierarchy::PopFreeHead(int32_t slot)
{
    // Takes the successor as the new head without looking at a predecessor; given a slot further
    // down, the entries before it would drop off the list. The popped slot ends up with no
    // neighbours.
    firstFree = nextIndices[slot];
    if (firstFree >= 0)
        prevIndices[firstFree] = -1;
    nextIndices[slot] = -1;
    prevIndices[slot] = -1;
}

// Moving a subtree of 3 slots means -3 at the old parent and +3 at the new one; ancestors common
// to both end up unchanged. It climbs parentIndices, so those links must be valid at the time of
// the call.
void TransformHierarchy::AddToSubtreeSizes(int32_t slot, int32_t delta)
{
    for (int32_t s = slot; s >= 0; s = parentIndices[s])
        subtreeSizes[s] = static_cast<uint32_t>(static_cast<int32_t>(subtreeSizes[s]) + delta);
}

// Pre-order keeps a subtree contiguous in the list, so the last slot is subtreeSizes - 1 links
// ahead. The cost grows with the subtree, and a leaf returns itself.
int32_t TransformHierarchy::GetLastInSubtree(int32_t slot) const
{
    int32_t last = slot;
    for (uint32_t k = 1; k < subtreeSizes[slot]; ++k)
        last = nextIndices[last];
    return last;
}

void TransformHierarchy::SetChangeInterest(int32_t slot, bool interested)
{
    // Slot 37 is bit 5 of word 1.
    const uint32_t bit = 1u << (slot & 31);
    if (interested)
        changeInterest[slot >> 5] |= bit;
    else
        changeInterest[slot >> 5] &= ~bit;
}

void TransformHierarchy::SetChangedFlagsOfSubtree(int32_t slot)
{
    int32_t s = slot;
    for (uint32_t k = 0; k < subtreeSizes[slot] && s >= 0; ++k, s = nextIndices[s])
        changedFlags[s] = 1;
}

void TransformHierarchy::SetLocalTRSAndClassify(int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                                                const Vector3f& scale)
{
    TransformTRS& trs = localTRS[slot];
    StoreFloat4(trs.t, position.x, position.y, position.z, 0.0f);
    StoreFloat4(trs.q, rotation.x, rotation.y, rotation.z, rotation.w);
    StoreFloat4(trs.s, scale.x, scale.y, scale.z, 0.0f);
    // CalculateGlobalScaleClass reads the stored class and not the scale, so every write to the
    // scale has to refresh it. The changed flags are left to the caller.
    scaleClasses[slot] = ClassifyTransformScale(scale);
}

void TransformHierarchy::CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t slot,
                                                TransformHierarchy& target, int32_t& first, int32_t& last)
{
    first = -1;
    last = -1;
    // target needs at least this many free slots. Subtree sizes can be copied unchanged because
    // every descendant comes along.
    const uint32_t count = source.subtreeSizes[slot];
    int32_t s = slot;
    for (uint32_t k = 0; k < count; ++k, s = source.nextIndices[s])
    {
        // Parent slots are not copied, since source's numbers mean nothing in target. They stay -1
        // until they are set separately, as RebindTransforms does.
        const int32_t d = target.firstFree;
        target.PopFreeHead(d);
        target.localTRS[d] = source.localTRS[s];
        target.scaleClasses[d] = source.scaleClasses[s];
        target.subtreeSizes[d] = source.subtreeSizes[s];
        target.changedFlags[d] = source.changedFlags[s];
        // Both blocks name the same Transform for now, and the object itself still refers to
        // source until it is rebound.
        target.transforms[d] = source.transforms[s];
        target.SetChangeInterest(d, source.HasChangeInterest(s));
        target.pendingChanges[d] = 0;
        if (last >= 0)
        {
            target.nextIndices[last] = d;
            target.prevIndices[d] = last;
        }
        else
        {
            first = d;
        }
        last = d;
    }
}

void TransformHierarchy::CopySubtreeToFresh(const TransformHierarchy& source, int32_t slot, TransformHierarchy& target,
                                            int32_t& first, int32_t& last)
{
    // A fresh block hands out its slots in ascending order.
    CopySubtreeToFreeSlots(source, slot, target, first, last);
}

// Reads the parents from m_Father, so a subtree moved below another transform needs its new father
// set, and that father already bound to target, before this runs. Slot 0 gets -1 even if its
// transform still has a father.
void TransformHierarchy::RebindTransforms(TransformHierarchy& target, int32_t slot)
{
    const uint32_t count = target.subtreeSizes[slot];
    int32_t s = slot;
    for (uint32_t k = 0; k < count; ++k, s = target.nextIndices[s])
    {
        Transform* transform = target.transforms[s];
        transform->m_Hierarchy = &target;
        transform->m_HierarchyIndex = static_cast<uint32_t>(s);
        // Fathers come first in pre-order, so theirs is already rebound.
        target.parentIndices[s] =
            s == 0 || transform->m_Father == nullptr ? -1 : static_cast<int32_t>(transform->m_Father->m_HierarchyIndex);
    }
}

// Works from any transform of the tree, because the copy starts at slot 0. The capacity must be at
// least the root's subtree size. If the new block cannot be allocated, the tree stays in its old
// one.
void TransformHierarchy::Reallocate(Transform& transform, uint32_t capacity)
{
    TransformHierarchy* old = transform.m_Hierarchy;
    if (old == nullptr || old->capacity == capacity)
        return;
    TransformHierarchy* fresh = Create(capacity);
    if (fresh == nullptr)
        return;
    int32_t first, last;
    // Renumbers the slots in pre-order: a list 0-4-2 becomes 0-1-2. Slot numbers kept elsewhere
    // are invalid afterwards.
    CopySubtreeToFreeSlots(*old, 0, *fresh, first, last);
    RebindTransforms(*fresh, 0);
    Free(old);
}

// Needs target.transforms and target.parentIndices filled for the whole run beforehand, since
// children lie later in the list than their father. sources is indexed by position in the run,
// slotMap by source slot: if a source child sits in slot 7 and slotMap[7] is 3, the clone's child
// is target.transforms[3]. If firstSlot has a parent, that parent's child list is not extended
// here.
void TransformHierarchy::LinkClonedTransforms(TransformHierarchy& target, Transform* const* sources,
                                              const int32_t* slotMap, int32_t firstSlot)
{
    const uint32_t count = target.subtreeSizes[firstSlot];
    int32_t s = firstSlot;
    for (uint32_t k = 0; k < count; ++k, s = target.nextIndices[s])
    {
        Transform* transform = target.transforms[s];
        const Transform* source = sources[k];
        transform->m_Hierarchy = &target;
        transform->m_HierarchyIndex = static_cast<uint32_t>(s);
        const int32_t parent = target.parentIndices[s];
        transform->m_Father = parent >= 0 ? target.transforms[parent] : nullptr;
        transform->m_Children.resize_uninitialized(source->m_Children.size());
        for (size_t c = 0; c < source->m_Children.size(); ++c)
            transform->m_Children[c] = target.transforms[slotMap[source->m_Children[c]->m_HierarchyIndex]];
    }
}

// --- Classification -------------------------------------------------------

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A NaN sum fails this test as well and gives the identity.
    if (n > 1e-30f)
        return q / std::sqrt(n);
    return Quaternionf::Identity();
}

int32_t ClassifyTransformScale(const Vector3f& s)
{
    // True for one or three negative components: (-1, 1, 1) and (-2, -2, -2) are odd, (-1, -1, 1)
    // is not. Odd scales count as non-uniform even when their magnitudes match.
    const bool odd = std::signbit(s.x) != (std::signbit(s.y) != std::signbit(s.z));
    if (odd)
        return ScaleOddNegative | ScaleNonUniform;
    // All three pairs are compared because small differences add up: in (1, 1.00008, 1.00016) both
    // neighbouring pairs pass but z - x does not. The values are signed, so (-1, -1, 1) is
    // non-uniform.
    if (std::fabs(s.x - s.y) > kScaleClassEpsilon || std::fabs(s.y - s.z) > kScaleClassEpsilon ||
        std::fabs(s.z - s.x) > kScaleClassEpsilon)
        return ScaleNonUniform;
    // Reached only with nearly equal components. All three must be off 1, so (2, 2, 2) is uniform,
    // while (1.00015, 1.00008, 1.00008) stays ScaleNone.
    if (std::fabs(s.x - 1.0f) > kScaleClassEpsilon && std::fabs(s.y - 1.0f) > kScaleClassEpsilon &&
        std::fabs(s.z - 1.0f) > kScaleClassEpsilon)
        return ScaleUniform;
    return ScaleNone;
}

int32_t CalculateGlobalScaleClass(const TransformHierarchy& hierarchy, int32_t slot)
{
    int32_t combined = hierarchy.scaleClasses[slot];
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
    {
        const int32_t level = hierarchy.scaleClasses[s];
        // Size bits accumulate, but the odd bit toggles, because two mirrorings cancel: 6 with 6
        // gives 2. Only classes are combined, so a scale of 2 under one of 0.5 is still uniform
        // although the product is 1.
        combined = ((combined | level) & (ScaleUniform | ScaleNonUniform)) | ((combined ^ level) & ScaleOddNegative);
    }
    // Done after the walk because one level may add the uniform bit and another the non-uniform
    // one: 6 with 1 folds to 7 and ends as 6.
    if (combined & ScaleNonUniform)
        combined &= ~ScaleUniform;
    return combined;
}

// --- Local to world -------------------------------------------------------

namespace
{
// p' = T + R·(S∘p) through the scaled rotation matrix of the level: the
// matrix does not depend on p, so only a product and two additions per level
// wait for the level below.
Vector3f ApplyLevel(const TransformTRS& trs, const Vector3f& p)
{
    const TransformFloat4& q = trs.q;
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    const float sx = trs.s.x, sy = trs.s.y, sz = trs.s.z;
    // Needs a unit quaternion. With a 90° turn about z, scale (2, 1, 1) and translation (5, 0, 0),
    // m00 is 0 and m10 is 2, so the point (1, 0, 0) becomes (5, 2, 0).
    const float m00 = (1.0f - (yy + zz)) * sx, m01 = (xy - wz) * sy, m02 = (xz + wy) * sz;
    const float m10 = (xy + wz) * sx, m11 = (1.0f - (xx + zz)) * sy, m12 = (yz - wx) * sz;
    const float m20 = (xz - wy) * sx, m21 = (yz + wx) * sy, m22 = (1.0f - (xx + yy)) * sz;
    // Paired so that two additions, not three, follow the products.
    return Vector3f((trs.t.x + m00 * p.x) + (m01 * p.y + m02 * p.z), (trs.t.y + m10 * p.x) + (m11 * p.y + m12 * p.z),
                    (trs.t.z + m20 * p.x) + (m21 * p.y + m22 * p.z));
}
} // namespace

Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t slot)
{
    // The slot's translation is its origin in the father's space, so its own rotation and scale
    // play no part. A child at (1, 0, 0) under an unrotated root at (10, 0, 0) with scale 2 ends
    // at (12, 0, 0).
    Vector3f p = ToVector3(hierarchy.localTRS[slot].t);
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
        p = ApplyLevel(hierarchy.localTRS[s], p);
    return p;
}

Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t slot)
{
    Quaternionf q = ToQuaternion(hierarchy.localTRS[slot].q);
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
    {
        const TransformTRS& trs = hierarchy.localTRS[s];
        // The ancestor's scale stands between the two rotations; only its signs are moved across,
        // and magnitudes are ignored. Any shear they cause shows up in CalculateWorldScaleMatrix
        // instead. The slot's own scale does not affect its rotation.
        q = ToQuaternion(trs.q) * Mirror(q, trs.s);
    }
    return q;
}

void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& position,
                                        Quaternionf& rotation)
{
    Vector3f p = ToVector3(hierarchy.localTRS[slot].t);
    Quaternionf q = ToQuaternion(hierarchy.localTRS[slot].q);
    // Does the steps of CalculateGlobalPosition and CalculateGlobalRotation in a single climb; a
    // change to either must be made here too.
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
    {
        const TransformTRS& trs = hierarchy.localTRS[s];
        p = ApplyLevel(trs, p);
        q = ToQuaternion(trs.q) * Mirror(q, trs.s);
    }
    position = p;
    rotation = q;
}

void CalculateGlobalRotationScale(const TransformHierarchy& hierarchy, int32_t slot, Matrix3x3f& out)
{
    LevelRotationScale(hierarchy.localTRS[slot], out);
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
    {
        // Multiply cannot write to one of its inputs, hence the separate product.
        Matrix3x3f level, product;
        LevelRotationScale(hierarchy.localTRS[s], level);
        Multiply(level, out, product);
        out = product;
    }
}

void CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out)
{
    const TransformTRS& own = hierarchy.localTRS[slot];
    out.SetTRS(ToVector3(own.t), ToQuaternion(own.q), ToVector3(own.s));
    for (int32_t s = hierarchy.parentIndices[slot]; s >= 0; s = hierarchy.parentIndices[s])
    {
        const TransformTRS& trs = hierarchy.localTRS[s];
        Matrix4x4f level, product;
        level.SetTRS(ToVector3(trs.t), ToQuaternion(trs.q), ToVector3(trs.s));
        MultiplyAffineMatrices(level, out, product);
        out = product;
    }
}

void CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& out)
{
    Matrix4x4f localToWorld;
    CalculateLocalToWorldMatrix(hierarchy, slot, localToWorld);
    Matrix3x3f inverse;
    // A singular matrix loses its whole 3x3 part here, whereas the point query below replaces only
    // the flat axis: with scale (0, 2, 2) this matrix leaves y and z alone, but
    // InverseTransformPointThroughParents halves them.
    InvertOrIdentity(Matrix3x3f(localToWorld), inverse);
    out = Matrix4x4f(inverse);
    // The inverse of x → A·x + t is x → A⁻¹·x - A⁻¹·t, so the negated position has to pass through
    // the inverse as well.
    const Vector3f translation = -inverse.MultiplyVector3(localToWorld.GetPosition());
    out.Get(0, 3) = translation.x;
    out.Get(1, 3) = translation.y;
    out.Get(2, 3) = translation.z;
}

Vector3f TransformPointToWorld(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point)
{
    Vector3f p = point;
    // Starts at the slot itself, not at its parent, because the point lies in the slot's own space
    // and its TRS applies too.
    for (int32_t s = slot; s >= 0; s = hierarchy.parentIndices[s])
        p = ApplyLevel(hierarchy.localTRS[s], p);
    return p;
}

Vector3f TransformDirectionToWorld(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction)
{
    Vector3f d = direction;
    for (int32_t s = slot; s >= 0; s = hierarchy.parentIndices[s])
    {
        const TransformTRS& trs = hierarchy.localTRS[s];
        // Only the sign of the scale counts, so the length is kept: scale (-3, 1, 1) turns (1, 0,
        // 0) into (-1, 0, 0).
        const Vector3f mirrored(trs.s.x < 0.0f ? -d.x : d.x, trs.s.y < 0.0f ? -d.y : d.y, trs.s.z < 0.0f ? -d.z : d.z);
        d = Rotate(trs.q, mirrored);
    }
    return d;
}

void CalculateWorldScaleMatrix(const TransformHierarchy& hierarchy, int32_t slot, Matrix3x3f& out)
{
    Matrix3x3f rotationScale, worldRotation;
    CalculateGlobalRotationScale(hierarchy, slot, rotationScale);
    RotationMatrix(CalculateGlobalRotation(hierarchy, slot), worldRotation);
    // The transpose of a rotation matrix is its inverse. For a root this leaves just the diagonal
    // of its scale; off-diagonal entries appear when a rotated slot sits under a non-uniform
    // scale.
    Multiply(Transposed(worldRotation), rotationScale, out);
}

// --- World to local -------------------------------------------------------

Vector3f InverseTransformPointThroughParents(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point)
{
    const RootFirstChain chain(hierarchy, slot);
    Vector3f p = point;
    for (int32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTRS[chain[i]];
        // Undoes T + R·(S∘p) in reverse: translation, rotation, then scale. A world x of 12 under
        // an unrotated root at x = 10 with scale 2 gives (12 - 10) / 2 = 1.
        p = DivideByScale(RotateInverse(trs.q, p - ToVector3(trs.t)), trs.s);
    }
    return p;
}

Vector3f InverseTransformVectorThroughParents(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& vector)
{
    const RootFirstChain chain(hierarchy, slot);
    Vector3f v = vector;
    for (int32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTRS[chain[i]];
        // The scale is divided out, so lengths change; this does not reverse
        // TransformDirectionToWorld, which keeps them.
        v = DivideByScale(RotateInverse(trs.q, v), trs.s);
    }
    return v;
}

Quaternionf InverseTransformRotationThroughParents(const TransformHierarchy& hierarchy, int32_t slot,
                                                   const Quaternionf& rotation)
{
    const RootFirstChain chain(hierarchy, slot);
    Quaternionf q = rotation;
    for (int32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTRS[chain[i]];
        // Solves the world step q' = R·Mirror(q) for q. The conjugate must come off first, and
        // then Mirror undoes itself.
        q = Mirror(Conjugate(ToQuaternion(trs.q)) * q, trs.s);
    }
    return q;
}

bool SetWorldPositionRotationScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position,
                                   const Quaternionf& rotation, const Matrix3x3f& scaleMatrix)
{
    const int32_t parent = hierarchy.parentIndices[slot];
    TransformTRS& trs = hierarchy.localTRS[slot];
    bool changed = false;

    // Everything is derived from the parent's chain and never from the slot's old values, so
    // storing the position here cannot disturb the rotation and scale below. A root's local values
    // are its world values.
    const Vector3f localPosition =
        parent >= 0 ? InverseTransformPointThroughParents(hierarchy, parent, position) : position;
    if (localPosition != ToVector3(trs.t))
    {
        StoreFloat4(trs.t, localPosition.x, localPosition.y, localPosition.z, 0.0f);
        changed = true;
    }

    // Normalized before both the comparison and the store, so the local scale below is measured
    // against exactly the rotation the slot ends up with.
    const Quaternionf localRotation =
        NormalizeSafe(parent >= 0 ? InverseTransformRotationThroughParents(hierarchy, parent, rotation) : rotation);
    if (localRotation != ToQuaternion(trs.q))
    {
        StoreFloat4(trs.q, localRotation.x, localRotation.y, localRotation.z, localRotation.w);
        changed = true;
    }

    Matrix3x3f parentInverse;
    if (parent >= 0)
    {
        Matrix3x3f parentRotationScale;
        CalculateGlobalRotationScale(hierarchy, parent, parentRotationScale);
        InvertOrIdentity(parentRotationScale, parentInverse);
    }
    else
    {
        parentInverse.SetIdentity();
    }
    Matrix3x3f localRotationMatrix, worldRotationMatrix, a, b, c;
    RotationMatrix(localRotation, localRotationMatrix);
    RotationMatrix(NormalizeSafe(rotation), worldRotationMatrix);
    Multiply(worldRotationMatrix, scaleMatrix, a);
    Multiply(parentInverse, a, b);
    // Removes the parent and the new local rotation from the wanted world matrix. With no
    // rotation, a parent scale of 2 and a scaleMatrix of diag(4, 4, 4), b and c are diag(2, 2, 2)
    // and the local scale becomes 2.
    Multiply(Transposed(localRotationMatrix), b, c);
    // A single local scale has no room for shear, so off-diagonal entries are dropped and the
    // world scale may be met only approximately.
    const Vector3f localScale(c.Get(0, 0), c.Get(1, 1), c.Get(2, 2));
    if (localScale != ToVector3(trs.s))
    {
        StoreFloat4(trs.s, localScale.x, localScale.y, localScale.z, 0.0f);
        hierarchy.scaleClasses[slot] = ClassifyTransformScale(localScale);
        changed = true;
    }

    // Descendants are flagged too because their world values depend on this slot. pendingChanges
    // is untouched; the caller learns from the result whether there is anything to announce.
    if (changed)
        hierarchy.SetChangedFlagsOfSubtree(slot);
    return changed;
}
