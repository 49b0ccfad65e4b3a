#pragma once

// The networking kit's peer: reliable and unreliable UDP connections over
// ENet, with a connect handshake of its own, a clock offset per connection
// and a table of named procedures. Nothing runs on a thread of its own: the
// owner pumps the peer by receiving.
//
// Wire formats of our own (all numbers through BitStream: big-endian):
// - Channel 0 carries the owner's packets; byte 0 is the message id.
// - Channel 1 carries the kit's control messages, byte 0 a control tag:
//   hello (1), client to server once ENet has connected: uint16 protocol
//     version (1), password (16-bit length and bytes), GUID as decimal text
//     (string encoding), uint64 clock sample;
//   answer (2), server to client: uint8 result (14 accepted, 23 bad password,
//     18 full, 22 banned, 16 already connected), server GUID text, uint64
//     clock sample, uint32 IPv4 and uint16 port the server sees the client at;
//   ping (3): uint64 sender's clock; pong (4): the echoed uint64, then the
//     answerer's uint64 clock. Every accepted connection is pinged every 5 s
//     while occasional pings are on; the pong refines the clock offset.
// - A refused or failed connect gives its result id to the client; 12 connect
//   attempts 500 ms apart without an answer give 15. An ENet disconnect with
//   notice gives 19, a time-out 20.
// - A received packet whose byte 0 is 27 carries an 8-byte time in bytes 1-8,
//   converted from the sender's clock to ours before it is handed out.
// - Procedure call (id 11): name (string encoding), uint32 bit count, the
//   bits, a time-stamp bit and, when it is set, a uint64 time. A relayed
//   call has the owner's header bytes in front of the 11.
// - Plug-ins (PeerPlugin) see every received packet before the owner; the
//   NAT punch-through client and the database client write their formats
//   down in their own headers.

#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/SystemAddress.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct _ENetHost;

namespace netkit
{
enum MessageId : uint8_t
{
    kIdPing = 1,
    kIdProcedureCall = 11,
    kIdConnectionAccepted = 14,
    kIdConnectionFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdKeyMismatch = 21,
    kIdBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    kIdTimestamp = 27,
    kIdPong = 28,
    kIdFirstUserMessage = 127,
};

enum Reliability
{
    kUnreliableSequenced,
    kReliableOrdered,
};

constexpr uint16_t kProtocolVersion = 1;
constexpr int kConnectAttempts = 12;
constexpr uint32_t kConnectIntervalMs = 500;
constexpr uint64_t kOccasionalPingMs = 5000;

struct Packet
{
    SystemAddress systemAddress;
    uint64_t guid = 0;
    uint32_t length = 0;
    uint8_t* data = nullptr;
};

class Peer;

// A plug-in sees every received packet before the owner does; it may answer
// it or take it (the owner then never sees it).
class PeerPlugin
{
public:
    PeerPlugin() = default;
    PeerPlugin(const PeerPlugin&) = delete;
    PeerPlugin& operator=(const PeerPlugin&) = delete;
    virtual ~PeerPlugin();

    // True takes the packet.
    virtual bool OnReceive(const Packet& packet) = 0;
    Peer* GetPeer() const { return m_Peer; }

private:
    friend class Peer;
    Peer* m_Peer = nullptr;
};

// One incoming call: the arguments are positioned at their first bit.
struct ProcedureCall
{
    const char* name;
    BitStream& arguments;
    SystemAddress sender;
    bool hasTime;
    uint64_t time; // in our clock
    Peer* peer;
};
using ProcedureHandler = void (*)(ProcedureCall& call, void* userData);

// The peer's clock in milliseconds; tests replace it.
using ClockFunction = uint64_t (*)(void* userData);

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // One socket on 0.0.0.0 (port 0 picks one); at most maxConnections
    // accepted incoming connections.
    bool Startup(uint16_t maxConnections, uint16_t port = 0);
    // Queues a connect; false when the peer is not active or the host does not resolve.
    bool Connect(const char* host, uint16_t port, const std::string& password, int attempts = kConnectAttempts,
                 uint32_t intervalMs = kConnectIntervalMs);
    // Disconnects everyone with notice, waits up to blockMs (real time) for
    // the notices to go out, then closes the socket.
    void Shutdown(uint32_t blockMs);
    // With notify the remote side gets 19, without it times out (20).
    void CloseConnection(const SystemAddress& address, bool notify);

