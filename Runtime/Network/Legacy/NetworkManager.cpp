/*
 * Runs one peer's side of a networked session: it starts or joins a server, turns packets into
 * player table changes, state updates and script messages, and sends view state at a set rate.
 * UpdateNetworking drives this by placing each packet in m_Packet, which ProcessPacket and its
 * handlers read, mostly through the shared m_BitStream. Joining takes an exchange: an accepted
 * connection sends an init, the server answers with player ids and view id batches, and that reply
 * makes this peer a client. m_PeerType, m_Players and m_ServerAddress decide which senders are
 * heard, and Disconnect resets them.
 */
#include "Runtime/Network/Legacy/NetworkManager.h"

#include "Platform/NetworkingKit/NatPunchthroughClient.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Network/Legacy/MasterServerInterface.h"
#include "Runtime/Network/Legacy/ConnectionTester.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>

namespace
{
// Bit n stands for group n, so this value enables all 32 groups.
constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
constexpr int32_t kInitReplyVersion = 1;
constexpr uint32_t kDefaultBatchSize = 50;
// A client's peer: its server, and room for a second connect.
constexpr uint16_t kClientConnections = 2;
// 134/135: the id, a complemented IPv4 address and a port.
constexpr uint32_t kRelayHeaderBytes = 7;

netkit::SystemAddress AddressWithPort(uint32_t ip, uint16_t port)
{
    netkit::SystemAddress address;
    address.binaryAddress = ip;
    address.port = port;
    return address;
}

void SendToEveryone(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}

void SendToEveryone(const MessageIdentifier& message, int32_t value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}
} // namespace

// Calls between peers go by these names, so both ends must use the same ones to reach the handlers
// registered in the constructor.
const char* const NetworkManager::kNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const NetworkManager::kNetworkDestroy = "__RPCNetworkDestroy";
const char* const NetworkManager::kRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const NetworkManager::kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";

KAVEL_IMPLEMENT_CLASS(NetworkManager)

NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(std::make_unique<netkit::Peer>()),
      m_NATPlugin(std::make_unique<netkit::NatPunchthroughClient>())
{
    // The handlers are static and get the manager back through the pointer registered here.
    m_Peer->RegisterProcedure(kNetworkInstantiate, &RPCNetworkInstantiate, this);
    m_Peer->RegisterProcedure(kReceiveViewIDBatch, &RPCReceiveViewIDBatch, this);
    m_Peer->RegisterProcedure(kRequestViewIDBatch, &RPCRequestViewIDBatch, this);
    m_Peer->RegisterProcedure(kNetworkDestroy, &RPCNetworkDestroy, this);
    m_Peer->SetOccasionalPing(true);
    m_NATPluginAttached = false;
    m_MinimumViewIDs = 100;
    // Brings the session fields to their idle values. It needs m_Peer, which the initializer list
    // has already created.
    Disconnect(0, true);
    const LegacyNetworkSettings& settings = GetLegacyNetworkSettings();
    m_ServerAddress = netkit::SystemAddress();
    m_ServerPassword.clear();
    m_FacilitatorAddress = AddressWithPort(0, settings.facilitatorPort);
    m_ConnectionTesterAddress = AddressWithPort(0, settings.connectionTesterPort);
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = AddressWithPort(0, settings.proxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

NetworkManager::~NetworkManager()
{
    // The thread object is a member, so a ping still running is waited for before the members are
    // destroyed.
    m_PingThread.WaitForExit(false);
    ReleaseQueuedPings();
}

void NetworkManager::CleanupBeforeDestroy()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
    // A running ping keeps its own reference; only the queue's go here.
    ReleaseQueuedPings();
    m_PingThread.WaitForExit(false);
    // Only the lists are emptied, not the views. A later RemoveView finds nothing, which EraseView
    // accepts.
    m_SynchronizedViews.clear();
    m_NonSynchronizedViews.clear();
    m_AllViews.clear();
    Super::CleanupBeforeDestroy();
}

void NetworkManager::ReleaseQueuedPings()
{
    // Each entry holds the reference taken in QueuePing, which would leak if the entry were
    // dropped without this release.
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

void NetworkManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

void NetworkManager::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // The reverse map is not serialized, so it has to be derived from m_AssetToPrefab after
    // loading.
    RebuildPrefabToAsset();
}

void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    // A prefab listed under two GUIDs keeps the one visited last, since the later entry overwrites
    // the earlier.
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DebugLevel);
    TRANSFER(m_Sendrate);
    TRANSFER_WITH_FLAGS(m_AssetToPrefab, kMetaHideInEditor);
}

KAVEL_IMPLEMENT_SERIALIZE(NetworkManager)

void NetworkManager::NetworkError(const std::string& text, int32_t instanceID) const
{
    // Errors need level 0, info level 1 and full traces level 2. The default of 0 therefore shows
    // errors only, and a negative level silences all three methods.
    if (m_DebugLevel >= 0)
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void NetworkManager::NetworkInfo(const std::string& text, int32_t instanceID) const
{
    if (m_DebugLevel >= 1)
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, instanceID);
}

void NetworkManager::NetworkFull(const std::string& text, int32_t instanceID) const
{
    if (m_DebugLevel >= 2)
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, instanceID);
}

void NetworkManager::FreeInitIndexBits()
{
    m_InitIndexBits.clear();
    m_InitIndexBitCount = 0;
}

bool NetworkManager::IsInitIndexInUse(int32_t index) const
{
    // An index outside the bit set counts as free, which also covers one kept from before
    // FreeInitIndexBits. Inside it, index 37 is bit 5 of word 1, from 37 % 32 and 37 / 32.
    if (index < 0 || uint32_t(index) >= m_InitIndexBitCount)
        return false;
    return (m_InitIndexBits[size_t(index) / 32] >> (index % 32)) & 1u;
}

