#include "Runtime/Network/Legacy/MasterServerInterface.h"

#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"

#include <cmath>
#include <cstring>

namespace
{
// Sent right after the id of every query and update request.
const std::vector<uint8_t> kVersionTag = {2, 0, 0};
constexpr uint8_t kUpdateOrAddRow = 1;
// The host-list reply: cells 0-3 are the master server's own, 4-11 the host
// row's columns, 12 the host's GUID.
constexpr size_t kFirstHostCell = 4;
constexpr size_t kGuidCell = 12;
constexpr uint32_t kQueryPeerShutdownMs = 200;

enum HostColumn
{
    kColumnNAT,
    kColumnGameName,
    kColumnConnectedPlayers,
    kColumnPlayerLimit,
    kColumnPasswordProtected,
    kColumnIPAddress,
    kColumnPort,
    kColumnComment,
};

void Tell(const MessageIdentifier& message, int32_t value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}

void Error(const std::string& text)
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkError(text);
    else
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

void Info(const std::string& text)
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(text);
}

void Full(const std::string& text)
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkFull(text);
}

netkit::SystemAddress DefaultMasterAddress()
{
    netkit::SystemAddress address;
    address.binaryAddress = 0;
    address.port = GetLegacyNetworkSettings().masterServerPort;
    return address;
}

bool IsUnset(const netkit::SystemAddress& address)
{
    return address.binaryAddress == 0 || address.binaryAddress == 0xFFFFFFFFu;
}

// A number cell as an int32; anything else (or out of range) is 0.
int32_t NumberCell(const netkit::DatabaseRow& row, size_t index)
{
    if (index >= row.cells.size() || !row.cells[index].present || row.cells[index].type != netkit::kCellNumber)
        return 0;
    const double value = row.cells[index].number;
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        return 0;
    return static_cast<int32_t>(value);
}

const netkit::DatabaseCell* CellOfType(const netkit::DatabaseRow& row, size_t index, uint8_t type)
{
    if (index >= row.cells.size() || !row.cells[index].present || row.cells[index].type != type)
        return nullptr;
    return &row.cells[index];
}

// The 16-byte address slots; a slot ends at its first NUL or after 16 bytes.
std::vector<std::string> ReadAddressSlots(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> addresses;
    for (size_t at = 0; at + kIPListSlotSize <= bytes.size(); at += kIPListSlotSize)
    {
        const char* slot = reinterpret_cast<const char*>(bytes.data() + at);
        const size_t length = strnlen(slot, kIPListSlotSize);
        if (length == 0)
            break;
        addresses.emplace_back(slot, length);
    }
    return addresses;
}

bool ReadAddress(netkit::BitStream& stream, netkit::SystemAddress& address)
{
    uint32_t complemented;
    uint16_t port;
    if (!stream.ReadUInt32(complemented) || !stream.ReadUInt16(port))
        return false;
    address.binaryAddress = ~complemented;
    address.port = port;
    return true;
}
} // namespace

HostRow::HostRow()
{
    static const struct
    {
        const char* name;
        uint8_t type;
    } columns[kCells] = {
        {"NAT", netkit::kCellNumber},         {"Game name", netkit::kCellText},
        {"Connected players", netkit::kCellNumber}, {"Player limit", netkit::kCellNumber},
        {"Password protected", netkit::kCellNumber}, {"IP address", netkit::kCellBytes},
        {"Port", netkit::kCellNumber},        {"Comment", netkit::kCellText},
    };
    for (size_t i = 0; i < kCells; ++i)
    {
        cells[i].column.name = columns[i].name;
        cells[i].column.type = columns[i].type;
        cells[i].value.type = columns[i].type;
        cells[i].value.present = true;
    }
}

KAVEL_IMPLEMENT_CLASS(MasterServerInterface)

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(std::make_unique<netkit::Peer>())
{
    m_QueryClient.SetRequestTag(kVersionTag);
    m_RegistrationClient.SetRequestTag(kVersionTag);
    m_MasterServerAddress = DefaultMasterAddress();
}

