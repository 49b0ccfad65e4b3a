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

// Moves every node of from, in order, in front of position (in front of a
// head is its tail); from becomes empty.
void SpliceBefore(BehaviourListLinks& from, BehaviourListLinks& position)
{
    if (IsEmpty(from))
        return;
    BehaviourListLinks* first = from.next;
    BehaviourListLinks* last = from.prev;
    first->prev = position.prev;
    position.prev->next = first;
    last->next = &position;
    position.prev = last;
    MakeEmpty(from);
}

// A pass walks its active list in place: the nodes in front of next have had
// their turn, next and the nodes after it have not (next is the head when the
// pass is through). An update may run another pass, so the passes of a thread
// form a chain, innermost first.
struct BehaviourPassCursor
{
    BehaviourListLinks* head;
    BehaviourListLinks* next;
    BehaviourPassCursor* outer;
};
thread_local BehaviourPassCursor* t_BehaviourPasses = nullptr;

BehaviourPassCursor* InnermostPassOver(const BehaviourListLinks& head)
{
    for (BehaviourPassCursor* pass = t_BehaviourPasses; pass != nullptr; pass = pass->outer)
        if (pass->head == &head)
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
    if (!IsInList())
        return;
    // A pass about to reach this node skips it.
    for (BehaviourPassCursor* pass = t_BehaviourPasses; pass != nullptr; pass = pass->outer)
        if (pass->next == this)
            pass->next = next;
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
    // During a pass the newcomers join behind the nodes that have had their
    // turn, so that they first run in the next pass.
    for (auto& entry : m_Lists)
    {
        BehaviourPassCursor* pass = InnermostPassOver(*entry.second.active);
        SpliceBefore(*entry.second.pending, pass != nullptr ? *pass->next : *entry.second.active);
    }
}

namespace
{
// The turns of one pass up to the end node. A pass nested in a running pass
// over the same list ends where that pass stands, which its updates may move,
// so it re-reads the end after each turn; the outermost pass ends at the head.
template <void (Behaviour::*Method)(), bool Nested>
inline void RunBehaviourPassTurns(BehaviourPassCursor& pass, const BehaviourPassCursor* enclosing)
{
    BehaviourListLinks* const head = pass.head;
    while (pass.next != (Nested ? enclosing->next : head))
    {
        BehaviourListNode& node = static_cast<BehaviourListNode&>(*pass.next);
        pass.next = node.next;
        // The walk is a pointer chase through objects that are mostly not
        // in the cache: while this behaviour runs, load the next one's
        // object and the node after it (fetched one turn earlier, so
        // reading its links does not wait).
        if (pass.next != head) [[likely]]
        {
            const BehaviourListNode& following = static_cast<const BehaviourListNode&>(*pass.next);
            __builtin_prefetch(following.owner);
            __builtin_prefetch(following.next);
        }
        (node.owner->*Method)();
    }
}
} // namespace

template <void (Behaviour::*Method)()> void BaseBehaviourManager::CommonUpdate()
{
    IntegratePendingLists();
    for (auto& entry : m_Lists)
    {
        BehaviourListLinks& active = *entry.second.active;
        // A pass run from an update covers only the nodes the running pass
        // over the same list has already passed.
        const BehaviourPassCursor* enclosing = InnermostPassOver(active);
        BehaviourPassCursor pass{&active, active.next, t_BehaviourPasses};
        BehaviourPassScope scope(pass);
        if (enclosing == nullptr) [[likely]]
            RunBehaviourPassTurns<Method, false>(pass, nullptr);
        else
            RunBehaviourPassTurns<Method, true>(pass, enclosing);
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
