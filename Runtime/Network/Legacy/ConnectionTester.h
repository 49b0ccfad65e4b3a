#pragma once

// Asks a remote connection tester how reachable this host is, or which kind
// of NAT it sits behind, over a peer of its own.

#include "Platform/NetworkingKit/SystemAddress.h"

#include <cstdint>
#include <memory>

namespace netkit
{
class Peer;
struct Packet;
}

enum ConnectionTesterStatus : int32_t
{
    kTesterError = -2,
    kTesterUndetermined = -1,
    kTesterPublicIPIsConnectable = 2,
    kTesterPublicIPPortBlocked = 3,
    kTesterNATPortRestricted = 5,
    kTesterNATSymmetric = 6,
    kTesterNATFullCone = 7,
    kTesterNATAddressRestricted = 8,
};

class ConnectionTester
{
public:
    explicit ConnectionTester(const netkit::SystemAddress& testerAddress);
    ~ConnectionTester();

    // Connects to the tester and starts a test: the NAT-kind test or the
    // reachability test of `localPort` (the network manager peer's). False
    // when the peer could not start or connect.
    bool StartTest(bool natKind, uint16_t localPort);
    // Handles the tester's answers; the status, or -2 once when the test ran
    // out of time.
    int32_t Update();
    void RequestTest();
    // One packet from the tester's peer: an answer, a connection notice or
    // anything else a remote sends.
    void HandlePacket(const netkit::Packet& packet);
    // An incoming connection from the tester reached the manager's peer.
    void ReportIncomingConnection();

    int32_t GetStatus() const { return m_Status; }
    int32_t GetTestRunning() const { return m_TestRunning; }
    netkit::Peer& GetPeer() { return *m_Peer; }

private:
    void Finish(int32_t status);

    int32_t m_Status = kTesterUndetermined;
    int32_t m_TestRunning = 0; // 0 idle, 1 the NAT-kind test, 2 reachability
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::SystemAddress m_Address;
    int64_t m_StartSeconds = 0;
    uint16_t m_LocalPort = 0;
};
