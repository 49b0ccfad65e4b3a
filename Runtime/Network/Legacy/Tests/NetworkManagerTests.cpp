/*
 * Drives the network manager through its roles as server, client and disconnected peer, and checks
 * its player list, view id batches, log lines and script messages. Some cases use real loopback
 * peers and pump both sides until a packet or state appears; others hand raw packet bytes with a
 * chosen sender to the manager. TakeMessages empties the queue as it reads, so each check covers
 * what happened since the last call. Timing cases set the clock s_Now themselves, and the last
 * case covers settings, serialization and pointer remapping.
 */
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

namespace
{
const Bytes kEmpty;

netkit::SystemAddress Address(const char* ip, uint16_t port)
{
    netkit::SystemAddress a;
    a.SetFromHost(ip);
    a.port = port;
    return a;
}
} // namespace

// A server with batch size B and minimum M hands a new client n batches.
TEST_F(NetworkManagerTest, ServerHandsOutPlayerIdsAndBatchesInTheInitReply)
{
    // The number of batches is the minimum divided by the batch size, but at least one: 100 / 50
    // gives 2, 100 / 10 gives 10, and 1 / 50 still gives 1. A batch size of 0 also yields a single
    // batch.
    struct Case
    {
        uint32_t batchSize;
        int32_t minimum;
        std::vector<uint32_t> batches; // what the first client gets
    };
    const Case cases[] = {
        {50, 100, {2, 3}}, // the server took batches 0 and 1 for itself
        {0, 100, {2}},
        {10, 100, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {50, 1, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batchSize);
        // Each case starts a new server session, which is why the client is expected to be player
        // 1 every time.
        m_Manager->Disconnect(0, true);
        ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
        m_Manager->SetMinimumAllocatableViewIDs(c.minimum);
        // The allocator is set up again after the server has started, so the case's batch size
        // replaces the one used at start. The two calls after it then take batches 0 and 1 for
        // player 0, the server.
        m_Manager->GetViewIDAllocator().Initialize(c.batchSize, uint32_t(c.minimum), 0, 0);
        m_Manager->GetViewIDAllocator().AllocateBatch(0);
        m_Manager->GetViewIDAllocator().AllocateBatch(0);
        TestPeer client;
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(client.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
        ASSERT_TRUE(PeerGets(client, netkit::kIdConnectionAccepted));
        ASSERT_TRUE(client.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
        ASSERT_TRUE(PeerGets(client, kIdClientInitReply));
        EXPECT_EQ(client.Find(kIdClientInitReply)->data, TestPeer::InitReply(0, 1, c.batchSize, c.batches));
        // Checks the owner of the first id in the client's first batch: 2 * 50 = 100 belongs to
        // player 1. With a batch size of 0 the product is id 0, which is expected to give 0.
        EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(c.batches[0] * c.batchSize, NetworkViewID::kAllocated),
                  c.batchSize != 0 ? 1 : 0);
    }
    // Puts back the minimum of 100 and leaves the manager disconnected with no messages queued.
    m_Manager->SetMinimumAllocatableViewIDs(100);
    m_Manager->Disconnect(0, true);
    TakeMessages();
}

TEST_F(NetworkManagerTest, PlayerIdsAreNeverReusedAndInitIndicesAreReusedLowestFirst)
{
    // Two numbers are kept apart here. The player id keeps counting up, while the init index is a
    // slot that is freed when its player leaves.
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnServerInitialized", 0}}));
    m_Manager->SetDebugLevel(1);
    TestPeer a, b, c;
    // Each peer finishes its handshake before the next one starts, which fixes a as player 1 and b
    // as player 2.
    for (TestPeer* peer : {&a, &b})
    {
        ASSERT_TRUE(peer->Start());
        ASSERT_TRUE(peer->GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
        ASSERT_TRUE(PeerGets(*peer, netkit::kIdConnectionAccepted));
        ASSERT_TRUE(peer->SendBytes(TestPeer::ClientInit(), ManagerAddress()));
        ASSERT_TRUE(PeerGets(*peer, kIdClientInitReply));
    }
    EXPECT_TRUE(m_Log.Contains("New connection established (127.0.0.1:"));
    EXPECT_TRUE(m_Log.Contains("Sent initalization to player 2"));
    ASSERT_EQ(m_Manager->GetPlayerCount(), 2);
    EXPECT_EQ(m_Manager->GetPlayers()[0].initIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[1].initIndex, 1);
    EXPECT_EQ(m_Manager->GetGUID(1), netkit::GuidToText(a.GetPeer().GetGuid()));
    EXPECT_EQ(m_Manager->GetIPAddress(2), "127.0.0.1");
    EXPECT_EQ(m_Manager->GetPort(2), b.Port());
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerConnected", 1}, {"OnPlayerConnected", 2}}));

    // The first client leaves with notice: its row goes, the other stays.
    a.GetPeer().CloseConnection(ManagerAddress(), true);
    ASSERT_TRUE(ManagerUntil(a, [&] { return m_Manager->GetPlayerCount() == 1; }));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnPlayerDisconnected", 1}}));
    // Rows move up when a player leaves, so a position in GetPlayers() is not a player id: row 0
    // now holds player 2.
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerIndex, 2);
    EXPECT_TRUE(m_Log.Contains("A client has disconnected from this server. Player ID 1, IP 127.0.0.1:"));
    EXPECT_FALSE(m_Manager->IsInitIndexInUse(0));

    ASSERT_TRUE(c.Start());
    ASSERT_TRUE(c.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
    ASSERT_TRUE(PeerGets(c, netkit::kIdConnectionAccepted));
    ASSERT_TRUE(c.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
    ASSERT_TRUE(PeerGets(c, kIdClientInitReply));
    ASSERT_EQ(m_Manager->GetPlayerCount(), 2);
    // The newcomer is player 3, not the departed 1, but takes over the free init index 0.
    EXPECT_EQ(m_Manager->GetPlayers()[1].playerIndex, 3);
    EXPECT_EQ(m_Manager->GetPlayers()[1].initIndex, 0);
    // The reply carries the player id as a 32-bit value starting at byte 9.
    EXPECT_EQ(TestPeer::GetUInt32(c.Find(kIdClientInitReply)->data, 9), 3u);

    // Batch requests: answered for a player, refused for a stranger.
    TestPeer stranger;
    // The stranger connects but never sends a client init, so it has a connection without being in
    // the player list.
    ASSERT_TRUE(stranger.Start());
    ASSERT_TRUE(stranger.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
    ASSERT_TRUE(PeerGets(stranger, netkit::kIdConnectionAccepted));
    ASSERT_TRUE(stranger.SendBytes(TestPeer::ProcedureCall(NetworkManager::kRequestViewIDBatch, {}), ManagerAddress()));
    ASSERT_TRUE(c.SendBytes(TestPeer::ProcedureCall(NetworkManager::kRequestViewIDBatch, {}), ManagerAddress()));
    ASSERT_TRUE(PeerGets(c, netkit::kIdProcedureCall));
    // Batches 0-1 the server's, 2-3 a's, 4-5 b's, 6-7 c's: the next is 8.
    EXPECT_EQ(c.Find(netkit::kIdProcedureCall)->data,
              TestPeer::ProcedureCall(NetworkManager::kReceiveViewIDBatch, {0, 0, 0, 8}));
    EXPECT_TRUE(m_Log.Contains("Failed to send RPC batch to because he is not in the player list!"));
    // Batch 8 begins at id 8 * 50 = 400, and the owner is recorded on the server as player 3.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(8 * 50, NetworkViewID::kAllocated), 3);
}

TEST_F(NetworkManagerTest, AClientGetsItsIdAndBatchesFromTheServer)
{
    m_Manager->SetDebugLevel(1);
    TestPeer server;
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(m_Manager->ConnectToHost("127.0.0.1", server.Port(), ""), 0);
    EXPECT_TRUE(m_Log.Contains("Running as client. No player ID set yet."));
    ASSERT_TRUE(PeerGets(server, kIdClientInit));
    // Copied, because the sender is needed until the end of the test: it is the manager's address
    // as the peer sees it.
    const netkit::testing::ReceivedPacket init = *server.Find(kIdClientInit);
    EXPECT_EQ(init.data, TestPeer::ClientInit(1));
    // A connection alone does not make the manager a client; that takes the server's init reply.
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);

    // A lying count is refused whole.
    ASSERT_TRUE(server.SendBytes(TestPeer::InitReplyWithCount(0, 7, 50, 1000, {4}), init.sender));
    ASSERT_TRUE(server.SendBytes(TestPeer::InitReply(0, 7, 50, {4, 7}), init.sender));
    ASSERT_TRUE(ManagerUntil(server, [&] { return m_Manager->GetPeerType() == kClient; }));
    EXPECT_TRUE(m_Log.Contains("Ignored a malformed initialization reply"));
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    EXPECT_EQ(m_Manager->GetSendingEnabledMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(m_Log.Contains("Set player ID to 7\n"));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnConnectedToServer", 0}}));
    // With a batch size of 50, batch 4 covers ids 200 to 249 and batch 7 covers 350 to 399. So 210
    // and 399 belong to player 7, while 250 lies in batch 5 and has no known owner. A scene id
    // with the same number 210 is not covered by batches.
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(210)), 7);
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(399)), 7);
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(250)), 0);
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Scene(210, 0)), 0);
    // On a client the list holds one row, the server, as player 0.
    ASSERT_EQ(m_Manager->GetPlayerCount(), 1);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(m_Manager->GetGUID(0), netkit::GuidToText(server.GetPeer().GetGuid()));
    EXPECT_EQ(m_Manager->GetLocalGUID(), netkit::GuidToText(m_Manager->GetPeer().GetGuid()));
    // Over loopback no address translation takes place, so the external and the local port are
    // both the one the server saw.
    EXPECT_EQ(m_Manager->GetExternalPort(), init.sender.port);
    EXPECT_EQ(m_Manager->GetLocalPort(), init.sender.port);

    // A further batch from the server.
    ASSERT_TRUE(server.SendBytes(TestPeer::ProcedureCall(NetworkManager::kReceiveViewIDBatch, {0, 0, 0, 9}),
                                 init.sender));
    // The new batch is added to the two from the init reply. Batch 9 covers ids 450 to 499, which
    // gives 460 to this client.
    ASSERT_TRUE(ManagerUntil(server, [&] { return m_Manager->GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(460)), 7);

    // An incoming connection on a client is closed.
    TestPeer intruder;
    // The intruder gets a disconnection notice, and the session with the real server goes on.
    ASSERT_TRUE(intruder.Start());
    ASSERT_TRUE(intruder.GetPeer().Connect("127.0.0.1", init.sender.port, ""));
    ASSERT_TRUE(PeerGets(intruder, netkit::kIdDisconnectionNotification));
    EXPECT_EQ(m_Log.Count("New incoming connection but not a server."), 1);
    EXPECT_TRUE(m_Log.Contains("New incoming connection but not a server."));

    // The server goes away.
    server.GetPeer().CloseConnection(init.sender, true);
    ASSERT_TRUE(ManagerUntil(server, [&] { return m_Manager->GetPeerType() == kDisconnected; }));
    EXPECT_TRUE(m_Log.Contains("The server has disconnected from the client. Most likely the server has shut down."));
    // The number passed with the message is the id of the packet that ended the connection.
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnDisconnectedFromServer", 19}}));
    EXPECT_EQ(m_Manager->GetPlayerCount(), 0);
}

