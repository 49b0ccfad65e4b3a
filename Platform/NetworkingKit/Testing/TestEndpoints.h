#pragma once

// The remote endpoints the legacy networking talks to, for tests on
// 127.0.0.1: a master server holding tables of hosts, a NAT facilitator
// that introduces peers by GUID, a relay proxy and a connection tester. Each
// keeps every packet it receives in its test peer, as TestPeer does.

#include "Platform/NetworkingKit/DatabaseClient.h"
#include "Platform/NetworkingKit/Testing/TestPeer.h"

#include <map>
#include <string>
#include <vector>

namespace netkit::testing
{
// Tables whose first four columns are the server's own ("Row id", "System
// address", "Updates", "Port"), then the columns of the first update in its
// order, then "GUID" (the owner's). A new row is answered with 200 and its
// id; queries with 78, 79 or 80.
class TestMasterServer
{
public:
    explicit TestMasterServer(size_t tagLength = 3);
    bool Start() { return m_Peer.Start(); }
    uint16_t Port() const { return m_Peer.Port(); }
    TestPeer& GetTestPeer() { return m_Peer; }

    std::map<std::string, DatabaseTable>& Tables() { return m_Tables; }
    // The request tags received, in order.
    const std::vector<Bytes>& Tags() const { return m_Tags; }
    void SetPassword(const std::string& password) { m_Password = password; }

private:
    bool Handle(const Packet& packet);
    void HandleUpdate(const Packet& packet, BitStream& stream);
    void SendTableAnswer(uint8_t id, const std::string& table, const SystemAddress& to);

    TestPeer m_Peer;
    size_t m_TagLength;
    std::map<std::string, DatabaseTable> m_Tables;
    std::vector<Bytes> m_Tags;
    std::string m_Password;
    uint32_t m_NextRowId = 1;
};

// Introduces the peer that asks (70) to the connected peer with the asked
// GUID (72 to both), or answers 69.
class TestFacilitator
{
public:
    TestFacilitator();
    bool Start() { return m_Peer.Start(); }
    uint16_t Port() const { return m_Peer.Port(); }
    TestPeer& GetTestPeer() { return m_Peer; }

private:
    bool Handle(const Packet& packet);

    TestPeer m_Peer;
    std::map<uint64_t, SystemAddress> m_Connected;
};

// Hands out a relay port (136), turns a client's 132 into a relayed client
// init (131) for its server, passes 133 on wrapped in 135 and delivers what
// the server wraps in 134.
class TestRelayProxy
{
public:
    explicit TestRelayProxy(uint16_t relayPort = 40001);
    bool Start() { return m_Peer.Start(); }
    uint16_t Port() const { return m_Peer.Port(); }
    TestPeer& GetTestPeer() { return m_Peer; }

private:
    bool Handle(const Packet& packet);
    void Relay(const SystemAddress& client, const uint8_t* message, size_t length);

    TestPeer m_Peer;
    uint16_t m_RelayPort;
    std::map<std::pair<uint32_t, uint16_t>, SystemAddress> m_ServerOfClient;
};

// Answers a test request (253) with the reachability result (254), or with
// 108 and the chosen NAT kind.
class TestConnectionTester
{
public:
    static constexpr int32_t kReachability = -1;

    explicit TestConnectionTester(int32_t natKind = kReachability);
    bool Start() { return m_Peer.Start(); }
    uint16_t Port() const { return m_Peer.Port(); }
    TestPeer& GetTestPeer() { return m_Peer; }
    void SetNATKind(int32_t natKind) { m_NATKind = natKind; }

    // The answer to a request: 254, or 108 and the kind's byte.
    static Bytes Answer(int32_t natKind);

private:
    bool Handle(const Packet& packet);

    TestPeer m_Peer;
    int32_t m_NATKind;
};

// Writes the complemented IPv4 address and the port.
void WriteRelayAddress(BitStream& stream, const SystemAddress& address);
bool ReadRelayAddress(BitStream& stream, SystemAddress& address);
} // namespace netkit::testing
