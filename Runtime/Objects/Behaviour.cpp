#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <memory>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Behaviour)

namespace
{
BaseBehaviourManager* g_BehaviourManager = nullptr;
BaseBehaviourManager* g_FixedBehaviourManager = nullptr;
BaseBehaviourManager* g_LateBehaviourManager = nullptr;
BaseBehaviourManager* g_UpdateManager = nullptr;

// A pass walks its list's slots in order: the slots in front of the cursor
// have had their turn. An update may run another pass, so the passes of a
// thread form a chain, innermost first.
struct BehaviourPassCursor
{
    BehaviourList* list;
    size_t cursor;
    BehaviourPassCursor* outer;
};
thread_local BehaviourPassCursor* t_BehaviourPasses = nullptr;

BehaviourPassCursor* InnermostPassOver(const BehaviourList& list)
{
    for (BehaviourPassCursor* pass = t_BehaviourPasses; pass != nullptr; pass = pass->outer)
        if (pass->list == &list)
            return pass;
    return nullptr;
}

// Keeps the chain right when an update leaves by an exception.
class BehaviourPassScope
{
public:
    explicit BehaviourPassScope(BehaviourPassCursor& pass) : m_Pass(pass) { t_BehaviourPasses = &pass; }
    ~BehaviourPassScope() { t_BehaviourPasses = m_Pass.outer; }
    BehaviourPassScope(const BehaviourPassScope&) = delete;
    BehaviourPassScope& operator=(const BehaviourPassScope&) = delete;

private:
    BehaviourPassCursor& m_Pass;
};
} // namespace

void BehaviourListNode::RemoveFromList()
{
    if (list == nullptr)
        return;
    // Passes over the list skip the empty slot.
    BehaviourList::Slot& slot = list->slots[index];
    slot.node = nullptr;
    slot.owner = nullptr;
    ++list->emptySlots;
    list = nullptr;
    index = 0;
}

void BehaviourListNode::SetDirectUpdate(const BehaviourDirectUpdate& call)
{
    if (list != nullptr)
        list->slots[index].call = call;
}

void BehaviourList::Append(BehaviourListNode& node, const BehaviourDirectUpdate& call)
{
    node.list = this;
    node.index = slots.size();
    slots.push_back(Slot{&node, node.owner, call});
}

void BehaviourList::Renumber(size_t from)
{
    for (size_t i = from; i < slots.size(); ++i)
        if (BehaviourListNode* node = slots[i].node)
            node->index = i;
}

void BehaviourList::MoveInBefore(BehaviourList& from, size_t position)
{
    const size_t moving = from.slots.size() - from.emptySlots;
    if (moving != 0)
    {
        std::vector<Slot> kept;
        kept.reserve(moving);
        for (const Slot& slot : from.slots)
            if (slot.owner != nullptr)
            {
                slot.node->list = this;
                kept.push_back(slot);
            }
        slots.insert(slots.begin() + static_cast<ptrdiff_t>(position), kept.begin(), kept.end());
        Renumber(position);
    }
    from.slots.clear();
    from.emptySlots = 0;
}

void BehaviourList::CompactIfSparse()
{
    // Closing up moves every slot after the first empty one and renumbers
    // its node, so it waits until an eighth of the slots are empty.
    if (emptySlots == 0 || emptySlots * 8 < slots.size())
        return;
    size_t kept = 0;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].owner == nullptr)
            continue;
        if (kept != i)
        {
            slots[kept] = slots[i];
            slots[kept].node->index = kept;
        }
        ++kept;
    }
    slots.resize(kept);
    emptySlots = 0;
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

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder,
                                        const BehaviourDirectUpdate& call)
{
    auto it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
        it = m_Lists.emplace(executionOrder, Lists{new BehaviourList, new BehaviourList}).first;
    node.RemoveFromList();
    it->second.pending->Append(node, call);
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& entry : m_Lists)
    {
        BehaviourList& active = *entry.second.active;
        BehaviourList& pending = *entry.second.pending;
        if (pending.slots.empty())
            continue;
        const size_t arriving = pending.slots.size() - pending.emptySlots;
        // During a pass the newcomers join behind the slots that have had
        // their turn, so that they first run in the next pass; every pass
        // over the list still stands before the same behaviour.
        BehaviourPassCursor* innermost = InnermostPassOver(active);
        const size_t position = innermost != nullptr ? innermost->cursor : active.slots.size();
        active.MoveInBefore(pending, position);
        for (BehaviourPassCursor* pass = innermost; pass != nullptr; pass = pass->outer)
            if (pass->list == &active && pass->cursor >= position)
                pass->cursor += arriving;
    }
}

namespace
{
// How far ahead a pass fetches what the behaviours' calls will touch.
constexpr size_t kPassFetchAhead = 4;

// The turns of one pass. A pass nested in a running pass over the same list
// ends where that pass stands, which its updates may move, so it re-reads the
// end after each turn; the outermost pass ends with the list.
template <void (Behaviour::*Method)(), bool Nested>
inline void RunBehaviourPassTurns(BehaviourPassCursor& pass, const BehaviourPassCursor* enclosing)
{
    BehaviourList& list = *pass.list;
    for (;;)
    {
        // Read again after every turn: an update may move the slots.
        const BehaviourList::Slot* const slots = list.slots.data();
        const BehaviourList::Slot* const end = Nested ? slots + enclosing->cursor : std::to_address(list.slots.end());
        const BehaviourList::Slot* const at = slots + pass.cursor;
        if (at >= end)
            break;
        ++pass.cursor;
        if (at + kPassFetchAhead < end) [[likely]]
        {
            const BehaviourList::Slot& ahead = at[kPassFetchAhead];
            if (ahead.owner != nullptr)
                __builtin_prefetch(ahead.owner->GetGameObjectPtrAddress());
            __builtin_prefetch(ahead.call.object);
        }
        Behaviour* const owner = at->owner;
        if (owner == nullptr)
            continue;
        if (at->call.function != nullptr)
        {
            const GameObject* gameObject = owner->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsKnownActiveInHierarchy()) [[likely]]
            {
                // Taken out first: the update may move the slots.
                const BehaviourDirectUpdate call = at->call;
                void* const failure = call.function(call.context, call.object);
                if (failure != nullptr) [[unlikely]]
                    call.failed(failure, call.failureContext);
                continue;
            }
        }
        (owner->*Method)();
    }
}
} // namespace

template <void (Behaviour::*Method)()> void BaseBehaviourManager::CommonUpdate()
{
    IntegratePendingLists();
    for (auto& entry : m_Lists)
    {
        BehaviourList& active = *entry.second.active;
        // A pass run from an update covers only the slots the running pass
        // over the same list has already passed.
        const BehaviourPassCursor* enclosing = InnermostPassOver(active);
        BehaviourPassCursor pass{&active, 0, t_BehaviourPasses};
        {
            BehaviourPassScope scope(pass);
            if (enclosing == nullptr) [[likely]]
                RunBehaviourPassTurns<Method, false>(pass, nullptr);
            else
                RunBehaviourPassTurns<Method, true>(pass, enclosing);
        }
        if (enclosing == nullptr)
            active.CompactIfSparse();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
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
