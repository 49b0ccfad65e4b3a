// A server and two clients in one process for 200 frames: state, procedure
// calls and an instantiation go between them over loopback while the ping
// thread measures echo times.
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/Tests/FakeSocketLayer.h"
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
const GUID kCrateGUID = {{9, 8, 7, 6}};
// The three turrets share this scene id. State and calls are addressed by view id, so this is what
// ties the server's turret to its copy on each client.
const NetworkViewID kSceneView = NetworkViewID::Scene(1, 0);

class NetworkSessionTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        // Registered before the base SetUp, with the initialize and cleanup callbacks that views
        // need.
        RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass,
                               nullptr, &NetworkView::CleanupClass);
        NetworkManagerTest::SetUp();
        // The base fixture's manager comes first and acts as the server; entries 1 and 2 are the
        // clients.
        m_Peers = {m_Manager, NewManager(), NewManager()};
    }
    void TearDown() override
    {
        for (NetworkManager* peer : m_Peers)
        {
            Use(peer);
            peer->Disconnect(0, true);
        }
        // The loop leaves the last client in the slot, so the base manager is put back before the
        // base teardown.
        Use(m_Manager);
        NetworkManagerTest::TearDown();
    }

    // Views find their manager in its slot: each peer's objects are made and
    // updated while it is there.
    static void Use(NetworkManager* peer) { SetManagerInContext(ManagerContext::kNetworkManager, peer); }
    // One step for the whole session. Each manager is updated with itself in the slot, the server
    // first, and the injected clock moves by 0.1 s, so 200 frames are 20 seconds of session time.
    void Frame()
    {
        s_Now += 0.1;
        for (NetworkManager* peer : m_Peers)
        {
            Use(peer);
            peer->UpdateNetworking();
        }
        Use(m_Manager);
        // A real pause, unlike the injected clock: it gives the ping thread and the loopback
        // sockets time to work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    Transform* SceneObject(NetworkManager* peer, const char* name)
    {
        // The peer stays in the slot on return; Frame puts the server back.
        Use(peer);
        GameObject* gameObject = MakeGameObject(name, {NetworkView::kClassID});
        auto* view = static_cast<NetworkView*>(gameObject->QueryComponentExactClassID(NetworkView::kClassID));
        view->ResetToDefaults();
        view->SetStateSynchronization(kStateSyncReliableDeltaCompressed);
        view->SetViewID(kSceneView);
        view->AwakeAfterLoad(0);
        // The turret has no script whose setup would register the name, so it is done by hand.
        peer->RegisterRPC("Hit");
        return gameObject->QueryTransform();
    }

    std::vector<NetworkManager*> m_Peers;
};
} // namespace