void NetworkManager::Disconnect(int32_t blockMs, bool resetSettings)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
    // A negative wait is taken as 0, as the cast to unsigned would turn it into a huge one.
    m_Peer->Shutdown(blockMs < 0 ? 0u : static_cast<uint32_t>(blockMs));
    // The message goes out before the fields below are reset, so its handlers still see the old
    // peer type and player list. A peer that is neither server nor client sends none.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToEveryone(kOnDisconnectedFromServer, netkit::kIdDisconnectionNotification);
    if (resetSettings)
        m_Peer->SetIncomingPassword(std::string());
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused in the old session would otherwise leave the packets of the next one unread.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = netkit::SystemAddress();
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0;
    m_NATConnectPending = false;
    FreeInitIndexBits();
    // The views outlive the session, and the init indices they were reset for have just been given
    // up.
    for (NetworkView* view : m_AllViews)
        view->ClearConnectionState();
}

bool NetworkManager::HasIncomingPassword() const
{
    return !m_Peer->GetIncomingPassword().empty();
}

void NetworkManager::SetNATConnectPending(bool pending, int64_t startSeconds)
{
    // The start must be in whole seconds of TimeManager::GetRealtimeNow, because UpdateNetworking
    // subtracts it from that clock.
    m_NATConnectPending = pending;
    m_NATConnectStart = startSeconds;
}

void NetworkManager::QueuePing(PingTime* request)
{
    // The queue holds its own reference, so the caller may release its one as soon as this
    // returns.
    request->Retain();
    m_PingQueue.push_back(request);
}

void NetworkManager::StartQueuedPing()
{
    // One ping runs at a time. The others wait in order, and a later update starts the next one
    // once the thread has finished.
    if (m_PingQueue.empty() || m_PingThread.IsRunning())
        return;
    // The last run is over at this point, and its thread is collected before the same object is
    // started again.
    m_PingThread.WaitForExit(false);
    PingTime* request = m_PingQueue.front();
    m_PingQueue.pop_front();
    m_PingThread.SetName("PingThread");
    m_PingThread.SetPriority(kNormalPriority);
    // The queue's reference passes to the thread.
    m_PingThread.Run(&PingThreadMain, request, 0);
}

