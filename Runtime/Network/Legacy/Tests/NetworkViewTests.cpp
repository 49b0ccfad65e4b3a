#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Tests/NullPhysicsModule.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <cstring>
#include <vector>

namespace
{
netkit::SystemAddress LocalAddress(uint16_t port)
{
    netkit::SystemAddress a;
    a.SetFromHost("127.0.0.1");
    a.port = port;
    return a;
}

// Stands in for the physics module's rigid body class.
class FakeRigidbody : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 54;
    static inline ClassType s_ClassType;

    FakeRigidbody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "Rigidbody",
                                  static_cast<int32_t>(sizeof(FakeRigidbody)), &ConstructObjectOfClass<FakeRigidbody>,
                                  false);
    }
};

// Answers a fixed body state and records every state set.
class RecordingPhysics : public NullPhysicsModule
{
public:
    void GetRigidbodyState(Component*, RigidbodyState& state) override { state = current; }
    void SetRigidbodyState(Component* body, const RigidbodyState& state) override
    {
        sets.push_back({body, state});
    }
    RigidbodyState current{};
    std::vector<std::pair<Component*, RigidbodyState>> sets;
};

// A state message as the table gives it: [27, time,] id, view id, then
// 32-bit floats, each after a change bit when `changeBits`.
Bytes StateMessage(uint8_t id, const NetworkViewID& view, const std::vector<float>& values, bool changeBits,
                   bool timestamp = true)
{
    netkit::BitStream stream;
    if (timestamp)
    {
        stream.WriteUInt8(netkit::kIdTimestamp);
        stream.WriteUInt64(2500);
    }
    stream.WriteUInt8(id);
    view.Pack(stream);
    for (float value : values)
    {
        if (changeBits)
            stream.WriteBit(true);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        stream.WriteUInt32(bits);
    }
    return StreamBytes(stream);
}

// position 1,2,3; rotation 0,0,0,1; scale 2,2,2
const std::vector<float> kPose = {1, 2, 3, 0, 0, 0, 1, 2, 2, 2};
} // namespace

class NetworkViewTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(FakeRigidbody::kClassID, &FakeRigidbody::RegisterClass, nullptr, nullptr, nullptr);
        NetworkManagerTest::SetUp();
        SetIPhysics(&m_Physics);
    }
    void TearDown() override
    {
        m_Manager->Disconnect(0, true);
        SetIPhysics(nullptr);
        NetworkManagerTest::TearDown();
    }

    // A game object with a loaded, enabled view that observes its Transform.
    NetworkView* MakeView(const char* name, int32_t mode = kStateSyncReliableDeltaCompressed,
                          std::vector<int32_t> components = {})
    {
        components.insert(components.begin(), NetworkView::kClassID);
        GameObject* gameObject = MakeGameObject(name, components);
        NetworkView* view = static_cast<NetworkView*>(gameObject->QueryComponentExactClassID(NetworkView::kClassID));
        view->ResetToDefaults();
        view->SetStateSynchronization(mode);
        view->AwakeAfterLoad(0);
        return view;
    }

    // A test peer connected to the server manager as a player.
    void Join(TestPeer& peer)
    {
        // No state round while the handshake is pumped.
        const float rate = m_Manager->GetSendRate();
        m_Manager->SetSendRate(1e-6f);
        JoinWithoutSends(peer);
        m_Manager->SetSendRate(rate);
    }
    void JoinWithoutSends(TestPeer& peer)
    {
        ASSERT_TRUE(peer.Start());
        ASSERT_TRUE(peer.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
        ASSERT_TRUE(PeerGets(peer, netkit::kIdConnectionAccepted));
        ASSERT_TRUE(peer.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
        ASSERT_TRUE(PeerGets(peer, kIdClientInitReply));
        peer.Clear();
    }

    // The manager as the client of `server` (player 7, batches 4 and 7).
    void ConnectAsClient(TestPeer& server)
    {
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(m_Manager->ConnectToHost("127.0.0.1", server.Port(), ""), 0);
        ASSERT_TRUE(PeerGets(server, kIdClientInit));
        const netkit::SystemAddress client = server.Find(kIdClientInit)->sender;
        ASSERT_TRUE(server.SendBytes(TestPeer::InitReply(0, 7, 50, {4, 7}), client));
        ASSERT_TRUE(ManagerUntil(server, [this] { return m_Manager->GetPeerType() == kClient; }));
        server.Clear();
        TakeMessages();
    }

    // One send round of the update.
    void SendRound(TestPeer& peer)
    {
        s_Now += 1.0;
        m_Manager->UpdateNetworking();
        peer.Pump({}, 30);
    }

    static std::vector<Bytes> StatePackets(TestPeer& peer)
    {
        std::vector<Bytes> packets;
        for (const auto& p : peer.Received())
            if (!p.data.empty() && p.data[0] == netkit::kIdTimestamp)
                packets.push_back(p.data);
        peer.Clear();
        return packets;
    }

    RecordingPhysics m_Physics;
};

TEST_F(NetworkViewTest, ReliableViewSendsInitialStateThenOnlyChangesAndNewPlayersGetTheInitialState)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    NetworkView* view = MakeView("Ship");
    view->SetViewID(NetworkViewID::Allocated(5));
    EXPECT_EQ(view->GetOwnerAddress(), m_Manager->GetPeer().GetInternalAddress());
    TransformOf(view->GetGameObjectPtr()).SetLocalPosition(Vector3f(1, 2, 3));
    TestPeer a;
    Join(a);

    SendRound(a);
    std::vector<Bytes> got = StatePackets(a);
    ASSERT_EQ(got.size(), 1u);
    // 27, time, 128, view id 5 (16 bits), then against an empty record: the
    // seven non-zero values after a change bit, three zeros as bare bits.
    EXPECT_EQ(got[0][9], kIdStateStatic);
    EXPECT_EQ(got[0].size(), (80u + 16u + 7u * 33u + 3u + 7u) / 8u);

    SendRound(a);
    EXPECT_TRUE(StatePackets(a).empty()) << "nothing changed";

    TestPeer b;
    Join(b);
    SendRound(b);
    a.Pump({}, 30);
    EXPECT_TRUE(StatePackets(a).empty());
    got = StatePackets(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][9], kIdStateStatic);

    TransformOf(view->GetGameObjectPtr()).SetLocalPosition(Vector3f(1, 2, 4));
    SendRound(a);
    b.Pump({}, 30);
    for (TestPeer* peer : {&a, &b})
    {
        got = StatePackets(*peer);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0][9], kIdStateUpdate);
        // Only z changed: one value after its change bit, nine bare bits.
        EXPECT_EQ(got[0].size(), (80u + 16u + 33u + 9u + 7u) / 8u);
    }
}

