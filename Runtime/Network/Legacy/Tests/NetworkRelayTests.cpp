#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Platform/NetworkingKit/NatPunchthroughClient.h"
#include "Platform/NetworkingKit/Testing/TestEndpoints.h"

namespace
{
netkit::SystemAddress At(uint32_t ip, uint16_t port)
{
    netkit::SystemAddress a;
    a.binaryAddress = ip;
    a.port = port;
    return a;
}

// 135: the client's complemented address and port, then its message.
Bytes Relayed(const netkit::SystemAddress& client, const Bytes& message)
{
    netkit::BitStream stream;
    stream.WriteUInt8(kIdProxyRelayed);
    stream.WriteUInt32(~client.binaryAddress);
    stream.WriteUInt16(client.port);
    Bytes bytes = StreamBytes(stream);
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}
} // namespace

using NetworkRelayTest = NetworkManagerTest;

TEST_F(NetworkRelayTest, ProxyGrantsARelayPortOrNone)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TakeMessages();
    const netkit::SystemAddress proxy = At(0x0A000002u, 10746);
    m_Manager->SetProxy(proxy, true);
    Process(Bytes{136, 0, 0, 0, 1, 0, 0}, proxy);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnServerInitialized", -1}}));
    Process(Bytes{136, 0, 0, 0, 1, 0x1F, 0x90}, proxy);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnServerInitialized", -2}}));
    EXPECT_EQ(m_Manager->GetRelayPort(), 8080);
    EXPECT_EQ(m_Manager->GetPort(-2), 8080);
    Process(Bytes{136, 0, 0}, proxy);
    EXPECT_TRUE(m_Log.Contains("Malformed message 136 from"));
}

TEST_F(NetworkRelayTest, RelayedMessagesActForTheirClient)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TestPeer proxy;
    ASSERT_TRUE(proxy.Start());
    const netkit::SystemAddress proxyAddress = PeerAddress(proxy);
    ASSERT_TRUE(proxy.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
    ASSERT_TRUE(PeerGets(proxy, netkit::kIdConnectionAccepted));
    m_Manager->SetProxy(proxyAddress, true);
    TakeMessages();
    m_Manager->SetDebugLevel(2);

    // A relayed client init registers the client as relayed; the reply goes
    // back wrapped for it.
    const netkit::SystemAddress client = At(0xC0A80005u, 4444);
    Process(Relayed(client, TestPeer::ClientInit()), proxyAddress);
    ASSERT_EQ(m_Manager->GetPlayerCount(), 1);
    EXPECT_TRUE(m_Manager->GetPlayers()[0].relayed);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerAddress, client);
    EXPECT_TRUE(m_Log.Contains("Proxy version 1"));
    ASSERT_TRUE(PeerGets(proxy, kIdProxyMessage));
    const Bytes& reply = proxy.Find(kIdProxyMessage)->data;
    ASSERT_GT(reply.size(), 7u);
    const Bytes header = Relayed(client, {});
    EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 7), Bytes(header.begin() + 1, header.end()));
    EXPECT_EQ(reply[7], kIdClientInitReply);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerConnected", 1}}));

    // A time-stamped relayed message takes its id from byte 16.
    Bytes stamped = {27, 0, 0, 0, 0, 0, 0, 0, 9, 200};
    Process(Relayed(client, stamped), proxyAddress);
    EXPECT_TRUE(m_Log.Contains("Unhandled relayed message 200 from 192.168.0.5:4444"));

    // The client leaves through the proxy.
    Process(Relayed(client, Bytes{19}), proxyAddress);
    EXPECT_EQ(m_Manager->GetPlayerCount(), 0);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerDisconnected", 1}}));

    // Without proxy use nothing relayed is taken.
    m_Manager->SetProxy(proxyAddress, false);
    Process(Relayed(client, TestPeer::ClientInit()), proxyAddress);
    EXPECT_EQ(m_Manager->GetPlayerCount(), 0);
    EXPECT_TRUE(m_Log.Contains("Ignored a relayed message from"));
}

