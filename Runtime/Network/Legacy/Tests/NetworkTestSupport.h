/*
 * Drives a network manager by hand on the test's own thread, with a clock that moves when a test
 * changes it. SetUp registers the native classes first, then starts the object system, and after
 * that makes the listener object and the manager. PeerGets and ManagerUntil alternate manager
 * updates with a test peer, while Process hands one packet to the manager without a socket.
 * Messages sent to game objects pass through NetRecorder into a shared list that TakeMessages
 * empties.
 */
#pragma once

// A small engine for the network manager tests: game objects with a
// component that records the network messages, the manager in its slot, an
// injected real time and a test peer on 127.0.0.1. Test code only.

#include "Platform/NetworkingKit/Peer.h"
#include "Platform/NetworkingKit/Testing/TestPeer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

using netkit::testing::Bytes;
using netkit::testing::TestPeer;

// The written bytes of a stream.
inline Bytes StreamBytes(const netkit::BitStream& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

struct NetMessage
{
    std::string name;
    int32_t value;
    bool operator==(const NetMessage& other) const { return name == other.name && value == other.value; }
};

// Lets the test library print a message by name and value when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const NetMessage& m)
{
    return out << m.name << "(" << m.value << ")";
}

inline std::vector<NetMessage>& NetMessages()
{
    // Shared through a function because the recorder's handler is static and has no fixture to
    // write to.
    static std::vector<NetMessage> messages;
    return messages;
}

class NetRecorder : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 260;
    static inline ClassType s_ClassType;

    NetRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        // The parent type must be registered first, since the registration below links to it;
        // another fixture may have done so already.
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "NetRecorder",
                                  static_cast<int32_t>(sizeof(NetRecorder)), &ConstructObjectOfClass<NetRecorder>,
                                  false);
    }
    static void InitializeClass()
    {
        // These eight messages carry an int. The connected message carries nothing and is
        // registered apart, as the parameter kind is part of the registration.
        for (const MessageIdentifier* m : {&kOnServerInitialized, &kOnPlayerConnected, &kOnPlayerDisconnected,
                                           &kOnDisconnectedFromServer, &kOnFailedToConnect,
                                           &kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer,
                                           &kOnMasterServerEvent})
            GameObject::RegisterMessageHandler(kClassID, *m, &Record, kMessageParamInt);
        GameObject::RegisterMessageHandler(kClassID, kOnConnectedToServer, &Record, kMessageParamNone);
    }

private:
    static void Record(Object*, int32_t messageID, MessageData& data)
    {
        // A message without a parameter is recorded with 0, so it looks the same as one that
        // carried a 0.
        NetMessages().push_back(
            {GetMessageHandlerPtr()->GetMessageName(messageID),
             data.type == kMessageParamInt ? data.GetInt() : 0});
    }
};

class NetworkManagerTest : public GameObjectTest
{
protected:
    // Static because the time manager takes a plain function, which cannot reach a fixture object.
    static inline double s_Now = 0.0;
    static double Now() { return s_Now; }

    void SetUp() override
    {
        NetMessages().clear();
        // The clock keeps its value from one test to the next, so each starts again from 1000.
        s_Now = 1000.0;
        TimeManager::SetRealtimeFunction(&Now);
        RegisterClassCallbacks(NetRecorder::kClassID, &NetRecorder::RegisterClass, &NetRecorder::InitializeClass,
                               nullptr, nullptr);
        RegisterClassCallbacks(NetworkManager::kClassID, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        MakeGameObject("Listener", {NetRecorder::kClassID});
        m_Manager = NewManager();
        SetManagerInContext(ManagerContext::kNetworkManager, m_Manager);
    }

    void TearDown() override
    {
        // The slots are emptied before the objects go. The input manager's is included for tests
        // that fill it, as SetUp does not.
        SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        GameObjectTest::TearDown();
        TimeManager::SetRealtimeFunction(nullptr);
    }

    // Leaves the manager slot alone, so a test can make several and choose which one is current.
    static NetworkManager* NewManager()
    {
        NetworkManager* manager = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetToDefaults();
        return manager;
    }

    // Pumps the peer and the manager until the peer has a packet with `id`.
    bool PeerGets(TestPeer& peer, uint8_t id)
    {
        // The manager shares this thread, so it has to be updated while the peer waits or no
        // answer would be sent.
        return peer.WaitFor(id, [this] { m_Manager->UpdateNetworking(); });
    }
    // Pumps both until the condition holds.
    template <class Condition> bool ManagerUntil(TestPeer& peer, Condition condition, int rounds = 3000)
    {
        for (int i = 0; i < rounds; ++i)
        {
            m_Manager->UpdateNetworking();
            // Checked after the manager's update and before the peer's turn, so a condition the
            // update fulfils ends the wait at once.
            if (condition())
                return true;
            peer.Pump({}, 1);
        }
        return false;
    }

    netkit::SystemAddress ManagerAddress() const
    {
        netkit::SystemAddress a;
        a.SetFromHost("127.0.0.1");
        // Read back from the running peer, because tests start the server with port 0.
        a.port = m_Manager->GetPeer().GetInternalAddress().port;
        return a;
    }
    static netkit::SystemAddress PeerAddress(TestPeer& peer)
    {
        netkit::SystemAddress a;
        a.SetFromHost("127.0.0.1");
        a.port = peer.Port();
        return a;
    }

    // A crafted packet handled directly, as the update would.
    void Process(const Bytes& bytes, const netkit::SystemAddress& sender, uint64_t guid = 0)
    {
        // The packet needs writable data, and the copy stays alive until ProcessPacket returns.
        Bytes copy = bytes;
        netkit::Packet packet;
        packet.systemAddress = sender;
        packet.guid = guid;
        packet.length = static_cast<uint32_t>(copy.size());
        packet.data = copy.data();
        m_Manager->SetHandledPacket(&packet);
        int32_t id = copy.empty() ? 0 : copy[0];
        // A time stamp packet holds its id in byte 0 and the time in bytes 1 to 8, so the real
        // message id is byte 9, which takes at least 10 bytes. A shorter packet keeps the time
        // stamp id.
        if (id == netkit::kIdTimestamp && copy.size() >= 10)
            id = copy[9];
        m_Manager->ProcessPacket(id);
        // The packet is a local, so the manager must not hold on to it after the call.
        m_Manager->SetHandledPacket(nullptr);
    }

    static std::vector<NetMessage> TakeMessages()
    {
        std::vector<NetMessage> taken = NetMessages();
        NetMessages().clear();
        return taken;
    }

    LogCapture m_Log;
    NetworkManager* m_Manager = nullptr;
};