TEST_F(NetworkViewTest, SynchronizationModesDecideListsAndWhatIsSent)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    NetworkView* off = MakeView("Off", kStateSyncOff);
    NetworkView* unreliable = MakeView("Unreliable", kStateSyncUnreliable);
    off->SetViewID(NetworkViewID::Allocated(6));
    unreliable->SetViewID(NetworkViewID::Allocated(7));
    EXPECT_FALSE(off->IsInSynchronizedList());
    EXPECT_EQ(m_Manager->GetSynchronizedViews(), std::vector<NetworkView*>{unreliable});
    EXPECT_EQ(m_Manager->GetNonSynchronizedViews(), std::vector<NetworkView*>{off});
    TestPeer a;
    Join(a);
    SendRound(a);
    std::vector<Bytes> got = StatePackets(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][9], kIdStateStatic);
    EXPECT_EQ(got[0].size(), (80u + 16u + 320u) / 8u) << "no change bits";
    for (int round = 0; round < 2; ++round)
    {
        SendRound(a);
        got = StatePackets(a);
        ASSERT_EQ(got.size(), 1u) << "sent though unchanged";
        EXPECT_EQ(got[0][9], kIdStateUpdate);
        EXPECT_EQ(got[0].size(), (80u + 16u + 320u) / 8u);
    }
    // Disabling takes the view out of the lists.
    unreliable->SetEnabled(false);
    EXPECT_TRUE(m_Manager->GetSynchronizedViews().empty());
    SendRound(a);
    EXPECT_TRUE(StatePackets(a).empty());
}

TEST_F(NetworkViewTest, UnsupportedObservedKindIsReportedAndSendsNothing)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    NetworkView* view = MakeView("Odd", kStateSyncReliableDeltaCompressed, {PlainComponent::kClassID});
    view->SetObserved(view->GetGameObjectPtr()->QueryComponentExactClassID(PlainComponent::kClassID));
    view->SetViewID(NetworkViewID::Allocated(8));
    TestPeer a;
    Join(a);
    SendRound(a);
    EXPECT_TRUE(StatePackets(a).empty());
    EXPECT_TRUE(m_Log.Contains("Network View synchronization of  PlainComponent is not supported. Pack the state "
                               "manually from a script."));
}