void NetworkManager::UpdateNetworking()
{
    // While the queue is paused no packet is taken, so the loop below does not run, but the timers
    // and the sending of state go on.
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->ReceiveRaw();

    const double now = TimeManager::GetRealtimeNow();
    // The clock is cut to whole seconds, so a start of 10 times out at 16.0: at 15.9 the
    // difference is 15 - 10 = 5, which is not more than 5.
    if (m_NATConnectPending && static_cast<int64_t>(now) - m_NATConnectStart > 5)
    {
        m_NATConnectPending = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendToEveryone(kOnFailedToConnect, kNATTargetConnectionFailed);
    }

    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();

    StartQueuedPing();

    while (m_Packet != nullptr)
    {
        // A timestamped packet has the timestamp id in byte 0, the time in bytes 1 to 8 and the
        // real id in byte 9, hence the minimum of 10 bytes.
        int32_t id = m_Packet->data[0];
        if (id == netkit::kIdTimestamp && m_Packet->length >= 10)
            id = m_Packet->data[9];
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // Packets from the master server go to its interface whatever their id, so ProcessPacket
        // does not get them.
        if (master != nullptr && m_Packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(*m_Packet);
        else
            ProcessPacket(id);
        // The handlers read m_Packet and its data directly, so it can be freed only after they
        // return.
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        // A handler may have paused the queue. The packets not yet received then stay with the
        // peer until it runs again.
        if (!m_MessageQueueRunning)
            break;
        m_Packet = m_Peer->ReceiveRaw();
    }

    if (!m_Peer->IsActive())
        return;
    // At a rate of 15 the next send is due about 0.067 seconds after the last. A rate of 0 makes
    // the interval infinite, so no state is sent.
    if (now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        // A view may leave the list while it sends (a failed send's log
        // handler); walk a copy.
        const std::vector<NetworkView*> views = m_SynchronizedViews;
        const netkit::SystemAddress own = m_Peer->GetInternalAddress();
        for (NetworkView* view : views)
        {
            const int32_t group = view->GetGroup();
            // The range is tested before the shift, because shifting a 32-bit value by 32 or more
            // is undefined.
            if (group < 0 || group >= 32 || ((m_SendingEnabled >> group) & 1u) == 0)
                continue;
            if (m_PeerType == kClient)
            {
                // A client sends just the views it owns, and to its server; a server goes through
                // the views of every enabled group.
                if (view->GetOwnerAddress() == own)
                    view->SendState(m_ServerAddress, false);
            }
            else if (m_PeerType == kServer)
                view->SendState(view->GetOwnerAddress(), true);
        }
        m_LastSendTime = now;
    }
}

void NetworkManager::ShutdownNetworking()
{
    // The rest runs only while the application is quitting. At other times the call leaves the
    // session as it is.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->ShouldQuit())
        return;
    Disconnect(100, true);
    // Disconnect does not touch the settings below, so they are put back here to the values the
    // constructor gives them.
    const LegacyNetworkSettings& settings = GetLegacyNetworkSettings();
    m_MinimumViewIDs = 100;
    DetachNATPlugin();
    m_FacilitatorAddress = AddressWithPort(0, settings.facilitatorPort);
    m_ConnectionTesterAddress = AddressWithPort(0, settings.connectionTesterPort);
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    m_PingThread.WaitForExit(false);
    m_ProxyAddress = AddressWithPort(0, settings.proxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::FailedToConnect(int32_t id, const std::string& error)
{
    NetworkError(error);
    SendToEveryone(kOnFailedToConnect, id);
}

void NetworkManager::ProcessPacket(int32_t id)
{
    if (m_Packet == nullptr)
        return;
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString(true);
    switch (id)
    {
    case netkit::kIdPing:
        break;
    case netkit::kIdPong:
        LogMessage(FormatString("Received pong from %s", senderText.c_str()).c_str(), 0, __FILE__, __LINE__,
                   kLogModeLog);
        // Clearing the flag first lets only the first pong start a connection when several targets
        // answer, and it stops the timeout in UpdateNetworking.
        if (m_NATConnectPending)
        {
            m_NATConnectPending = false;
            ConnectToHost(sender.ToString(false), sender.port, m_ServerPassword);
        }
        break;
    case netkit::kIdProcedureCall:
        // A returned text means the call failed; null means it ran.
        if (const char* error = m_Peer->RunProcedureCall(m_Packet->data, m_Packet->length, sender))
            NetworkError(error);
        break;
    case netkit::kIdConnectionAccepted:
        HandleConnectionAccepted();
        break;
    case netkit::kIdConnectionFailed:
        FailedToConnect(id, FormatString("The connection request to %s failed. Are you sure the server can be "
                                         "connected to?",
                                         senderText.c_str()));
        break;
    case netkit::kIdAlreadyConnected:
        FailedToConnect(id,
                        FormatString("Failed to connect to %s because this system is already connected. This can "
                                     "occur when the network connection is disconnected too quickly for the remote "
                                     "system to receive the disconnect notification, for example when using "
                                     "Network.Disconnect(0).",
                                     senderText.c_str()));
        break;
    case netkit::kIdNewIncomingConnection:
        HandleNewIncomingConnection();
        break;
    case netkit::kIdNoFreeIncomingConnections:
        FailedToConnect(id, "The system we attempted to connect to is not accepting new connections.");
        break;
    case netkit::kIdDisconnectionNotification:
    case netkit::kIdConnectionLost:
        HandleDisconnection(id);
        break;
    case netkit::kIdKeyMismatch:
        FailedToConnect(id, "We preset an RSA public key which does not match what the system we connected to is "
                            "using.");
        break;
    case netkit::kIdBanned:
        FailedToConnect(id, "We are banned from the system we attempted to connect to.");
        break;
    case netkit::kIdInvalidPassword:
        // Proxy and game server refuse with the same id, so the sender tells which of the two
        // passwords was wrong.
        if (sender == m_ProxyAddress)
            FailedToConnect(id, "The proxy server is using a password and has refused our connection because we did "
                                "not set it correctly.");
        else
            FailedToConnect(id, "The remote system is using a password and has refused our connection because we "
                                "did not set the correct password.");
        break;
    case netkit::kIdModifiedPacket:
        NetworkError("A packet has been tampered with in transit.");
        break;
    case 69:
    case 71:
    case 73:
    case 74:
        HandleNATMessage(id);
        break;
    case kIdStateUpdate:
    case kIdStateStatic:
        // HandleStateMessage reads from the id byte on, so the stream is loaded without skipping
        // anything.
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        HandleStateMessage(sender);
        break;
    case kIdClientInitReply:
        // Only the server we connected to hands us our id: a client of ours
        // must not turn this server into its client.
        if (m_PeerType == kServer || sender != m_ServerAddress)
            NetworkError(FormatString("Ignored an initialization reply from %s, which is not our server",
                                      senderText.c_str()));
        else
            HandleInitReply();
        break;
    case kIdRemoveRPCs:
    {
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        m_BitStream.IgnoreBits(8);
        int32_t player = 0;
        uint32_t mask = 0;
        NetworkViewID viewID;
        if (!m_BitStream.ReadInt32(player) || !viewID.Unpack(m_BitStream) || !m_BitStream.ReadUInt32(mask))
            NetworkError(FormatString("Malformed message %d from %s", id, senderText.c_str()));
        else if (m_PeerType != kServer || GetPlayerEntry(sender) == nullptr)
            // Only the server keeps the buffer, and only its players may
            // empty it.
            NetworkError(FormatString("Ignored a remove RPCs command from %s", senderText.c_str()));
        else
            RemoveRPCs(player, viewID, mask);
        break;
    }
    case kIdClientInit:
        // An unassigned address stands for a client that connected directly; HandleRelayedMessage
        // passes the relayed client's address instead.
        HandleClientInit(netkit::SystemAddress());
        break;
    case kIdProxyRelayed:
        HandleRelayedMessage();
        break;
    case kIdProxyServerInit:
        HandleProxyServerInit();
        break;
    default:
        NetworkError(FormatString("Unhandled message %d from %s", id, senderText.c_str()));
        break;
    }
}

void NetworkManager::HandleConnectionAccepted()
{
    // The facilitator and, on a server, the proxy are dealt with first, because the code at the
    // end takes whoever accepted as the game server to join.
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        NetworkInfo(FormatString("Connected to facilitator at %s\n", sender.ToString(true).c_str()));
        return;
    }
    if (sender == m_FacilitatorAddress && m_NATPluginAttached)
    {
        const std::string target = netkit::GuidToText(m_NATTargetGuid);
        NetworkInfo(FormatString("Connected to facilitator at %s\n", sender.ToString(true).c_str()));
        NetworkInfo(FormatString("Doing NAT punch through to %s using %s\n", target.c_str(),
                                 sender.ToString(true).c_str()));
        // This only asks for a path. The outcome arrives later as a NAT message, and
        // HandleNATMessage then connects to the target.
        if (!m_NATPlugin->OpenPath(m_NATTargetGuid, sender))
            NetworkError(FormatString("Failed to ask the NAT facilitator %s for a path to %s",
                                      sender.ToString(true).c_str(), target.c_str()));
        return;
    }
    if (sender == m_ProxyAddress && m_PeerType == kServer)
    {
        if (!m_UseProxy)
        {
            NetworkError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // The proxy answers this with kIdProxyServerInit, which carries the relay port and is read
        // by HandleProxyServerInit.
        m_BitStream.Reset();
        m_BitStream.WriteUInt8(kIdProxyServerInit);
        m_BitStream.WriteInt32(1);
        if (!m_Peer->Send(m_BitStream, netkit::kReliableOrdered, m_ProxyAddress))
            NetworkError("Failed to send server init to proxy server.");
        else
            NetworkInfo(FormatString("Sending init req. to proxy server at %s", sender.ToString(true).c_str()));
        return;
    }
    m_BitStream.Reset();
    m_BitStream.WriteUInt8(kIdClientInit);
    m_BitStream.WriteInt32(kInitReplyVersion);
    // ProcessPacket refuses an init reply whose sender is not m_ServerAddress, so the address must
    // be known before the reply is handled.
    m_ServerAddress = sender;
    if (!m_Peer->Send(m_BitStream, netkit::kReliableOrdered, sender))
        NetworkError("Failed to send client init to server.");
    NetworkInfo(FormatString("Connected to %s\n", sender.ToString(true).c_str()));
}

void NetworkManager::HandleNewIncomingConnection()
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    // The connection tester is let through before the peer type is looked at, since a peer that is
    // not a server can be under test too.
    if (sender == m_ConnectionTesterAddress)
    {
        // The tester reached us: this host accepts incoming connections.
        m_ConnectionTesterStatus = kTesterPublicIPIsConnectable;
        if (m_ConnectionTester)
            m_ConnectionTester->ReportIncomingConnection();
        return;
    }
    if (m_PeerType == kServer)
    {
        NetworkInfo(FormatString("New connection established (%s)", sender.ToString(true).c_str()));
        return;
    }
    // Apart from the tester, only a server takes incoming connections, so any other caller is
    // dropped.
    m_Peer->CloseConnection(sender, true);
    NetworkError("New incoming connection but not a server.");
}

void NetworkManager::HandleDisconnection(int32_t id)
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString(true);
    // ChangeFacilitator closes the old link on purpose. Its end is ignored here, or the server
    // would search the player table for that address and log an error.
    if (m_PeerType == kServer && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        // Success here means only that a new attempt has begun; its result comes as another
        // packet.
        if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, std::string()))
            NetworkError(FormatString("Failed to reconnect to NAT facilitator at %s\n", senderText.c_str()));
        else
            LogMessage("Connection lost to NAT facilitator, reconnecting.\n", 0, __FILE__, __LINE__, kLogModeLog);
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkFull(FormatString("Lost connection to proxy server at %s", senderText.c_str()));
        if (m_PeerType == kClient)
            SendToEveryone(kOnDisconnectedFromServer, id);
        return;
    }
    if (m_PeerType == kServer)
    {
        NetworkInfo(FormatString("A client has disconnected from this server. Player ID %d, IP %s",
                                 GetPlayerIndexForAddress(sender), senderText.c_str()));
        ClientDisconnected(sender);
        return;
    }
    LogMessage("The server has disconnected from the client. Most likely the server has shut down.", 0, __FILE__,
               __LINE__, kLogModeLog);
    // Handlers run before the state changes, so they can still read the player table of the lost
    // session.
    SendToEveryone(kOnDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::HandleClientInit(const netkit::SystemAddress& relayedThrough)
{
    // InitializeServer sets the counter to 0, so the first client gets 1. A player id is not given
    // out again during the session, unlike an init index.
    const int32_t newID = ++m_HighestPlayerID;
    // For a relayed init 8 * (7 + 1) = 64 bits are skipped, the header and the inner id byte; for
    // a direct one only the 8 bits of its id.
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    // A relayed init stands behind the relay header.
    m_BitStream.IgnoreBits(relayedThrough.IsAssigned() ? 8u * (kRelayHeaderBytes + 1) : 8u);
    int32_t version = 0;
    m_BitStream.ReadInt32(version);
    NetworkFull(FormatString("Network protocol version %d connected", version));
    // The same stream now becomes the reply, so everything needed from the request must have been
    // read by this point.
    m_BitStream.Reset();

    PlayerTableEntry row;
    row.playerIndex = newID;
    row.initIndex = AcquireInitIndex();
    row.guid = netkit::GuidToText(m_Packet->guid);
    if (relayedThrough.IsAssigned())
    {
        // The row holds the client's own address, not the proxy's, so that later relayed messages
        // from this client find it.
        row.playerAddress = relayedThrough;
        row.relayed = true;
        NetworkInfo(FormatString("Registering new proxied client %s", relayedThrough.ToString(true).c_str()));
        // The relay header has to come before the reply itself. It has the layout that
        // WriteRelayHeader writes.
        m_BitStream.WriteUInt8(kIdProxyMessage);
        m_BitStream.WriteUInt32(~relayedThrough.binaryAddress);
        m_BitStream.WriteUInt16(relayedThrough.port);
    }
    else
        row.playerAddress = m_Packet->systemAddress;
    m_Players.push_back(row);

    const uint32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to whole batches: 100 ids in batches of 50 give 99 / 50 + 1 = 2. A batch size of 0
    // skips the division and gives 1.
    const uint32_t count = (batchSize != 0 ? (uint32_t(m_MinimumViewIDs) - 1) / batchSize : 0) + 1;
    // HandleInitReply reads these fields in exactly this order, so the two must change together.
    m_BitStream.WriteUInt8(kIdClientInitReply);
    m_BitStream.WriteInt32(kInitReplyVersion);
    m_BitStream.WriteInt32(m_PlayerID);
    m_BitStream.WriteInt32(newID);
    m_BitStream.WriteUInt32(batchSize);
    m_BitStream.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i)
        m_BitStream.WriteUInt32(m_Allocator.AllocateBatch(newID));
    NetworkFull(FormatString("Allocated %d batches of size %d for player %d", int(count), int(batchSize), newID));

    if (m_Peer->Send(m_BitStream, netkit::kReliableOrdered, m_Packet->systemAddress))
        NetworkInfo(FormatString("Sent initalization to player %d", newID));
    else
        LogMessage("Failed to send initialization message to new client", 0, __FILE__, __LINE__, kLogModeError);
    // The reply has to go first: the client refuses group calls from an address missing in its
    // table, and HandleInitReply is what adds the server's row.
    SendBufferedRPCs(m_Players.back());
    // Handlers come last because they may change m_Players, while the line above relies on the new
    // row still being the last one.
    SendToEveryone(kOnPlayerConnected, newID);
}

