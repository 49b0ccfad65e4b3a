/*
 * Sends and receives the state of one observed component for a view. When the view is set to send,
 * SendState sorts the manager's player rows into those that still need an initial state and those
 * that get updates. PackState then writes one message per group through a StatePacker, and
 * SerializeObserved picks the fields by component kind. ReceiveState runs the same
 * SerializeObserved in the reading direction, so field order is shared by both ends. In reliable
 * delta mode each end keeps a record of the last state (m_LastSentState, m_LastReceivedState), and
 * an update can be read only against the record it was written from.
 */
#include "Runtime/Network/Legacy/NetworkView.h"

#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
// The physics module's rigid body; its class lives above this library.
constexpr int32_t kRigidbodyClassID = 54;
// The view id is shown only in the debug inspector.
constexpr TransferMetaFlags kViewIDMetaFlags = static_cast<TransferMetaFlags>(0x10);

const char* ScopeText(bool inScope)
{
    return inScope ? "in" : "out of";
}
} // namespace

// An index past the end grows the set first, and the bits between the old end and the index read
// false. With 2 bits held, setting bit 5 gives 6 bits with 2 to 4 clear.
void NetworkBitSet::Set(uint32_t index, bool value)
{
    if (index >= m_Count)
        Resize(index + 1, false);
    if (value)
        m_Words[index / 32] |= 1u << (index % 32);
    else
        m_Words[index / 32] &= ~(1u << (index % 32));
}

// New bits are written one by one through Set, and existing bits below the new count keep their
// values. Growing from 3 to 40 gives (40 + 31) / 32 = 2 words, fills bits 3 to 39 and masks the
// last word with 0xFF, as 40 % 32 is 8.
void NetworkBitSet::Resize(uint32_t count, bool value)
{
    const uint32_t old = m_Count;
    m_Words.resize((size_t(count) + 31) / 32, 0);
    // The count must be stored before the loop: Set calls Resize for an index at or past m_Count,
    // so the old count would make the two call each other.
    m_Count = count;
    for (uint32_t i = old; i < count; ++i)
        Set(i, value);
    // Bits past the end stay clear, so that a later growth starts clear.
    if (count % 32 != 0 && !m_Words.empty())
        m_Words.back() &= (1u << (count % 32)) - 1u;
}

KAVEL_IMPLEMENT_CLASS(NetworkView)

NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

namespace
{
void RegisterRPCMethod(const char* methodName)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(methodName);
}
} // namespace

void NetworkView::InitializeClass()
{
    SetRPCMethodRegistrationCallback(&RegisterRPCMethod);
}

void NetworkView::CleanupClass()
{
    SetRPCMethodRegistrationCallback(nullptr);
}

// The order of the fields and the Align call define the serialized layout. The group, the owner
// address and the scope bits are not part of it.
template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_StateSynchronization);
    transfer.Align();
    TRANSFER(m_Observed);
    TRANSFER_WITH_FLAGS(m_ViewID, kViewIDMetaFlags);
}

KAVEL_IMPLEMENT_SERIALIZE(NetworkView)

void NetworkView::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (m_Observed.IsNull())
        if (GameObject* gameObject = GetGameObjectPtr())
            if (Transform* transform = gameObject->QueryTransform())
                m_Observed = PPtr<Component>(transform);
}

// May run again on a view that is already listed; m_InAllViews keeps it from being added twice.
void NetworkView::AwakeAfterLoad(int32_t awakeMode)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        if (!m_InAllViews)
            manager->AddToAllViews(this);
        m_InAllViews = true;
        // NetworkViewID's Transfer leaves the level prefix out, so a scene id has to take the
        // current one here before it can equal the id other players send.
        if (m_ViewID.m_Type == NetworkViewID::kScene)
            m_ViewID.m_LevelPrefix = uint32_t(manager->GetLevelPrefix());
    }
    Super::AwakeAfterLoad(awakeMode);
}

// The flags are cleared even without a manager, so that a later SetStateSynchronization does not
// register a view that is being destroyed.
void NetworkView::CleanupBeforeDestroy()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->RemoveView(this);
    }
    m_Registered = false;
    m_InSynchronizedList = false;
    m_InAllViews = false;
    Super::CleanupBeforeDestroy();
}