TEST_F(NetworkViewTest, ClientAppliesServerStateAndRefusesWhatItMustNot)
{
    TestPeer server;
    ConnectAsClient(server);
    const netkit::SystemAddress serverAddress = PeerAddress(server);
    NetworkView* view = MakeView("Remote");
    const NetworkViewID id = NetworkViewID::Scene(3, 0);
    view->SetViewID(id);
    EXPECT_FALSE(view->GetOwnerAddress().IsAssigned());
    Transform& transform = TransformOf(view->GetGameObjectPtr());

    Process(StateMessage(kIdStateUpdate, id, kPose, true), serverAddress);
    EXPECT_TRUE(m_Log.Contains("Received state update for view ID SceneID: 3 Level Prefix: 0 but no initial state has "
                               "ever been sent. Ignoring message.\n"));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(0, 0, 0));

    Process(StateMessage(kIdStateStatic, id, kPose, true), serverAddress);
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(transform.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_TRUE(view->HasReceivedInitialState());

    // An update with only x changed keeps the rest of the received record.
    netkit::BitStream update;
    update.WriteUInt8(kIdStateUpdate);
    id.Pack(update);
    update.WriteBit(true);
    update.WriteUInt32(0x40A00000u); // 5.0f
    for (int i = 0; i < 9; ++i)
        update.WriteBit(false);
    Process(StreamBytes(update), serverAddress);
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(5, 2, 3));
    EXPECT_EQ(transform.GetLocalScale(), Vector3f(2, 2, 2));

    Process(StateMessage(kIdStateStatic, id, {9, 9, 9, 0, 0, 0, 1, 1, 1, 1}, true), LocalAddress(1));
    EXPECT_TRUE(m_Log.Contains("State update was received from someone else than the server. Packet was ignored. "
                               "Sender was 127.0.0.1:1"));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(5, 2, 3));

    NetworkView* own = MakeView("Mine");
    const NetworkViewID ownID = NetworkViewID::Allocated(200); // batch 4 is ours
    own->SetViewID(ownID);
    EXPECT_EQ(own->GetOwnerAddress(), m_Manager->GetPeer().GetInternalAddress());
    Process(StateMessage(kIdStateStatic, ownID, kPose, true), serverAddress);
    EXPECT_TRUE(m_Log.Contains("State update for an object this players owns has been received. Packet was "
                               "ignored."));
    EXPECT_EQ(TransformOf(own->GetGameObjectPtr()).GetLocalPosition(), Vector3f(0, 0, 0));

    Process(StateMessage(kIdStateStatic, NetworkViewID::Scene(99, 0), kPose, true), serverAddress);
    EXPECT_TRUE(m_Log.Contains("View ID SceneID: 99 Level Prefix: 0 not found during lookup. Strange behaviour may "
                               "occur"));
    EXPECT_TRUE(m_Log.Contains("Received state update for view id' SceneID: 99 Level Prefix: 0' but the NetworkView "
                               "doesn't exist"));
}

TEST_F(NetworkViewTest, ClientSendsStateOfItsOwnViewsToTheServer)
{
    TestPeer server;
    ConnectAsClient(server);
    NetworkView* own = MakeView("Mine");
    own->SetViewID(NetworkViewID::Allocated(201));
    NetworkView* other = MakeView("Theirs");
    other->SetViewID(NetworkViewID::Scene(4, 0));
    SendRound(server);
    std::vector<Bytes> got = StatePackets(server);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][9], kIdStateStatic);
    // Allocated id 201 packs to 0x40C9.
    EXPECT_EQ(got[0][10], 0x40);
    EXPECT_EQ(got[0][11], 0xC9);
}

TEST_F(NetworkViewTest, ServerTakesStateOnlyFromTheViewsOwner)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TestPeer a, b;
    Join(a);
    Join(b);
    // Player 1's first batch is 2: ids 100-149.
    NetworkView* view = MakeView("PlayerOne");
    const NetworkViewID id = NetworkViewID::Allocated(100);
    view->SetViewID(id);
    EXPECT_EQ(view->GetOwnerAddress(), PeerAddress(a));
    Transform& transform = TransformOf(view->GetGameObjectPtr());

    Process(StateMessage(kIdStateStatic, id, kPose, true), PeerAddress(b));
    EXPECT_TRUE(m_Log.Contains(
        "State update was received from someone else than the owner. Packet was ignored. Sender was 127.0.0.1:" +
        std::to_string(b.Port())));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(0, 0, 0));

    // Over the wire from the owner.
    ASSERT_TRUE(a.SendBytes(StateMessage(kIdStateStatic, id, kPose, true), ManagerAddress()));
    ASSERT_TRUE(ManagerUntil(a, [&] { return transform.GetLocalPosition() == Vector3f(1, 2, 3); }));

    // The server passes the owner's state on to everyone but the owner.
    b.Clear();
    a.Clear();
    SendRound(b);
    a.Pump({}, 30);
    EXPECT_EQ(StatePackets(b).size(), 1u);
    EXPECT_TRUE(StatePackets(a).empty());

    // A disabled receive group drops the state.
    m_Manager->GetPlayerEntry(PeerAddress(a))->receiveGroupMask = 0;
    m_Manager->SetDebugLevel(1);
    Process(StateMessage(kIdStateStatic, id, {7, 7, 7, 0, 0, 0, 1, 1, 1, 1}, true), PeerAddress(a));
    EXPECT_TRUE(m_Log.Contains("Received state update for view 'AllocatedID: 100' and ignored it because the channel 0 "
                               "is disabled.\n"));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 2, 3));
}

