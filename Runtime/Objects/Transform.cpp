/*
 * Keeps the tree of transforms and, in step with it, the TransformHierarchy block holding the
 * local poses of a whole tree. In the block a tree is a depth-first chain of slots with its root
 * in slot 0, so a subtree is one unbroken run that can be unlinked and inserted as a range. Father
 * pointers, child lists, slot links and subtree sizes must change together. The pose fields of a
 * transform are the stored copy: they fill a new block and are refreshed from it before writing.
 * Path lookup and the repair of loaded links work on the pointers alone.
 */
#include "Runtime/Objects/Transform.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/PointerTransfer.h"
#include "Runtime/Objects/RuntimeSceneManager.h"

#include <cmath>
#include <string_view>
#include <vector>

KAVEL_IMPLEMENT_CLASS(Transform)

namespace
{
// The slot number of a transform not yet in a block, or whose block was dissolved. Test
// m_Hierarchy rather than this value, since ReleaseHierarchy clears only the pointer.
constexpr uint32_t kNoHierarchyIndex = 0xFFFFFFFFu;
// Bounds the recursion of FindRelative, which goes one level deeper per path segment: "a/b/c"
// takes three. Beyond the limit that branch of the lookup answers null instead of using up the
// stack.
constexpr int kMaxFindNesting = 2000;

// The nesting of path lookups, shared by all of them (main thread only).
int g_FindNesting = 0;

// Counts one level of FindRelative while it is in scope. The constructor counts even when the
// limit is exceeded and the destructor takes that back, so each early return leaves the counter
// balanced. A copy would take back a level it never counted, hence the deleted copy operations.
class FindNestingScope
{
public:
    FindNestingScope() : m_Exceeded(++g_FindNesting > kMaxFindNesting) {}
    ~FindNestingScope() { --g_FindNesting; }
    FindNestingScope(const FindNestingScope&) = delete;
    FindNestingScope& operator=(const FindNestingScope&) = delete;
    bool Exceeded() const { return m_Exceeded; }

private:
    bool m_Exceeded;
};

const char* GameObjectName(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

Transform* FindAbsolute(std::string_view path);

// Resolves the first segment here and hands the rest to a recursive call. Children are tried in
// order, with backtracking: if two children are named "a" and only the second has a "b", then
// "a/b" is found through the second. activeOnly filters the direct children of this transform;
// deeper levels are searched without it.
Transform* FindRelative(Transform& transform, std::string_view path, bool activeOnly)
{
    // Also ends the recursion for a trailing slash: "a/" leaves an empty rest, which gives the
    // child "a" itself.
    if (path.empty())
        return &transform;
    const FindNestingScope nesting;
    if (nesting.Exceeded())
        return nullptr;
    // Can be reached in mid-path too: in "a//b" the rest after "a" is "/b", which starts again
    // from the roots.
    if (path.front() == '/')
        return FindAbsolute(path);

    const size_t slash = path.find('/');
    const bool atEnd = slash == std::string_view::npos;
    const std::string_view segment = path.substr(0, slash);
    const std::string_view rest = atEnd ? std::string_view() : path.substr(slash + 1);

    // Steps up instead of down, so "../b" finds a sibling named "b". At a root there is nothing
    // above and the answer is null.
    if (segment == "..")
    {
        Transform* father = transform.GetParent();
        if (father == nullptr || atEnd)
            return father;
        return FindRelative(*father, rest, false);
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        if (activeOnly)
        {
            const GameObject* gameObject = child.GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
        }
        if (segment != GameObjectName(child))
            continue;
        if (atEnd)
            return &child;
        if (Transform* found = FindRelative(child, rest, false))
            return found;
    }
    return nullptr;
}

// Matches the first segment against the objects of the two active lists and the rest against
// children. With a leading '/' only a transform without a father can start the path; otherwise a
// listed object at whatever depth can. A match whose rest is not found does not end the search.
// The path "/" alone gives null.
Transform* FindAbsolute(std::string_view path)
{
    const bool rooted = !path.empty() && path.front() == '/';
    if (rooted)
        path.remove_prefix(1);
    if (path.empty())
        return nullptr;
    const size_t slash = path.find('/');
    const bool atEnd = slash == std::string_view::npos;
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = atEnd ? std::string_view() : path.substr(slash + 1);

    for (ActiveGameObjectList list : {kTaggedActiveGameObjects, kUntaggedActiveGameObjects})
    {
        const GameObjectListNode* head = GameObject::GetActiveGameObjectListHead(list);
        if (head == nullptr)
            continue;
        // The list is a ring closed by head, so the walk starts behind it and stops on coming back
        // to it.
        for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            const GameObject& gameObject = *node->owner;
            if (first != gameObject.GetName())
                continue;
            Transform* transform = gameObject.QueryTransform();
            if (transform == nullptr || (rooted && transform->GetParent() != nullptr))
                continue;
            if (atEnd)
                return transform;
            if (Transform* found = FindRelative(*transform, rest, true))
                return found;
        }
    }
    return nullptr;
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Erases one entry and closes the gap, so the other siblings keep their order. A transform that is
// not listed changes nothing.
void RemoveFirst(Transform::TransformComList& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == transform)
        {
            list.erase(list.begin() + i);
            return;
        }
    }
}

