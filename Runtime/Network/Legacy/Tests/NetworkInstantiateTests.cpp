/*
 * Checks how the network manager creates and destroys objects on behalf of remote peers.
 * Hand-built payloads are either passed straight to the manager or sent over loopback by test
 * peers, which shows what a server relays and buffers. The cases share a fixture that registers
 * the view class, builds one prefab and enters it in the manager's asset table. View ids are
 * compared in depth-first order, so the tree walk here must match the order in which the manager
 * assigns them.
 */
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Objects/DelayedCallManager.h"

#include <cstring>

namespace
{
const GUID kTankGUID = {{1, 2, 3, 4}};

// Copies the bit pattern and writes it as a 32-bit word, so floats go through the same writer as
// the integers of the payload.
void PutFloat(netkit::BitStream& stream, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    stream.WriteUInt32(bits);
}

// The creation payload as its table gives it; `count` may differ from the
// ids written.
Bytes InstantiatePayload(const GUID& guid, uint8_t componentIndex, const std::vector<NetworkViewID>& ids,
                         int32_t group = 0, int32_t count = -1)
{
    // The fields have no tags, so their order is the format: group, four GUID words, component
    // index, position, four more floats, id count, ids.
    netkit::BitStream stream;
    stream.WriteInt32(group);
    for (uint32_t word : guid.data)
        stream.WriteUInt32(word);
    stream.WriteUInt8(componentIndex);
    for (float v : {10.0f, 0.0f, 5.0f})
        PutFloat(stream, v);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f})
        PutFloat(stream, v);
    // A negative `count` means "use the real number of ids". A call with no ids and 0x7FFFFFFF
    // therefore produces a payload that announces ids which never follow.
    stream.WriteInt32(count >= 0 ? count : int32_t(ids.size()));
    for (const NetworkViewID& id : ids)
        id.Pack(stream);
    return StreamBytes(stream);
}

// Lists a node's own views in component order before going down to its children. For the Tank
// prefab that gives both root views first, then the Turret's.
std::vector<NetworkView*> ViewsOf(GameObject& root)
{
    std::vector<NetworkView*> views;
    // The lambda calls itself through `walk`, which it captures by reference, so it must not
    // outlive this function.
    std::function<void(Transform&)> walk = [&](Transform& node) {
        GameObject& gameObject = node.GetGameObject();
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (gameObject.GetComponentPtrAtIndex(i)->IsDerivedFrom(NetworkView::kClassID))
                views.push_back(static_cast<NetworkView*>(gameObject.GetComponentPtrAtIndex(i)));
        for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
            walk(node.GetChild(i));
    };
    walk(*root.QueryTransform());
    return views;
}
} // namespace

class NetworkInstantiateTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        // The callbacks are registered before the prefab is built, because its components are
        // created by class id.
        RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass,
                               nullptr, &NetworkView::CleanupClass);
        NetworkManagerTest::SetUp();
        // A prefab of three views: two on the root, one on its child.
        m_Prefab = MakeGameObject("Tank", {NetworkView::kClassID, NetworkView::kClassID});
        MakeChild("Turret", m_Prefab, {NetworkView::kClassID});
        // The GUID in a payload is looked up in this table; a GUID without an entry makes
        // instantiation fail.
        m_Manager->GetAssetToPrefab()[kTankGUID] = PPtr<GameObject>(m_Prefab);
    }
    void TearDown() override
    {
        // Disconnecting goes through m_Manager, so it comes before the base fixture's teardown.
        m_Manager->Disconnect(0, true);
        NetworkManagerTest::TearDown();
    }

    // Runs the receiving side without any connection. The result is the clone, or null when the
    // payload is refused.
    GameObject* Instantiate(const Bytes& payload)
    {
        netkit::BitStream bits(payload.data(), payload.size());
        return m_Manager->InstantiateFromMessage(bits, netkit::SystemAddress(), true, 2500);
    }

    // Takes a peer from connecting to being a listed player; the server must already be running. A
    // failed ASSERT returns from Join only, and the calling test carries on with the failure
    // recorded.
    void Join(TestPeer& peer)
    {
        ASSERT_TRUE(peer.Start());
        ASSERT_TRUE(peer.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
        ASSERT_TRUE(PeerGets(peer, netkit::kIdConnectionAccepted));
        ASSERT_TRUE(peer.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
        ASSERT_TRUE(PeerGets(peer, kIdClientInitReply));
        // Drops the handshake packets, so that a later wait or search sees only what arrived after
        // joining.
        peer.Clear();
    }

    GameObject* m_Prefab = nullptr;
};

TEST_F(NetworkInstantiateTest, ViewIdsAreAssignedDepthFirstAndAMismatchIsReported)
{
    const NetworkViewID a = NetworkViewID::Allocated(150), b = NetworkViewID::Allocated(151),
                        c = NetworkViewID::Allocated(152);
    struct Case
    {
        // With three views in the prefab, two ids leave the last view unassigned and a fourth id
        // is dropped. Both count as a mismatch, yet the clone is still made.
        std::vector<NetworkViewID> ids;
        std::vector<NetworkViewID> expected;
        bool mismatch;
    };
    const Case cases[] = {
        {{a, b, c}, {a, b, c}, false},
        {{a, b}, {a, b, NetworkViewID::GetUnassigned()}, true},
        {{a, b, c, NetworkViewID::Allocated(153)}, {a, b, c}, true},
    };
    for (const Case& k : cases)
    {
        // Without this, the mismatch line of an earlier case would still be found in a later one.
        m_Log.clear();
        GameObject* clone = Instantiate(InstantiatePayload(kTankGUID, 255, k.ids));
        ASSERT_NE(clone, nullptr);
        EXPECT_STREQ(clone->GetName(), "Tank(Clone)");
        EXPECT_EQ(clone->QueryTransform()->GetPosition(), Vector3f(10, 0, 5));
        std::vector<NetworkViewID> got;
        for (NetworkView* view : ViewsOf(*clone))
            got.push_back(view->GetViewID());
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(m_Log.Contains("Network.Instantiate received non-matching number of view id's as contained in "
                                 "prefab"),
                  k.mismatch);
    }
}

TEST_F(NetworkInstantiateTest, ComponentIndexAndAssetLookup)
{
    // The first component (the Transform) brings its game object along.
    GameObject* clone = Instantiate(InstantiatePayload(kTankGUID, 0, {}));
    ASSERT_NE(clone, nullptr);
    // Naming a single component still clones the whole hierarchy: two views on the root and one on
    // the child.
    EXPECT_EQ(ViewsOf(*clone).size(), 3u);

    // The root holds a Transform and two views, so valid indices are 0 to 2 and 3 is the first one
    // out of range. The other payloads use 255 to name the game object itself.
    EXPECT_EQ(Instantiate(InstantiatePayload(kTankGUID, 3, {})), nullptr);
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate component index is out of bounds."));

    EXPECT_EQ(Instantiate(InstantiatePayload(GUID{{9, 9, 9, 9}}, 255, {})), nullptr);
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate on the receiving client failed because the asset couldn't be "
                               "found in the project"));

    // A count the message cannot hold is refused before anything is made.
    m_Log.clear();
    EXPECT_EQ(Instantiate(InstantiatePayload(kTankGUID, 255, {}, 0, 0x7FFFFFFF)), nullptr);
    EXPECT_TRUE(m_Log.Contains("Malformed Network.Instantiate from"));
}