void NetworkManager::HandleInitReply()
{
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    int32_t version = 0, serverID = 0, ownID = 0;
    uint32_t batchSize = 0, count = 0;
    // The count is held against what is left in the message. With 64 unread bits at most 2 batches
    // pass, so the loop below cannot run past the end.
    if (!m_BitStream.ReadInt32(version) || !m_BitStream.ReadInt32(serverID) || !m_BitStream.ReadInt32(ownID) ||
        !m_BitStream.ReadUInt32(batchSize) || !m_BitStream.ReadUInt32(count) ||
        count > m_BitStream.GetNumberOfUnreadBits() / 32)
    {
        NetworkError(FormatString("Ignored a malformed initialization reply from %s",
                                  m_Packet->systemAddress.ToString(true).c_str()));
        return;
    }
    // The allocator gets the server's batch size and both player ids before it is fed any batch.
    m_Allocator.Initialize(batchSize, uint32_t(m_MinimumViewIDs), serverID, ownID);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.ReadUInt32(batch);
        m_Allocator.FeedAvailableBatch(batch);
    }
    m_PlayerID = ownID;
    // This row gives MayReceiveFromPlayer and GetPlayerIndexForAddress something to find for the
    // server. Its guid stays empty, so GetGUID asks the peer for it.
    PlayerTableEntry server;
    server.playerIndex = serverID;
    server.initIndex = 0;
    server.playerAddress = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabled = kAllGroups;
    // With a proxy in use the server's traffic comes from the proxy, and RPCReceiveViewIDBatch
    // compares senders with this address.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToEveryone(kOnConnectedToServer);
    NetworkInfo(FormatString("Set player ID to %d\n", ownID));
}

