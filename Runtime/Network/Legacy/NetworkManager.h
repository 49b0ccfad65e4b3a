#pragma once

// The global manager of the legacy peer networking: the kit peer, the player
// table, the view-id batches, the handshake and the per-frame update.

#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/SystemAddress.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Network/Legacy/NetworkGUID.h"
#include "Runtime/Network/Legacy/NetworkViewID.h"
#include "Runtime/Network/Legacy/ViewIDBatchAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netkit
{
class NatPunchthroughClient;
class Peer;
struct Packet;
struct ProcedureCall;
}
class GameObject;
class ConnectionTester;
class NetworkView;
class PingTime;

struct PlayerTableEntry
{
    int32_t playerIndex = -1;
    int32_t initIndex = -1;
    netkit::SystemAddress playerAddress;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guid;
};

// A buffered call, sent again to every player who joins later.
struct RPCBufferEntry
{
    std::string name;
    NetworkViewID viewID;
    int32_t playerIndex = -1;
    uint32_t group = 0;
    netkit::BitStream bits; // the whole call, owned
};

enum NetworkPeerType : int32_t
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// Negative codes of the script messages.
constexpr int32_t kNATTargetConnectionFailed = -5;

// Ids of the legacy networking's own messages.
enum NetworkMessageId : uint8_t
{
    kIdStateUpdate = 127,
    kIdStateStatic = 128,
    kIdClientInitReply = 129,
    kIdRemoveRPCs = 130,
    kIdClientInit = 131,
    kIdProxyInit = 132,
    kIdProxyClientState = 133,
    kIdProxyMessage = 134,
    kIdProxyRelayed = 135, // a client's message, passed on by the proxy
    kIdProxyServerInit = 136, // the server asks for, and the proxy grants, a relay port
};

class NetworkManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)
    KAVEL_DECLARE_SERIALIZE(NetworkManager)