TEST_F(NetworkInstantiateTest, ServerCreatesRelaysAndBuffersAndSkipsDisabledGroups)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    TestPeer a, b;
    Join(a);
    Join(b);
    // One id for three views is a mismatch, but the server still creates, relays and buffers the
    // call.
    const Bytes payload = InstantiatePayload(kTankGUID, 255, {NetworkViewID::Allocated(100)}, 2);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("__RPCNetworkInstantiate", payload, true, 3000), ManagerAddress()));
    // The callback keeps the manager running while b waits; the relay happens inside those
    // updates.
    ASSERT_TRUE(b.WaitFor(netkit::kIdProcedureCall, [this] { m_Manager->UpdateNetworking(); }));
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].group, 2u);
    EXPECT_NE(m_Manager->FindView(NetworkViewID::Allocated(100)), nullptr);

    // Group 2 disabled for player a: neither created nor relayed.
    m_Manager->GetPlayerEntry(m_Manager->GetPlayers()[0].playerAddress)->receiveGroupMask = ~(1u << 2);
    // Level 1 adds info lines to the errors that level 0 already logs.
    m_Manager->SetDebugLevel(1);
    b.Clear();
    const Bytes second = InstantiatePayload(kTankGUID, 255, {NetworkViewID::Allocated(101)}, 2);
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("__RPCNetworkInstantiate", second), ManagerAddress()));
    // Waiting for the refusal first gives b's silence a meaning: the manager has by then handled
    // the second call.
    ASSERT_TRUE(ManagerUntil(a, [&] {
        return m_Log.Contains("Network.Instantiate was ignored since the group of the network view is disabled.");
    }));
    // Further rounds give a relayed packet the time to reach b, if one had been sent.
    b.Pump([this] { m_Manager->UpdateNetworking(); }, 30);
    EXPECT_EQ(b.Find(netkit::kIdProcedureCall), nullptr);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
}

TEST_F(NetworkInstantiateTest, DestroyOfAnUnknownViewIsStillRelayedWithGroupZero)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, ""), 0);
    TestPeer a, b;
    Join(a);
    Join(b);
    // Group 0 closed to b: the relayed destroy does not reach it.
    netkit::BitStream id;
    NetworkViewID::Allocated(120).Pack(id);
    // The first destroy runs with group 0 open and must reach b. It is the counterpart to the
    // blocked one below.
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("__RPCNetworkDestroy", StreamBytes(id)), ManagerAddress()));
    ASSERT_TRUE(b.WaitFor(netkit::kIdProcedureCall, [this] { m_Manager->UpdateNetworking(); }));
    EXPECT_TRUE(m_Log.Contains("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 120' "
                               "could not be located."));
    // Players are listed in joining order, so entry 1 is b. ~1u clears bit 0 alone, which closes
    // group 0 and leaves the other 31 open.
    m_Manager->GetPlayerEntry(m_Manager->GetPlayers()[1].playerAddress)->sendGroupMask = ~1u;
    b.Clear();
    ASSERT_TRUE(a.SendBytes(TestPeer::ProcedureCall("__RPCNetworkDestroy", StreamBytes(id)), ManagerAddress()));
    b.Pump([this] { m_Manager->UpdateNetworking(); }, 40);
    EXPECT_EQ(b.Find(netkit::kIdProcedureCall), nullptr) << "sent with group 0";
}
