#include "Platform/NetworkingKit/Testing/TestPeer.h"

#include <chrono>
#include <thread>

namespace netkit::testing
{
uint64_t ManualClock(void* value)
{
    return *static_cast<uint64_t*>(value);
}

TestPeer::TestPeer(uint64_t* clock)
{
    if (clock != nullptr)
        m_Peer.SetClock(&ManualClock, clock);
}

TestPeer::~TestPeer()
{
    m_Peer.Shutdown(0);
}

bool TestPeer::Start(uint16_t maxConnections, const std::string& password)
{
    if (!m_Peer.Startup(maxConnections, 0))
        return false;
    m_Peer.SetIncomingPassword(password);
    return true;
}

uint16_t TestPeer::Port() const
{
    return m_Peer.GetInternalAddress().port;
}

void TestPeer::PumpOnce()
{
    while (Packet* p = m_Peer.ReceiveRaw())
    {
        if (m_Handler && m_Handler(*p))
        {
            m_Peer.DeallocatePacket(p);
            continue;
        }
        m_Received.push_back(ReceivedPacket{p->systemAddress, Bytes(p->data, p->data + p->length)});
        m_Peer.DeallocatePacket(p);
    }
}

const ReceivedPacket* TestPeer::Find(uint8_t id) const
{
    for (const ReceivedPacket& p : m_Received)
        if (!p.data.empty() && p.data[0] == id)
            return &p;
    return nullptr;
}

bool TestPeer::WaitFor(uint8_t id, const std::function<void()>& other, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        PumpOnce();
        if (Find(id) != nullptr)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (other)
            other();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestPeer::Pump(const std::function<void()>& other, int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        PumpOnce();
        if (other)
            other();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PumpOnce();
}

bool TestPeer::SendBytes(const Bytes& bytes, const SystemAddress& to)
{
    return m_Peer.Send(bytes.data(), bytes.size(), kReliableOrdered, to);
}

void TestPeer::PutUInt32(Bytes& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 24));
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

uint32_t TestPeer::GetUInt32(const Bytes& bytes, size_t at)
{
    if (at + 4 > bytes.size())
        return 0xDEADBEEFu;
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

Bytes TestPeer::ClientInit(int32_t version)
{
    Bytes b{131};
    PutUInt32(b, static_cast<uint32_t>(version));
    return b;
}

Bytes TestPeer::InitReply(int32_t serverId, int32_t clientId, uint32_t batchSize, const std::vector<uint32_t>& batches,
                          int32_t version)
{
    Bytes b{129};
    PutUInt32(b, static_cast<uint32_t>(version));
    PutUInt32(b, static_cast<uint32_t>(serverId));
    PutUInt32(b, static_cast<uint32_t>(clientId));
    PutUInt32(b, batchSize);
    PutUInt32(b, static_cast<uint32_t>(batches.size()));
    for (uint32_t batch : batches)
        PutUInt32(b, batch);
    return b;
}

Bytes TestPeer::InitReplyWithCount(int32_t serverId, int32_t clientId, uint32_t batchSize, uint32_t count,
                                   const std::vector<uint32_t>& batches)
{
    Bytes b = InitReply(serverId, clientId, batchSize, batches);
    b[17] = static_cast<uint8_t>(count >> 24);
    b[18] = static_cast<uint8_t>(count >> 16);
    b[19] = static_cast<uint8_t>(count >> 8);
    b[20] = static_cast<uint8_t>(count);
    return b;
}

Bytes TestPeer::ProcedureCall(const std::string& name, const Bytes& argumentBytes, bool timestamp, uint64_t time)
{
    // Written bit by bit by hand: the trailing time-stamp bit leaves the
    // time unaligned.
    std::vector<bool> bits;
    auto put = [&bits](uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1u) != 0);
    };
    put(11, 8);
    put(name.size(), 16);
    for (char c : name)
        put(static_cast<uint8_t>(c), 8);
    put(argumentBytes.size() * 8, 32);
    for (uint8_t byte : argumentBytes)
        put(byte, 8);
    put(timestamp ? 1 : 0, 1);
    if (timestamp)
        put(time, 64);
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    return out;
}
} // namespace netkit::testing
