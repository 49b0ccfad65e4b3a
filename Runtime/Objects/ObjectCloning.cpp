/*
 * Duplicates an object, or a whole transform subtree with its game objects and components, in
 * three stages. Blank clones are first produced under the instance id map lock and recorded as
 * source/clone id pairs in a TempRemapTable. The table is then sorted, each source's state is
 * streamed through memory into its clone, and references between copied objects are redirected to
 * the clones. Last, the public entry points name the result, optionally place it, and awaken the
 * table's clones. InstantiateObject stops before that final step, and its caller finishes with
 * AwakeInstantiatedObjects.
 */
#include "Runtime/Objects/ObjectCloning.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <algorithm>
#include <string>

namespace
{
// Shared by the stream writer and the pointer remapper, so both passes over a source and its clone
// run with the same flags.
constexpr uint32_t kCloneWriteFlags = kTransferSkipGameObjectReference;
// The reader of a clone also carries bit 28.
constexpr uint32_t kCloneReadFlags = 0x10000000u | kTransferSkipGameObjectReference;
// A starting size, not a limit. Sixteen game objects with three components each fill it exactly:
// 16 * (1 + 3) = 64.
constexpr size_t kCloneTableReserve = 64;

// Ignores the clone id, which lets the lookup below probe with a dummy clone id of 0.
bool CompareBySourceID(const TempRemapEntry& a, const TempRemapEntry& b)
{
    return a.source < b.source;
}

// Answers the clone's id for a source id in the (sorted) table, else the id.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    // Keeps a reference, so the table must outlive the functor and stay sorted by source id while
    // it is in use.
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}

    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        // With entries 10->90 and 20->91, id 20 gives 91. Id 15 lands on the entry for 20, fails
        // the equality test and comes back as 15, so references to objects outside the copied set
        // still point at the originals.
        const auto it = std::lower_bound(m_Table.begin(), m_Table.end(), TempRemapEntry{id, 0}, &CompareBySourceID);
        return it != m_Table.end() && it->source == id ? it->clone : id;
    }

private:
    const TempRemapTable& m_Table;
};

// Every object produced so far; the lock is held by the caller.
void DestroyProducedClones(TempRemapTable& table, size_t from)
{
    // Runs backwards, so components go before the game object that was recorded ahead of them.
    // With size 5 and from 2, entries 4, 3 and 2 are destroyed and the first two stay.
    for (size_t i = table.size(); i-- > from;)
        DestroySingleObject(Object::FindInIDMap(table[i].clone));
    table.resize_uninitialized(from);
}

