// A remote peer's packets. Byte 0 picks the reader: 0 the network manager as
// a server, 1 as a client (the rest is the packet, its first byte the
// message id), 2 view ids read one after another, 3 state packer reads
// without delta and 4 with delta (byte 1 the length of the prior record
// that follows, then kinds and bits), 5 the master server's packets to a
// server and 6 to a client.
#include "Fuzz/FuzzManagerClasses.h"
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/Legacy/MasterServerInterface.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

#include <cstdlib>
#include <vector>

namespace
{
void NetworkPacketFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

NetworkManager* NewFuzzManager()
{
    auto* manager = static_cast<NetworkManager*>(
        Object::Produce(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->ResetToDefaults();
    return manager;
}

netkit::SystemAddress FuzzSender()
{
    netkit::SystemAddress sender;
    sender.binaryAddress = 0x0A000001u;
    sender.port = 4000;
    return sender;
}

void Handle(NetworkManager& manager, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    netkit::Packet packet;
    packet.systemAddress = FuzzSender();
    packet.guid = 12345;
    packet.length = static_cast<uint32_t>(copy.size());
    packet.data = copy.data();
    int32_t id = copy[0];
    if (id == netkit::kIdTimestamp && copy.size() >= 10)
        id = copy[9];
    manager.SetHandledPacket(&packet);
    manager.ProcessPacket(id);
    manager.SetHandledPacket(nullptr);
}

// Views the state messages can reach: a reliable and an unreliable one
// observing their transforms, and one observing nothing.
void AddFuzzViews(NetworkManager& manager, const NetworkViewID* ids, size_t count)
{
    SetManagerInContext(ManagerContext::kNetworkManager, &manager);
    for (size_t i = 0; i < count; ++i)
    {
        auto* gameObject =
            static_cast<GameObject*>(Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetToDefaults();
        auto* transform =
            static_cast<Transform*>(Object::Produce(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        gameObject->AddComponentInternal(transform);
        auto* view = static_cast<NetworkView*>(
            Object::Produce(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(view);
        view->ResetToDefaults();
        if (i == 1)
            view->SetStateSynchronization(kStateSyncUnreliable);
        if (i == 2)
            view->SetObserved(nullptr);
        view->SetViewID(ids[i]);
        manager.AddToViewList(view, true);
    }
}

// A client: the server's init reply handled.
void MakeClient(NetworkManager& manager)
{
    manager.Disconnect(0, true);
    // Accepted by the fuzz sender, which thereby is our server.
    const uint8_t accepted[] = {14};
    Handle(manager, accepted, sizeof(accepted));
    const uint8_t reply[] = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 4};
    Handle(manager, reply, sizeof(reply));
}

NetworkManager* g_ServerManager = nullptr;
NetworkManager* g_ClientManager = nullptr;

void FuzzManager(bool server, const uint8_t* data, size_t size)
{
    NetworkManager*& serverManager = g_ServerManager;
    NetworkManager*& clientManager = g_ClientManager;
    if (serverManager == nullptr)
    {
        serverManager = NewFuzzManager();
        clientManager = NewFuzzManager();
        serverManager->InitializeServer(8, 0, "");
        // The server relays through a proxy at the fuzz sender, so that
        // relayed messages are read.
        serverManager->SetProxy(FuzzSender(), true);
        MakeClient(*clientManager);
        const NetworkViewID serverViews[] = {NetworkViewID::Allocated(5), NetworkViewID::Allocated(6),
                                             NetworkViewID::Allocated(7)};
        AddFuzzViews(*serverManager, serverViews, 3);
        const NetworkViewID clientViews[] = {NetworkViewID::Scene(7, 3), NetworkViewID::Scene(1, 0),
                                             NetworkViewID::Scene(2, 0)};
        AddFuzzViews(*clientManager, clientViews, 3);
        // A script procedure: calls reach the relay, the buffer and the
        // invocation on the views' game objects.
        serverManager->RegisterRPC("Hit");
        clientManager->RegisterRPC("Hit");
    }
    NetworkManager& manager = server ? *serverManager : *clientManager;
    SetManagerInContext(ManagerContext::kNetworkManager, &manager);
    manager.SetDebugLevel(2);
    Handle(manager, data, size);
    NetworkPacketFuzzCheck(manager.GetPlayerCount() >= 0);
    // Keep the roles for the next input, and the tables small.
    // Keep the buffer small too.
    if (manager.GetRPCBuffer().size() > 64)
        manager.RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
    if (server && (manager.GetPeerType() != kServer || manager.GetPlayerCount() > 32))
    {
        manager.Disconnect(0, true);
        manager.InitializeServer(8, 0, "");
    }
    if (!server && (manager.GetPeerType() != kClient || manager.GetPlayerCount() != 1))
        MakeClient(manager);
}

// The master server's packets, with the server or the client manager in its
// slot. Both roles keep their state between inputs, as a long session would.
void FuzzMasterServer(bool server, const uint8_t* data, size_t size)
{
    static MasterServerInterface* master = nullptr;
    if (g_ServerManager == nullptr)
    {
        // Makes both managers.
        const uint8_t ping[] = {1};
        FuzzManager(true, ping, sizeof(ping));
    }
    if (master == nullptr)
    {
        master = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(ManagerContext::kMasterServerInterface, master);
        master->SetMasterServerAddress(FuzzSender());
    }
    NetworkManager& manager = server ? *g_ServerManager : *g_ClientManager;
    SetManagerInContext(ManagerContext::kNetworkManager, &manager);
    manager.SetDebugLevel(2);
    std::vector<uint8_t> copy(data, data + size);
    netkit::Packet packet;
    packet.systemAddress = master->GetMasterServerAddress();
    packet.guid = 12345;
    packet.length = static_cast<uint32_t>(copy.size());
    packet.data = copy.data();
    master->ProcessPacket(packet);
    for (const HostData& host : master->GetHostList())
    {
        NetworkPacketFuzzCheck(host.port != 0);
        for (const std::string& address : host.IP)
            NetworkPacketFuzzCheck(!address.empty() && address.size() <= 16);
    }
    // A redirect moves the master server; the next input finds it again.
    master->SetMasterServerAddress(FuzzSender());
}

void FuzzViewIDs(const uint8_t* data, size_t size)
{
    netkit::BitStream stream(data, size);
    NetworkViewID id;
    while (stream.GetNumberOfUnreadBits() != 0)
    {
        const size_t before = stream.GetNumberOfUnreadBits();
        if (!id.Unpack(stream))
        {
            NetworkPacketFuzzCheck(id == NetworkViewID::GetUnassigned());
            break;
        }
        NetworkPacketFuzzCheck(stream.GetNumberOfUnreadBits() < before);
        // Whatever was read packs back to the same id.
        netkit::BitStream again;
        if (id.Pack(again))
        {
            NetworkViewID back;
            NetworkPacketFuzzCheck(back.Unpack(again) && back == id);
        }
    }
}

void FuzzStatePacker(bool delta, const uint8_t* data, size_t size)
{
    size_t priorSize = 0;
    if (delta && size > 0)
    {
        priorSize = data[0] < size - 1 ? data[0] : size - 1;
        data += 1;
        size -= 1;
    }
    const uint8_t* prior = data;
    data += priorSize;
    size -= priorSize;
    // The first half of the rest picks the kinds, the second is the stream.
    const size_t kinds = size / 2;
    netkit::BitStream stream(data + kinds, size - kinds);
    std::vector<uint8_t> record;
    StatePacker packer = delta ? StatePacker(stream, &record, prior, int32_t(priorSize), true) : StatePacker(stream, true);
    for (size_t i = 0; i < kinds; ++i)
    {
        switch (data[i] % 9)
        {
        case 0: { bool v = false; packer.Serialize(v); break; }
        case 1: { uint8_t v = 0; packer.Serialize(v); break; }
        case 2: { int16_t v = 0; packer.Serialize(v); break; }
        case 3: { int32_t v = 0; packer.Serialize(v); break; }
        case 4: { float v = 0; packer.Serialize(v, 0.1f); break; }
        case 5: { Vector3f v(0, 0, 0); packer.Serialize(v, 0.1f); break; }
        case 6: { Quaternionf v(0, 0, 0, 1); packer.Serialize(v, 0.1f); break; }
        case 7: { NetworkViewID v; packer.Serialize(v); break; }
        default: { std::string v; packer.Serialize(v); NetworkPacketFuzzCheck(v.size() <= 0xFFFF); break; }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartManagerClassesFuzzRuntime({{GameObject::kClassID, &GameObject::RegisterClass},
                                        {Component::kClassID, &Component::RegisterClass},
                                        {Transform::kClassID, &Transform::RegisterClass},
                                        {Behaviour::kClassID, &Behaviour::RegisterClass},
                                        {NetworkView::kClassID, &NetworkView::RegisterClass},
                                        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass},
                                        {TimeManager::kClassID, &TimeManager::RegisterClass},
                                        {NetworkManager::kClassID, &NetworkManager::RegisterClass},
                                        {MasterServerInterface::kClassID, &MasterServerInterface::RegisterClass}});
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        // A network destroy queues its object's destruction.
        SetManagerInContext(ManagerContext::kTimeManager,
                            Object::Produce(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(ManagerContext::kDelayedCallManager,
                            Object::Produce(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        return true;
    }();
    (void)started;
    if (size < 2)
        return 0;
    switch (data[0] % 7)
    {
    case 0:
    case 1:
        FuzzManager(data[0] % 7 == 0, data + 1, size - 1);
        break;
    case 2:
        FuzzViewIDs(data + 1, size - 1);
        break;
    case 3:
    case 4:
        FuzzStatePacker(data[0] % 7 == 4, data + 1, size - 1);
        break;
    default:
        FuzzMasterServer(data[0] % 7 == 5, data + 1, size - 1);
        break;
    }
    return 0;
}