TEST_F(NetworkRelayTest, NATResultsAreReportedAndAPunchThroughConnects)
{
    const netkit::SystemAddress facilitator = At(0x0A000003u, 50005);
    struct Case
    {
        Bytes packet;
        const char* text;
        bool failed;
    };
    const Case cases[] = {
        {{69, 0, 0, 0, 0, 0, 0, 0, 42}, "NAT target 42 not connected to NAT facilitator 10.0.0.3:50005\n", true},
        {{71, 0, 0, 0, 0, 0, 0, 0, 42}, "Connection to target 42 lost\n", true},
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target", true},
        {{73, 0x00}, "Receiving NAT punchthrough attempt from target", false},
        {{69, 1}, "Malformed message 69 from", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_Log.clear();
        Process(c.packet, facilitator);
        EXPECT_TRUE(m_Log.Contains(c.text, kConsoleError));
        const std::vector<NetMessage> expected =
            c.failed ? std::vector<NetMessage>{{"OnFailedToConnect", c.packet[0]}} : std::vector<NetMessage>{};
        EXPECT_EQ(TakeMessages(), expected);
    }

    // 74 from the peer we punched through to: we connect to it.
    TestPeer server;
    ASSERT_TRUE(server.Start());
    m_Manager->ConnectToHost("127.0.0.1", 1, ""); // starts the peer
    m_Manager->SetDebugLevel(1);
    Process(Bytes{74, 1}, PeerAddress(server));
    EXPECT_TRUE(m_Log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:"));
    EXPECT_EQ(m_Manager->GetServerAddress(), PeerAddress(server));
    EXPECT_TRUE(PeerGets(server, kIdClientInit)) << "connected and sent its init";
    Process(Bytes{74, 0}, PeerAddress(server));
    EXPECT_TRUE(m_Log.Contains("Successfully accepted NAT punchthrough connection from"));
}

TEST_F(NetworkRelayTest, APongWhileAnInternalConnectIsPendingConnects)
{
    TestPeer server;
    ASSERT_TRUE(server.Start());
    m_Manager->SetNATConnectPending(true, 1000);
    Process(Bytes{28}, PeerAddress(server));
    EXPECT_TRUE(m_Log.Contains("Received pong from 127.0.0.1:"));
    EXPECT_TRUE(PeerGets(server, kIdClientInit));
    // Only once.
    m_Log.clear();
    Process(Bytes{28}, PeerAddress(server));
    EXPECT_FALSE(m_Log.Contains("Running as client"));
}

TEST_F(NetworkRelayTest, ChangeFacilitatorReconnectsOnlyWhenConnectedToTheOldOne)
{
    TestPeer first, second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    m_Manager->ConnectToHost("127.0.0.1", first.Port(), "");
    m_Manager->SetFacilitatorAddress(PeerAddress(first));
    ASSERT_TRUE(ManagerUntil(first, [&] { return m_Manager->GetPeer().IsConnected(PeerAddress(first)); }));
    m_Manager->ChangeFacilitator(PeerAddress(second));
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), PeerAddress(second));
    EXPECT_TRUE(ManagerUntil(second, [&] { return m_Manager->GetPeer().IsConnected(PeerAddress(second)); }));

    // Not connected to the current one: no connect to the next.
    TestPeer third;
    ASSERT_TRUE(third.Start());
    m_Manager->GetPeer().CloseConnection(PeerAddress(second), false);
    ManagerUntil(second, [&] { return !m_Manager->GetPeer().IsConnected(PeerAddress(second)); });
    m_Manager->ChangeFacilitator(PeerAddress(third));
    third.Pump([this] { m_Manager->UpdateNetworking(); }, 40);
    EXPECT_FALSE(m_Manager->GetPeer().IsConnected(PeerAddress(third)));
    TakeMessages();
}

