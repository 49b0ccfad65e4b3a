#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class AwakeQueue;
class Component;
class GameObject;
class Transform;

// One entry of a game object's component list. The class id is kept in step
// with the component.
struct ComponentPair
{
    int32_t classID;
    Component* component;
};

// The link of a game object in one of the two lists of active game objects.
// A list is circular through a head node whose owner is null; an unlinked
// node has both pointers null.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
};

enum ActiveGameObjectList : int32_t
{
    // Active game objects whose tag is not 0 ("Untagged").
    kTaggedActiveGameObjects = 0,
    kUntaggedActiveGameObjects = 1,
};

// Why components are deactivated; handed through to Component::Deactivate.
enum DeactivateOperation : int32_t
{
    kNormalDeactivate = 0,
    kWillDestroySingleComponentDeactivate = 1,
    kWillDestroyGameObjectDeactivate = 2,
};

// The mask bit of a component that handles "OnTransformChanged".
constexpr uint32_t kTransformChangedMessageMask = 8;

// A named scene object with an ordered list of components, a layer, a tag
// and an active flag. Main thread only; reading may run on the loading thread.
class GameObject : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)
    // Version 4: "m_Component" (class id and reference per entry, left out
    // under kTransferSkipGameObjectReference), "m_Layer", "m_Name", "m_Tag",
    // "m_IsActive". Read references become the entries' pointers at once.
    KAVEL_DECLARE_SERIALIZE(GameObject)