MasterServerInterface::~MasterServerInterface()
{
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::ResolveMasterAddress()
{
    if (!IsUnset(m_MasterServerAddress))
        return;
    ResolveDefaultHost(m_MasterServerAddress, GetLegacyNetworkSettings().masterServerHost,
                       "Cannot resolve master server address, you must be connected to the internet before using it "
                       "or set the address to something accessible to you.");
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_ConnectingForRegistration || RealtimeSeconds() - m_LastUpdateTime < 2)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        Error("Empty game type given during host registration, aborting");
        Tell(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        Error("Empty game name given during host registration, aborting");
        Tell(kOnMasterServerEvent, 1);
        return;
    }
    if (manager == nullptr || !manager->GetPeer().IsActive())
    {
        Error("It's not possible to register a host until it is running.");
        Tell(kOnMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(&m_RegistrationClient);
    if (!EnsureMasterConnection())
        return;
    PerformRegistration();
}

bool MasterServerInterface::EnsureMasterConnection()
{
    ResolveMasterAddress();
    NetworkManager& manager = GetNetworkManager();
    netkit::Peer& peer = manager.GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, std::string()))
    {
        Error("Internal error while attempting to connect to master server\n");
        Tell(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    Info(FormatString("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
                      int(m_MasterServerAddress.port)));
    m_ConnectingForRegistration = true;
    return false;
}

void MasterServerInterface::PerformRegistration()
{
    UpdateHostRow();
    m_LastUpdateTime = RealtimeSeconds();
    SendRowUpdate(false);
    const NetworkManager& manager = GetNetworkManager();
    Full(FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, "
                      "%d, %s, \"%s\"",
                      manager.IsNATPluginAttached() ? "" : "non-", m_GameName.c_str(),
                      int(m_HostRow.cells[kColumnConnectedPlayers].value.number),
                      int(m_HostRow.cells[kColumnPlayerLimit].value.number),
                      manager.HasIncomingPassword() ? "password protected" : "not password protected",
                      m_Comment.c_str()));
    m_Registered = true;
}

void MasterServerInterface::SendRowUpdate(bool withIdentifier)
{
    NetworkManager& manager = GetNetworkManager();
    manager.GetPeer().AttachPlugin(&m_RegistrationClient);
    const std::vector<netkit::DatabaseUpdateCell> cells(m_HostRow.cells.begin(), m_HostRow.cells.end());
    m_RegistrationClient.UpdateRow(m_MasterServerAddress, m_GameType, std::string(), kUpdateOrAddRow, withIdentifier,
                                   static_cast<uint32_t>(m_HostIdentifier), cells);
}

bool MasterServerInterface::UpdateHostRow()
{
    NetworkManager& manager = GetNetworkManager();
    char list[kIPListSlots * kIPListSlotSize];
    const int count = GetIPList(list);
    if (count == 0)
        Error("Could not retrieve internal IP address. Host registration failed.");
    const int32_t extra = m_DedicatedServer ? 0 : 1;
    HostRow row;
    auto& cells = row.cells;
    cells[kColumnNAT].value.number = manager.IsNATPluginAttached() ? 1 : 0;
    cells[kColumnGameName].value.text = m_GameName;
    cells[kColumnConnectedPlayers].value.number = manager.GetPlayerCount() + extra;
    cells[kColumnPlayerLimit].value.number = manager.GetMaxConnections() + extra;
    cells[kColumnPasswordProtected].value.number = manager.HasIncomingPassword() ? 1 : 0;
    cells[kColumnIPAddress].value.bytes.assign(list, list + size_t(count) * kIPListSlotSize);
    cells[kColumnPort].value.number = manager.GetPeer().GetInternalAddress().port;
    cells[kColumnComment].value.text = m_Comment;
    bool changed = false;
    for (size_t i = 0; i < HostRow::kCells; ++i)
        changed = changed || !(cells[i].value == m_HostRow.cells[i].value);
    if (changed)
        m_HostRow = row;
    return changed;
}

void MasterServerInterface::SendHostUpdate()
{
    if (m_HostUpdatePending)
    {
        Info("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !manager->GetPeer().IsActive())
        return;
    if (!manager->GetPeer().IsConnected(m_MasterServerAddress))
    {
        // The update goes out once the master server has accepted us.
        if (!m_ConnectingForRegistration && !m_GameType.empty())
        {
            EnsureMasterConnection();
            m_ConnectingForRegistration = false;
            m_HostUpdatePending = true;
        }
        return;
    }
    if (!UpdateHostRow())
        return;
    m_LastUpdateTime = RealtimeSeconds();
    if (m_HostIdentifier == -1)
    {
        SendRowUpdate(false);
        Info("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        Info(FormatString("Sent host update to master server with identifier %d", m_HostIdentifier));
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
    {
        manager->GetPeer().AttachPlugin(&m_RegistrationClient);
        m_RegistrationClient.RemoveRow(m_MasterServerAddress, m_GameType, std::string(),
                                       static_cast<uint32_t>(m_HostIdentifier));
        if (manager->GetPeerType() == kServer)
            manager->GetPeer().DetachPlugin(&m_RegistrationClient);
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
    CloseQueryPeer();
}

void MasterServerInterface::CloseQueryPeer()
{
    m_QueryPeer->Shutdown(kQueryPeerShutdownMs);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastQueryTime = RealtimeSeconds();
    if (m_QueryConnectionInProgress)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_MasterServerAddress, m_GameType, std::string());
        return;
    }
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0))
    {
        Tell(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port,
                              std::string()))
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            Error("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            Error("Internal error while attempting to connect to master server.");
            Tell(kOnFailedToConnectToMasterServer, -3);
        }
        return;
    }
    m_QueryConnectionInProgress = true;
}

void MasterServerInterface::ProcessPacket(const netkit::Packet& packet)
{
    if (packet.length == 0)
        return;
    int32_t id = packet.data[0];
    if (id == netkit::kIdTimestamp && packet.length >= 10)
        id = packet.data[9];
    const std::string senderText = packet.systemAddress.ToString(true);
    const bool isServer = GetNetworkManagerPtr() != nullptr && GetNetworkManager().GetPeerType() == kServer;
    switch (id)
    {
    case netkit::kIdConnectionAccepted:
        Info(FormatString("Connected to master server at %s", senderText.c_str()));
        if (m_ConnectingForRegistration && GetNetworkManager().GetPeer().IsConnected(packet.systemAddress))
        {
            m_ConnectingForRegistration = false;
            PerformRegistration();
        }
        if (m_QueryConnectionInProgress && m_QueryPeer->IsConnected(packet.systemAddress))
        {
            m_QueryConnectionInProgress = false;
            QueryHostList(m_GameType);
        }
        if (m_HostUpdatePending)
        {
            m_HostUpdatePending = false;
            // The row reached no master server yet: send it as it is.
            m_HostRow = HostRow();
            SendHostUpdate();
        }
        break;
    case netkit::kIdConnectionFailed:
        Error(FormatString("Failed to connect to master server at %s", senderText.c_str()));
        Tell(kOnFailedToConnectToMasterServer, id);
        m_ConnectingForRegistration = false;
        m_HostUpdatePending = false;
        m_Registered = false;
        break;
    case netkit::kIdAlreadyConnected:
        Error("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
              "disconnection.");
        Tell(kOnFailedToConnectToMasterServer, id);
        m_QueryConnectionInProgress = false;
        break;
    case netkit::kIdDisconnectionNotification:
        Info("Disconnected from master server");
        Tell(kOnDisconnectedFromMasterServer, id);
        m_QueryConnectionInProgress = false;
        break;
    case netkit::kIdConnectionLost:
        if (isServer)
        {
            Info("Lost connection to master server, reconnecting and resending host info");
            m_ConnectingForRegistration = false;
            m_QueryConnectionInProgress = false;
            m_HostUpdatePending = false;
            SendHostUpdate();
        }
        else
        {
            Error("Connection with master server lost");
            Tell(kOnDisconnectedFromMasterServer, id);
            m_QueryConnectionInProgress = false;
        }
        break;
    case netkit::kIdBanned:
        Error("Temporarily banned from the master server");
        Tell(kOnFailedToConnectToMasterServer, id);
        break;
    case netkit::kIdDatabaseQueryReply:
        HandleQueryReply(packet);
        break;
    case netkit::kIdDatabaseUnknownTable:
        Error("Unkown game type");
        break;
    case netkit::kIdDatabaseIncorrectPassword:
        Error("Incorrect master server password");
        break;
    case kIdMasterServerIdentifier:
    {
        netkit::BitStream stream(packet.data, packet.length);
        uint32_t identifier;
        if (!stream.IgnoreBits(8) || !stream.ReadUInt32(identifier))
        {
            Error(FormatString("Malformed message %d from %s", id, senderText.c_str()));
            break;
        }
        Info(FormatString("Received identifier %u from master server", identifier));
        Tell(kOnMasterServerEvent, 3);
        m_HostIdentifier = static_cast<int32_t>(identifier);
        break;
    }
    case kIdMasterServerRedirect:
        HandleRedirect(packet);
        break;
    case kIdMasterServerMessage:
    {
        netkit::BitStream stream(packet.data, packet.length);
        int32_t length;
        if (!stream.IgnoreBits(8) || !stream.ReadInt32(length))
        {
            Error(FormatString("Malformed message %d from %s", id, senderText.c_str()));
            break;
        }
        // The text ends with the packet, whatever its length says.
        const size_t left = packet.length - 5;
        if (length >= 1)
        {
            const std::string text(reinterpret_cast<const char*>(packet.data + 5),
                                   std::min(size_t(length), left));
            LogMessage(FormatString("Message from master server: %s", text.c_str()).c_str(), 0, __FILE__, __LINE__,
                       kLogModeLog);
        }
        break;
    }
    default:
        Error(FormatString("Unknown message from master server (%s) %d", senderText.c_str(), id));
        break;
    }
}

void MasterServerInterface::HandleQueryReply(const netkit::Packet& packet)
{
    Info("Incoming host list query response from master server.");
    netkit::DatabaseTable table;
    // An undecodable reply still leaves an empty list and tells the scripts.
    const bool decoded = netkit::ReadQueryReply(packet.data, packet.length, table);
    m_HostList.clear();
    if (decoded)
        for (const netkit::DatabaseRow& row : table.rows)
        {
            const netkit::DatabaseCell* name = CellOfType(row, kFirstHostCell + kColumnGameName, netkit::kCellText);
            const netkit::DatabaseCell* addresses =
                CellOfType(row, kFirstHostCell + kColumnIPAddress, netkit::kCellBytes);
            const int32_t port = NumberCell(row, kFirstHostCell + kColumnPort);
            const netkit::DatabaseCell* guid = CellOfType(row, kGuidCell, netkit::kCellText);
            if (name == nullptr || addresses == nullptr || addresses->bytes.empty() || port == 0 || guid == nullptr)
            {
                Error("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = NumberCell(row, kFirstHostCell + kColumnNAT);
            host.gameType = m_GameType;
            host.gameName = name->text;
            host.connectedPlayers = NumberCell(row, kFirstHostCell + kColumnConnectedPlayers);
            host.playerLimit = NumberCell(row, kFirstHostCell + kColumnPlayerLimit);
            if (addresses->bytes.size() % kIPListSlotSize != 0)
                Error(FormatString("Malformed data inside IP information packet. Size was %f",
                                   double(addresses->bytes.size())));
            else
                host.IP = ReadAddressSlots(addresses->bytes);
            host.port = port;
            host.passwordProtected = NumberCell(row, kFirstHostCell + kColumnPasswordProtected) != 0;
            if (const netkit::DatabaseCell* comment =
                    CellOfType(row, kFirstHostCell + kColumnComment, netkit::kCellText))
                host.comment = comment->text;
            host.guid = guid->text;
            m_HostList.push_back(std::move(host));
        }
    Tell(kOnMasterServerEvent, 4);
}

void MasterServerInterface::HandleRedirect(const netkit::Packet& packet)
{
    netkit::BitStream stream(packet.data, packet.length);
    netkit::SystemAddress master;
    netkit::SystemAddress facilitator;
    if (!stream.IgnoreBits(8) || !ReadAddress(stream, master) || !ReadAddress(stream, facilitator))
    {
        Error(FormatString("Malformed message %d from %s", int(packet.data[0]),
                           packet.systemAddress.ToString(true).c_str()));
        return;
    }
    NetworkManager& manager = GetNetworkManager();
    manager.ChangeFacilitator(facilitator);
    const netkit::SystemAddress previous = m_MasterServerAddress;
    manager.SetPreviousMasterServerAddress(previous);
    m_MasterServerAddress = master;
    m_ConnectingForRegistration = false;
    m_QueryConnectionInProgress = false;
    m_HostUpdatePending = false;
    if (manager.GetPeerType() == kServer)
    {
        manager.GetPeer().CloseConnection(previous, true);
        Info(FormatString("Redirecting master server host updates to %s", master.ToString(true).c_str()));
        Info(FormatString("Changing facilitator location to %s", facilitator.ToString(true).c_str()));
        SendHostUpdate();
        return;
    }
    Info(FormatString("Redirecting master server host list queries to %s", master.ToString(true).c_str()));
    Info(FormatString("Changing facilitator location to %s", facilitator.ToString(true).c_str()));
    m_QueryPeer->Shutdown(kQueryPeerShutdownMs);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    QueryHostList(m_GameType);
}

void MasterServerInterface::UpdateNetworking()
{
    if (!m_QueryPeer)
        return;
    if (m_UpdateRate > 0 && m_Registered && RealtimeSeconds() - m_LastUpdateTime > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_ConnectingForRegistration)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    if (!m_Registered && !m_QueryConnectionInProgress && RealtimeSeconds() - m_LastQueryTime > 20)
        m_QueryPeer->Shutdown(50);
    while (netkit::Packet* packet = m_QueryPeer->ReceiveRaw())
    {
        // Only the master server speaks to the query peer.
        if (packet->systemAddress == m_MasterServerAddress)
            ProcessPacket(*packet);
        else
            Error(FormatString("Ignored a message from %s, which is not the master server",
                               packet->systemAddress.ToString(true).c_str()));
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ResetToStartState()
{
    m_HostList.clear();
    m_MasterServerAddress = DefaultMasterAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_ConnectingForRegistration = false;
    m_QueryConnectionInProgress = false;
    m_HostUpdatePending = false;
    m_HostIdentifier = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::ShutdownNetworking()
{
    m_QueryPeer->Shutdown(100);
    ResetToStartState();
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}
