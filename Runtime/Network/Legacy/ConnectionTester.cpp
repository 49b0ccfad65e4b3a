#include "Runtime/Network/Legacy/ConnectionTester.h"

#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
constexpr uint8_t kIdTestRequest = 253;
constexpr uint8_t kIdReachabilityResult = 254;
constexpr uint8_t kIdNATKindResult = 108;
constexpr int64_t kTestTimeoutSeconds = 60;

// Answers that end the test with an error.
struct TesterEnding
{
    int32_t id;
    bool error;
    const char* text; // may name the tester's address
};
const TesterEnding kTesterEndings[] = {
    {netkit::kIdConnectionFailed, false, "Failed to connect to connection tester at %s"},
    {netkit::kIdNoFreeIncomingConnections, true, "The connection tester is not accepting new connections, test "
                                                 "finished."},
    {netkit::kIdDisconnectionNotification, false, "Disconnected from connection tester."},
    {netkit::kIdConnectionLost, true, "Lost connection to connection tester."},
    {netkit::kIdBanned, false, "The connection tester has banned this connection."},
};

const TesterEnding* FindEnding(int32_t id)
{
    for (const TesterEnding& ending : kTesterEndings)
        if (ending.id == id)
            return &ending;
    return nullptr;
}

void TesterInfo(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(text);
}

void TesterError(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkError(text);
    else
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

ConnectionTester::ConnectionTester(const netkit::SystemAddress& testerAddress)
    : m_Peer(std::make_unique<netkit::Peer>()), m_Address(testerAddress)
{
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->Shutdown(0);
}

bool ConnectionTester::StartTest(bool natKind, uint16_t localPort)
{
    m_LocalPort = localPort;
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0))
        return false;
    if (!m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, std::string()))
        return false;
    m_TestRunning = natKind ? 1 : 2;
    m_StartSeconds = RealtimeSeconds();
    return true;
}

void ConnectionTester::RequestTest()
{
    if (m_TestRunning == 1)
        TesterInfo("Starting NAT connection test.");
    netkit::BitStream request;
    request.WriteUInt8(kIdTestRequest);
    request.WriteUInt32(m_LocalPort);
    m_Peer->Send(request, netkit::kReliableOrdered, m_Address);
    if (m_TestRunning != 1)
        TesterInfo(FormatString("Connection Tester requesting test on external IP and port %d", int(m_LocalPort)));
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_TestRunning = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTester::ReportIncomingConnection()
{
    Finish(kTesterPublicIPIsConnectable);
}

int32_t ConnectionTester::Update()
{
    if (m_TestRunning != 0 && RealtimeSeconds() - m_StartSeconds > kTestTimeoutSeconds)
    {
        LogMessage("Timeout during connection test", 0, __FILE__, __LINE__, kLogModeLog);
        m_TestRunning = 0;
        return kTesterError;
    }
    while (m_Peer->IsActive() && m_TestRunning != 0)
    {
        netkit::Packet* packet = m_Peer->ReceiveRaw();
        if (packet == nullptr)
            break;
        HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::HandlePacket(const netkit::Packet& packet)
{
    const int32_t id = packet.length > 0 ? packet.data[0] : -1;
    const std::string address = m_Address.ToString(true);
    const TesterEnding* ending = FindEnding(id);
    if (ending != nullptr)
    {
        const std::string text = FormatString(ending->text, address.c_str());
        ending->error ? TesterError(text) : TesterInfo(text);
        Finish(kTesterError);
        return;
    }
    switch (id)
    {
    case netkit::kIdAlreadyConnected:
        TesterInfo("Already connected to connection tester, attempting to trigger new test.");
        RequestTest();
        break;
    case netkit::kIdConnectionAccepted:
        RequestTest();
        break;
    case kIdNATKindResult:
    {
        static const int32_t kStatusOfKind[] = {kTesterPublicIPIsConnectable, kTesterNATFullCone,
                                                kTesterNATAddressRestricted, kTesterNATPortRestricted,
                                                kTesterNATSymmetric};
        const int32_t kind = packet.length > 1 ? packet.data[1] : -1;
        if (kind >= 0 && kind < 5)
            Finish(kStatusOfKind[kind]);
        else
        {
            TesterError("Connection Tester returned invalid NAT type.");
            Finish(kTesterError);
        }
        break;
    }
    case kIdReachabilityResult:
        Finish(kTesterPublicIPPortBlocked);
        break;
    default:
        TesterInfo(FormatString("Received invalid message type %d from connection tester at %s", id,
                                address.c_str()));
        break;
    }
}