bool Contains(const Transform::TransformComList& list, const Transform* transform)
{
    for (const Transform* t : list)
        if (t == transform)
            return true;
    return false;
}

void LogTransformError(const char* text, InstanceID context)
{
    LogMessage(text, 0, "", __LINE__, kLogModeError, context);
}
} // namespace

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Hierarchy(nullptr), m_HierarchyIndex(kNoHierarchyIndex),
      m_LocalRotation(Quaternionf::Identity()), m_LocalPosition(0.0f, 0.0f, 0.0f), m_LocalScale(1.0f, 1.0f, 1.0f),
      m_Children(label), m_Father(nullptr), m_Scene(nullptr)
{
    m_SceneRootLink.owner = this;
}

Transform::~Transform()
{
    ReleaseHierarchy();
}

// The block is shared by a whole tree, so only the transform in slot 0 frees it; the others just
// drop their pointer. A second call finds null and does nothing.
void Transform::ReleaseHierarchy()
{
    if (m_Hierarchy != nullptr && m_HierarchyIndex == 0 && m_Hierarchy->transforms[0] == this)
        TransformHierarchy::Free(m_Hierarchy);
    m_Hierarchy = nullptr;
}

void Transform::CleanupBeforeDestroy()
{
    // A root leaves its scene; a list must never keep a destroyed transform.
    RemoveTransformFromSceneRoots(*this);
    Component::CleanupBeforeDestroy();
}

// Changes the stored copy only. An existing block keeps its pose until AwakeAfterLoad in mode 0
// writes these fields into it.
void Transform::ResetToDefaults()
{
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

void Transform::SetSerializedLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

uint32_t Transform::GetMessageMask()
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? kTransformChangedMessageMask
                                                                                       : 0;
}

// The block keeps this interest per slot. Without a block nothing is lost, because BuildHierarchy
// asks the game object itself when it fills a new slot.
void Transform::MessageMaskChanged(uint32_t mask)
{
    if (m_Hierarchy != nullptr)
        m_Hierarchy->SetChangeInterest(static_cast<int32_t>(m_HierarchyIndex),
                                       (mask & kTransformChangedMessageMask) != 0);
}

void Transform::AddToSceneForNewRoot()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr)
        return;
    if (RuntimeScene* scene = manager->GetSceneForNewRoots())
        AddTransformToSceneRoots(*scene, *this);
}

void Transform::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // The first transform of a tree to wake builds the block for all of it; the others then find
    // m_Hierarchy set.
    if (m_Hierarchy == nullptr)
        BuildHierarchy();
    // A block that already existed may hold another pose than the fields, so mode 0 writes the
    // fields into the slot. The whole subtree is then marked, because the world poses below depend
    // on this one.
    if (awakeMode == 0 && m_Hierarchy != nullptr)
    {
        const int32_t slot = static_cast<int32_t>(m_HierarchyIndex);
        m_Hierarchy->SetLocalTRSAndClassify(slot, m_LocalPosition, m_LocalRotation, m_LocalScale);
        m_Hierarchy->SetChangedFlagsOfSubtree(slot);
        SendTransformChanged(*m_Hierarchy, slot, ChangePosition | ChangeRotation | ChangeScale | ChangeReset);
    }
    // Only roots belong in a scene's list, and persistent transforms are kept out of it.
    if (!IsInSceneRootList() && m_Father == nullptr && !IsPersistent())
        AddToSceneForNewRoot();
}