// The synchronization mode decides which of the manager's lists takes the view. Without a manager
// m_Registered stays false, and a later change of mode then leaves the lists alone.
void NetworkView::RegisterWithManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    m_InSynchronizedList = m_StateSynchronization != kStateSyncOff;
    manager->AddToViewList(this, m_InSynchronizedList);
    m_Registered = true;
}

// Leaves m_InAllViews as it is: the view gives up its place in the view list here, while
// CleanupBeforeDestroy is what takes it out of the manager altogether.
void NetworkView::UnregisterFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveFromViewList(this);
    m_Registered = false;
    m_InSynchronizedList = false;
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // Kept in a local because UnregisterFromManager clears m_Registered. The mode changes between
    // the two calls, since RegisterWithManager picks the list from it.
    const bool registered = m_Registered;
    if (registered)
        UnregisterFromManager();
    m_StateSynchronization = mode;
    if (registered)
        RegisterWithManager();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = PPtr<Component>(observed);
}

void NetworkView::LogError(const char* text) const
{
    GetNetworkManager().NetworkError(text, GetInstanceID());
}

void NetworkView::SetScope(uint32_t initIndex, bool inScope)
{
    // Read before Set, which grows the set and would make the answer false for a new index.
    const bool grew = initIndex >= m_Scope.Count();
    m_Scope.Set(initIndex, inScope);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(FormatString(grew ? "New scope index %d is now %s scope for %s"
                                               : "Scope index %d is now %s scope for %s",
                                          int(initIndex), ScopeText(inScope), m_ViewID.ToString().c_str()),
                             GetInstanceID());
}

void NetworkView::SetInitialStateSent(uint32_t initIndex, bool sent)
{
    // Slots past the end already test as false, so the set grows only when a player is first
    // marked. That first call writes no info line; later ones for the slot do.
    const bool inside = initIndex < m_InitialStateSent.Count();
    m_InitialStateSent.Set(initIndex, sent);
    if (inside)
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkInfo(FormatString("Initial state being sent to index %d", int(initIndex)),
                                 GetInstanceID());
}

void NetworkView::ResetPlayerSlot(uint32_t initIndex)
{
    // No growth is needed here, since an index past the end already reads as not sent. The scope
    // bit has to be written, because there a missing bit reads as out of scope.
    if (initIndex < m_InitialStateSent.Count())
        m_InitialStateSent.Set(initIndex, false);
    m_Scope.Set(initIndex, true);
}

// With the set empty, GetInitialStateSent answers false for any slot, so the next SendState treats
// its players as new. The scope bits are kept.
void NetworkView::ClearConnectionState()
{
    m_InitialStateSent.Clear();
    m_OwnerAddress = netkit::SystemAddress();
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager& manager = GetNetworkManager();
    // Logged before the assignment at the end, while m_ViewID still holds the old id.
    manager.NetworkFull(FormatString("Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                                     m_ViewID.ToString().c_str(), id.ToString().c_str()),
                        GetInstanceID());
    // The owner address depends on who is asking: this player's own id gives the peer's internal
    // address, the server looks up another player's address, and a client leaves it unassigned for
    // ids that belong to others.
    const int32_t owner = manager.GetOwner(id);
    if (owner == manager.GetPlayerID())
        m_OwnerAddress = manager.GetPeer().GetInternalAddress();
    else if (manager.GetPeerType() == kServer)
        m_OwnerAddress = manager.GetAddressForPlayer(owner);
    else
        m_OwnerAddress = netkit::SystemAddress();
    // Slots added here start in scope and existing ones keep their bit. Going from 2 to 4 slots
    // leaves 0 and 1 as they were and sets 2 and 3.
    m_Scope.Resize(manager.GetInitIndexBitCount(), true);
    m_ViewID = id;
}

namespace
{
// The script's OnSerializeNetworkView with a script stream over the packer,
// when its game object is active and its class has the method.
void SerializeScript(MonoBehaviour& script, StatePacker& packer, const NetworkMessageInfo& info)
{
    MonoScriptCache* cache = script.GetScriptCache();
    ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kScriptMethodSerializeNetView) : nullptr;
    ScriptingObjectPtr instance = script.GetInstance();
    ScriptingClassPtr streamClass = GetScriptingClassTable().klass_BitStream;
    // Returning here writes and reads nothing, yet SerializeObserved still answers true: a script
    // without the method counts as a supported kind with no state.
    if (method == nullptr || instance == nullptr || streamClass == nullptr ||
        !script.GetGameObject().IsActiveInHierarchy())
        return;
    ScriptingObjectPtr stream = ScriptingObjectNew(streamClass);
    SetPlainHandle(stream, &packer);
    // The invocation takes a pointer to a mutable argument, so the script gets a copy and the
    // caller's info stays unchanged.
    NetworkMessageInfo argument = info;
    void* arguments[2] = {stream, &argument};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, instance, arguments, &exception, false);
    // A script that kept the stream finds it empty later.
    SetPlainHandle(stream, nullptr);
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID(), nullptr);
}
} // namespace

