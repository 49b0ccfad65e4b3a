/*
 * Keeps a game object's component list, effective active state, message mask and active-list
 * membership in step with one another. Adding or removing a component sets or clears its back
 * reference and rebuilds the mask. Activation walks the transform hierarchy: components that go
 * inactive are deactivated during the walk, those that become active are queued and awakened after
 * it. Active objects are linked into one of two global lists, chosen by whether the tag is zero,
 * which exist between InitializeClass and CleanupClass. After loading, CheckConsistency repairs
 * the list in ordered passes that end with one transform at entry 0.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/PointerTransfer.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Transform.h"

#include <string>
#include <utility>
#include <vector>

KAVEL_IMPLEMENT_CLASS(GameObject)

namespace
{
constexpr int32_t kTransformClassID = 4;
// Class 17 entries that cannot be loaded are dropped without a message.
constexpr int32_t kSilentlyDroppedClassID = 17;
// Hide flags given to a component that another game object claims.
constexpr int32_t kHideFlagsOfForeignComponent = 61;

// Two circular lists, indexed by ActiveGameObjectList. The heads are sentinels without an owner,
// and an empty list is a head linked to itself.
struct ActiveGameObjectLists
{
    GameObjectListNode heads[2];
};

// Created and freed by the class callbacks; main thread only.
ActiveGameObjectLists* g_ActiveLists = nullptr;

bool IsTransformClass(int32_t classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

// A null component yields 0, so the duplicate pass of CheckConsistency treats several null entries
// as the same component.
InstanceID ComponentID(const ComponentPair& entry)
{
    return entry.component != nullptr ? entry.component->GetInstanceID() : 0;
}

void LogGameObjectError(const std::string& text, const GameObject& gameObject)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, gameObject.GetInstanceID());
}

// Gives null both when there is no handler and when it is not resolved yet, so callers need a
// single test.
MessageHandler* ResolvedMessageHandler()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    return handler != nullptr && handler->IsResolved() ? handler : nullptr;
}
} // namespace

// The cached state starts as unknown rather than inactive, which lets RefreshActiveAfterReparent
// skip an object whose effective state has not been computed.
GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_IsActiveCached(kActiveStateUnknown), m_IsDestroying(false), m_IsActivating(false), m_SupportedMessages(0)
{
    m_Name.CreateEmpty();
    // The lists link nodes, so a walk gets from a node back to its game object through owner.
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject() = default;

void GameObject::InitializeClass()
{
    // A repeated call keeps the existing lists and the objects linked in them.
    if (g_ActiveLists != nullptr)
        return;
    g_ActiveLists = KavelNew<ActiveGameObjectLists>(kMemBaseObject);
    // Without memory the lists stay absent, and JoinActiveList then does nothing.
    if (g_ActiveLists == nullptr)
        return;
    for (GameObjectListNode& head : g_ActiveLists->heads)
    {
        // Self-linked heads spare JoinActiveList and LeaveActiveList a special case for the empty
        // list.
        head.prev = &head;
        head.next = &head;
        head.owner = nullptr;
    }
}

void GameObject::CleanupClass()
{
    if (g_ActiveLists != nullptr)
    {
        // Game objects that outlive the lists must not point into them.
        for (GameObjectListNode& head : g_ActiveLists->heads)
        {
            while (head.next != &head)
            {
                // Both links end up null, the state LeaveActiveList leaves too, so a later leave
                // finds nothing to unlink. The head's prev goes stale here, which does not matter
                // because the heads are freed right after.
                GameObjectListNode* node = head.next;
                head.next = node->next;
                node->prev = nullptr;
                node->next = nullptr;
            }
        }
        KavelDelete(g_ActiveLists, kMemBaseObject);
        g_ActiveLists = nullptr;
    }
    MessageHandler::Cleanup();
}

// Null when the lists do not exist or the value names neither of them. A walk starts at the head's
// next and ends on coming back to the head.
const GameObjectListNode* GameObject::GetActiveGameObjectListHead(ActiveGameObjectList list)
{
    if (g_ActiveLists == nullptr || (list != kTaggedActiveGameObjects && list != kUntaggedActiveGameObjects))
        return nullptr;
    return &g_ActiveLists->heads[list];
}

// Appends at the tail, so a list runs in order of joining. The tag at the time of the call picks
// the list, hence a tag change has to leave and join again. An object that is already linked stays
// where it is.
void GameObject::JoinActiveList()
{
    if (m_ActiveListNode.IsInList() || g_ActiveLists == nullptr)
        return;
    GameObjectListNode& head = g_ActiveLists->heads[m_Tag != 0 ? kTaggedActiveGameObjects : kUntaggedActiveGameObjects];
    m_ActiveListNode.prev = head.prev;
    m_ActiveListNode.next = &head;
    // The old tail must be linked on before head.prev is overwritten, since head.prev is the way
    // to reach it.
    head.prev->next = &m_ActiveListNode;
    head.prev = &m_ActiveListNode;
}

// Works from the neighbours alone and does not look at the tag, so SetTag may store the new tag
// before calling it.
void GameObject::LeaveActiveList()
{
    if (!m_ActiveListNode.IsInList())
        return;
    m_ActiveListNode.prev->next = m_ActiveListNode.next;
    m_ActiveListNode.next->prev = m_ActiveListNode.prev;
    m_ActiveListNode.prev = nullptr;
    m_ActiveListNode.next = nullptr;
}

void GameObject::CleanupBeforeDestroy()
{
    // Unlinked before the base cleanup, so the global list does not keep a node inside an object
    // that is going away.
    LeaveActiveList();
    EditorExtension::CleanupBeforeDestroy();
}

void GameObject::AwakeAfterLoad(int32_t awakeMode)
{
    EditorExtension::AwakeAfterLoad(awakeMode);
    // Loading fills the component list without going through AddComponentInternal, so the mask is
    // rebuilt here.
    UpdateMessageMask();
    if (IsActiveInHierarchy())
        JoinActiveList();
    else
        LeaveActiveList();
}

// Resets the layer and tag and leaves the name, active flag and components as they are.
void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

const char* GameObject::GetName() const
{
    const char* name = m_Name.c_str();
    return name != nullptr ? name : "";
}

void GameObject::SetName(const char* name)
{
    // Null is stored as an empty name.
    m_Name.Create(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int32_t flags)
{
    Object::SetHideFlags(flags);
    // The qualified call bypasses virtual dispatch, so an override of SetHideFlags in a component
    // class does not run for flags handed down from the game object.
    for (const ComponentPair& entry : m_Component)
        if (entry.component != nullptr)
            entry.component->Object::SetHideFlags(flags);
}

// --- Component queries ----------------------------------------------------

Component* GameObject::QueryComponentExactClassID(int32_t classID) const
{
    // Compares the class ids stored in the entries, not the components' own. AddComponentEntry
    // records them and the third pass of CheckConsistency refreshes them.
    for (const ComponentPair& entry : m_Component)
        if (entry.classID == classID)
            return entry.component;
    return nullptr;
}

Component* GameObject::QueryComponentDerivedFrom(int32_t classID) const
{
    // The first match in list order wins, so entry order matters when several components derive
    // from the class.
    for (const ComponentPair& entry : m_Component)
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            return entry.component;
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    // After CheckConsistency the transform normally sits at entry 0, where this search ends at
    // once.
    for (const ComponentPair& entry : m_Component)
        if (IsTransformClass(entry.classID))
            return static_cast<Transform*>(entry.component);
    return nullptr;
}

int32_t GameObject::CountComponentsDerivedFrom(int32_t classID) const
{
    int32_t count = 0;
    for (const ComponentPair& entry : m_Component)
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            ++count;
    return count;
}

Component* GameObject::FindConflictingComponent(const dynamic_array<int32_t>& conflictingClasses) const
{
    // Entries form the outer loop, so the result is the earliest component that conflicts with any
    // of the classes, whatever the order of the class list.
    for (const ComponentPair& entry : m_Component)
        for (int32_t conflicting : conflictingClasses)
            if (Object::IsDerivedFromClassID(entry.classID, conflicting))
                return entry.component;
    return nullptr;
}

Component* GameObject::FindAncestorComponentOfExactClass(int32_t classID) const
{
    // The search starts with this object itself and ends at the first one without a transform, a
    // parent or a parent's game object.
    for (const GameObject* gameObject = this; gameObject != nullptr;)
    {
        if (Component* found = gameObject->QueryComponentExactClassID(classID))
            return found;
        const Transform* transform = gameObject->QueryTransform();
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        gameObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

// The -1 for a component that is not listed may be passed on to RemoveComponentAtIndex, which
// ignores it.
int32_t GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int32_t>(i);
    return -1;
}

// --- List changes ---------------------------------------------------------

void GameObject::AddComponentEntry(Component* component)
{
    m_Component.push_back(ComponentPair{component->GetClassIDFromFlags(), component});
    component->SetGameObjectInternal(this);
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    // The entry, back reference, hide flags and mask are in place before the component awakes, so
    // its awake code already finds a complete game object.
    AddComponentEntry(component);
    component->Object::SetHideFlags(GetHideFlags());
    UpdateMessageMask();
    // The mode for an active object is the one ActivateAwakeRecursively passes for components it
    // awakens.
    component->AwakeAfterLoad(IsActiveInHierarchy() ? 8 : 0);
}

// Detaches the component without destroying it; its lifetime stays the caller's business. An index
// out of range is ignored.
void GameObject::RemoveComponentAtIndex(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return;
    // The pointer is saved first because the entry is gone after the erase.
    Component* component = m_Component[static_cast<size_t>(index)].component;
    EraseComponentEntry(index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data;
    data.SetPointer(component, Component::kClassID);
    // The removed component has already left the list, so the message goes to the remaining ones
    // and carries the removed one as its data.
    SendMessage(kOnDidRemoveComponent, data);
    UpdateMessageMask();
}

// Combines the masks of the components with a bitwise or. With masks 01 and 10 the result is 11;
// once the second component is gone it becomes 01, and the remaining component is told because the
// value changed.
void GameObject::UpdateMessageMask()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    // An object being destroyed keeps an empty mask, and its components get no notice of it.
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (const ComponentPair& entry : m_Component)
        if (entry.component != nullptr)
            mask |= entry.component->GetMessageMask();
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    // By index with the size read afresh, since a callback that grew the list would invalidate the
    // iterators of a range loop.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->MessageMaskChanged(mask);
}

// --- Properties -----------------------------------------------------------

void GameObject::SetLayer(int32_t layer)
{
    // The unsigned cast lets one comparison refuse negative layers too: -1 turns into 4294967295.
    // A refused layer leaves the old one in place.
    if (static_cast<uint32_t>(layer) >= kLayerCount)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, "",
                   __LINE__, kLogModeError);
        return;
    }
    m_Layer = static_cast<uint32_t>(layer);
    SendMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (IsActiveInHierarchy())
    {
        // To the tail of the list that matches the new tag.
        LeaveActiveList();
        JoinActiveList();
    }
    // Tag and layer changes share this message and it carries no data, so a handler cannot tell
    // from it which of them changed.
    SendMessage(kOnLayersChanged);
}

// Components and hide flags are not copied. The cached state is reset because the clone's
// effective state depends on its own parent, not on the source's.
void GameObject::CopySettingsForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_IsActiveCached = kActiveStateUnknown;
    target.m_Name = source.m_Name;
}

// --- Activation -----------------------------------------------------------

bool GameObject::ComputeActiveInHierarchy() const
{
    // A persistent object counts as inactive whatever its own flag says.
    bool active = m_IsActive && !IsPersistent();
    if (active)
    {
        const Transform* transform = QueryTransform();
        const Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
        const GameObject* fatherObject = father != nullptr ? father->GetGameObjectPtr() : nullptr;
        // Asking the father recurses up the hierarchy, so one inactive ancestor is enough: an
        // object whose own flag is set still gets 0 under an inactive father.
        if (fatherObject != nullptr)
            active = fatherObject->IsActiveInHierarchy();
    }
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    // Under an inactive parent this stores the flag and little else: the walk finds the state
    // inactive before and after, so no component awakes until the parent is activated.
    m_IsActive = true;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(int32_t operation)
{
    if (IsActiveInHierarchy())
    {
        // The flag is cleared before the walk, which recomputes the state from it and compares the
        // result with the cached one.
        m_IsActive = false;
        ActivateAwakeRecursively(operation);
    }
    else
    {
        // The object is already inactive in effect, so no component needs telling. The stored flag
        // keeps it inactive when its parent is activated later.
        m_IsActive = false;
    }
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

// A new parent can change the effective state although the object's own flag stays the same. The
// walk needs the cached old state to notice that, so an unknown one is left for the next query.
void GameObject::RefreshActiveAfterReparent()
{
    if (m_IsActiveCached != kActiveStateUnknown)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::ActivateAwakeRecursively(int32_t operation)
{
    AwakeQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    // Awakening waits until the whole subtree has its new states and list membership, so awake
    // code does not see a half-activated hierarchy.
    queue.AwakeAll(8);
}

void GameObject::ActivateAwakeRecursivelyInternal(int32_t operation, AwakeQueue& queue)
{
    // Guards against a component callback that toggles the object again during the walk. The early
    // return leaves the flag set, because it belongs to the outer call, which clears it at its
    // end.
    if (m_IsActivating)
    {
        LogGameObjectError("GameObject is already being activated or deactivated.", *this);
        return;
    }
    m_IsActivating = true;

    // Stays true when no earlier state is known, so the components are then brought to the
    // computed state in any case.
    bool changed = true;
    bool active;
    if (m_IsActiveCached != kActiveStateUnknown)
    {
        // The old state must be read before the reset, and the reset is what forces a new
        // computation.
        const bool wasActive = m_IsActiveCached != 0;
        m_IsActiveCached = kActiveStateUnknown;
        active = IsActiveInHierarchy();
        changed = wasActive != active;
    }
    else
    {
        active = IsActiveInHierarchy();
    }

    // Children first: deactivation runs bottom-up.
    if (Transform* transform = QueryTransform())
    {
        // This object's state is already recomputed, so a child derives its own from the new
        // value. Children are visited even when nothing changed here; a child whose own flag is
        // off stays inactive under an activated parent, and its components are left alone.
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                // The back reference is renewed before queueing, so the component knows its game
                // object when it awakes.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                // Deactivation runs at once rather than through the queue, while the object is
                // still in its active list.
                component->Deactivate(operation);
            }
        }
    }

    if (active)
        JoinActiveList();
    else
        LeaveActiveList();
    m_IsActivating = false;
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components prepare, so any mask update they trigger yields an empty mask.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->PrepareForDestroy();
}

// --- Messages -------------------------------------------------------------

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // Before the dispatch table exists no class handles anything.
    const MessageHandler* handler = ResolvedMessageHandler();
    if (handler == nullptr)
        return;
    // By index with the size read on each step, because handlers may change the list. A component
    // that a handler appends receives this message as well.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        const int32_t classID = component->GetClassIDFromFlags();
        // The class id comes from the component itself, so dispatch does not depend on the id
        // stored in the entry.
        if (handler->HasMessageCallback(classID, message.messageID))
            handler->HandleMessage(component, classID, message.messageID, data);
    }
}

void GameObject::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler* handler = ResolvedMessageHandler();
    if (handler == nullptr)
        return false;
    // Stops at the first component that would handle the message; before the dispatch table is
    // resolved the answer is false.
    for (const ComponentPair& entry : m_Component)
        if (entry.component != nullptr &&
            handler->WillHandleMessage(entry.component, entry.component->GetClassIDFromFlags(), message.messageID))
            return true;
    return false;
}

// The handler must exist by the time of this call. SendMessage and WillHandleMessage go through
// ResolvedMessageHandler, which allows for its absence.
MessageHandler& GameObject::GetMessageHandlers()
{
    return *GetMessageHandlerPtr();
}

void GameObject::RegisterMessageHandler(int32_t classID, const MessageIdentifier& message, MessageCallback handler,
                                        int32_t parameterType)
{
    MessageHandler::RegisterMessageHandler(classID, message, handler, parameterType);
}

void GameObject::RegisterAllMessagesHandler(int32_t classID, MessageCallback fallback,
                                            CanHandleMessageCallback canHandle)
{
    MessageHandler::RegisterAllMessagesHandler(classID, fallback, canHandle);
}

// --- Load-time repair -----------------------------------------------------

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();

    // 1. The same component listed more than once keeps its first entry.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const InstanceID id = ComponentID(m_Component[i]);
        // After an erase the next entry slides to j, so j stays put. With ids 7, 9, 7, 7 and i at
        // 0, entry 2 is erased twice and 7, 9 remain.
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (ComponentID(m_Component[j]) != id)
            {
                ++j;
                continue;
            }
            LogGameObjectError(
                FormatString("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                             "GameObject", GetName(), Object::ClassIDToString(m_Component[i].classID)),
                *this);
            EraseComponentEntry(static_cast<int32_t>(j));
        }
    }

    // 2. Components that are neither in memory nor loadable.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair entry = m_Component[i];
        const InstanceID id = ComponentID(entry);
        if (Object::IsObjectAvailable(id))
        {
            ++i;
            continue;
        }
        // For this class the object behind the id is destroyed without a message; for others the
        // loss is logged. The entry goes in both cases.
        if (entry.classID == kSilentlyDroppedClassID)
            DestroyObjectByInstanceID(id);
        else
            LogGameObjectError(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                            Object::ClassIDToString(entry.classID)),
                               *this);
        EraseComponentEntry(static_cast<int32_t>(i));
    }

    // 3. The entries' class ids follow their components.
    for (ComponentPair& entry : m_Component)
        if (entry.component != nullptr)
            entry.classID = entry.component->GetClassIDFromFlags();

    // 4. Ownership.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair entry = m_Component[i];
        if (entry.component == nullptr)
        {
            LogGameObjectError(
                FormatString("Failed to load component (%s)! Removing it!", Object::ClassIDToString(entry.classID)),
                *this);
            EraseComponentEntry(static_cast<int32_t>(i));
            continue;
        }
        GameObject* owner = entry.component->GetGameObjectPtr();
        if (owner == this)
        {
            ++i;
            continue;
        }
        if (owner != nullptr)
        {
            LogGameObjectError(
                FormatString("Failed to load component (%s)! Removing it!", entry.component->GetClassName()), *this);
            // The component stays with the game object it refers to; it gets these flags and just
            // the entry here is dropped.
            entry.component->SetHideFlags(kHideFlagsOfForeignComponent);
            EraseComponentEntry(static_cast<int32_t>(i));
            continue;
        }
        // A component without an owner is adopted, since no other game object has a claim on it.
        entry.component->SetGameObjectInternal(this);
        LogGameObjectError(
            FormatString("Component (%s) has a broken GameObject reference. Fixing!", entry.component->GetClassName()),
            *this);
        ++i;
    }

    // 5. Exactly one transform, at entry 0.
    if (EnsureUniqueTransformCountingFound(false, false) > 1)
    {
        // For a persistent object the call above stopped at the second transform, before merging
        // or moving anything, so this branch reports a state that still exists. Otherwise the
        // merge is already done.
        if (IsPersistent())
            LogGameObjectError(
                "Prefab has multiple Transform components! Removing them automatically would not be safe.", *this);
        else
            LogGameObjectError("GameObject has multiple Transform components! Merged into single one.", *this);
    }
}

// True when exactly one transform was there to begin with. A repaired object, with none or several
// found, gives false even though it has one transform afterwards.
bool GameObject::EnsureUniqueTransform(bool preferNewer, bool force)
{
    return EnsureUniqueTransformCountingFound(preferNewer, force) == 1;
}

// Returns how many transforms were met, not how many remain. Without preferNewer a RectTransform
// wins over a plain Transform in either order; with it the later of two different classes wins.
// Transforms of the same class merge into the earlier one. For a persistent object, unless forced,
// the count stops at 2 and the list is unchanged.
int32_t GameObject::EnsureUniqueTransformCountingFound(bool preferNewer, bool force)
{
    Transform* kept = nullptr;
    // The choice between classes is made once; transforms met after that merge into the kept one.
    // For Transform, RectTransform, Transform the second replaces the first, the third merges into
    // it, and 3 is returned.
    bool mergedDifferentClasses = false;
    int32_t found = 0;
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair entry = m_Component[i];
        if (!IsTransformClass(entry.classID) || entry.component == nullptr)
        {
            ++i;
            continue;
        }
        ++found;
        Transform* other = static_cast<Transform*>(entry.component);
        if (kept == nullptr)
        {
            kept = other;
            ++i;
            continue;
        }
        // Merging would not be safe on an asset.
        if (IsPersistent() && !force)
            return found;

        if (other->GetClassIDFromFlags() == kept->GetClassIDFromFlags() || mergedDifferentClasses)
        {
            // The order matters: the merge still reads the other transform, and its entry must
            // leave the list before the object is destroyed, or the list would hold a dangling
            // pointer.
            MergeTransforms(*other, *kept, false);
            EraseComponentEntry(static_cast<int32_t>(i));
            DestroySingleObject(other);
            continue;
        }
        mergedDifferentClasses = true;
        if (kept->GetClassIDFromFlags() == kRectTransformClassID && !preferNewer)
        {
            MergeTransforms(*other, *kept, true);
            EraseComponentEntry(static_cast<int32_t>(i));
            DestroySingleObject(other);
            continue;
        }
        MergeTransforms(*kept, *other, true);
        // Looked up afresh, since other components may lie between the two transforms.
        const int32_t keptIndex = GetComponentIndex(kept);
        EraseComponentEntry(keptIndex);
        DestroySingleObject(kept);
        kept = other;
        // The kept entry lay before i, so the entry after other is now at i.
    }

    if (kept == nullptr)
    {
        LogGameObjectError("Transform component could not be found on game object. Adding one!", *this);
        // With a null error string the reason for a refusal is lost. The count stays 0 even when
        // the transform is added.
        kept = static_cast<Transform*>(AddComponent(*this, kTransformClassID, nullptr, nullptr));
        if (kept == nullptr)
            return found;
    }

    const int32_t keptIndex = GetComponentIndex(kept);
    if (keptIndex > 0)
    {
        // Copied by value because the erase shifts the entries. The others keep their relative
        // order: A, T, B becomes T, A, B.
        const ComponentPair entry = m_Component[static_cast<size_t>(keptIndex)];
        EraseComponentEntry(keptIndex);
        m_Component.insert(m_Component.begin(), &entry, &entry + 1);
    }
    return found;
}

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // When the transfer skips these references the component list stays as it is.
    if (!transfer.IsSkippingGameObjectReference())
    {
        // The list holds raw pointers, so it travels as pairs of class id and PPtr, and reading
        // replaces the contents of this temporary vector.
        std::vector<std::pair<int32_t, PPtr<Component>>> entries;
        entries.reserve(m_Component.size());
        for (const ComponentPair& entry : m_Component)
            entries.emplace_back(entry.classID, PPtr<Component>(entry.component));
        transfer.Transfer(entries, "m_Component", kMetaGameObjectReference);
        if (StoresReferencesBack(transfer))
        {
            // File-local references read on the loading thread resolve without loading.
            const bool loadingThread = transfer.NeedsInstanceIDRemapping() && transfer.IsOnLoadingThread();
            // The new slots hold no valid values until the loop below has filled them, so nothing
            // may read the list in between.
            m_Component.resize_uninitialized(entries.size());
            for (size_t i = 0; i < entries.size(); ++i)
                m_Component[i] = ComponentPair{entries[i].first,
                                               ResolveTransferredReference(entries[i].second, transfer, loadingThread)};
        }
    }
    TRANSFER(m_Layer);
    std::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        m_Name.Create(name.c_str(), kMemString);
    TRANSFER(m_Tag);
    TRANSFER(m_IsActive);
    // Older data kept no active flag on assets.
    if constexpr (TransferFunction::IsReading())
    {
        // The flag matters for clones: a persistent object counts as inactive anyway, but
        // CopySettingsForClone hands its flag on to the copy.
        if (transfer.IsStoredVersionAtMost(3) && IsPersistent())
            m_IsActive = true;
    }
}

KAVEL_IMPLEMENT_SERIALIZE(GameObject)