// --- Hierarchy block ------------------------------------------------------

void Transform::BuildHierarchy()
{
    // A block covers a whole tree, so the build starts at the root even when called on a child.
    // The climb ends only if the father chain has no loop, which CheckConsistency sees to.
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    const int32_t count = root->CountSubtree();
    TransformHierarchy* hierarchy = TransformHierarchy::Create(static_cast<uint32_t>(count));
    if (hierarchy == nullptr)
        return;
    hierarchy->firstFree = -1;

    // Blocks owned (as slot 0) by transforms of this tree are replaced by the new one.
    dynamic_array<TransformHierarchy*> replaced(kMemTempAlloc);
    struct Filler
    {
        TransformHierarchy& h;
        dynamic_array<TransformHierarchy*>& replaced;
        int32_t counter = 0;

        // Numbers the slots depth-first. A root with children A and B, where A has a child C,
        // gives root 0, A 1, C 2, B 3 and subtree sizes 4, 2, 1, 1. The test on children must stay
        // the same as in CountSubtree, or the slots used would not match the size the block was
        // created with.
        void Fill(Transform& t, int32_t parentSlot)
        {
            const int32_t slot = counter++;
            TransformHierarchy* old = t.m_Hierarchy;
            if (old != nullptr)
            {
                // The old block holds the current pose while the fields may lag behind it, so the
                // pose is copied from there; the fields serve only transforms without a block.
                const int32_t oldSlot = static_cast<int32_t>(t.m_HierarchyIndex);
                h.localTRS[slot] = old->localTRS[oldSlot];
                h.scaleClasses[slot] = old->scaleClasses[oldSlot];
                h.SetChangeInterest(slot, old->HasChangeInterest(oldSlot));
                h.changedFlags[slot] = 0;
                // The block is only noted here and freed after the whole fill, because descendants
                // still read their poses from it. One whose slot 0 belongs to a transform outside
                // this tree is not noted.
                if (oldSlot == 0 && old->transforms[0] == &t)
                    replaced.push_back(old);
            }
            else
            {
                h.SetLocalTRSAndClassify(slot, t.m_LocalPosition, t.m_LocalRotation, t.m_LocalScale);
                const GameObject* gameObject = t.GetGameObjectPtr();
                h.SetChangeInterest(slot, gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged));
                h.changedFlags[slot] = 1;
            }
            h.pendingChanges[slot] = 0;
            h.parentIndices[slot] = parentSlot;
            h.transforms[slot] = &t;
            t.m_Hierarchy = &h;
            t.m_HierarchyIndex = static_cast<uint32_t>(slot);
            for (Transform* child : t.m_Children)
                if (child != nullptr && child->m_Father == &t)
                    Fill(*child, slot);
            // By now counter has passed all descendants, so the difference is the subtree with its
            // own root: slot 1 and counter 3 give 2.
            h.subtreeSizes[slot] = static_cast<uint32_t>(counter - slot);
        }
    };
    Filler filler{*hierarchy, replaced};
    filler.Fill(*root, -1);
    for (TransformHierarchy* old : replaced)
        TransformHierarchy::Free(old);
}

// Takes the whole block apart, not just the subtree of this transform. The pose of each transform
// goes back into its fields, from which a later BuildHierarchy can start.
void Transform::DissolveHierarchy()
{
    TransformHierarchy* hierarchy = m_Hierarchy;
    if (hierarchy == nullptr)
        return;
    const uint32_t count = hierarchy->subtreeSizes[0];
    int32_t s = 0;
    for (uint32_t k = 0; k < count && s >= 0; ++k, s = hierarchy->nextIndices[s])
    {
        Transform* transform = hierarchy->transforms[s];
        // Must come before the pointer is cleared: with a null m_Hierarchy the sync returns
        // without copying.
        transform->SyncSerializedFromHierarchy();
        transform->m_Hierarchy = nullptr;
        transform->m_HierarchyIndex = kNoHierarchyIndex;
    }
    TransformHierarchy::Free(hierarchy);
}