int32_t NetworkManager::AcquireInitIndex()
{
    // The lowest free index is used again: with 0, 1 and 2 taken and 1 given back, the next player
    // gets 1. The views reset that slot, so the newcomer does not start from what was kept for the
    // player before.
    for (uint32_t i = 0; i < m_InitIndexBitCount; ++i)
        if (!IsInitIndexInUse(int32_t(i)))
        {
            m_InitIndexBits[i / 32] |= 1u << (i % 32);
            for (NetworkView* view : m_AllViews)
                view->ResetPlayerSlot(i);
            return int32_t(i);
        }
    // No free bit was found, so the set grows by one. With 32 in use the new index is 32 and the
    // count 33, which one word cannot hold, so a second word is added.
    const uint32_t index = m_InitIndexBitCount++;
    if (m_InitIndexBits.size() * 32 < m_InitIndexBitCount)
        m_InitIndexBits.push_back(0);
    m_InitIndexBits[index / 32] |= 1u << (index % 32);
    for (NetworkView* view : m_AllViews)
        view->ResetPlayerSlot(index);
    return int32_t(index);
}

void NetworkManager::ClientDisconnected(const netkit::SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerAddress != address)
            continue;
        // The row stays in the table, marked, while the handlers run, so they can still look the
        // player up. Id and init index are copied beforehand, as the row may have moved or gone by
        // the time the handlers return.
        m_Players[i].disconnected = true;
        const int32_t player = m_Players[i].playerIndex;
        const int32_t initIndex = m_Players[i].initIndex;
        SendToEveryone(kOnPlayerDisconnected, player);
        // If a handler ended the session the bits are already cleared. The test then fails and
        // nothing is written into the empty vector.
        if (IsInitIndexInUse(initIndex))
            m_InitIndexBits[size_t(initIndex) / 32] &= ~(1u << (initIndex % 32));
        // The handlers may have changed the table.
        for (size_t j = 0; j < m_Players.size(); ++j)
            if (m_Players[j].playerIndex == player)
            {
                m_Players.erase(m_Players.begin() + std::ptrdiff_t(j));
                break;
            }
        return;
    }
    NetworkError("A client which was not in the connected player list disconnected. ???");
}

void NetworkManager::DetachNATPlugin()
{
    m_Peer->DetachPlugin(m_NATPlugin.get());
    m_NATPluginAttached = false;
}

bool NetworkManager::StartNATPunchthrough(uint64_t targetGuid, const std::string& password)
{
    if (!m_Peer->IsActive())
        m_Peer->Startup(kClientConnections, 0);
    ResolveDefaultHost(m_FacilitatorAddress, GetLegacyNetworkSettings().facilitatorHost,
                       "Cannot resolve facilitator address, make sure you are connected to the internet before "
                       "connecting to a server.");
    m_Peer->AttachPlugin(m_NATPlugin.get());
    m_NATPluginAttached = true;
    // Target and password are stored before connecting: HandleConnectionAccepted needs the target
    // once the facilitator answers, and HandleNATMessage the password once the path is open.
    m_NATTargetGuid = targetGuid;
    m_ServerPassword = password;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, std::string()))
    {
        NetworkError(FormatString("Failed to connect to NAT facilitator at %s\n",
                                  m_FacilitatorAddress.ToString(true).c_str()));
        return false;
    }
    // True says only that the connection to the facilitator was started, not that the target can
    // be reached.
    return true;
}

int32_t NetworkManager::ConnectToHost(const std::string& host, uint16_t port, const std::string& password)
{
    // Clears m_NATPluginAttached as well, so HandleConnectionAccepted does not ask for a path on
    // behalf of an earlier NAT attempt.
    DetachNATPlugin();
    if (!m_Peer->IsActive())
        m_Peer->Startup(kClientConnections, 0);
    if (!m_Peer->Connect(host.c_str(), port, password))
    {
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                     "existing connections.");
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    // Zero means the attempt has begun. The peer counts as a client only when HandleInitReply has
    // run.
    return 0;
}