// Position and scale move past 1e-5, rotation past 1e-4 before a reliable
// view sends again; the receiver sets all three in one change.
TEST_F(NetworkViewTest, TransformDeltasDecideWhatIsSentAndTheReceiverSetsThePoseOnce)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    NetworkView* view = MakeView("Mover");
    view->SetViewID(NetworkViewID::Allocated(11));
    Transform& transform = TransformOf(view->GetGameObjectPtr());
    netkit::BitStream stream;
    std::vector<uint8_t> record;
    EXPECT_TRUE(view->PackState(stream, &record, nullptr, 0, kIdStateStatic));

    struct Case
    {
        const char* what;
        Vector3f position;
        float angleZ;
        Vector3f scale;
        bool sent;
    };
    const Case cases[] = {
        {"position within", Vector3f(5e-6f, 0, 0), 0, Vector3f(1, 1, 1), false},
        {"position past", Vector3f(3e-5f, 0, 0), 0, Vector3f(1, 1, 1), true},
        {"rotation within", Vector3f(3e-5f, 0, 0), 1e-4f, Vector3f(1, 1, 1), false},
        {"rotation past", Vector3f(3e-5f, 0, 0), 6e-4f, Vector3f(1, 1, 1), true},
        {"scale within", Vector3f(3e-5f, 0, 0), 6e-4f, Vector3f(1, 1, 1.000005f), false},
        {"scale past", Vector3f(3e-5f, 0, 0), 6e-4f, Vector3f(1, 1, 1.00003f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        transform.SetLocalPositionRotationScale(c.position, EulerToQuaternion(Vector3f(0, 0, c.angleZ)), c.scale);
        std::vector<uint8_t> next;
        EXPECT_EQ(view->PackState(stream, &next, record.data(), int32_t(record.size()), kIdStateUpdate), c.sent);
        if (c.sent)
            record = next;
    }

    // The whole pose read back on another object: one transform change.
    transform.SetLocalPositionRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 0, 0.5f)),
                                            Vector3f(2, 2, 2));
    std::vector<uint8_t> initial;
    ASSERT_TRUE(view->PackState(stream, &initial, nullptr, 0, kIdStateStatic));
    NetworkView* receiver = MakeView("Copy", kStateSyncReliableDeltaCompressed, {RecordingComponent::kClassID});
    Take();
    stream.IgnoreBits(80);
    NetworkViewID read;
    ASSERT_TRUE(read.Unpack(stream));
    receiver->ReceiveState(stream, NetworkMessageInfo(), kIdStateStatic);
    const std::vector<Delivery> changes = Take("OnTransformChanged");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].gameObject, "Copy");
    Transform& copy = TransformOf(receiver->GetGameObjectPtr());
    EXPECT_EQ(copy.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_TRUE(SameRotation(copy.GetLocalRotation(), EulerToQuaternion(Vector3f(0, 0, 0.5f)), 1e-6f));
}