// Makes room for count more slots in the block of this tree. Growth takes twice the need: with 3
// used, 2 more wanted and a capacity of 4, it asks for 10.
bool Transform::EnsureHierarchyCapacity(uint32_t count)
{
    const TransformAccess access = GetHierarchyAccess();
    if (access.hierarchy == nullptr)
        return false;
    const uint32_t used = access.hierarchy->subtreeSizes[0];
    if (access.hierarchy->capacity < used + count)
        TransformHierarchy::Reallocate(*this, 2 * (used + count));
    // Reads m_Hierarchy afresh instead of access.hierarchy, since Reallocate may have replaced the
    // block. The comparison also tells whether the growth succeeded.
    return m_Hierarchy->capacity >= used + count;
}

void Transform::SyncSerializedFromHierarchy()
{
    if (m_Hierarchy == nullptr)
        return;
    const int32_t slot = static_cast<int32_t>(m_HierarchyIndex);
    m_LocalPosition = m_Hierarchy->GetLocalPosition(slot);
    m_LocalRotation = m_Hierarchy->GetLocalRotation(slot);
    m_LocalScale = m_Hierarchy->GetLocalScale(slot);
}

// In depth-first order the last child's last descendant ends the subtree, so a range inserted
// after this slot becomes the last child. The walk relies on child lists without null entries.
int32_t Transform::GetLastDescendantIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return static_cast<int32_t>(t->m_HierarchyIndex);
}

void Transform::RemoveFromChildrenOf(Transform& father)
{
    RemoveFirst(father.m_Children, this);
}

// --- Tree -----------------------------------------------------------------

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// Answers true for the transform itself as well, which SetParent needs to refuse a transform as
// its own father.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &other)
            return true;
    return false;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

int32_t Transform::CountSubtree() const
{
    // Only children that name this transform as father: a damaged child list
    // may hold a transform twice over or one of its own ancestors.
    int32_t count = 1;
    for (const Transform* child : m_Children)
        if (child != nullptr && child->m_Father == this)
            count += child->CountSubtree();
    return count;
}

// Below a root the scene is looked up at the top of the tree, so moving a root moves the scene of
// everything under it. The answer is null if the root is in no scene.
RuntimeScene* Transform::GetScene() const
{
    if (IsInSceneRootList())
        return m_Scene;
    const Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t->m_Scene;
}