// The order of the Serialize calls is the wire format, so a change to it must reach both ends. The
// second argument is the tolerance under delta: a position x of 2.000005 against a prior 2.0 is
// within 1e-5 and counts as unchanged. Rotations use the wider 1e-4.
bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info)
{
    Component* observed = m_Observed;
    if (observed == nullptr)
        return false;
    if (observed->IsDerivedFrom(MonoBehaviour::kClassID))
    {
        SerializeScript(static_cast<MonoBehaviour&>(*observed), packer, info);
        return true;
    }
    if (observed->IsDerivedFrom(kRigidbodyClassID))
    {
        IPhysics* physics = GetIPhysics();
        // Without the physics module a rigid body is answered like an unsupported kind, and the
        // callers log it as such.
        if (physics == nullptr)
            return false;
        RigidbodyState state;
        // The body is queried only when writing. When reading, the packer fills the state and it
        // is applied once all four fields are in.
        if (!packer.IsReading())
            physics->GetRigidbodyState(observed, state);
        packer.Serialize(state.position, 1e-5f);
        packer.Serialize(state.rotation, 1e-4f);
        packer.Serialize(state.velocity, 1e-5f);
        packer.Serialize(state.angularVelocity, 1e-5f);
        if (packer.IsReading())
            physics->SetRigidbodyState(observed, state);
        return true;
    }
    if (observed->IsDerivedFrom(Transform::kClassID))
    {
        // Local values are sent, so a child's state is relative to its parent and both ends need
        // the same hierarchy for the same place in the world.
        Transform& transform = static_cast<Transform&>(*observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, 1e-5f);
        packer.Serialize(rotation, 1e-4f);
        packer.Serialize(scale, 1e-5f);
        if (packer.IsReading())
            transform.SetLocalPositionRotationScale(position, rotation, scale);
        return true;
    }
    return false;
}

