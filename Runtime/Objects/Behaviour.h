#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <utility>

class Behaviour;

// The links of a circular update list. A list's head is a bare pair of links
// ({prev = last, next = first}; an empty head points to itself); the nodes
// embedded in behaviours add their owner.
struct BehaviourListLinks
{
    BehaviourListLinks* prev = nullptr;
    BehaviourListLinks* next = nullptr;
};

struct BehaviourListNode : BehaviourListLinks
{
    explicit BehaviourListNode(Behaviour* o = nullptr) : owner(o) {}

    bool IsInList() const { return next != nullptr; }
    // Joins prev and next and clears the node's links; nothing when unlinked.
    void RemoveFromList();

    Behaviour* owner;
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
    // list of its execution order; it first runs in the next pass.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    void IntegratePendingLists();

protected:
    // One pass, calling Method on each behaviour. A behaviour unlinked before
    // its turn is skipped; one added during the pass waits for the next. (The
    // method is a template argument so that each call is a plain virtual call.)
    template <void (Behaviour::*Method)()> void CommonUpdate();

private:
    struct Lists
    {
        BehaviourListLinks* active;
        BehaviourListLinks* pending;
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
