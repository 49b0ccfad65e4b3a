#pragma once

// A peer for tests: it crafts the legacy networking's messages byte by byte
// from their tables and keeps every packet it receives, so a test can check
// what the engine sent without going through the engine's own readers.

#include "Platform/NetworkingKit/Peer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace netkit::testing
{
using Bytes = std::vector<uint8_t>;

struct ReceivedPacket
{
    SystemAddress sender;
    Bytes data;
};

class TestPeer
{
public:
    explicit TestPeer(uint64_t* clock = nullptr);
    ~TestPeer();

    // A listening peer on a port of the system's choosing.
    bool Start(uint16_t maxConnections = 8, const std::string& password = std::string());
    uint16_t Port() const;
    Peer& GetPeer() { return m_Peer; }

    // Pumps this peer (and `other` between rounds, which runs the engine's
    // side) until a packet with `id` arrives, for at most `timeoutMs` of real
    // time. Every packet is kept in Received().
    bool WaitFor(uint8_t id, const std::function<void()>& other = {}, int timeoutMs = 3000);
    // Pumps for a while without waiting for anything.
    void Pump(const std::function<void()>& other = {}, int rounds = 20);
    const std::vector<ReceivedPacket>& Received() const { return m_Received; }
    // The first received packet with `id`, or null.
    const ReceivedPacket* Find(uint8_t id) const;
    void Clear() { m_Received.clear(); }
    // Sees every packet first; true keeps it out of Received().
    void SetHandler(std::function<bool(const Packet&)> handler) { m_Handler = std::move(handler); }

    bool SendBytes(const Bytes& bytes, const SystemAddress& to);

    // Message 131: int32 protocol version.
    static Bytes ClientInit(int32_t version = 1);
    // Message 129: version, server id, the client's id, batch size, count, batch indices.
    static Bytes InitReply(int32_t serverId, int32_t clientId, uint32_t batchSize, const std::vector<uint32_t>& batches,
                           int32_t version = 1);
    // An init reply whose count says `count` while `batches` follow.
    static Bytes InitReplyWithCount(int32_t serverId, int32_t clientId, uint32_t batchSize, uint32_t count,
                                    const std::vector<uint32_t>& batches);
    // A procedure call: 11, name, uint32 bit count, the bits, time-stamp bit (and time).
    static Bytes ProcedureCall(const std::string& name, const Bytes& argumentBytes, bool timestamp = false,
                               uint64_t time = 0);
    // Big-endian helpers.
    static void PutUInt32(Bytes& bytes, uint32_t value);
    static uint32_t GetUInt32(const Bytes& bytes, size_t at);

private:
    void PumpOnce();

    Peer m_Peer;
    std::vector<ReceivedPacket> m_Received;
    std::function<bool(const Packet&)> m_Handler;
};

// A clock that tests move by hand.
uint64_t ManualClock(void* value);
} // namespace netkit::testing