int32_t NetworkManager::InitializeServer(int32_t maxConnections, uint16_t port, const std::string& incomingPassword)
{
    // A peer already in use goes through Disconnect first, so the handlers of the old session are
    // told and its players are gone before the new one starts.
    if (m_Peer->IsActive())
        Disconnect(0, true);
    // The value is clamped because a plain cast would wrap: 70000 would turn into 4464 instead of
    // 65535, and -1 into 65535 instead of 0.
    const uint16_t connections = static_cast<uint16_t>(maxConnections < 0 ? 0 : maxConnections > 0xFFFF ? 0xFFFF
                                                                                                         : maxConnections);
    if (!m_Peer->Startup(connections, port))
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    m_Peer->SetIncomingPassword(incomingPassword);
    m_MaxConnections = maxConnections;
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_SendingEnabled = kAllGroups;
    m_Allocator.Initialize(kDefaultBatchSize, uint32_t(m_MinimumViewIDs), 0, 0);
    // The server's own ids come from the first batches.
    const uint32_t count = (uint32_t(m_MinimumViewIDs) - 1) / kDefaultBatchSize + 1;
    // With the constructor's minimum of 100 ids this makes 99 / 50 + 1 = 2 batches, all for player
    // 0, the server itself.
    for (uint32_t i = 0; i < count; ++i)
        m_Allocator.AllocateBatch(0);
    SendToEveryone(kOnServerInitialized, 0);
    return 0;
}

int32_t NetworkManager::GetPlayerIndexForAddress(const netkit::SystemAddress& address) const
{
    for (const PlayerTableEntry& row : m_Players)
        if (row.playerAddress == address)
            return row.playerIndex;
    // -1 means that no row has this address; RPCRequestViewIDBatch turns such a sender away.
    return -1;
}

// The pointer leads into m_Players, so it must not be kept across anything that adds or removes
// rows.
PlayerTableEntry* NetworkManager::GetPlayerEntry(const netkit::SystemAddress& address)
{
    for (PlayerTableEntry& row : m_Players)
        if (row.playerAddress == address)
            return &row;
    return nullptr;
}

bool NetworkManager::MaySendToPlayer(const netkit::SystemAddress& address, int32_t group)
{
    const PlayerTableEntry* row = GetPlayerEntry(address);
    if (row == nullptr)
    {
        NetworkInfo(FormatString("NetworkPlayer instance not found for address %s, probably not connected",
                                 address.ToString(true).c_str()));
        return false;
    }
    // A mask of 5 has bits 0 and 2 set, so groups 0 and 2 pass and group 1 does not. The range
    // test guards the shift.
    return group >= 0 && group < 32 && ((row->sendGroupMask >> group) & 1u) != 0;
}

bool NetworkManager::MayReceiveFromPlayer(const netkit::SystemAddress& address, int32_t group)
{
    const PlayerTableEntry* row = GetPlayerEntry(address);
    // Receiving has its own mask, apart from the one for sending. An address without a row is
    // refused for every group.
    return row != nullptr && group >= 0 && group < 32 && ((row->receiveGroupMask >> group) & 1u) != 0;
}

netkit::SystemAddress NetworkManager::GetAddressForPlayer(int32_t player) const
{
    for (const PlayerTableEntry& row : m_Players)
        if (row.playerIndex == player)
            return row.playerAddress;
    // An unassigned address means there is no such player. GetIPAddress turns it into an empty
    // string and GetPort into 0.
    return netkit::SystemAddress();
}

std::string NetworkManager::GetIPAddress(int32_t player) const
{
    // -2 is no row in the table but the server as reached through its proxy. HandleProxyServerInit
    // sends the same value with kOnServerInitialized.
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const netkit::SystemAddress address = GetAddressForPlayer(player);
    return address.IsAssigned() ? address.ToString(false) : std::string();
}

int32_t NetworkManager::GetPort(int32_t player) const
{
    // This is the port the proxy reported for relaying, not the one in m_ProxyAddress.
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_RelayPort;
    const netkit::SystemAddress address = GetAddressForPlayer(player);
    return address.IsAssigned() ? address.port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalAddress().ToString(false);
}

int32_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalAddress().port;
}

int32_t NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalAddress().port : 0;
}

std::string NetworkManager::GetGUID(int32_t player) const
{
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_Peer->GetGuidText(m_ProxyAddress);
    // Rows made by HandleClientInit carry the text already. The server's row on a client does not,
    // so the peer is asked for it by address.
    for (const PlayerTableEntry& row : m_Players)
        if (row.playerIndex == player)
            return row.guid.empty() ? m_Peer->GetGuidText(row.playerAddress) : row.guid;
    return "0";
}

std::string NetworkManager::GetLocalGUID() const
{
    return netkit::GuidToText(m_Peer->GetGuid());
}

void NetworkManager::RPCRequestViewIDBatch(netkit::ProcedureCall& call, void* self)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(self);
    const int32_t player = manager.GetPlayerIndexForAddress(call.sender);
    if (player == -1)
    {
        manager.NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The batch is allocated in the name of the asking player, which is why a sender without a row
    // was turned away first.
    const uint32_t batch = manager.m_Allocator.AllocateBatch(player);
    netkit::BitStream stream;
    stream.WriteUInt32(batch);
    if (manager.m_Peer->CallProcedure(kReceiveViewIDBatch, stream, call.sender, false))
        manager.NetworkFull(FormatString("Sent batch %d of size %d to %d\n", int(batch),
                                         int(manager.m_Allocator.GetBatchSize()), player));
    else
        manager.NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(netkit::ProcedureCall& call, void* self)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(self);
    uint32_t batch = 0;
    // Only the server hands out batches, because ids from another source could collide with those
    // it gave to other players.
    if (!call.arguments.ReadUInt32(batch) || call.sender != manager.m_ServerAddress)
    {
        manager.NetworkError("Failed receiving RPC batch index");
        return;
    }
    manager.m_Allocator.FeedAvailableBatch(batch);
    // Lowers the count of open requests by one for the batch that came. Batches in the init reply
    // are fed by HandleInitReply and do not change it.
    manager.m_Allocator.OutstandingBatchRequests()--;
}

void NetworkManager::HandleProxyServerInit()
{
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_BitStream.ReadInt32(version) || !m_BitStream.ReadUInt16(port))
    {
        NetworkError(FormatString("Malformed message %d from %s", int(kIdProxyServerInit),
                                  m_Packet->systemAddress.ToString(true).c_str()));
        return;
    }
    NetworkFull(FormatString("Proxy version %d", version));
    // Port 0 means that the proxy had none to offer. Scripts then get -1 with the message, and -2
    // when the relay is ready.
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkFull(FormatString("Successfully initialized relay service from proxy server. Using port %u.",
                                 unsigned(port)));
        SendToEveryone(kOnServerInitialized, -2);
    }
    else
    {
        NetworkFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToEveryone(kOnServerInitialized, -1);
    }
}

