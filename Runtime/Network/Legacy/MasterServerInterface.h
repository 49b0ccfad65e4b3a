#pragma once

// The master server client: registers a running server with the master
// server (a database whose tables are game types and whose rows are hosts)
// and fetches the hosts of a game type. Registration and updates go over the
// network manager's peer; host-list queries over a peer of this interface.

#include "Platform/NetworkingKit/DatabaseClient.h"
#include "Platform/NetworkingKit/SystemAddress.h"
#include "Runtime/Objects/GameManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netkit
{
class Peer;
struct Packet;
}

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The eight cells of a registered host.
struct HostRow
{
    static constexpr size_t kCells = 8;
    std::array<netkit::DatabaseUpdateCell, kCells> cells;
    HostRow();
};

// Ids of the master server's own messages.
enum MasterServerMessageId : uint8_t
{
    kIdMasterServerIdentifier = 200,
    kIdMasterServerRedirect = 201,
    kIdMasterServerMessage = 202,
};

class MasterServerInterface : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)

public:
    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    bool SkipInDependencyScan() const override { return true; }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    // During the network manager's disconnect.
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void CloseQueryPeer();
    // A packet from the master server, on either peer.
    void ProcessPacket(const netkit::Packet& packet);

    void UpdateNetworking() override;
    void ShutdownNetworking() override;

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    const netkit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }
    int32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool IsDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    bool IsQueryConnectionInProgress() const { return m_QueryConnectionInProgress; }
    bool IsConnectingForRegistration() const { return m_ConnectingForRegistration; }
    netkit::Peer* GetQueryPeer() { return m_QueryPeer.get(); }
    const HostRow& GetHostRow() const { return m_HostRow; }

private:
    void PerformRegistration();
    // False when a connect is still on its way (or failed).
    bool EnsureMasterConnection();
    void ResolveMasterAddress();
    // Rebuilds the row; false when every cell held its value already.
    bool UpdateHostRow();
    void SendRowUpdate(bool withIdentifier);
    void HandleQueryReply(const netkit::Packet& packet);
    void HandleRedirect(const netkit::Packet& packet);
    void ResetToStartState();

    std::unique_ptr<netkit::Peer> m_QueryPeer;
    netkit::DatabaseClient m_QueryClient;
    netkit::DatabaseClient m_RegistrationClient;
    bool m_ConnectingForRegistration = false;
    bool m_QueryConnectionInProgress = false;
    bool m_HostUpdatePending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_HostIdentifier = -1;
    bool m_Registered = false;
    int64_t m_LastUpdateTime = 0;
    netkit::SystemAddress m_MasterServerAddress;
    int32_t m_UpdateRate = 10;
    HostRow m_HostRow;
    bool m_DedicatedServer = false;
    int64_t m_LastQueryTime = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