// Works in a fixed order: refuse, announce, save the world pose, get memory, relink the pointers,
// move the slots, restore the pose, notify. Each false return comes before the first pointer
// changes. An unchanged father answers true without sending a message.
bool Transform::SetParent(Transform* newFather, SetParentMode mode)
{
    Transform* const oldFather = m_Father;
    if (newFather == oldFather)
        return true;

    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newFatherObject = newFather != nullptr ? newFather->GetGameObjectPtr() : nullptr;
    GameObject* oldFatherObject = oldFather != nullptr ? oldFather->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (newFatherObject != nullptr && newFatherObject->IsDestroying()))
        return false;
    if ((oldFatherObject != nullptr && oldFatherObject->IsActivating()) ||
        (newFatherObject != nullptr && newFatherObject->IsActivating()))
    {
        LogTransformError("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    // A father from within the moved subtree, or the transform itself, would close the father
    // chain into a loop.
    if (newFather != nullptr && newFather->IsChildOf(*this))
        return false;

    MessageData noParameter;
    SendMessageToSubtree(kOnBeforeTransformParentChanged, noParameter);

    TransformAccess access = GetHierarchyAccess();
    if (access.hierarchy == nullptr || (newFather != nullptr && newFather->GetHierarchyAccess().hierarchy == nullptr))
        return false;

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    RectTransformReparentState rectState{};
    if (mode == KeepWorldPose)
    {
        // Must be read while the slots still hang under the old father, since the same local pose
        // gives another world pose under the new one.
        CalculateGlobalPositionAndRotation(*access.hierarchy, access.index, worldPosition, worldRotation);
        CalculateWorldScaleMatrix(*access.hierarchy, access.index, worldScale);
        SaveBeforeReparent(rectState);
    }

    // Memory first, so that a refusal leaves the hierarchy as it was.
    const uint32_t subtreeSize = access.hierarchy->subtreeSizes[access.index];
    // Within one block the slots are only linked anew, so no extra capacity is needed.
    const bool sameHierarchy = newFather != nullptr && newFather->m_Hierarchy == m_Hierarchy;
    if (newFather != nullptr && !sameHierarchy && !newFather->EnsureHierarchyCapacity(subtreeSize))
        return false;
    TransformHierarchy* fresh = nullptr;
    if (newFather == nullptr)
    {
        fresh = TransformHierarchy::Create(subtreeSize);
        if (fresh == nullptr)
            return false;
    }

    // Has to happen before insertAfter is looked up. If this were still the last child of
    // newFather's last child, the last descendant would lie inside the moved range, and the range
    // would be inserted after itself.
    if (oldFather != nullptr)
        RemoveFromChildrenOf(*oldFather);
    int32_t insertAfter = -1;
    if (newFather != nullptr)
    {
        // Taken before push_back for the same reason: afterwards this transform would itself be
        // the last child.
        insertAfter = newFather->GetLastDescendantIndex();
        newFather->m_Children.push_back(this);
    }
    m_Father = newFather;

    TransformHierarchy& source = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_HierarchyIndex);
    const int32_t lastSlot = source.GetLastInSubtree(slot);
    const int32_t size = static_cast<int32_t>(subtreeSize);
    TransformHierarchy* target = nullptr;
    int32_t first = -1, last = -1;
    if (oldFather != nullptr && newFather != nullptr)
    {
        const int32_t oldFatherSlot = source.parentIndices[slot];
        const int32_t newFatherSlot = static_cast<int32_t>(newFather->m_HierarchyIndex);
        if (sameHierarchy)
        {
            // The subtree keeps its slot numbers here; only its place in the chain changes. The
            // size taken off at the old father is added at the new one, so the total of the block
            // stays the same.
            source.UnlinkRange(slot, lastSlot);
            source.AddToSubtreeSizes(oldFatherSlot, -size);
            source.InsertRangeAfter(insertAfter, slot, lastSlot);
            source.AddToSubtreeSizes(newFatherSlot, size);
            target = &source;
            first = slot;
        }
        else
        {
            target = newFather->m_Hierarchy;
            // The copy comes first, because the source slots are up for reuse once they are on the
            // free list.
            TransformHierarchy::CopySubtreeToFreeSlots(source, slot, *target, first, last);
            source.UnlinkRange(slot, lastSlot);
            source.AddToSubtreeSizes(oldFatherSlot, -size);
            source.PushRangeToFreeList(slot, lastSlot);
            target->InsertRangeAfter(insertAfter, first, last);
            target->AddToSubtreeSizes(newFatherSlot, size);
        }
    }
    else if (oldFather != nullptr)
    {
        // Detached: an exact-size block with the subtree's root in slot 0.
        const int32_t oldFatherSlot = source.parentIndices[slot];
        target = fresh;
        TransformHierarchy::CopySubtreeToFresh(source, slot, *target, first, last);
        source.UnlinkRange(slot, lastSlot);
        source.PushRangeToFreeList(slot, lastSlot);
        source.AddToSubtreeSizes(oldFatherSlot, -size);
    }
    else
    {
        // A root joins another tree; its old block goes.
        target = newFather->m_Hierarchy;
        // The source block held nothing but this tree, so it is freed whole after the copy instead
        // of slot by slot.
        TransformHierarchy::CopySubtreeToFreeSlots(source, slot, *target, first, last);
        target->InsertRangeAfter(insertAfter, first, last);
        target->AddToSubtreeSizes(static_cast<int32_t>(newFather->m_HierarchyIndex), size);
        TransformHierarchy::Free(&source);
    }
    // Nothing between the copy and this call may go through m_Hierarchy: it may still name the
    // source block, which is already freed when a root has joined another tree.
    TransformHierarchy::RebindTransforms(*target, first);

    // On one axis, without rotation or scale: local 2 under a father at 5 is 7 in the world, so
    // under a father at 10 the local value becomes -3. In other modes it stays 2 and the world
    // value becomes 12.
    if (mode == KeepWorldPose)
    {
        SetWorldPositionRotationScale(*m_Hierarchy, static_cast<int32_t>(m_HierarchyIndex), worldPosition,
                                      worldRotation, worldScale);
        RestoreAfterReparent(rectState);
    }

    NotifyHierarchyChange(ChangePosition | ChangeRotation | ChangeScale | ChangeParent);
    if (m_Hierarchy != nullptr)
        m_Hierarchy->SetChangedFlagsOfSubtree(static_cast<int32_t>(m_HierarchyIndex));

    if (oldFather != nullptr)
        if (GameObject* o = oldFather->GetGameObjectPtr())
            o->SendMessage(kOnTransformChildrenChanged);
    if (newFather != nullptr)
        if (GameObject* o = newFather->GetGameObjectPtr())
            o->SendMessage(kOnTransformChildrenChanged);

    if (oldFather == nullptr)
        RemoveTransformFromSceneRoots(*this);
    if (newFather == nullptr && !IsPersistent())
    {
        // oldFather can't be null here, because two null fathers are equal and returned at the
        // top. The detached transform stays in the scene of its old tree; the active scene serves
        // only when that tree has none.
        RuntimeScene* scene = oldFather->GetScene();
        if (scene == nullptr)
            if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
                scene = manager->GetActiveScene();
        if (scene != nullptr)
            AddTransformToSceneRoots(*scene, *this);
    }
    return true;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    if (static_cast<uint32_t>(index) < count && siblings[static_cast<size_t>(index)] == this)
        return;
    // As unsigned, a negative index is huge, so it ends in the last place like one past the end.
    // With siblings A, B, C, moving A to 2 gives B, C, A.
    const size_t position =
        static_cast<uint32_t>(index) > static_cast<uint32_t>(count - 1) ? count - 1 : static_cast<size_t>(index);
    RemoveFirst(siblings, this);
    Transform* self = this;
    siblings.insert(siblings.begin() + position, &self, &self + 1);

    // The slot chain has to follow the child list, or GetLastDescendantIndex would name the wrong
    // slot for later insertions. Subtree sizes stay, since the father does not change.
    if (m_Hierarchy != nullptr && m_Father->m_Hierarchy == m_Hierarchy)
    {
        const int32_t slot = static_cast<int32_t>(m_HierarchyIndex);
        const int32_t last = m_Hierarchy->GetLastInSubtree(slot);
        m_Hierarchy->UnlinkRange(slot, last);
        // Looks at the list as already reordered: the range goes behind everything under the
        // sibling now before it, or right behind the father's own slot at position 0.
        const int32_t after = position == 0 ? static_cast<int32_t>(m_Father->m_HierarchyIndex)
                                            : siblings[position - 1]->GetLastDescendantIndex();
        m_Hierarchy->InsertRangeAfter(after, slot, last);
    }
    if (notify)
        NotifyHierarchyChange(ChangeSiblingOrder);
}