TEST_F(NetworkViewTest, RigidbodyStateGoesThroughThePhysicsModule)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    NetworkView* sender = MakeView("Body", kStateSyncUnreliable, {FakeRigidbody::kClassID});
    Component* body = sender->GetGameObjectPtr()->QueryComponentExactClassID(FakeRigidbody::kClassID);
    sender->SetObserved(body);
    const NetworkViewID id = NetworkViewID::Allocated(9);
    sender->SetViewID(id);
    m_Physics.current = {Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    netkit::BitStream stream;
    EXPECT_TRUE(sender->PackState(stream, nullptr, nullptr, 0, kIdStateStatic));

    // Read back into a second body as a client would.
    NetworkView* receiver = MakeView("Copy", kStateSyncUnreliable, {FakeRigidbody::kClassID});
    Component* copy = receiver->GetGameObjectPtr()->QueryComponentExactClassID(FakeRigidbody::kClassID);
    receiver->SetObserved(copy);
    stream.IgnoreBits(80);
    NetworkViewID read;
    ASSERT_TRUE(read.Unpack(stream));
    EXPECT_EQ(read, id);
    receiver->ReceiveState(stream, NetworkMessageInfo(), kIdStateStatic);
    ASSERT_EQ(m_Physics.sets.size(), 1u);
    EXPECT_EQ(m_Physics.sets[0].first, copy);
    EXPECT_EQ(m_Physics.sets[0].second.position, Vector3f(1, 2, 3));
    EXPECT_EQ(m_Physics.sets[0].second.velocity, Vector3f(4, 5, 6));
    EXPECT_EQ(m_Physics.sets[0].second.angularVelocity, Vector3f(7, 8, 9));
    EXPECT_EQ(m_Physics.sets[0].second.rotation.w, 1.0f);
}

TEST_F(NetworkViewTest, ScopeAndPlayerSlots)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    TestPeer a;
    Join(a);
    NetworkView* view = MakeView("Scoped");
    view->SetViewID(NetworkViewID::Allocated(10));
    EXPECT_TRUE(view->GetScope(0));
    m_Manager->SetDebugLevel(1);
    view->SetScope(0, false);
    view->SetScope(5, false);
    EXPECT_TRUE(m_Log.Contains("Scope index 0 is now out of scope for AllocatedID: 10"));
    EXPECT_TRUE(m_Log.Contains("New scope index 5 is now out of scope for AllocatedID: 10"));
    EXPECT_FALSE(view->GetScope(3)) << "grown bits start out of scope";
    view->SetInitialStateSent(0, true);
    EXPECT_TRUE(view->GetInitialStateSent(0));
    SendRound(a);
    EXPECT_TRUE(StatePackets(a).empty()) << "out of scope";

    // Slot 0 freed and taken by a new player: not initialised, in scope.
    m_Manager->ClientDisconnected(PeerAddress(a));
    TestPeer b;
    Join(b);
    ASSERT_EQ(m_Manager->GetPlayers()[0].initIndex, 0);
    EXPECT_TRUE(view->GetScope(0));
    EXPECT_FALSE(view->GetInitialStateSent(0));
    SendRound(b);
    std::vector<Bytes> got = StatePackets(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][9], kIdStateStatic);

    // Disconnecting forgets what was sent and who owns the view.
    m_Manager->Disconnect(0, true);
    EXPECT_FALSE(view->GetInitialStateSent(0));
    EXPECT_FALSE(view->GetOwnerAddress().IsAssigned());
    TakeMessages();
}

TEST_F(NetworkViewTest, TransferKeepsModeObservedAndViewIdButNotThePrefix)
{
    m_Manager->Disconnect(0, true);
    NetworkView* view = MakeView("Stored", kStateSyncUnreliable);
    view->SetViewID(NetworkViewID::Scene(12, 3));
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*view);
    TypeTreeIterator id = FindChild(tree->Root(), "m_ViewID");
    ASSERT_TRUE(id);
    EXPECT_STREQ(id.Type(), "NetworkViewID");
    EXPECT_EQ(id->m_MetaFlag & 0x10u, 0x10u);
    ExpectChildFields(id, {{"m_ID", "unsigned int"}, {"m_Type", "unsigned int"}});
    EXPECT_STREQ(FindChild(tree->Root(), "m_Observed").Type(), "PPtr<Component>");
    EXPECT_STREQ(FindChild(tree->Root(), "m_StateSynchronization").Type(), "int");

    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        GameObject* other = MakeGameObject("Loaded", {NetworkView::kClassID});
        auto* copy = static_cast<NetworkView*>(other->QueryComponentExactClassID(NetworkView::kClassID));
        CopyThroughReader(*view, *copy, way);
        EXPECT_EQ(copy->GetStateSynchronization(), kStateSyncUnreliable);
        EXPECT_EQ(copy->GetObserved(), view->GetObserved());
        EXPECT_EQ(copy->GetViewID().m_ID, 12u);
        EXPECT_EQ(copy->GetViewID().m_Type, uint32_t(NetworkViewID::kScene));
        // A loaded scene view takes the manager's level prefix.
        copy->AwakeAfterLoad(0);
        EXPECT_EQ(copy->GetViewID().m_LevelPrefix, uint32_t(m_Manager->GetLevelPrefix()));
    }
}