void NetworkManager::HandleRelayedMessage()
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    // Only a server that relays through a proxy takes relayed messages.
    if (m_PeerType != kServer || !m_UseProxy)
    {
        NetworkError(FormatString("Ignored a relayed message from %s", sender.ToString(true).c_str()));
        return;
    }
    m_ProxyAddress = sender;
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    uint32_t complemented = 0;
    netkit::SystemAddress client;
    uint8_t id = 0;
    if (!m_BitStream.ReadUInt32(complemented) || !m_BitStream.ReadUInt16(client.port) || !m_BitStream.ReadUInt8(id))
    {
        NetworkError(FormatString("Malformed message %d from %s", int(kIdProxyRelayed),
                                  sender.ToString(true).c_str()));
        return;
    }
    // Undoes the complement that the relay header puts on the address.
    client.binaryAddress = ~complemented;
    // Everything lies 7 bytes further on than in a direct packet: the timestamp id in byte 7, the
    // time in 8 to 15 and the real id in 16, so 17 bytes are needed.
    if (id == netkit::kIdTimestamp && m_Packet->length >= kRelayHeaderBytes + 10)
        id = m_Packet->data[kRelayHeaderBytes + 9];
    const std::string clientText = client.ToString(true);
    switch (id)
    {
    case kIdStateUpdate:
    case kIdStateStatic:
        if (LogsFull())
            NetworkFull(FormatString("State update from client %s, through proxy", clientText.c_str()));
        // Starting the stream behind the header gives HandleStateMessage the same layout as a
        // direct update, and the client is named as sender in place of the proxy.
        m_BitStream.SetData(m_Packet->data + kRelayHeaderBytes, m_Packet->length - kRelayHeaderBytes);
        HandleStateMessage(client);
        break;
    case netkit::kIdProcedureCall:
        if (const char* error = m_Peer->RunProcedureCall(m_Packet->data + kRelayHeaderBytes,
                                                         m_Packet->length - kRelayHeaderBytes, client))
            NetworkError(FormatString("Error receiving proxy RPC: %s", error));
        break;
    case netkit::kIdDisconnectionNotification:
        NetworkInfo(FormatString("A proxied client has disconnected from this server. Player ID %d, IP %s",
                                 GetPlayerIndexForAddress(client), clientText.c_str()));
        ClientDisconnected(client);
        break;
    case kIdClientInit:
    {
        int32_t version = 0;
        // Read here for the log only; HandleClientInit loads the packet again and reads the
        // version itself.
        m_BitStream.ReadInt32(version);
        NetworkFull(FormatString("Proxy version %d", version));
        HandleClientInit(client);
        break;
    }
    default:
        NetworkError(FormatString("Unhandled relayed message %d from %s", int(id), clientText.c_str()));
        break;
    }
}

void NetworkManager::HandleNATMessage(int32_t id)
{
    const netkit::SystemAddress sender = m_Packet->systemAddress;
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBits(8);
    switch (id)
    {
    case 69:
    case 71:
    {
        uint64_t guid = 0;
        if (!m_BitStream.ReadUInt64(guid))
        {
            NetworkError(FormatString("Malformed message %d from %s", id, sender.ToString(true).c_str()));
            return;
        }
        const std::string target = netkit::GuidToText(guid);
        if (id == 69)
            NetworkError(FormatString("NAT target %s not connected to NAT facilitator %s\n", target.c_str(),
                                      sender.ToString(true).c_str()));
        else
            NetworkError(FormatString("Connection to target %s lost\n", target.c_str()));
        SendToEveryone(kOnFailedToConnect, id);
        break;
    }
    case 73:
    {
        // The bit after the id tells whether this peer began the attempt. Only then do scripts
        // hear of the failure, since the receiving side had asked for no connection.
        bool initiated = false;
        m_BitStream.ReadBit(initiated);
        const std::string target = netkit::GuidToText(m_Packet->guid);
        if (initiated)
        {
            NetworkError(FormatString("Initiating NAT punchthrough attempt to target %s failed\n", target.c_str()));
            SendToEveryone(kOnFailedToConnect, id);
        }
        else
            NetworkError(FormatString("Receiving NAT punchthrough attempt from target %s failed\n", target.c_str()));
        break;
    }
    default:
    {
        // The length is tested before byte 1 is read, so a message with nothing but its id counts
        // as not initiated.
        const bool initiated = m_Packet->length > 1 && m_Packet->data[1] != 0;
        const std::string senderText = sender.ToString(true);
        if (!initiated)
        {
            NetworkInfo(FormatString("Successfully accepted NAT punchthrough connection from %s\n",
                                     senderText.c_str()));
            break;
        }
        NetworkInfo(FormatString("Successfully performed NAT punchthrough to %s\n", senderText.c_str()));
        // Only a peer on its way to a server connects out.
        if (m_PeerType == kServer)
            break;
        // The path is open but the session is not. HandleConnectionAccepted sends the client init
        // once this connection is accepted.
        m_ServerAddress = sender;
        if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword))
            NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
        break;
    }
    }
}

void NetworkManager::SetConnectionTester(std::unique_ptr<ConnectionTester> tester)
{
    // The manager takes ownership and any tester it held before is destroyed. A null tester ends
    // the polling in UpdateNetworking.
    m_ConnectionTester = std::move(tester);
}

void NetworkManager::ChangeFacilitator(const netkit::SystemAddress& address)
{
    // Asked before the close, after which the answer would be lost. The new address is connected
    // to only if the old one was.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Kept so that HandleDisconnection on a server recognises the end of the old link and ignores
    // it.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !m_Peer->Connect(address.ToString(false).c_str(), address.port, std::string()))
        NetworkError("Internal problem connecting to new facilitator address");
}