// Does less than SetParent with null: it allocates no new block, adds the transform to no scene
// and sends only the message to the father.
void Transform::RemoveFromParent()
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    RemoveFromChildrenOf(*father);
    m_Father = nullptr;
    if (m_Hierarchy != nullptr)
    {
        const int32_t slot = static_cast<int32_t>(m_HierarchyIndex);
        const int32_t last = m_Hierarchy->GetLastInSubtree(slot);
        // Size and father slot are read before the range goes to the free list, while the slots
        // still hold their values.
        const int32_t size = static_cast<int32_t>(m_Hierarchy->subtreeSizes[slot]);
        const int32_t fatherSlot = m_Hierarchy->parentIndices[slot];
        m_Hierarchy->UnlinkRange(slot, last);
        m_Hierarchy->PushRangeToFreeList(slot, last);
        m_Hierarchy->AddToSubtreeSizes(fatherSlot, -size);
    }
    if (GameObject* fatherObject = father->GetGameObjectPtr())
        fatherObject->SendMessage(kOnTransformChildrenChanged);
}

// --- Lookup ---------------------------------------------------------------

Transform* Transform::Find(const char* path)
{
    // A null path counts as an empty one and gives this transform.
    return FindRelative(*this, path != nullptr ? std::string_view(path) : std::string_view(), false);
}

