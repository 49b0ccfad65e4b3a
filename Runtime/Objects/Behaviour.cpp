#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Serialization/TransferFunctions.h"

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Behaviour)

namespace
{
BaseBehaviourManager* g_BehaviourManager = nullptr;
BaseBehaviourManager* g_FixedBehaviourManager = nullptr;
BaseBehaviourManager* g_LateBehaviourManager = nullptr;
BaseBehaviourManager* g_UpdateManager = nullptr;

void MakeEmpty(BehaviourListLinks& head)
{
    head.prev = &head;
    head.next = &head;
}

bool IsEmpty(const BehaviourListLinks& head)
{
    return head.next == &head;
}

void AppendToList(BehaviourListLinks& head, BehaviourListLinks& node)
{
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

// Moves every node of from to the tail of to, in order; from becomes empty.
void SpliceToTail(BehaviourListLinks& from, BehaviourListLinks& to)
{
    if (IsEmpty(from))
        return;
    BehaviourListLinks* first = from.next;
    BehaviourListLinks* last = from.prev;
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
    MakeEmpty(from);
}
} // namespace

void BehaviourListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

// --- Behaviour --------------------------------------------------------------------

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Enabled(1), m_RegisteredWithManager(0)
{
}

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flag holds no reference.
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Enabled, "m_Enabled", kMetaHideInEditor | kMetaBoolScriptField);
        transfer.Align();
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Behaviour)
// Script behaviours transfer the base part from their own files.
KAVEL_INSTANTIATE_TRANSFER(Behaviour)

bool Behaviour::IsGameObjectActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Behaviour::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::Deactivate(int32_t operation)
{
    Super::Deactivate(operation);
    UpdateManagerRegistration(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    const uint8_t value = enabled ? 1 : 0;
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::UpdateManagerRegistration(bool active)
{
    const bool registered = m_RegisteredWithManager != 0;
    if (active && m_Enabled != 0)
    {
        if (!registered)
        {
            m_RegisteredWithManager = 1;
            RegisterWithManager();
        }
    }
    else if (registered)
    {
        m_RegisteredWithManager = 0;
        UnregisterFromManager();
    }
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

// --- Update managers -----------------------------------------------------------

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        delete entry.second.active;
        delete entry.second.pending;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    auto it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
    {
        Lists lists{new BehaviourListLinks, new BehaviourListLinks};
        MakeEmpty(*lists.active);
        MakeEmpty(*lists.pending);
        it = m_Lists.emplace(executionOrder, lists).first;
    }
    node.RemoveFromList();
    AppendToList(*it->second.pending, node);
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& entry : m_Lists)
        SpliceToTail(*entry.second.pending, *entry.second.active);
}

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*method)())
{
    IntegratePendingLists();
    for (auto& entry : m_Lists)
    {
        BehaviourListLinks& active = *entry.second.active;
        // The pass works from its own list, so that unlinking a behaviour
        // before its turn takes it out of this pass.
        BehaviourListLinks running;
        MakeEmpty(running);
        SpliceToTail(active, running);
        while (!IsEmpty(running))
        {
            BehaviourListNode& node = static_cast<BehaviourListNode&>(*running.next);
            node.RemoveFromList();
            AppendToList(active, node);
            (node.owner->*method)();
        }
    }
}

bool HaveBehaviourManagers()
{
    return g_BehaviourManager != nullptr;
}

BaseBehaviourManager& GetBehaviourManager()
{
    return *g_BehaviourManager;
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    return *g_FixedBehaviourManager;
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    return *g_LateBehaviourManager;
}

BaseBehaviourManager& GetUpdateManager()
{
    return *g_UpdateManager;
}

void CreateBehaviourManagers()
{
    g_BehaviourManager = new BehaviourManager;
    g_FixedBehaviourManager = new FixedBehaviourManager;
    g_LateBehaviourManager = new LateBehaviourManager;
    g_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    for (BaseBehaviourManager** manager :
         {&g_BehaviourManager, &g_FixedBehaviourManager, &g_LateBehaviourManager, &g_UpdateManager})
    {
        delete *manager;
        *manager = nullptr;
    }
}