TEST_F(NetworkManagerTest, ConnectionResultsLogTheirTextsAndTellTheScripts)
{
    const netkit::SystemAddress other = Address("10.1.2.3", 4000);
    struct Case
    {
        // The first byte of a packet, which selects the text. Ids without a text of their own,
        // here 0, 137 and 255, fall back to "Unhandled message" with the id and the sender.
        uint8_t id;
        const char* text;
        // The script message carries the packet id as its error code. A packet tampered with in
        // transit is logged, but is not a failed connection attempt.
        bool failed; // OnFailedToConnect(id)
    };
    const Case cases[] = {
        {15, "The connection request to 10.1.2.3:4000 failed. Are you sure the server can be connected to?", true},
        {16, "Failed to connect to 10.1.2.3:4000 because this system is already connected.", true},
        {18, "The system we attempted to connect to is not accepting new connections.", true},
        {21, "We preset an RSA public key which does not match", true},
        {22, "We are banned from the system we attempted to connect to.", true},
        {23, "The remote system is using a password and has refused our connection because we did not set the "
             "correct password.",
         true},
        {26, "A packet has been tampered with in transit.", false},
        {0, "Unhandled message 0 from 10.1.2.3:4000", false},
        {137, "Unhandled message 137 from 10.1.2.3:4000", false},
        {255, "Unhandled message 255 from 10.1.2.3:4000", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.id));
        m_Log.clear();
        Process(Bytes{c.id}, other);
        // Every text in the table is expected at error severity, the unhandled ones included.
        EXPECT_TRUE(m_Log.Contains(c.text, kConsoleError));
        const std::vector<NetMessage> expected =
            c.failed ? std::vector<NetMessage>{{"OnFailedToConnect", c.id}} : std::vector<NetMessage>{};
        EXPECT_EQ(TakeMessages(), expected);
    }
    m_Log.clear();
    // The same id 23 gets another text when it comes from the proxy's address, so the sender has
    // to be compared before the text is chosen.
    Process(Bytes{23}, m_Manager->GetProxyAddress());
    EXPECT_TRUE(m_Log.Contains("The proxy server is using a password and has refused our connection because we did "
                               "not set it correctly."));
    // Pings stay quiet.
    m_Log.clear();
    Process(Bytes{1}, other);
    EXPECT_TRUE(m_Log.lines().empty());
    EXPECT_EQ(m_Manager->ConnectToHost("", 1, ""), -3);
    EXPECT_TRUE(m_Log.Contains("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                               "many existing connections."));
}

TEST_F(NetworkManagerTest, OnlyTheServerWeConnectedToHandsOutOurId)
{
    // A server keeps its role whoever sends it an init reply.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // The reply is well formed; only its sender is wrong. Neither the role nor the server's own
    // player id 0 may change.
    Process(TestPeer::InitReply(0, 9, 50, {2}), Address("10.0.0.3", 3));
    EXPECT_EQ(m_Manager->GetPeerType(), kServer);
    EXPECT_EQ(m_Manager->GetPlayerID(), 0);
    EXPECT_TRUE(m_Log.Contains("Ignored an initialization reply from 10.0.0.3:3, which is not our server"));
    m_Manager->Disconnect(0, true);
    // A client takes it from its server only.
    Process(Bytes{14}, Address("10.0.0.4", 4));
    Process(TestPeer::InitReply(0, 9, 50, {2}), Address("10.0.0.5", 5));
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);
    Process(TestPeer::InitReply(0, 9, 50, {2}), Address("10.0.0.4", 4));
    EXPECT_EQ(m_Manager->GetPeerType(), kClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 9);
}