bool NetworkView::PackState(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prior,
                            int32_t priorSize, int32_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    // Set up front so that every early return counts as a failure. A false answer alone also means
    // that nothing changed, and SendState needs to tell the two apart for initial states.
    m_PackFailed = true;
    // SendState packs updates and initial states into one stream object, so the second message has
    // to start from an empty one.
    stream.Reset();
    if (manager.UsesProxy() && manager.GetPeerType() == kClient)
        stream.WriteUInt8(kIdProxyClientState);
    // The time comes before the message id and the view id. On a client that uses the proxy, one
    // more id byte stands in front of it all.
    stream.WriteUInt8(netkit::kIdTimestamp);
    stream.WriteUInt64(manager.GetPeer().GetTime());
    stream.WriteUInt8(uint8_t(messageID));
    if (!m_ViewID.Pack(stream))
        return false;
    StatePacker packer(stream, newState, prior, priorSize, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    Component* observed = m_Observed;
    // Checked before SerializeObserved so that a false answer there means an unsupported kind, and
    // the error text has an object to name.
    if (observed == nullptr)
        return false;
    if (!SerializeObserved(packer, info))
    {
        LogError(FormatString("Network View synchronization of  %s is not supported. Pack the state manually from "
                              "a script.",
                              observed->GetClassName())
                     .c_str());
        return false;
    }
    m_PackFailed = !packer.IsWriteOk();
    return !m_PackFailed && packer.IsDifferent();
}

// On a client every row of the table qualifies, and target and broadcast have no effect.
// Otherwise, with rows A, B and C and target A, broadcast picks B and C while a direct send picks
// A, each subject to the group check.
void NetworkView::SendState(const netkit::SystemAddress& target, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    const bool client = manager.GetPeerType() == kClient;
    // These point into the manager's player table, which must not change until the sends below are
    // done.
    std::vector<const PlayerTableEntry*> updates, initials;
    for (const PlayerTableEntry& row : manager.GetPlayers())
    {
        const bool qualifies =
            client || ((broadcast ? row.playerAddress != target : row.playerAddress == target) &&
                       manager.MaySendToPlayer(row.playerAddress, m_Group));
        if (!qualifies || row.initIndex < 0)
            continue;
        const uint32_t index = uint32_t(row.initIndex);
        // A slot the scope set does not cover yet joins in scope. One that it covers keeps its bit
        // and may be skipped.
        if (index >= m_Scope.Count())
            SetScope(index, true);
        if (!GetScope(index))
            continue;
        if (GetInitialStateSent(index))
            updates.push_back(&row);
        else
        {
            initials.push_back(&row);
            // Marked while sorting, so the next SendState counts this player among the updates.
            SetInitialStateSent(index, true);
        }
    }

    netkit::BitStream stream;
    const std::string viewText = m_ViewID.ToString();
    const char* broadcastText = broadcast ? "on" : "off";
    // Updates go before initial states. The initial send replaces m_LastSentState, and an update
    // packed after it would find no difference and reach nobody.
    if (!updates.empty())
    {
        const bool reliable = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
        std::vector<uint8_t> newState;
        const bool changed = PackState(stream, reliable ? &newState : nullptr, m_LastSentState.data(),
                                       int32_t(m_LastSentState.size()), kIdStateUpdate);
        if (changed)
        {
            for (const PlayerTableEntry* row : updates)
                manager.SendToPlayerRow(*row, stream, reliable, "Failed to send relayed state update",
                                        "Failed to send state update",
                                        "Sending state update relay message through proxy, destination is %s",
                                        GetInstanceID());
            if (manager.LogsFull())
                manager.NetworkFull(FormatString("Sending generic state update, broadcast %s, view ID '%s'\n",
                                                 broadcastText, viewText.c_str()),
                                    GetInstanceID());
            // The record moves on only when an update went out, so it keeps matching what the
            // receivers hold. It is one record per view, shared by all players.
            if (reliable)
                m_LastSentState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        const bool reliable = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
        std::vector<uint8_t> newState;
        // With no prior record the fields are compared with zero values, the same base a receiver
        // has after clearing its own record. The answer is ignored because a state equal to that
        // base must still be sent.
        PackState(stream, reliable ? &newState : nullptr, nullptr, 0, kIdStateStatic);
        // A kind that cannot be packed has nothing to send.
        if (m_PackFailed)
            return;
        for (const PlayerTableEntry* row : initials)
            manager.SendToPlayerRow(*row, stream, true, "Failed to send relayed initial update",
                                    "Failed to send initial update",
                                    "Sending initial state relay message through proxy, destination is %s",
                                    GetInstanceID());
        if (manager.LogsFull())
            manager.NetworkFull(FormatString("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                             broadcastText, viewText.c_str()),
                                GetInstanceID());
        if (reliable)
            m_LastSentState.swap(newState);
    }
}

void NetworkView::ReceiveState(netkit::BitStream& stream, const NetworkMessageInfo& info, int32_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    const bool reliable = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
    // An initial state restarts the delta chain: the old record is dropped, so missing prior
    // values read as zero, just as they did for the sender.
    if (messageID == kIdStateStatic)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (reliable && !m_InitialStateReceived)
    {
        LogError(FormatString("Received state update for view ID %s but no initial state has ever been sent. "
                              "Ignoring message.\n",
                              m_ViewID.ToString().c_str())
                     .c_str());
        return;
    }
    Component* observed = m_Observed;
    if (observed == nullptr)
    {
        LogMessage("Receiving state for an object whose network view exists but the observed object no longer "
                   "exists",
                   0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    std::vector<uint8_t> newState;
    StatePacker packer(stream, reliable ? &newState : nullptr, m_LastReceivedState.data(),
                       int32_t(m_LastReceivedState.size()), true);
    if (!SerializeObserved(packer, info))
    {
        LogError("Network View synchronization error. Received packet but the observed class is not supported as a "
                 "synchronization type");
        return;
    }
    if (manager.LogsFull())
        manager.NetworkFull(FormatString("Received state update for view ID %s\n", m_ViewID.ToString().c_str()),
                            GetInstanceID());
    // The new record holds unchanged fields too, so it is a complete base for the next update. An
    // unsupported kind returns earlier and leaves the old record in place.
    if (reliable)
        m_LastReceivedState.swap(newState);
}
