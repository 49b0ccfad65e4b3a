// Packets reaching a connection tester's peer, one after another: each is a
// length byte, then that many bytes (cut short at the end of the input). The
// tester's peer is not started, so requests it answers with go nowhere.
#include "Fuzz/FuzzManagerClasses.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Network/Legacy/ConnectionTester.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstdlib>
#include <vector>

namespace
{
void ConnectionTesterFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsTesterStatus(int32_t status)
{
    switch (status)
    {
    case kTesterError:
    case kTesterUndetermined:
    case kTesterPublicIPIsConnectable:
    case kTesterPublicIPPortBlocked:
    case kTesterNATPortRestricted:
    case kTesterNATSymmetric:
    case kTesterNATFullCone:
    case kTesterNATAddressRestricted:
        return true;
    default:
        return false;
    }
}

netkit::SystemAddress ConnectionTesterFuzzAddress()
{
    netkit::SystemAddress address;
    address.binaryAddress = 0x0A000002u;
    address.port = 10737;
    return address;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartManagerClassesFuzzRuntime({{NetworkManager::kClassID, &NetworkManager::RegisterClass}});
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        // The tester logs through the manager's levels: every line is built.
        auto* manager = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetToDefaults();
        manager->SetDebugLevel(2);
        SetManagerInContext(ManagerContext::kNetworkManager, manager);
        return true;
    }();
    (void)started;

    ConnectionTester tester(ConnectionTesterFuzzAddress());
    size_t at = 0;
    while (at < size)
    {
        const size_t length = data[at] < size - at - 1 ? data[at] : size - at - 1;
        // A copy of its own, as the kit hands each packet over.
        std::vector<uint8_t> bytes(data + at + 1, data + at + 1 + length);
        at += 1 + length;
        netkit::Packet packet;
        packet.systemAddress = ConnectionTesterFuzzAddress();
        packet.guid = 1;
        packet.length = static_cast<uint32_t>(bytes.size());
        packet.data = bytes.data();
        tester.HandlePacket(packet);
        ConnectionTesterFuzzCheck(IsTesterStatus(tester.GetStatus()));
        ConnectionTesterFuzzCheck(tester.GetTestRunning() >= 0 && tester.GetTestRunning() <= 2);
    }
    return 0;
}