TEST_F(NetworkRelayTest, TheFacilitatorOpensAPathToAServerByItsGUID)
{
    netkit::testing::TestFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    TestPeer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.GetPeer().Connect("127.0.0.1", facilitator.Port(), ""));
    ASSERT_TRUE(server.WaitFor(netkit::kIdConnectionAccepted, [&] { facilitator.GetTestPeer().Pump({}, 1); }));
    m_Manager->SetFacilitatorAddress(PeerAddress(facilitator.GetTestPeer()));
    m_Manager->SetDebugLevel(1);

    // An unknown GUID: the facilitator answers 69.
    ASSERT_TRUE(m_Manager->StartNATPunchthrough(77, ""));
    EXPECT_TRUE(m_Manager->IsNATPluginAttached());
    ASSERT_TRUE(ManagerUntil(facilitator.GetTestPeer(), [&] { return !NetMessages().empty(); }));
    EXPECT_TRUE(m_Log.Contains("Doing NAT punch through to 77 using 127.0.0.1:"));
    EXPECT_TRUE(m_Log.Contains("NAT target 77 not connected to NAT facilitator 127.0.0.1:", kConsoleError));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnFailedToConnect", 69}}));
    m_Manager->Disconnect(0);

    // The server's GUID: both sides are told, and this side connects to the
    // server, which then gets our client init.
    m_Log.clear();
    ASSERT_TRUE(m_Manager->StartNATPunchthrough(server.GetPeer().GetGuid(), ""));
    ASSERT_TRUE(server.WaitFor(kIdClientInit, [&] {
        facilitator.GetTestPeer().Pump({}, 1);
        m_Manager->UpdateNetworking();
    }));
    EXPECT_TRUE(m_Log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:"));
    EXPECT_EQ(m_Manager->GetServerAddress(), PeerAddress(server));
    const netkit::testing::ReceivedPacket* told = server.Find(netkit::kIdNatConnectAt);
    ASSERT_NE(told, nullptr) << "the server side is introduced too";
    EXPECT_EQ(told->data.back(), 0) << "it did not ask";
}

TEST_F(NetworkRelayTest, AClientBehindTheProxyJoinsThroughIt)
{
    netkit::testing::TestRelayProxy proxy(40123);
    ASSERT_TRUE(proxy.Start());
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    m_Manager->SetProxy(PeerAddress(proxy.GetTestPeer()), true);
    TakeMessages();
    ASSERT_TRUE(m_Manager->GetPeer().Connect("127.0.0.1", proxy.Port(), ""));
    ASSERT_TRUE(ManagerUntil(proxy.GetTestPeer(), [&] { return !NetMessages().empty(); }));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnServerInitialized", -2}}));
    EXPECT_EQ(m_Manager->GetRelayPort(), 40123);

    // The client's 132 names the server; the proxy hands the server a
    // relayed client init, and the reply comes back through it.
    TestPeer client;
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.GetPeer().Connect("127.0.0.1", proxy.Port(), ""));
    ASSERT_TRUE(client.WaitFor(netkit::kIdConnectionAccepted, [&] { proxy.GetTestPeer().Pump({}, 1); }));
    netkit::BitStream join;
    join.WriteUInt8(kIdProxyInit);
    join.WriteInt32(1);
    netkit::testing::WriteRelayAddress(join, ManagerAddress());
    join.WriteBit(false);
    join.WriteBit(false);
    join.WriteInt32(1);
    ASSERT_TRUE(client.GetPeer().Send(join, netkit::kReliableOrdered, PeerAddress(proxy.GetTestPeer())));
    ASSERT_TRUE(client.WaitFor(kIdClientInitReply, [&] {
        proxy.GetTestPeer().Pump({}, 1);
        m_Manager->UpdateNetworking();
    }));
    ASSERT_EQ(m_Manager->GetPlayerCount(), 1);
    EXPECT_TRUE(m_Manager->GetPlayers()[0].relayed);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerAddress, PeerAddress(client));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerConnected", 1}}));

    // Calls to the relayed player go through the proxy too, and arrive as
    // plain calls: one to everyone, one to the player alone.
    netkit::BitStream call;
    call.WriteUInt32(0xC0FFEE01u);
    m_Manager->BroadcastRPC("Hit", call, netkit::SystemAddress(), false, 0, 0);
    m_Manager->SendRPCToPlayer("Aim", call, 1);
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& p : client.Received())
            if (p.data.size() > 3 && p.data[0] == netkit::kIdProcedureCall)
                found.emplace_back(p.data.begin() + 3, p.data.begin() + 3 + (p.data[1] << 8 | p.data[2]));
        return found;
    };
    for (int i = 0; i < 3000 && names().size() < 2; ++i)
    {
        client.Pump({}, 1);
        proxy.GetTestPeer().Pump({}, 1);
        m_Manager->UpdateNetworking();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Hit", "Aim"}));
    EXPECT_FALSE(m_Log.Contains("through proxy", kConsoleError));
    EXPECT_FALSE(m_Log.Contains("Couldn't relay RPC call"));
}