public:
    static constexpr uint8_t kActiveStateUnknown = 255;
    static constexpr uint32_t kLayerCount = 32;

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    // Leaves the active list, so that no list keeps a destroyed game object.
    void CleanupBeforeDestroy() override;
    // Updates the message mask, then the active-list membership.
    void AwakeAfterLoad(int32_t awakeMode) override;
    // The load-time repair of the component list.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Also sets the hide flags of every component.
    void SetHideFlags(int32_t flags) override;

    // Class callbacks: create and free the two active lists (cleanup also
    // frees the message tables).
    static void InitializeClass();
    static void CleanupClass();

    // --- Components -------------------------------------------------------
    int32_t GetComponentCount() const { return static_cast<int32_t>(m_Component.size()); }
    Component& GetComponentAtIndex(int32_t index) const { return *m_Component[static_cast<size_t>(index)].component; }
    Component* GetComponentPtrAtIndex(int32_t index) const { return m_Component[static_cast<size_t>(index)].component; }
    int32_t GetComponentClassIDAtIndex(int32_t index) const { return m_Component[static_cast<size_t>(index)].classID; }
    // The list itself, for loading and cloning, which fill it directly.
    dynamic_array<ComponentPair>& GetComponentContainer() { return m_Component; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component; }

    // Queries are linear over the list in order and return the first match.
    Component* QueryComponentExactClassID(int32_t classID) const;
    Component* QueryComponentDerivedFrom(int32_t classID) const;
    // The first entry of class Transform or RectTransform.
    Transform* QueryTransform() const;
    int32_t CountComponentsDerivedFrom(int32_t classID) const;
    // The first component derived from one of the classes, or null.
    Component* FindConflictingComponent(const dynamic_array<int32_t>& conflictingClasses) const;
    // The first component of exactly the class here or on the game object of
    // any parent transform, nearest first.
    Component* FindAncestorComponentOfExactClass(int32_t classID) const;
    // -1 when the component is not in the list.
    int32_t GetComponentIndex(const Component* component) const;

    // Appends the component, makes this its game object, gives it this game
    // object's hide flags, updates the message mask and wakes it (mode 8 when
    // active in the hierarchy, else 0).
    void AddComponentInternal(Component* component);
    // Only appends and sets the game object, for callers that do the rest.
    void AddComponentEntry(Component* component);
    // Removes the entry, detaches the component, sends "OnDidRemoveComponent"
    // and updates the message mask.
    void RemoveComponentAtIndex(int32_t index);
    void UpdateMessageMask();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }

    // Keeps exactly one transform-like component (merging extra ones) at
    // entry 0, adding a Transform when there is none. True when exactly one
    // was found. A persistent game object with more than one is left alone
    // unless forced.
    bool EnsureUniqueTransform(bool preferNewer, bool force);
    // Moves from's children and place in the hierarchy to to, then rebuilds
    // to's hierarchy; with the pose, to also takes from's local values.
    static void MergeTransforms(Transform& from, Transform& to, bool withPose);

    // --- Properties -------------------------------------------------------
    uint32_t GetLayer() const { return m_Layer; }
    // 32 and above (and negative values) are refused with an error.
    void SetLayer(int32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    static void CopySettingsForClone(const GameObject& source, GameObject& target);

    // --- Activation -------------------------------------------------------
    // The game object's own flag.
    bool IsSelfActive() const { return m_IsActive; }
    // Computed from the own flags up the hierarchy and cached; a persistent
    // game object (an asset) is never active. The cached answer is read
    // inline: behaviours ask it every frame.
    bool IsActiveInHierarchy() const
    {
        if (m_IsActiveCached != kActiveStateUnknown) [[likely]]
            return m_IsActiveCached != 0;
        return ComputeActiveInHierarchy();
    }
    // The cached state alone: false when inactive or not computed yet.
    bool IsKnownActiveInHierarchy() const { return m_IsActiveCached == 1; }
    void Activate();
    void Deactivate(int32_t operation);
    void SetActive(bool active);
    // Recomputes the active state of the hierarchy after re-parenting.
    void RefreshActiveAfterReparent();
    bool IsActivating() const { return m_IsActivating; }
    bool IsDestroying() const { return m_IsDestroying; }
    // The destroy sequence starts: sets the flag and prepares every component.
    void WillDestroyGameObject();

    // --- Messages ---------------------------------------------------------
    // To every component whose class handles the message, in list order; the
    // count is re-read after each call, so handlers may add or remove components.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message);
    bool WillHandleMessage(const MessageIdentifier& message) const;
    // The dispatch record; only after MessageHandler::Initialize.
    static MessageHandler& GetMessageHandlers();
    static void RegisterMessageHandler(int32_t classID, const MessageIdentifier& message, MessageCallback handler,
                                       int32_t parameterType);
    static void RegisterAllMessagesHandler(int32_t classID, MessageCallback fallback,
                                           CanHandleMessageCallback canHandle);

    // --- Active lists -----------------------------------------------------
    // The head of an active list (walk next until back at the head); null
    // before InitializeClass and after CleanupClass.
    static const GameObjectListNode* GetActiveGameObjectListHead(ActiveGameObjectList list);
    bool IsInActiveList() const { return m_ActiveListNode.IsInList(); }

private:
    void ActivateAwakeRecursively(int32_t operation);
    void ActivateAwakeRecursivelyInternal(int32_t operation, AwakeQueue& queue);
    int32_t EnsureUniqueTransformCountingFound(bool preferNewer, bool force);
    bool ComputeActiveInHierarchy() const;
    void JoinActiveList();
    void LeaveActiveList();
    void EraseComponentEntry(int32_t index) { m_Component.erase(m_Component.begin() + index); }

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// Anything attached to a game object: behaviours, transforms, renderers.
class Component : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
    // "m_GameObject", left out under kTransferSkipGameObjectReference.
    KAVEL_DECLARE_SERIALIZE(Component)

public:
    Component(MemLabelId label, ObjectCreationMode mode);

    // Re-enters the component into its game object's list when missing there.
    void CheckConsistency() override;
    // The game object's name, or the class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // The bits of the message kinds the component handles.
    virtual uint32_t GetMessageMask() { return 0; }
    // The game object's message mask changed.
    virtual void MessageMaskChanged(uint32_t mask) { (void)mask; }
    // Destruction of the game object starts.
    virtual void PrepareForDestroy() {}
    // The component leaves the active hierarchy.
    virtual void Deactivate(int32_t operation) { (void)operation; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    // Where the game-object pointer is kept, for update passes that fetch it ahead.
    const void* GetGameObjectPtrAddress() const { return &m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // Only the game object's list operations and loading set this.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // To the game object; nothing when detached.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

private:
    GameObject* m_GameObject;
};