namespace
{
// Removing the first match is enough, because the methods that add a view erase it before they
// append it. A view not in the list is left alone.
void EraseView(std::vector<NetworkView*>& list, NetworkView* view)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == view)
        {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return;
        }
}
} // namespace

void NetworkManager::AddToViewList(NetworkView* view, bool synchronized)
{
    // Taking the view out first keeps it in at most one of the two lists and only once, so a
    // change of the flag moves it over and its state is not sent twice.
    RemoveFromViewList(view);
    (synchronized ? m_SynchronizedViews : m_NonSynchronizedViews).push_back(view);
}

void NetworkManager::RemoveFromViewList(NetworkView* view)
{
    EraseView(m_SynchronizedViews, view);
    EraseView(m_NonSynchronizedViews, view);
}

void NetworkManager::AddToAllViews(NetworkView* view)
{
    EraseView(m_AllViews, view);
    m_AllViews.push_back(view);
}

void NetworkManager::RemoveView(NetworkView* view)
{
    // The lists hold plain pointers, so a view has to be taken out of all three before it is
    // destroyed.
    RemoveFromViewList(view);
    EraseView(m_AllViews, view);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& id)
{
    // Only the lists filled by AddToViewList are searched, so a view known to m_AllViews alone is
    // not found. The error below goes straight to the log and shows at any debug level.
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_NonSynchronizedViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    LogMessage(FormatString("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str())
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

void NetworkManager::WriteRelayHeader(netkit::BitStream& stream, const netkit::SystemAddress& destination)
{
    // The header is 1 + 4 + 2 = 7 bytes, the number in kRelayHeaderBytes, and HandleClientInit
    // writes the same layout by hand. The address travels complemented, so 0x00000001 is sent as
    // 0xFFFFFFFE.
    stream.WriteUInt8(kIdProxyMessage);
    stream.WriteUInt32(~destination.binaryAddress);
    stream.WriteUInt16(destination.port);
}

bool NetworkManager::SendToPlayerRow(const PlayerTableEntry& row, const netkit::BitStream& stream, bool reliable,
                                     const char* relayedFailure, const char* failure, const char* relayTrace,
                                     int32_t instanceID)
{
    // Unreliable sending may lose a message, but being sequenced it does not deliver an older one
    // after a newer.
    const netkit::Reliability reliability = reliable ? netkit::kReliableOrdered : netkit::kUnreliableSequenced;
    if (row.relayed)
    {
        netkit::BitStream relayed;
        WriteRelayHeader(relayed, row.playerAddress);
        // The message is appended in whole bytes after a header of whole bytes, so the receiver
        // can cut the header off with a plain byte offset.
        relayed.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
        // The trace text is a format string with one place for the address. The level is checked
        // first so that the text is not built for nothing.
        if (LogsFull())
            NetworkFull(FormatString(relayTrace, row.playerAddress.ToString(true).c_str()), instanceID);
        // The packet goes to the proxy; the player's own address appears only in the header.
        if (m_Peer->Send(relayed, reliability, m_ProxyAddress))
            return true;
        NetworkError(relayedFailure, instanceID);
        return false;
    }
    if (m_Peer->Send(stream, reliability, row.playerAddress))
        return true;
    NetworkError(failure, instanceID);
    return false;
}

void NetworkManager::HandleStateMessage(const netkit::SystemAddress& sender)
{
    const std::string senderText = sender.ToString(true);
    NetworkMessageInfo info;
    uint8_t id = 0;
    m_BitStream.ReadUInt8(id);
    if (id == netkit::kIdTimestamp)
    {
        // The time is in milliseconds, so 2500 becomes 2.5 seconds, and the real id follows it.
        // Without a timestamp info.timestamp keeps its default.
        uint64_t time = 0;
        m_BitStream.ReadUInt64(time);
        info.timestamp = double(time) / 1000.0;
        m_BitStream.ReadUInt8(id);
    }
    NetworkViewID viewID;
    if ((id != kIdStateUpdate && id != kIdStateStatic) || !viewID.Unpack(m_BitStream))
    {
        NetworkError(FormatString("Malformed state message from %s", senderText.c_str()));
        return;
    }
    info.sender = GetPlayerIndexForAddress(sender);
    info.viewID = viewID;
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(FormatString("Received state update for view id' %s' but the NetworkView doesn't exist",
                                  viewID.ToString().c_str()));
        return;
    }
    if (m_PeerType == kClient)
    {
        // An assigned owner address on a client marks a view of its own. Taking an update for it
        // would overwrite the state that this peer itself sends out.
        if (view->GetOwnerAddress().IsAssigned())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.",
                         view->GetInstanceID());
            return;
        }
        const netkit::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != server)
        {
            NetworkError(FormatString("State update was received from someone else than the server. Packet was "
                                      "ignored. Sender was %s",
                                      senderText.c_str()),
                         view->GetInstanceID());
            return;
        }
    }
    else if (m_PeerType == kServer && sender != view->GetOwnerAddress())
    {
        // Only the owner may set a view's state; another client must not
        // overwrite it.
        NetworkError(FormatString("State update was received from someone else than the owner. Packet was ignored. "
                                  "Sender was %s",
                                  senderText.c_str()),
                     view->GetInstanceID());
        return;
    }
    // After the sender checks, so that a stranger (who has no row) is named.
    if (!MayReceiveFromPlayer(sender, view->GetGroup()))
    {
        NetworkInfo(FormatString("Received state update for view '%s' and ignored it because the channel %d is "
                                 "disabled.\n",
                                 viewID.ToString().c_str(), view->GetGroup()),
                    view->GetInstanceID());
        return;
    }
    // The stream now stands just behind the view id, where the state begins. The id goes along
    // because both kinds of update come through here.
    view->ReceiveState(m_BitStream, info, id);
}

NetworkManager& GetNetworkManager()
{
    return static_cast<NetworkManager&>(GetManagerFromContext(ManagerContext::kNetworkManager));
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}