TEST_F(NetworkManagerTest, TimeStampedPacketsTakeTheirIdBehindTheTime)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TestPeer client;
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
    ASSERT_TRUE(PeerGets(client, netkit::kIdConnectionAccepted));
    m_Log.clear();
    // Id 27 is followed by eight bytes of time, and the real id comes at byte 9. This packet ends
    // after the time, so no inner id can be read and it is reported as message 27 itself. The next
    // one is a byte longer and is handled as message 200.
    ASSERT_TRUE(client.SendBytes(Bytes{27, 1, 2, 3, 4, 5, 6, 7, 8}, ManagerAddress()));
    ASSERT_TRUE(client.SendBytes(Bytes{27, 0, 0, 0, 0, 0, 0, 0, 1, 200}, ManagerAddress()));
    ASSERT_TRUE(ManagerUntil(client, [&] { return m_Log.Contains("Unhandled message 200"); }));
    EXPECT_TRUE(m_Log.Contains("Unhandled message 27 from 127.0.0.1:"));
}

TEST_F(NetworkManagerTest, DisconnectionNoticesByRoleAndSender)
{
    const netkit::SystemAddress facilitator = Address("10.0.0.9", 50005);
    // Stored before the server starts, because a notice from this address is judged differently
    // from one sent by a stranger.
    m_Manager->SetPreviousFacilitatorAddress(facilitator);
    // On a server the previous facilitator's notice is ignored.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // Removes OnServerInitialized, so the check after the disconnect sees only the disconnect's
    // own message.
    TakeMessages();
    m_Log.clear();
    Process(Bytes{19}, facilitator);
    EXPECT_TRUE(m_Log.lines().empty());
    // A stranger's notice on a server.
    Process(Bytes{20}, Address("10.0.0.8", 1));
    EXPECT_TRUE(m_Log.Contains("A client which was not in the connected player list disconnected. ???"));
    m_Manager->Disconnect(0, true);
    // Shutting down its own server also tells the scripts, with 19 as the reason. The two notices
    // before it added no message.
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnDisconnectedFromServer", 19}}));

    // On a client it is the server going away.
    Process(Bytes{14}, Address("10.0.0.7", 7));
    Process(TestPeer::InitReply(0, 4, 50, {2}), Address("10.0.0.7", 7));
    ASSERT_EQ(m_Manager->GetPeerType(), kClient);
    TakeMessages();
    // The address that was ignored on the server is not ignored here: on a client its notice ends
    // the session. The message carries 20, the id of this notice, rather than 19.
    Process(Bytes{20}, facilitator);
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnDisconnectedFromServer", 20}}));
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);

    // Disconnecting a disconnected manager tells nobody.
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NetworkManagerTest, StateSendsFollowTheSendRate)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // No player: nothing to send to.
    m_Manager->UpdateNetworking();
    // -1 means that nothing has been sent yet. Without players an update must leave it so.
    EXPECT_EQ(m_Manager->GetLastSendTime(), -1.0);
    // A client init handed in directly is enough to list a player, so no real peer is needed for
    // the timing.
    Process(TestPeer::ClientInit(), Address("10.0.0.5", 5));
    ASSERT_EQ(m_Manager->GetPlayerCount(), 1);
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    std::vector<int> sendFrames;
    for (int frame = 0; frame < 100; ++frame)
    {
        // The clock moves only here, by 10 ms a frame, which makes the send pattern independent of
        // real time.
        s_Now = 1000.0 + frame * 0.010;
        const double before = m_Manager->GetLastSendTime();
        m_Manager->UpdateNetworking();
        // A send is recognized by the changed time stamp. The values are copied rather than
        // computed, so comparing them exactly is fine.
        if (m_Manager->GetLastSendTime() != before)
            sendFrames.push_back(frame);
    }
    // 1/15 s is 6.7 frames of 10 ms: a send every seventh frame.
    ASSERT_GE(sendFrames.size(), 14u);
    // Six frames are 60 ms, short of the 66.7 ms interval, and seven are 70 ms. The size check
    // above matters because this loop would pass without checking anything on an empty list.
    for (size_t i = 1; i < sendFrames.size(); ++i)
        EXPECT_EQ(sendFrames[i] - sendFrames[i - 1], 7) << i;
}

