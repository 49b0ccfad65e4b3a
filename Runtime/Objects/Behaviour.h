#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Behaviour;
class BehaviourList;

// A call the owner prepares for the update passes to make in place of its
// virtual update while its game object is known to be active:
// function(context, object) gives a failure or null. `object` is what the
// call works on, which a pass fetches a few turns ahead. A failure goes to
// failed(failure, failureContext), which must not need the owner: the call
// may have destroyed it.
struct BehaviourDirectUpdate
{
    void* (*function)(const void* context, void* object) = nullptr;
    const void* context = nullptr;
    void* object = nullptr;
    void (*failed)(void* failure, intptr_t failureContext) = nullptr;
    intptr_t failureContext = 0;

    bool IsSet() const { return function != nullptr; }
};

// A behaviour's place in one update list, embedded in the behaviour: the
// list that holds it and its slot there (none while in no list).
struct BehaviourListNode
{
    explicit BehaviourListNode(Behaviour* o = nullptr) : owner(o) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return list != nullptr; }
    // Leaves the list in O(1); nothing when in none.
    void RemoveFromList();
    // Replaces the direct call of the node's slot; nothing when in no list.
    void SetDirectUpdate(const BehaviourDirectUpdate& call);

    Behaviour* owner;
    BehaviourList* list = nullptr;
    size_t index = 0;
};

// The behaviours of one list in order, held in one array so that a pass reads
// them front to back (and can fetch ahead) instead of following links through
// the behaviours. A leaving behaviour leaves an empty slot, which the passes
// skip; the slots are closed up after a pass once enough are empty.
class BehaviourList
{
public:
    struct Slot
    {
        BehaviourListNode* node;
        Behaviour* owner; // null: the slot is empty
        BehaviourDirectUpdate call;
    };

    BehaviourList() = default;
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    // The node must be in no list.
    void Append(BehaviourListNode& node, const BehaviourDirectUpdate& call);
    // Puts the behaviours of `from`, in order, in front of slot `position`; `from` becomes empty.
    void MoveInBefore(BehaviourList& from, size_t position);
    // Closes up the empty slots when they are a good part of the list.
    void CompactIfSparse();

    std::vector<Slot> slots;
    size_t emptySlots = 0;

private:
    void Renumber(size_t from);
};

// A component that can be switched on and off. It is registered with its
// owning system exactly while its game object is active in the hierarchy and
// it is enabled; subclasses say what registering means.
class Behaviour : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(Behaviour, Component, 8)
    KAVEL_DECLARE_SERIALIZE(Behaviour)

public:
    Behaviour(MemLabelId label, ObjectCreationMode mode);

    // Registers when the game object is active and the behaviour enabled.
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;

    // Called by the update managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Stores the flag and updates the registration when it changed.
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    // "isActiveAndEnabled": whether the behaviour is registered.
    bool IsActiveAndEnabled() const { return m_RegisteredWithManager != 0; }

    // Brings the registration in line with the active state and the flag.
    void UpdateManagerRegistration(bool active);

    // Class callbacks: create and destroy the four update managers.
    static void InitializeClass();
    static void CleanupClass();

protected:
    virtual void RegisterWithManager() = 0;
    virtual void UnregisterFromManager() = 0;

private:
    bool IsGameObjectActive() const;

    uint8_t m_Enabled;
    uint8_t m_RegisteredWithManager;
};

// The per-frame call lists, keyed by execution order (ascending). Each order
// has an active list and a list of behaviours added since the last pass;
// a pass first appends the pending lists to the active ones.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    // Frees the list heads; nodes still linked are not touched.
    virtual ~BaseBehaviourManager();

    virtual void Update() = 0;

    // Moves the node (from whatever list holds it) to the tail of the pending
    // list of its execution order; it first runs in the next pass. With a
    // direct call set, the passes make it instead of the virtual update.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder, const BehaviourDirectUpdate& call = {});
    void IntegratePendingLists();

protected:
    // One pass, calling Method on each behaviour. A behaviour unlinked before
    // its turn is skipped; one added during the pass waits for the next. (The
    // method is a template argument so that each call is a plain virtual call.)
    template <void (Behaviour::*Method)()> void CommonUpdate();

private:
    struct Lists
    {
        BehaviourList* active;
        BehaviourList* pending;
    };
    std::map<int32_t, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A second Update list, run late in the frame.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The managers exist between Behaviour's class initialize and cleanup.
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();

// True between Behaviour's class initialize and cleanup.
bool HaveBehaviourManagers();
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