// The leading '/' may be left out; the first name may then be that of an object that has a father.
Transform* FindTransformByAbsolutePath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    return FindAbsolute(path);
}

// Joins the names from below ancestor down to this transform. For Hand under Arm under Root,
// ancestor Root gives "Arm/Hand", which Find resolves from Root if sibling names are unique; null
// gives "Root/Arm/Hand". An ancestor that is not above this transform acts like null.
std::string Transform::CalculatePath(const Transform* ancestor) const
{
    if (this == ancestor)
        return std::string();
    std::string path = GameObjectName(*this);
    for (const Transform* t = m_Father; t != nullptr && t != ancestor; t = t->m_Father)
        path = std::string(GameObjectName(*t)) + "/" + path;
    return path;
}

// --- Load-time repair -----------------------------------------------------

void Transform::CheckConsistency()
{
    // A father chain that loops (damaged data) would send every walk up the
    // hierarchy round for ever, and the component's own repair may already
    // wake this transform: it becomes a root first. A loop that passes here
    // is cut here; one above is cut by its own members' checks.
    // Two walkers at one and two steps meet only inside a loop; this runs for
    // every loaded transform, so it allocates nothing.
    const Transform* slow = m_Father;
    // With a father chain A, B, A, both start at A. After one step slow is at B and fast at A
    // again; after the second both are at A, and the loop is found. A chain that ends brings fast
    // to null instead.
    const Transform* fast = m_Father;
    while (fast != nullptr && fast->m_Father != nullptr)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
        {
            // One round of the loop, starting where the walkers met, tells whether this transform
            // is part of it. That only selects the message; the father link is cut in both cases.
            bool throughHere = false;
            const Transform* t = slow;
            do
            {
                throughHere = throughHere || t == this;
                t = t->m_Father;
            } while (t != slow);
            LogTransformError(throughHere ? "CheckConsistency: Transform parent chain loops back to it; made a root"
                                          : "CheckConsistency: Transform parent chain loops above it; made a root",
                              GetInstanceID());
            m_Father = nullptr;
            break;
        }
    }

    Component::CheckConsistency();

    // Non-finite numbers go first: a NaN length would fail the test below and spread through the
    // division to the whole rotation.
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                         &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        if (!IsFinite(*value))
            *value = 0.0f;

    // Stored rotations need not have unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). One that is
    // nearly zero, perhaps because its parts were just cleared, has no direction to keep and
    // becomes the identity.
    const float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf::Identity();
    else
        m_LocalRotation = m_LocalRotation / length;

    // Makes the link hold from both sides when only the child's side was stored.
    if (m_Father != nullptr && !Contains(m_Father->m_Children, this))
        m_Father->m_Children.push_back(this);

    // Afterwards the list has no null, no repeated child and none that names another father, as
    // the walks over it expect. An index moves on only when nothing was erased at it, since
    // erasing brings the next entry into its place.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            LogTransformError("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The child's own father reference decides; this list gives way.
        if (child->m_Father != this)
        {
            LogTransformError("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool repeated = false;
        // The first entry keeps its place among the siblings: A, B, A, A becomes A, B, with one
        // message for A however often it was repeated.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                repeated = true;
            }
            else
            {
                ++j;
            }
        }
        if (repeated)
            LogTransformError("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

// --- Merging two transforms of one game object ----------------------------

void GameObject::MergeTransforms(Transform& from, Transform& to, bool withPose)
{
    // The block has the current pose when there is one. It is copied out now, before the block is
    // dissolved and while its slot is still valid.
    Vector3f position = from.m_LocalPosition;
    Quaternionf rotation = from.m_LocalRotation;
    Vector3f scale = from.m_LocalScale;
    if (from.m_Hierarchy != nullptr)
    {
        const int32_t slot = static_cast<int32_t>(from.m_HierarchyIndex);
        position = from.m_Hierarchy->GetLocalPosition(slot);
        rotation = from.m_Hierarchy->GetLocalRotation(slot);
        scale = from.m_Hierarchy->GetLocalScale(slot);
    }

    // Remembered while from still hangs in its tree; from.m_Father is cleared further down, and
    // the final check needs the old root.
    Transform* const fromRoot = &from.GetRoot();
    const bool dissolved = from.m_Hierarchy != nullptr;
    from.DissolveHierarchy();

    // Has to run before from loses its father, because GetScene climbs to the root to find the
    // scene.
    RuntimeScene* fromScene = from.GetScene();
    if (fromScene != nullptr && fromScene != to.GetScene())
    {
        RemoveTransformFromSceneRoots(to);
        if (to.m_Father == nullptr)
            AddTransformToSceneRoots(*fromScene, to);
    }

    if (Transform* father = from.m_Father)
    {
        if (to.m_Father == nullptr)
        {
            RemoveTransformFromSceneRoots(to);
            // Overwriting the entry in place lets to inherit from's position among the siblings.
            for (Transform*& sibling : father->m_Children)
                if (sibling == &from)
                    sibling = &to;
            to.m_Father = father;
        }
        else
        {
            from.RemoveFromChildrenOf(*father);
        }
        from.m_Father = nullptr;
    }

    for (Transform* child : from.m_Children)
    {
        // Children already listed under to are passed over, so the merged list gets no second
        // entry for them.
        if (child == nullptr || child == &to || Contains(to.m_Children, child))
            continue;
        child->m_Father = &to;
        to.m_Children.push_back(child);
    }
    from.m_Children = Transform::TransformComList(from.GetMemoryLabel());

    // Builds one block for the whole tree to now belongs to. Transforms whose block was dissolved
    // come back with the poses saved in their fields, the others with those of their old block.
    to.BuildHierarchy();
    // A tree that lost from without gaining to would be left without a block.
    if (dissolved && fromRoot != &from && &fromRoot->GetRoot() == fromRoot && &to.GetRoot() != fromRoot)
        fromRoot->BuildHierarchy();

    if (withPose)
    {
        // Fields and slot are both set, so a later sync from the block brings back the same pose.
        to.m_LocalPosition = position;
        to.m_LocalRotation = rotation;
        to.m_LocalScale = scale;
        if (to.m_Hierarchy != nullptr)
            to.m_Hierarchy->SetLocalTRSAndClassify(static_cast<int32_t>(to.m_HierarchyIndex), position, rotation,
                                                   scale);
        to.SetRectPositionWithoutNotification(position.x, position.y);
    }
}

namespace
{
// The flags the pose fields and the father reference are stored with.
constexpr uint32_t kPoseMetaFlags = 0x800;
constexpr uint32_t kFatherReferenceMetaFlags = 0x10001;
} // namespace

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        // Pose changes may have gone to the block alone, so the fields are refreshed before they
        // are written.
        if (m_Hierarchy != nullptr)
            SyncSerializedFromHierarchy();
    }
    TRANSFER_WITH_FLAGS(m_LocalRotation, kPoseMetaFlags);
    TRANSFER_WITH_FLAGS(m_LocalPosition, kPoseMetaFlags);
    TRANSFER_WITH_FLAGS(m_LocalScale, kPoseMetaFlags);
    // Cloning links the copies itself.
    if (transfer.IsSkippingGameObjectReference())
        return;
    const bool loadingThread = transfer.IsOnLoadingThread();
    // The list holds plain pointers while references are transferred as PPtr, so it passes through
    // a temporary.
    std::vector<PPtr<Transform>> children(m_Children.begin(), m_Children.end());
    transfer.Transfer(children, "m_Children", kMetaGameObjectReference);
    // Transfers that bring no references back leave m_Children as it is.
    if (StoresReferencesBack(transfer))
    {
        // Unresolved children stay as null entries for CheckConsistency to report.
        m_Children.resize_uninitialized(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i] = ResolveTransferredReference(children[i], transfer, loadingThread);
    }
    TransferPointer(m_Father, "m_Father", kFatherReferenceMetaFlags, transfer, loadingThread);
}

KAVEL_IMPLEMENT_SERIALIZE(Transform)
// Derived classes (RectTransform) start their transfers with this one.
KAVEL_INSTANTIATE_TRANSFER(Transform)