TEST_F(NetworkManagerTest, ANATConnectPendingTooLongFails)
{
    // The second argument is the time the attempt began. The limit is six seconds: 5.9 s later
    // nothing happens, and at exactly 6.0 s the attempt fails.
    m_Manager->SetNATConnectPending(true, 1000);
    s_Now = 1005.9;
    m_Manager->UpdateNetworking();
    EXPECT_TRUE(TakeMessages().empty());
    s_Now = 1006.0;
    m_Manager->UpdateNetworking();
    EXPECT_TRUE(m_Log.Contains("Unable to connect internally to NAT target(s), no response.", kConsoleError));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnFailedToConnect", -5}}));
    // The failure also ends the pending state, so later updates do not report it again.
    s_Now = 1010.0;
    m_Manager->UpdateNetworking();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NetworkManagerTest, ShutdownOnlyWhileAQuitIsRequested)
{
    // The quit request is read from the input manager, so one has to be in the context before
    // ShutdownNetworking is called.
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(ManagerContext::kInputManager, input);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TakeMessages();
    // No quit is requested yet, so this call must leave the server running and its peer active.
    m_Manager->ShutdownNetworking();
    EXPECT_EQ(m_Manager->GetPeerType(), kServer);
    EXPECT_TRUE(m_Manager->GetPeer().IsActive());
    input->SetShouldQuit(true);
    m_Manager->ShutdownNetworking();
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);
    EXPECT_FALSE(m_Manager->GetPeer().IsActive());
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnDisconnectedFromServer", 19}}));
    // After the shutdown the connection limit is 0, while the facilitator, tester and proxy
    // addresses still have their ports.
    EXPECT_EQ(m_Manager->GetMaxConnections(), 0);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress().port, 50005);
    EXPECT_EQ(m_Manager->GetConnectionTesterAddress().port, 10737);
    EXPECT_EQ(m_Manager->GetProxyAddress().port, 10746);
}

