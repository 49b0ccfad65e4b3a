#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Runtime/Network/Legacy/NetworkView.h"

#include <optional>

namespace
{
// The argument bits of a received procedure call: 11, name, bit count, bits.
struct ReceivedCall
{
    std::string name;
    uint32_t bitCount = 0;
    Bytes bits;
};

std::optional<ReceivedCall> ParseCall(const Bytes& packet)
{
    netkit::BitStream stream(packet.data(), packet.size());
    uint8_t id = 0;
    ReceivedCall call;
    if (!stream.ReadUInt8(id) || id != netkit::kIdProcedureCall || !netkit::DecodeString(call.name, stream) ||
        !stream.ReadUInt32(call.bitCount))
        return std::nullopt;
    call.bits.resize((call.bitCount + 7) / 8);
    for (uint32_t i = 0; i < call.bitCount; ++i)
    {
        bool bit = false;
        stream.ReadBit(bit);
        if (bit)
            call.bits[i / 8] |= uint8_t(0x80u >> (i % 8));
    }
    return call;
}

// View id, mode, then `argumentBits` bits of 1.
Bytes CallPayload(const NetworkViewID& view, uint32_t mode, uint32_t argumentBits = 5)
{
    netkit::BitStream stream;
    view.Pack(stream);
    stream.WriteBits(mode, 3);
    for (uint32_t i = 0; i < argumentBits; ++i)
        stream.WriteBit(true);
    return StreamBytes(stream);
}
} // namespace

class NetworkRPCTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass,
                               nullptr, &NetworkView::CleanupClass);
        NetworkManagerTest::SetUp();
        m_Manager->RegisterRPC("Hit");
    }
    void TearDown() override
    {
        m_Manager->Disconnect(0, true);
        NetworkManagerTest::TearDown();
    }

    NetworkView* MakeView(const char* name, const NetworkViewID& id)
    {
        GameObject* gameObject = MakeGameObject(name, {NetworkView::kClassID});
        auto* view = static_cast<NetworkView*>(gameObject->QueryComponentExactClassID(NetworkView::kClassID));
        view->ResetToDefaults();
        view->SetStateSynchronization(kStateSyncOff);
        view->AwakeAfterLoad(0);
        view->SetViewID(id);
        return view;
    }

    void Join(TestPeer& peer)
    {
        ASSERT_TRUE(peer.Start());
        ASSERT_TRUE(peer.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
        ASSERT_TRUE(PeerGets(peer, netkit::kIdConnectionAccepted));
        ASSERT_TRUE(peer.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
        ASSERT_TRUE(PeerGets(peer, kIdClientInitReply));
    }

    // The calls `peer` received (after a short pump of both sides).
    std::vector<ReceivedCall> CallsTo(TestPeer& peer)
    {
        peer.Pump([this] { m_Manager->UpdateNetworking(); }, 40);
        std::vector<ReceivedCall> calls;
        for (const auto& p : peer.Received())
            if (auto call = ParseCall(p.data))
                calls.push_back(*call);
        peer.Clear();
        return calls;
    }
};

TEST_F(NetworkRPCTest, ServerRunsRelaysAndBuffersCallsByMode)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    const NetworkViewID id = NetworkViewID::Allocated(5);
    MakeView("Ship", id);
    TestPeer a, b;
    Join(a);
    Join(b);
    a.Clear();
    b.Clear();
    struct Case
    {
        uint32_t mode;
        bool relayed;
        size_t buffered;
    };
    const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 0}, {5, true, 1}, {4, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Log.clear();
        const Bytes payload = CallPayload(id, c.mode);
        ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", payload, true, 4000), ManagerAddress()));
        ASSERT_TRUE(ManagerUntil(a, [&] { return m_Log.Contains("RPC call failed because the function 'Hit' does "
                                                                "not exist in any script attached to'Ship'"); }));
        const std::vector<ReceivedCall> toB = CallsTo(b);
        EXPECT_TRUE(CallsTo(a).empty()) << "never back to the sender";
        ASSERT_EQ(toB.size(), c.relayed ? 1u : 0u);
        if (c.relayed)
        {
            EXPECT_EQ(toB[0].name, "Hit");
            EXPECT_EQ(toB[0].bits, payload) << "relayed as it came";
        }
        EXPECT_EQ(m_Manager->GetRPCBuffer().size(), c.buffered);
    }
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerIndex, 1);

    // A later player gets the buffered calls, in order, before it is
    // announced as connected.
    TakeMessages();
    TestPeer c;
    Join(c);
    const std::vector<ReceivedCall> toC = CallsTo(c);
    ASSERT_EQ(toC.size(), 2u);
    EXPECT_EQ(toC[0].bits, CallPayload(id, 5));
    EXPECT_EQ(toC[1].bits, CallPayload(id, 4));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerConnected", 3}}));
}

TEST_F(NetworkRPCTest, TargetedCallIsForwardedWithTheForwardBitClearedAndNotRun)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    const NetworkViewID id = NetworkViewID::Allocated(5);
    MakeView("Ship", id);
    TestPeer a, b;
    Join(a);
    Join(b);
    a.Clear();
    b.Clear();
    netkit::BitStream call;
    id.Pack(call);
    call.WriteBits(3, 3);
    call.WriteBit(true);
    call.WriteInt32(2); // player 2 is b
    call.WriteBits(0xA, 4);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", StreamBytes(call)), ManagerAddress()));
    std::vector<ReceivedCall> toB;
    for (int i = 0; i < 20 && toB.empty(); ++i)
        toB = CallsTo(b);
    ASSERT_EQ(toB.size(), 1u);
    netkit::BitStream expected;
    id.Pack(expected);
    expected.WriteBits(3, 3);
    expected.WriteBit(false);
    expected.WriteBits(0xA, 4);
    EXPECT_EQ(toB[0].bitCount, 24u);
    EXPECT_EQ(toB[0].bits, StreamBytes(expected));
    EXPECT_FALSE(m_Log.Contains("does not exist in any script")) << "not run on the server";

    // A target that is not connected.
    call.Reset();
    id.Pack(call);
    call.WriteBits(3, 3);
    call.WriteBit(true);
    call.WriteInt32(9);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", StreamBytes(call)), ManagerAddress()));
    EXPECT_TRUE(ManagerUntil(a, [&] {
        return m_Log.Contains("Couldn't relay RPC call 'Hit' because the player 9 is not connected");
    }));
}