    bool IsActive() const { return m_Host != nullptr; }
    uint16_t NumberOfConnections() const;
    uint16_t GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    bool IsConnected(const SystemAddress& address) const;

    bool Send(const BitStream& stream, Reliability reliability, const SystemAddress& address);
    bool Send(const uint8_t* data, size_t length, Reliability reliability, const SystemAddress& address);

    // Runs procedure calls itself (their errors are dropped).
    Packet* Receive();
    // Leaves procedure calls to the caller.
    Packet* ReceiveRaw();
    void DeallocatePacket(Packet* packet);
    // Hands a packet a plug-in made to the owner, as if it came from `sender`.
    void PushPacket(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length);

    // A plug-in is attached to one peer at a time; attaching it again moves it.
    void AttachPlugin(PeerPlugin* plugin);
    void DetachPlugin(PeerPlugin* plugin);

    void RegisterProcedure(const char* name, ProcedureHandler handler, void* userData);
    bool CallProcedure(const char* name, const BitStream& arguments, const SystemAddress& address, bool timestamp,
                       uint64_t time = 0);
    // The same call behind a header (a relay proxy's id and the final
    // destination), sent to `proxy`, which passes the call on.
    bool CallProcedureThrough(const BitStream& header, const char* name, const BitStream& arguments,
                              const SystemAddress& proxy, bool timestamp, uint64_t time = 0);
    // Null, or the error text (valid until the next call).
    const char* RunProcedureCall(const uint8_t* data, size_t length, const SystemAddress& sender);

    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    const std::string& GetIncomingPassword() const { return m_IncomingPassword; }
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    void AddToBanList(const char* ip);
    // ENet's time-out for connected peers (real time).
    void SetTimeoutMs(uint32_t ms) { m_TimeoutMs = ms; }

    // The bound socket (0.0.0.0 and its port), unassigned when inactive.
    SystemAddress GetInternalAddress() const;
    // How the first server that accepted us sees us; unassigned before.
    SystemAddress GetExternalAddress() const { return m_ExternalAddress; }
    uint64_t GetGuid() const { return m_Guid; }
    // Decimal GUID of a connection ("" when absent); our own for an unassigned address.
    std::string GetGuidText(const SystemAddress& address) const;

    uint64_t GetTime() const;
    void SetClock(ClockFunction clock, void* userData);
    // The sender's clock minus ours for a connection (0 when absent).
    int64_t GetClockOffset(const SystemAddress& address) const;

private:
    struct Connection;
    void Pump();
    void HandleControl(Connection& connection, BitStream& stream);
    void Accept(Connection& connection, uint64_t remoteClock, uint64_t now);
    void Deliver(const Connection& connection, uint8_t id);
    void DeliverData(const Connection& connection, const uint8_t* data, size_t length);
    void SendControl(Connection& connection, const BitStream& stream);
    bool StartAttempt(Connection& connection);
    Connection* FindByAddress(const SystemAddress& address);
    const Connection* FindByAddress(const SystemAddress& address) const;
    Connection* FindById(uint32_t id);
    void Remove(uint32_t id);

    ::_ENetHost* m_Host = nullptr;
    uint16_t m_MaxConnections = 0;
    uint64_t m_Guid = 0;
    std::string m_IncomingPassword;
    bool m_OccasionalPing = false;
    uint32_t m_TimeoutMs = 0;
    SystemAddress m_ExternalAddress;
    ClockFunction m_Clock = nullptr;
    void* m_ClockUser = nullptr;
    uint32_t m_NextConnectionId = 1;
    std::vector<Connection*> m_Connections;
    std::vector<uint32_t> m_Banned;
    std::deque<Packet*> m_Incoming;
    struct Procedure
    {
        ProcedureHandler handler;
        void* userData;
    };
    std::map<std::string, Procedure> m_Procedures;
    std::string m_ProcedureError;
    std::vector<PeerPlugin*> m_Plugins;
};

// The GUID as decimal text; the reverse gives 0 for text that does not parse.
std::string GuidToText(uint64_t guid);
uint64_t GuidFromText(const std::string& text);
} // namespace netkit