// A new object of the source's exact class, registered under the held lock.
Object* ProduceClone(Object& source)
{
    Object* clone = Object::Produce(source.GetClassIDFromFlags(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    // The script is copied at production, ahead of the state that CloneObjectImpl later streams
    // into the clone.
    if (clone != nullptr && source.GetClassIDFromFlags() == kMonoBehaviourClassID)
        CopyBehaviourScriptForClone(static_cast<Component&>(source), static_cast<Component&>(*clone));
    return clone;
}

// A clone game object with clones of the source's components at the same
// positions; null (with what was made destroyed) when any production fails.
GameObject* ProduceGameObjectClone(GameObject& source, TempRemapTable& table)
{
    // Marks where this object's entries begin, so a rollback here leaves those of previously
    // cloned game objects alone.
    const size_t start = table.size();
    GameObject* clone =
        static_cast<GameObject*>(Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
    if (clone == nullptr)
        return nullptr;
    table.push_back({source.GetInstanceID(), clone->GetInstanceID()});
    GameObject::CopySettingsForClone(source, *clone);
    for (int32_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Object* componentClone = ProduceClone(*component);
        if (componentClone == nullptr)
        {
            DestroyProducedClones(table, start);
            return nullptr;
        }
        // Recorded right after production, so a later failure in this loop also destroys this
        // component.
        table.push_back({component->GetInstanceID(), componentClone->GetInstanceID()});
        clone->AddComponentEntry(static_cast<Component*>(componentClone));
    }
    return clone;
}

// Copies the source subtree's slots into the parent's hierarchy (or a new
// one) and fills them with clones; false, with nothing left behind, when
// memory or production fails.
bool CloneTransformHierarchy(Transform& source, Transform* parent, TempRemapTable& table)
{
    // Growing the parent's block first: it may be the source's own block.
    const uint32_t count = static_cast<uint32_t>(source.CountSubtree());
    // This must precede taking the source's access below, because growing a shared block could
    // leave a previously fetched hierarchy pointer or index stale.
    if (parent != nullptr &&
        (parent->GetHierarchyAccess().hierarchy == nullptr || !parent->EnsureHierarchyCapacity(count)))
        return false;
    const TransformAccess sourceAccess = source.GetHierarchyAccess();
    if (sourceAccess.hierarchy == nullptr)
        return false;
    const TransformHierarchy& sourceHierarchy = *sourceAccess.hierarchy;
    const int32_t sourceRoot = sourceAccess.index;

    // Every clone first: a failure then leaves no hierarchy half filled.
    const size_t start = table.size();
    dynamic_array<Transform*> sources(kMemTempAlloc);
    dynamic_array<Transform*> clones(kMemTempAlloc);
    sources.reserve(count);
    clones.reserve(count);
    int32_t s = sourceRoot;
    // Follows the nextIndices chain from the subtree's root for count steps. Sources and clones
    // are filled in step, so entry k of both belongs to the k-th slot of the walk.
    for (uint32_t k = 0; k < count; ++k, s = sourceHierarchy.nextIndices[s])
    {
        Transform* sourceTransform = sourceHierarchy.transforms[s];
        GameObject* clone = ProduceGameObjectClone(sourceTransform->GetGameObject(), table);
        Transform* cloneTransform = clone != nullptr ? clone->QueryTransform() : nullptr;
        if (cloneTransform == nullptr)
        {
            // The failing game object may have dropped its own entries already; this removes those
            // of the nodes cloned before it.
            DestroyProducedClones(table, start);
            return false;
        }
        sources.push_back(sourceTransform);
        clones.push_back(cloneTransform);
    }

    TransformHierarchy* target = parent != nullptr ? parent->GetHierarchy() : TransformHierarchy::Create(count);
    if (target == nullptr)
    {
        DestroyProducedClones(table, start);
        return false;
    }

    // The last slot of the parent's subtree, found before anything is inserted, so that the clones
    // follow the parent's existing descendants. Unused without a parent.
    const int32_t insertAfter =
        parent != nullptr ? target->GetLastInSubtree(static_cast<int32_t>(parent->GetHierarchyIndex())) : -1;
    int32_t first = -1, last = -1;
    // No step from here on can report failure, which is why all the clones and the target
    // hierarchy are obtained first.
    TransformHierarchy::CopySubtreeToFreeSlots(sourceHierarchy, sourceRoot, *target, first, last);

    // Indexed by source slot, hence sized by the source's capacity rather than by count. Slots
    // outside the subtree stay -1.
    dynamic_array<int32_t> slotMap(sourceHierarchy.capacity, -1, kMemTempAlloc);
    s = sourceRoot;
    int32_t d = first;
    for (uint32_t k = 0; k < count; ++k, s = sourceHierarchy.nextIndices[s], d = target->nextIndices[d])
    {
        slotMap[static_cast<size_t>(s)] = d;
        target->transforms[d] = clones[k];
    }
    s = sourceRoot;
    d = first;
    // Needs the complete slotMap, hence a second walk. If source slots 2, 5, 3 went to 7, 8, 9 and
    // both 5 and 3 are children of 2, slots 8 and 9 get slotMap[2] = 7 as parent. The first node
    // is handled apart because its source parent lies outside the subtree and may be -1, which is
    // no valid index.
    for (uint32_t k = 0; k < count; ++k, s = sourceHierarchy.nextIndices[s], d = target->nextIndices[d])
        target->parentIndices[d] = k == 0 ? (parent != nullptr ? static_cast<int32_t>(parent->GetHierarchyIndex()) : -1)
                                          : slotMap[static_cast<size_t>(sourceHierarchy.parentIndices[s])];
    // Splicing waits until both walks are done: the parent may sit inside the source subtree, and
    // the inserted range would then become part of the chain being walked. Just the top clone
    // joins the parent's child list.
    if (parent != nullptr)
    {
        target->InsertRangeAfter(insertAfter, first, last);
        target->AddToSubtreeSizes(static_cast<int32_t>(parent->GetHierarchyIndex()), static_cast<int32_t>(count));
        parent->GetChildrenInternal().push_back(clones[0]);
    }
    TransformHierarchy::LinkClonedTransforms(*target, sources.data(), slotMap.data(), first);
    return true;
}

// Expects an empty table, since the sort here and the copy loop in CloneObjectImpl run over all
// its entries, not just the new ones.
bool CollectAndProduceClonedObjects(Object& source, Transform* parent, TempRemapTable& table)
{
    table.reserve(kCloneTableReserve);
    Object::LockIDMap();
    bool produced;
    Transform* transform = GetTransformOf(&source);

    if (transform != nullptr)
    {
        produced = CloneTransformHierarchy(*transform, parent, table);
    }
    else if (source.IsDerivedFrom(GameObject::kClassID))
    {
        // A game object without a transform is copied alone with its components.
        produced = ProduceGameObjectClone(static_cast<GameObject&>(source), table) != nullptr;
    }
    else
    {
        Object* clone = ProduceClone(source);
        produced = clone != nullptr;
        if (produced)
            table.push_back({source.GetInstanceID(), clone->GetInstanceID()});
    }
    // The branches above report failure through produced instead of returning, so the lock is
    // released on each path.
    Object::UnlockIDMap();
    // Required by the binary search in the remap functor. It also discards production order, so
    // later loops cannot rely on owners preceding their components.
    std::sort(table.begin(), table.end(), &CompareBySourceID);
    return produced;
}

// Renames just the returned object; "Tree" becomes "Tree(Clone)", and cloning that result appends
// the suffix again.
Object* CloneAndName(Object& source, Transform* parent, TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone != nullptr)
        clone->SetName((std::string(source.GetName()) + "(Clone)").c_str());
    return clone;
}

void NotifyParentOfNewChild(Transform* parent)
{
    if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
        parent->GetGameObject().SendMessage(kOnTransformChildrenChanged);
}

// The named clone at the world pose, not yet awake.
Object* CloneAtPoseHoldingAwake(Object& source, Transform* parent, const Vector3f& position,
                                const Quaternionf& rotation, TempRemapTable& table)
{
    Object* clone = CloneAndName(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    if (Transform* transform = GetTransformOf(clone))
    {
        // Runs ahead of the pose calls so that the requested pose is applied last. The transform
        // remains in the table and is still queued with the other clones.
        if (transform->GetClassIDFromFlags() == kRectTransformClassID)
            transform->AwakeAfterLoad(0);
        // The clone is already linked under its parent here, and the pose is in place before the
        // clones are awakened.
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* CloneAtPose(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CloneAtPoseHoldingAwake(source, parent, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    // The parent is notified after this, so receivers of the message find clones that have been
    // through the awake queue.
    AwakeClonedObjects(table);
    NotifyParentOfNewChild(parent);
    return clone;
}
} // namespace

Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table)
{
    if (!CollectAndProduceClonedObjects(source, parent, table))
        return nullptr;

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable remapFunctor(table);
    PointerRemapTransfer remapper(kCloneWriteFlags, true);
    remapper.SetGenerateIDFunctor(&remapFunctor);
    // All clones exist before the first copy, so an object may refer to one that comes later in
    // the table.
    for (const auto& entry : table)
    {
        Object* original = Object::IDToPointer(entry.source);
        Object* clone = Object::IDToPointer(entry.clone);
        if (original == nullptr || clone == nullptr)
            continue;
        // Compares the exact class, so a RectTransform is not skipped and still has its state
        // streamed.
        const int32_t classID = original->GetClassIDFromFlags();
        // Their state came over with the hierarchy.
        if (classID == GameObject::kClassID || classID == Transform::kClassID)
            continue;

        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(kCloneWriteFlags, -2);
        cursor.Begin(blocks);
        original->TransferWrite(writer);
        cursor.End();

        MemoryCacherReadBlocks readBlocks(blocks.GetBlocks(), blocks.GetFileSize(), BlockMemoryCacheWriter::kBlockSize);
        BinaryStreamReader reader(kCloneReadFlags, nullptr, clone->GetMemoryLabel());
        reader.GetCursor().Begin(readBlocks, 0, blocks.GetFileSize());
        clone->TransferRead(reader);
        reader.GetCursor().End();

        // After the read the clone holds the source's references; this swaps those found in the
        // table for clone ids.
        clone->TransferRemapPointers(remapper);
    }
    // Maps the source's own id, so cloning a component returns the matching component of the copy
    // rather than its game object.
    return Object::IDToPointer(remapFunctor.GenerateInstanceID(source.GetInstanceID(), 0));
}

// Looks clones up by id again, which skips those destroyed since production. The whole table is
// queued before AwakeAll is called.
void AwakeClonedObjects(const TempRemapTable& table)
{
    AwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const auto& entry : table)
    {
        Object* clone = Object::IDToPointer(entry.clone);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeAll(4);
}

// The caller may adjust the clone before passing the same table to AwakeInstantiatedObjects. There
// is no parent, so no child notification is due.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& awakeQueue)
{
    return CloneAtPoseHoldingAwake(source, nullptr, position, rotation, awakeQueue);
}

void AwakeInstantiatedObjects(const TempRemapTable& awakeQueue)
{
    AwakeClonedObjects(awakeQueue);
}

// Does nothing when either object has no transform.
void CopyWorldTransform(Object& from, Object& to)
{
    Transform* source = GetTransformOf(&from);
    Transform* target = GetTransformOf(&to);
    if (source != nullptr && target != nullptr)
        target->CopyWorldPoseFrom(*source);
}

Object* CloneObject(Object& source)
{
    return CloneObjectWithParent(source, nullptr, false);
}

Object* CloneObjectWithParent(Object& source, Transform* parent, bool keepWorldPose)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CloneAndName(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    // Done after parenting and before awakening, so the source's world pose is reapplied under the
    // new parent.
    if (keepWorldPose)
        CopyWorldTransform(source, *clone);
    AwakeClonedObjects(table);
    NotifyParentOfNewChild(parent);
    return clone;
}

Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneAtPose(source, nullptr, position, rotation);
}

Object* CloneObjectAtWithParent(Object& source, Transform* parent, const Vector3f& position,
                                const Quaternionf& rotation)
{
    return CloneAtPose(source, parent, position, rotation);
}