TEST_F(NetworkRPCTest, CallErrorsAreReported)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    NetworkView* view = MakeView("Ship", NetworkViewID::Allocated(5));
    TestPeer a;
    Join(a);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", CallPayload(NetworkViewID::Allocated(77), 1)),
                            ManagerAddress()));
    EXPECT_TRUE(ManagerUntil(a, [&] {
        return m_Log.Contains("Could't invoke RPC function 'Hit' because the networkView 'AllocatedID: 77' doesn't "
                              "exist");
    }));
    // A disabled group: neither run nor relayed.
    m_Manager->SetDebugLevel(1);
    view->SetGroup(3);
    m_Manager->GetPlayerEntry(m_Manager->GetPlayers()[0].playerAddress)->receiveGroupMask = ~(1u << 3);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", CallPayload(NetworkViewID::Allocated(5), 5)),
                            ManagerAddress()));
    EXPECT_TRUE(ManagerUntil(
        a, [&] { return m_Log.Contains("RPC Hit is ignored since the group of the network view is disabled."); }));
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
    // A call too short for its header.
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("Hit", Bytes{0x40}), ManagerAddress()));
    EXPECT_TRUE(ManagerUntil(a, [&] { return m_Log.Contains("Malformed RPC 'Hit' from 127.0.0.1:"); }));
}

TEST_F(NetworkRPCTest, RemoveRPCsByPlayerViewAndGroup)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    const NetworkViewID v5 = NetworkViewID::Allocated(5), v6 = NetworkViewID::Allocated(6);
    struct Case
    {
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    const Case cases[] = {
        {-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu, 0},
        {1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu, 2},
        {-1, v6, 0xFFFFFFFFu, 2},
        {-1, NetworkViewID::GetUnassigned(), 1u << 2, 3},
        {2, v5, 1u << 0, 3},
        {3, v5, 0xFFFFFFFFu, 4},
    };
    m_Manager->SetDebugLevel(1);
    for (const Case& c : cases)
    {
        m_Log.clear();
        netkit::BitStream bits;
        bits.WriteUInt8(1);
        m_Manager->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
        m_Manager->AddRPCToBuffer("A", 1, v5, 0, bits);
        m_Manager->AddRPCToBuffer("B", 1, v6, 2, bits);
        m_Manager->AddRPCToBuffer("C", 2, v5, 0, bits);
        m_Manager->AddRPCToBuffer("D", 2, v6, 1, bits);
        m_Log.clear();
        m_Manager->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(m_Manager->GetRPCBuffer().size(), c.left) << c.player << " " << c.view.ToString();
        EXPECT_TRUE(m_Log.Contains(std::to_string(4 - c.left) + " RPC function were removed with RemoveRPC"));
    }
    m_Manager->RemoveRPCs(1, NetworkViewID::Allocated(5), 1u);
    EXPECT_TRUE(m_Log.Contains("RPC A with AllocatedID: 5, player ID 1 and group 0, removed from RPC buffer."));
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty()) << "a disconnect empties the buffer";
}

TEST_F(NetworkRPCTest, ClientAsksTheServerToRemoveCalls)
{
    TestPeer server;
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(m_Manager->ConnectToHost("127.0.0.1", server.Port(), ""), 0);
    ASSERT_TRUE(PeerGets(server, kIdClientInit));
    const netkit::SystemAddress client = server.Find(kIdClientInit)->sender;
    ASSERT_TRUE(server.SendBytes(TestPeer::InitReply(0, 7, 50, {4}), client));
    ASSERT_TRUE(ManagerUntil(server, [this] { return m_Manager->GetPeerType() == kClient; }));
    m_Manager->RemoveRPCs(7, NetworkViewID::Allocated(5), 0x3u);
    ASSERT_TRUE(PeerGets(server, kIdRemoveRPCs));
    EXPECT_EQ(server.Find(kIdRemoveRPCs)->data, (Bytes{130, 0, 0, 0, 7, 0x40, 0x05, 0, 0, 0, 3}));
    TakeMessages();
}

TEST_F(NetworkRPCTest, ServerTakesRemoveCommandsOnlyFromItsPlayers)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    TestPeer a;
    Join(a);
    netkit::BitStream bits;
    bits.WriteUInt8(1);
    m_Manager->AddRPCToBuffer("A", 1, NetworkViewID::Allocated(5), 0, bits);
    const Bytes remove{130, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}; // everyone, any view
    netkit::SystemAddress stranger;
    stranger.SetFromHost("127.0.0.1");
    stranger.port = 1;
    Process(remove, stranger);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_TRUE(m_Log.Contains("Ignored a remove RPCs command from 127.0.0.1:1"));
    ASSERT_TRUE(a.SendBytes(remove, ManagerAddress()));
    EXPECT_TRUE(ManagerUntil(a, [&] { return m_Manager->GetRPCBuffer().empty(); }));
    Process(Bytes{130, 0, 0}, stranger);
    EXPECT_TRUE(m_Log.Contains("Malformed message 130 from 127.0.0.1:1"));
}