TEST_F(NetworkManagerTest, LogLinesFollowTheDebugLevel)
{
    struct Case
    {
        int32_t level;
        bool error, info, full;
    };
    // Each level includes those below it: errors appear from 0, info lines from 1, full lines from
    // 2, and -1 silences all three.
    const Case cases[] = {{-1, false, false, false}, {0, true, false, false}, {1, true, true, false},
                          {2, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        m_Log.clear();
        m_Manager->SetDebugLevel(c.level);
        m_Manager->NetworkError("an error line");
        m_Manager->NetworkInfo("an info line");
        m_Manager->NetworkFull("a full line");
        EXPECT_EQ(m_Log.Contains("an error line", kConsoleError), c.error);
        EXPECT_EQ(m_Log.Contains("an info line"), c.info);
        EXPECT_EQ(m_Log.Contains("a full line"), c.full);
    }
}

TEST_F(NetworkManagerTest, MissingPlayersAnswerEmptyValues)
{
    // A lookup for an unknown player must return a neutral value instead of failing: the text "0"
    // for the GUID, an empty address, port 0 and index -1.
    EXPECT_EQ(m_Manager->GetGUID(42), "0");
    EXPECT_EQ(m_Manager->GetIPAddress(42), "");
    EXPECT_EQ(m_Manager->GetPort(42), 0);
    EXPECT_EQ(m_Manager->GetLocalPort(), 0);
    EXPECT_EQ(m_Manager->GetPlayerIndexForAddress(Address("10.0.0.1", 1)), -1);
    m_Manager->SetDebugLevel(1);
    // An address that is not in the player list may neither be sent to nor received from, whatever
    // the group.
    EXPECT_FALSE(m_Manager->MaySendToPlayer(Address("10.0.0.1", 1), 0));
    EXPECT_TRUE(m_Log.Contains("NetworkPlayer instance not found for address 10.0.0.1:1, probably not connected"));
    EXPECT_FALSE(m_Manager->MayReceiveFromPlayer(Address("10.0.0.1", 1), 0));
}

namespace
{
// Records the ids in the order they are visited and moves each by 1000, so a test can see both
// which pointers were reached and that the new value was written back: 10 becomes 1010.
struct Shift : GenerateIDFunctor
{
    std::vector<InstanceID> seen;
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
};
} // namespace

TEST_F(NetworkManagerTest, SettingsResetAndTransferInEveryKind)
{
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_TRUE(m_Manager->GetAssetToPrefab().empty());
    EXPECT_TRUE(m_Manager->SkipInDependencyScan());

    m_Manager->SetDebugLevel(2);
    m_Manager->SetSendRate(30.0f);
    GUID first, second;
    first.data[0] = 1;
    // Read as signed, this word would be negative and sort before 1. The entry is also inserted
    // first, so finding `first` at the front shows the unsigned order.
    second.data[0] = 0x80000000u; // ordered unsigned
    second.data[3] = 9;
    m_Manager->GetAssetToPrefab()[second] = PPtr<GameObject>(InstanceID(12));
    m_Manager->GetAssetToPrefab()[first] = PPtr<GameObject>(InstanceID(10));
    EXPECT_EQ(m_Manager->GetAssetToPrefab().begin()->first, first);

    // The type tree describes the serialized layout. The map must appear as an Array of pairs
    // called "data", with the GUID as four unsigned words, and must be hidden in the editor.
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*m_Manager);
    TypeTreeIterator map = FindChild(tree->Root(), "m_AssetToPrefab");
    ASSERT_TRUE(map);
    EXPECT_STREQ(map.Type(), "map");
    EXPECT_EQ(map->m_MetaFlag & kMetaHideInEditor, uint32_t(kMetaHideInEditor));
    TypeTreeIterator pair = FindChild(FindChild(map, "Array"), "data");
    ASSERT_TRUE(pair);
    EXPECT_STREQ(pair.Type(), "pair");
    ExpectChildFields(FindChild(pair, "first"),
                      {{"data[0]", "unsigned int"}, {"data[1]", "unsigned int"}, {"data[2]", "unsigned int"},
                       {"data[3]", "unsigned int"}});
    EXPECT_STREQ(FindChild(pair, "first").Type(), "GUID");
    EXPECT_STREQ(FindChild(pair, "second").Type(), "PPtr<GameObject>");

    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        NetworkManager* copy = NewManager();
        // This entry is not in the source. If reading merged into the map instead of replacing it,
        // the size below would be 3 rather than 2.
        copy->GetAssetToPrefab()[GUID()] = PPtr<GameObject>(InstanceID(99)); // replaced whole
        CopyThroughReader(*m_Manager, *copy, way);
        copy->AwakeAfterLoad(0);
        EXPECT_EQ(copy->GetDebugLevel(), 2);
        EXPECT_EQ(copy->GetSendRate(), 30.0f);
        ASSERT_EQ(copy->GetAssetToPrefab().size(), 2u);
        EXPECT_EQ(copy->GetAssetToPrefab()[second].GetInstanceID(), 12);
        // The reverse table is keyed by the prefab's instance id, so 10 leads back to `first`.
        ASSERT_EQ(copy->GetPrefabToAsset().size(), 2u);
        EXPECT_EQ(copy->GetPrefabToAsset().at(10), first);
        DestroySingleObject(copy);
    }

    // The pointer remap visits the prefabs only.
    Shift shift;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&shift);
    m_Manager->TransferRemapPointers(remap);
    // Ids come in key order, not insertion order: `first` with 10, then `second` with 12. Nothing
    // else in the manager is visited.
    EXPECT_EQ(shift.seen, (std::vector<InstanceID>{10, 12}));
    EXPECT_EQ(m_Manager->GetAssetToPrefab()[first].GetInstanceID(), 1010);

    // By now the debug level, the send rate and the prefab table all differ from their defaults,
    // so the reset has something to undo in each.
    m_Manager->ResetToDefaults();
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_TRUE(m_Manager->GetAssetToPrefab().empty());
}