TEST_F(NetworkSessionTest, AServerAndTwoClientsPlayTwoHundredFrames)
{
    // Stands in for the sockets the pings use, answering with 64 after 3 ms. It is a local, so the
    // ping thread has to end before this test returns.
    FakeSocketLayer sockets;
    FakeSocketLayer::receiveResult = 64;
    FakeSocketLayer::receiveMilliseconds = 3;
    NetworkManager* server = m_Peers[0];
    ASSERT_EQ(server->InitializeServer(4, 0, ""), 0);
    const uint16_t port = server->GetLocalPort();

    // The prefab every peer knows.
    GameObject* crate = MakeGameObject("Crate", {NetworkView::kClassID});
    // The peers live in one process, so they can share a single prefab object.
    for (NetworkManager* peer : m_Peers)
        peer->GetAssetToPrefab()[kCrateGUID] = PPtr<GameObject>(crate);
    std::vector<Transform*> turrets;
    const char* names[] = {"ServerTurret", "FirstTurret", "SecondTurret"};
    for (size_t i = 0; i < m_Peers.size(); ++i)
        turrets.push_back(SceneObject(m_Peers[i], names[i]));

    for (size_t i = 1; i < m_Peers.size(); ++i)
    {
        Use(m_Peers[i]);
        ASSERT_EQ(m_Peers[i]->ConnectToHost("127.0.0.1", port, ""), 0);
    }
    // Player ids are positive once the server has answered. The bound of 3000 frames makes a
    // failed connection end in the assertions below and not in an endless loop.
    for (int i = 0; i < 3000 && !(m_Peers[1]->GetPlayerID() > 0 && m_Peers[2]->GetPlayerID() > 0); ++i)
        Frame();
    ASSERT_GT(m_Peers[1]->GetPlayerID(), 0);
    ASSERT_GT(m_Peers[2]->GetPlayerID(), 0);
    ASSERT_EQ(server->GetPlayerCount(), 2);

    // The first client asks every peer to make a crate.
    netkit::BitStream creation;
    // Written by hand in the order instantiation reads: group 0, four GUID words, one byte,
    // position and identity rotation as seven floats, one view id and its value 300.
    creation.WriteInt32(0);
    for (uint32_t word : kCrateGUID.data)
        creation.WriteUInt32(word);
    creation.WriteUInt8(255);
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        creation.WriteFloat(v);
    creation.WriteInt32(1);
    NetworkViewID::Allocated(300).Pack(creation);
    // Sent to the server alone, which makes its own crate and passes the call on.
    ASSERT_TRUE(m_Peers[1]->GetPeer().CallProcedure(NetworkManager::kNetworkInstantiate, creation,
                                                     m_Peers[1]->GetServerAddress(), true,
                                                     m_Peers[1]->GetPeer().GetTime()));

    int pings = 0;
    PingTime* ping = nullptr;
    for (int frame = 0; frame < 200; ++frame)
    {
        // One ping is under way at a time. The finished one is released before its pointer is
        // replaced, or the reference held here would be lost.
        if (ping == nullptr || ping->IsDone())
        {
            if (ping != nullptr)
                ping->Release();
            ping = new PingTime("10.0.0." + std::to_string(1 + frame % 200));
            server->QueuePing(ping);
            ++pings;
        }
        turrets[0]->SetLocalPosition(Vector3f(float(frame), 1, 2));
        // True for frames 0, 10, up to 190, which makes the twenty calls counted at the end.
        if (frame % 10 == 0)
        {
            netkit::BitStream call;
            kSceneView.Pack(call);
            call.WriteBits(0, 3);
            server->BroadcastRPC("Hit", call, netkit::SystemAddress(), false, 0, 0);
        }
        Frame();
    }
    // Lets late traffic arrive. The last frame set x to 199, and twenty calls on two clients give
    // 40 log lines; the text stops before the object name so that it counts both turrets.
    for (int i = 0; i < 1000 && (turrets[1]->GetLocalPosition().x != 199 || turrets[2]->GetLocalPosition().x != 199 ||
                                 m_Log.Count("does not exist in any script attached to'") < 40);
         ++i)
        Frame();
    ping->Release();
    // Ends the ping thread while the fake socket layer still exists.
    server->GetPingThread().WaitForExit(false);

    EXPECT_EQ(turrets[1]->GetLocalPosition(), Vector3f(199, 1, 2));
    EXPECT_EQ(turrets[2]->GetLocalPosition(), Vector3f(199, 1, 2));
    // Twenty calls reached each client's turret, which has no script to run them.
    EXPECT_EQ(m_Log.Count("does not exist in any script attached to'FirstTurret'"), 20);
    EXPECT_EQ(m_Log.Count("does not exist in any script attached to'SecondTurret'"), 20);
    // The crate was made on the server and, relayed, on the other client.
    EXPECT_EQ(server->GetRPCBuffer().size(), 1u);
    int crates = 0;
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::kClassID, objects);
    for (Object* object : objects)
        crates += std::string(static_cast<GameObject*>(object)->GetName()) == "Crate(Clone)" ? 1 : 0;
    // Server and second client make one each. The first client, which asked, gets none, and the
    // prefab itself is named without "(Clone)".
    EXPECT_EQ(crates, 2);
    EXPECT_GT(pings, 1);
}