public:
    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    bool SkipInDependencyScan() const override { return true; }
    void CleanupBeforeDestroy() override;

    void Disconnect(int32_t blockMs, bool resetSettings = true);
    void UpdateNetworking() override;
    void ShutdownNetworking() override;

    // Handles the packet in the packet field by its id.
    void ProcessPacket(int32_t id);
    void HandleClientInit(const netkit::SystemAddress& relayedThrough);
    void HandleInitReply();
    void ClientDisconnected(const netkit::SystemAddress& address);
    int32_t AcquireInitIndex();
    // 0, -2 (proxy connect failed) or -3 (connect failed).
    int32_t ConnectToHost(const std::string& host, uint16_t port, const std::string& password);
    // Starts the peer as a server (no script reaches this): 0, or -1 when the
    // peer could not start.
    int32_t InitializeServer(int32_t maxConnections, uint16_t port, const std::string& incomingPassword);

    // The view lists. A registered view is in the synchronized or the other
    // list; every loaded view is in the all-views list.
    void AddToViewList(NetworkView* view, bool synchronized);
    void RemoveFromViewList(NetworkView* view);
    void AddToAllViews(NetworkView* view);
    // Out of every list, before the view goes.
    void RemoveView(NetworkView* view);
    const std::vector<NetworkView*>& GetSynchronizedViews() const { return m_SynchronizedViews; }
    const std::vector<NetworkView*>& GetNonSynchronizedViews() const { return m_NonSynchronizedViews; }
    // The enabled view with that id, or null after an error.
    NetworkView* FindView(const NetworkViewID& id);
    // State message 127 or 128 from `sender`, in the packet field.
    void HandleStateMessage(const netkit::SystemAddress& sender);
    // Sends to a player row, through the proxy when the row is relayed;
    // failures and relaying are logged with the given texts.
    bool SendToPlayerRow(const PlayerTableEntry& row, const netkit::BitStream& stream, bool reliable, const char* relayedFailure, const char* failure,
                         const char* relayTrace, int32_t instanceID);
    // The relay header of a message the proxy passes on to `destination`.
    static void WriteRelayHeader(netkit::BitStream& stream, const netkit::SystemAddress& destination);
    bool UsesProxy() const { return m_UseProxy; }
    // The relay proxy this peer talks through (set with the server start).
    void SetProxy(const netkit::SystemAddress& address, bool use)
    {
        m_ProxyAddress = address;
        m_UseProxy = use;
    }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // Moves to a new NAT facilitator, reconnecting when connected to the old.
    void ChangeFacilitator(const netkit::SystemAddress& address);
    // Attaches the NAT punch-through plug-in with the server's GUID as its
    // target and connects to the facilitator, which then introduces the two
    // (no script reaches this). False when the connect was refused.
    bool StartNATPunchthrough(uint64_t targetGuid, const std::string& password);
    bool IsNATPluginAttached() const { return m_NATPluginAttached; }

    // Remote procedure calls: the common receive handler that every script
    // procedure is registered with, relaying, forwarding and the buffer.
    static void RPCReceive(netkit::ProcedureCall& call, void* self);
    void RegisterRPC(const char* name);
    void BroadcastRPC(const char* name, const netkit::BitStream& bits, const netkit::SystemAddress& excluded,
                      bool timestamp, uint64_t time, uint32_t group);
    void SendRPCToPlayer(const char* name, const netkit::BitStream& bits, int32_t player);
    void RelayAndBufferRPC(const char* name, int32_t mode, const NetworkViewID& viewID, uint32_t group,
                           bool timestamp, uint64_t time, const netkit::SystemAddress& sender,
                           const netkit::BitStream& bits);
    void AddRPCToBuffer(const char* name, int32_t player, const NetworkViewID& viewID, uint32_t group,
                        const netkit::BitStream& bits);
    // Player -1 and the unassigned id match every call.
    void RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask);
    void SendBufferedRPCs(const PlayerTableEntry& row);
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }

    // Lookups.
    int32_t GetPlayerIndexForAddress(const netkit::SystemAddress& address) const;
    PlayerTableEntry* GetPlayerEntry(const netkit::SystemAddress& address);
    bool MaySendToPlayer(const netkit::SystemAddress& address, int32_t group);
    bool MayReceiveFromPlayer(const netkit::SystemAddress& address, int32_t group);
    netkit::SystemAddress GetAddressForPlayer(int32_t player) const;
    int32_t GetPlayerCount() const { return static_cast<int32_t>(m_Players.size()); }
    const std::vector<PlayerTableEntry>& GetPlayers() const { return m_Players; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetPeerType() const { return m_PeerType; }
    uint32_t GetSendingEnabledMask() const { return m_SendingEnabled; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    double GetLastSendTime() const { return m_LastSendTime; }
    netkit::Peer& GetPeer() { return *m_Peer; }
    bool HasIncomingPassword() const;
    const netkit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_Allocator; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    int32_t GetMinimumAllocatableViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumAllocatableViewIDs(int32_t count) { m_MinimumViewIDs = count; }
    // The owner of a view id.
    int32_t GetOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id.m_ID, id.m_Type); }

    // The texts and ports the script side reads.
    std::string GetIPAddress(int32_t player) const;
    int32_t GetPort(int32_t player) const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    int32_t GetLocalPort() const;
    std::string GetGUID(int32_t player) const;
    std::string GetLocalGUID() const;

    // The packet being handled (null outside the receive loop); tests set it.
    void SetHandledPacket(netkit::Packet* packet) { m_Packet = packet; }

    // Disconnection notices from these are ignored on a server.
    void SetPreviousFacilitatorAddress(const netkit::SystemAddress& address) { m_PreviousFacilitatorAddress = address; }
    void SetPreviousMasterServerAddress(const netkit::SystemAddress& address)
    {
        m_PreviousMasterServerAddress = address;
    }
    const netkit::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const netkit::SystemAddress& address) { m_FacilitatorAddress = address; }
    const netkit::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    const netkit::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    int32_t GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    // The tester whose status each update stores (owned; null for none).
    void SetConnectionTester(std::unique_ptr<ConnectionTester> tester);
    void SetConnectionTesterAddress(const netkit::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    uint32_t GetInitIndexBitCount() const { return m_InitIndexBitCount; }
    bool IsInitIndexInUse(int32_t index) const;

    // A NAT connect that waits for its answer since `startSeconds`.
    void SetNATConnectPending(bool pending, int64_t startSeconds);
    // Queues a ping; the queue holds one reference.
    void QueuePing(PingTime* request);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    Thread& GetPingThread() { return m_PingThread; }

    // Log lines through the debug level: errors from 0, information from 1,
    // full traces from 2.
    void NetworkError(const std::string& text, int32_t instanceID = 0) const;
    void NetworkInfo(const std::string& text, int32_t instanceID = 0) const;
    void NetworkFull(const std::string& text, int32_t instanceID = 0) const;
    // Whether those lines are shown: per-message texts are built only then.
    bool LogsInfo() const { return m_DebugLevel >= 1; }
    bool LogsFull() const { return m_DebugLevel >= 2; }

    std::map<GUID, PPtr<GameObject>>& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<InstanceID, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // A prefab created from a creation message, its view ids assigned and
    // its scripts told; null when it could not be made.
    GameObject* InstantiateFromMessage(netkit::BitStream& bits, const netkit::SystemAddress& sender, bool hasTime,
                                       uint64_t time);

    static const char* const kNetworkInstantiate;
    static const char* const kNetworkDestroy;
    static const char* const kRequestViewIDBatch;
    static const char* const kReceiveViewIDBatch;

private:
    static void RPCRequestViewIDBatch(netkit::ProcedureCall& call, void* self);
    static void RPCNetworkInstantiate(netkit::ProcedureCall& call, void* self);
    static void RPCNetworkDestroy(netkit::ProcedureCall& call, void* self);
    static void RPCReceiveViewIDBatch(netkit::ProcedureCall& call, void* self);
    void HandleConnectionAccepted();
    void HandleNewIncomingConnection();
    void HandleDisconnection(int32_t id);
    void HandleProxyServerInit();
    void HandleRelayedMessage();
    void HandleNATMessage(int32_t id);
    void FailedToConnect(int32_t id, const std::string& error);
    // A call to a relayed player, through the proxy.
    bool CallRelayed(const PlayerTableEntry& row, const char* name, const netkit::BitStream& bits, bool timestamp,
                     uint64_t time);
    void DetachNATPlugin();
    void RebuildPrefabToAsset();
    void StartQueuedPing();
    void ReleaseQueuedPings();
    void FreeInitIndexBits();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumViewIDs = 100;
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::Packet* m_Packet = nullptr;
    int32_t m_LevelPrefix = 0;
    netkit::BitStream m_BitStream;
    netkit::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    uint64_t m_NATTargetGuid = 0;
    uint16_t m_NATTargetIndex = 0xFFFF;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    std::vector<PlayerTableEntry> m_Players;
    std::vector<NetworkView*> m_SynchronizedViews;
    std::vector<NetworkView*> m_NonSynchronizedViews;
    std::vector<NetworkView*> m_AllViews;
    int32_t m_DebugLevel = 0;
    ViewIDBatchAllocator m_Allocator;
    uint32_t m_SendingEnabled = 0;
    bool m_NATPluginAttached = false;
    std::unique_ptr<netkit::NatPunchthroughClient> m_NATPlugin;
    netkit::SystemAddress m_FacilitatorAddress;
    bool m_NATConnectPending = false;
    int64_t m_NATConnectStart = 0;
    netkit::SystemAddress m_PreviousMasterServerAddress;
    netkit::SystemAddress m_PreviousFacilitatorAddress;
    std::vector<uint32_t> m_InitIndexBits; // one bit per player slot in use
    uint32_t m_InitIndexBitCount = 0;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int32_t m_ConnectionTesterStatus = -1;
    netkit::SystemAddress m_ConnectionTesterAddress;
    int32_t m_MaxConnections = 0;
    Thread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
    netkit::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::map<GUID, PPtr<GameObject>> m_AssetToPrefab;
    std::map<InstanceID, GUID> m_PrefabToAsset;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();
