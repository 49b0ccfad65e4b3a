#pragma once

// A game object's network identity. Unless synchronization is off, the view
// sends the state of one observed component to the other players at the
// manager's send rate (an initial state the first time a player sees it,
// updates afterwards) and applies the states it receives.

#include "Platform/NetworkingKit/SystemAddress.h"
#include "Runtime/Network/Legacy/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

namespace netkit
{
class BitStream;
}
class StatePacker;

// What a script's network callbacks learn of a state or a call.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

// A growable set of bits, one per player slot.
class NetworkBitSet
{
public:
    uint32_t Count() const { return m_Count; }
    bool Test(uint32_t index) const { return index < m_Count && ((m_Words[index / 32] >> (index % 32)) & 1u) != 0; }
    void Set(uint32_t index, bool value);
    // Grows or shrinks to `count` bits; new bits take `value`.
    void Resize(uint32_t count, bool value);
    void Clear()
    {
        m_Words.clear();
        m_Count = 0;
    }

private:
    std::vector<uint32_t> m_Words;
    uint32_t m_Count = 0;
};

enum NetworkStateSynchronization : int32_t
{
    kStateSyncOff = 0,
    kStateSyncReliableDeltaCompressed = 1,
    kStateSyncUnreliable = 2,
};

class NetworkView : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148)
    KAVEL_DECLARE_SERIALIZE(NetworkView)

public:
    NetworkView(MemLabelId label, ObjectCreationMode mode);

    // Installs the hook that registers every script method with the RPC
    // attribute as a procedure of the network manager's peer.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    // With nothing observed, observes the game object's Transform.
    void ResetToDefaults() override;

    // Sends the state to the player at `target`, or with `broadcast` to every
    // player but `target`.
    void SendState(const netkit::SystemAddress& target, bool broadcast);
    // Writes the whole state message (id 127 or 128); answers whether
    // anything changed against the prior record.
    bool PackState(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prior,
                   int32_t priorSize, int32_t messageID);
    // The stream stands after the view id.
    void ReceiveState(netkit::BitStream& stream, const NetworkMessageInfo& info, int32_t messageID);

    void SetScope(uint32_t initIndex, bool inScope);
    bool GetScope(uint32_t initIndex) const { return m_Scope.Test(initIndex); }
    void SetInitialStateSent(uint32_t initIndex, bool sent);
    bool GetInitialStateSent(uint32_t initIndex) const { return m_InitialStateSent.Test(initIndex); }
    // A player slot taken by a new player: not initialised, in scope.
    void ResetPlayerSlot(uint32_t initIndex);
    // After a disconnect: no player was sent anything, no owner.
    void ClearConnectionState();

    void SetViewID(const NetworkViewID& id);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    const netkit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves the view between the manager's lists when it is registered.
    void SetStateSynchronization(int32_t mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }

    bool IsInSynchronizedList() const { return m_InSynchronizedList; }

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    // Packs or unpacks the observed component by kind; false when the kind
    // cannot be synchronized or nothing is observed.
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info);
    void LogError(const char* text) const;

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    netkit::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kStateSyncReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    NetworkBitSet m_InitialStateSent;
    NetworkBitSet m_Scope;
    bool m_InSynchronizedList = false;
    bool m_Registered = false;
    bool m_InAllViews = false;
    bool m_InitialStateReceived = false;
    bool m_PackFailed = false; // the last PackState wrote no usable state
};
