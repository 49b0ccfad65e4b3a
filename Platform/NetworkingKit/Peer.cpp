/*
 * Runs a peer's connections on one ENet host, driven by the owner's receive calls. Receive calls
 * ReceiveRaw, which lets Pump retry connects, drain ENet's events and send pings, then takes
 * packets from the front of m_Incoming. Control messages go to HandleControl, which moves a
 * connection through its states, while data and status ids are appended to m_Incoming. Queued
 * packets meet the plug-ins first, and Receive runs procedure calls itself instead of returning
 * them. Startup must succeed before Connect or Send can do anything, and a packet handed out has
 * to come back through DeallocatePacket.
 */
#include "Platform/NetworkingKit/Peer.h"

#include "Platform/NetworkingKit/ControlMessages.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace netkit
{
namespace
{
// ENet's disconnect data: a notice, or a refusal after our answer (silent).
constexpr uint32_t kDisconnectNotice = 1;
constexpr uint32_t kDisconnectRefused = 2;
// ENet keeps order within a channel, not between channels, so nothing may rely on a control
// message arriving before data sent after it.
constexpr uint8_t kDataChannel = 0;
constexpr uint8_t kControlChannel = 1;
// Extra ENet slots: outgoing connects, and room to answer "full".
constexpr size_t kSpareSlots = 8;

// ENet's setup is global to the process, so all peers share one call. The clean-up is registered
// only if the setup worked, and a failed setup is not tried again.
void InitializeEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0)
            std::atexit(enet_deinitialize);
    });
}

uint64_t SteadyMilliseconds(void*)
{
    using namespace std::chrono;
    // A steady clock never jumps when the wall clock is set, but its starting point is arbitrary.
    // Two machines' values can't be compared directly, hence the offset kept per connection.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SystemAddress FromEnet(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = ntohl(address.host);
    result.port = address.port;
    return result;
}

uint64_t FreshGuid()
{
    std::random_device device;
    uint64_t guid = 0;
    // Zero is what GuidFromText returns for bad text, so it can't serve as a real GUID and is
    // drawn again.
    while (guid == 0)
        guid = (uint64_t(device()) << 32) ^ device();
    return guid;
}
} // namespace

// One link to a remote peer, owned through the raw pointers in m_Connections. ENet's peer stores
// the id rather than a pointer, so an event for a removed connection finds nothing instead of
// freed memory.
struct Peer::Connection
{
    enum State
    {
        kConnecting, // ours, waiting for ENet and the answer
        kAwaitingHello, // theirs, ENet connected
        kAccepted,
    };
    // Counted up from 1; 0 in ENet's data field means that no connection is attached.
    uint32_t id = 0;
    // Null while no ENet peer is held, for example after a failed attempt that waits for its
    // retry.
    ENetPeer* enet = nullptr;
    SystemAddress address;
    uint64_t guid = 0;
    State state = kConnecting;
    bool outgoing = false;
    int attemptsMade = 0;
    int attempts = 0;
    uint32_t intervalMs = 0;
    // In GetTime's clock, like lastPing, so a replaced clock drives retries and pings too.
    uint64_t lastAttempt = 0;
    std::string password;
    // Remote clock minus ours: subtract it from a remote time to get a local one.
    int64_t clockOffset = 0;
    uint64_t lastPing = 0;
};

std::string GuidToText(uint64_t guid)
{
    return std::to_string(guid);
}

uint64_t GuidFromText(const std::string& text)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text can't be a
    // GUID written by GuidToText.
    if (text.empty() || text.size() > 20)
        return 0;
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. With value 1844674407370955161, digit 5 gives a
        // limit of 1844674407370955161 and passes, while digit 6 lowers the limit to
        // 1844674407370955160 and is rejected.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

Peer::Peer() : m_Guid(FreshGuid()) {}

Peer::~Peer()
{
    // Zero means no waiting: the notices are sent once and the socket closes. Plug-ins are not
    // owned here; clearing their pointer keeps their destructors from calling into a dead peer.
    Shutdown(0);
    for (PeerPlugin* plugin : m_Plugins)
        plugin->m_Peer = nullptr;
}

void Peer::SetClock(ClockFunction clock, void* userData)
{
    m_Clock = clock;
    m_ClockUser = userData;
}

uint64_t Peer::GetTime() const
{
    return m_Clock ? m_Clock(m_ClockUser) : SteadyMilliseconds(nullptr);
}

bool Peer::Startup(uint16_t maxConnections, uint16_t port)
{
    if (m_Host != nullptr)
        return false;
    InitializeEnetOnce();
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // The host has two channels, data and control, and no bandwidth limits (the zeros). For 16
    // connections ENet gets 24 slots; the limit of 16 itself is enforced in HandleControl, where a
    // refusal can still be answered.
    m_Host = enet_host_create(&address, size_t(maxConnections) + kSpareSlots, 2, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_MaxConnections = maxConnections;
    return true;
}

SystemAddress Peer::GetInternalAddress() const
{
    if (m_Host == nullptr)
        return SystemAddress();
    ENetAddress bound;
    // Asks the socket rather than the host, because with port 0 only the socket knows which port
    // the system picked.
    if (enet_socket_get_address(m_Host->socket, &bound) != 0)
        return SystemAddress();
    return FromEnet(bound);
}

Peer::Connection* Peer::FindByAddress(const SystemAddress& address)
{
    for (Connection* c : m_Connections)
        if (c->address == address)
            return c;
    return nullptr;
}

const Peer::Connection* Peer::FindByAddress(const SystemAddress& address) const
{
    for (const Connection* c : m_Connections)
        if (c->address == address)
            return c;
    return nullptr;
}

Peer::Connection* Peer::FindById(uint32_t id)
{
    for (Connection* c : m_Connections)
        if (c->id == id)
            return c;
    return nullptr;
}

// Frees the connection and invalidates references to it. It does not disconnect ENet's peer, so
// callers reset or disconnect that first where needed.
void Peer::Remove(uint32_t id)
{
    for (size_t i = 0; i < m_Connections.size(); ++i)
        if (m_Connections[i]->id == id)
        {
            Connection* c = m_Connections[i];
            if (c->enet != nullptr)
                c->enet->data = nullptr;
            delete c;
            m_Connections.erase(m_Connections.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool Peer::Connect(const char* host, uint16_t port, const std::string& password, int attempts, uint32_t intervalMs)
{
    if (m_Host == nullptr || attempts <= 0)
        return false;
    SystemAddress target;
    target.port = port;
    if (!target.SetFromHost(host))
        return false;
    Connection* c = new Connection();
    c->id = m_NextConnectionId++;
    c->address = target;
    c->outgoing = true;
    c->attempts = attempts;
    c->intervalMs = intervalMs;
    c->password = password;
    // Listed before the first attempt so that Remove can both unlink and free it on failure. A
    // true result only means the attempt has begun; the outcome arrives later as a packet.
    m_Connections.push_back(c);
    if (!StartAttempt(*c))
    {
        Remove(c->id);
        return false;
    }
    return true;
}

// Drops the current ENet peer, if there is one, and starts a fresh connect. Connect uses it for
// the first try and Pump for the later ones.
bool Peer::StartAttempt(Connection& c)
{
    if (c.enet != nullptr)
    {
        // ENet leaves the data field alone when it resets a slot. Without this, the slot's next
        // user would start with this connection's id.
        c.enet->data = nullptr;
        enet_peer_reset(c.enet);
        c.enet = nullptr;
    }
    ENetAddress address;
    address.host = htonl(c.address.binaryAddress);
    address.port = c.address.port;
    // Null when ENet has no free slot. The attempt count and time then stay as they were, so a
    // retry from Pump is not used up and is made again on the next pass.
    c.enet = enet_host_connect(m_Host, &address, 2, 0);
    if (c.enet == nullptr)
        return false;
    c.enet->data = reinterpret_cast<void*>(static_cast<uintptr_t>(c.id));
    c.attemptsMade++;
    c.lastAttempt = GetTime();
    return true;
}

void Peer::Shutdown(uint32_t blockMs)
{
    if (m_Host == nullptr)
        return;
    // What the owner sent last (a goodbye to a server) goes out before the
    // disconnects, which drop whatever is still queued.
    enet_host_flush(m_Host);
    for (Connection* c : m_Connections)
        if (c->enet != nullptr)
        {
            // From here on the ENet peers belong to the shutdown alone; the Connection objects are
            // only deleted further down.
            c->enet->data = nullptr;
            if (c->state == Connection::kAccepted && blockMs != 0)
                enet_peer_disconnect_later(c->enet, kDisconnectNotice);
            else if (c->state == Connection::kAccepted)
                enet_peer_disconnect(c->enet, kDisconnectNotice);
            else
                enet_peer_reset(c->enet);
        }
    // Sends the disconnect commands queued by the loop above; with blockMs 0 this is their only
    // chance before the host is destroyed.
    enet_host_flush(m_Host);
    // Real time even when the owner has replaced the clock, since a clock that stands still would
    // keep this loop from ending.
    const uint64_t start = SteadyMilliseconds(nullptr);
    ENetEvent event;
    while (blockMs != 0 && SteadyMilliseconds(nullptr) - start < blockMs)
    {
        bool anyLeft = false;
        // A peer stays out of the disconnected state until its notice is acknowledged or it times
        // out, so the wait can end early once all slots are idle.
        for (size_t i = 0; i < m_Host->peerCount; ++i)
            if (m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                anyLeft = true;
        if (!anyLeft)
            break;
        // Data that still arrives is dropped, but ENet has passed its ownership to us and it must
        // be freed.
        if (enet_host_service(m_Host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    for (Connection* c : m_Connections)
        delete c;
    m_Connections.clear();
    // Only packets still in the queue are freed; those already handed out remain the caller's.
    for (Packet* p : m_Incoming)
        DeallocatePacket(p);
    m_Incoming.clear();
    // Forgotten so that the first server to accept us after a restart sets it anew.
    m_ExternalAddress = SystemAddress();
}

void Peer::CloseConnection(const SystemAddress& address, bool notify)
{
    Connection* c = FindByAddress(address);
    if (c == nullptr)
        return;
    if (c->enet != nullptr)
    {
        // Detached before the disconnect, so ENet's later events for this peer match no
        // connection. The owner therefore gets no packet about a close it asked for.
        c->enet->data = nullptr;
        // Later: what was sent before the notice still arrives first.
        if (notify && c->state == Connection::kAccepted)
            enet_peer_disconnect_later(c->enet, kDisconnectNotice);
        else
            enet_peer_reset(c->enet);
        enet_host_flush(m_Host);
    }
    // The peer may still be busy disconnecting, so Remove must not touch it.
    c->enet = nullptr;
    Remove(c->id);
}

uint16_t Peer::NumberOfConnections() const
{
    uint16_t count = 0;
    // Counts accepted links in both directions, unlike the limit check in HandleControl, which
    // counts incoming ones only.
    for (const Connection* c : m_Connections)
        if (c->state == Connection::kAccepted)
            ++count;
    return count;
}

bool Peer::IsConnected(const SystemAddress& address) const
{
    const Connection* c = FindByAddress(address);
    return c != nullptr && c->state == Connection::kAccepted;
}

void Peer::AddToBanList(const char* ip)
{
    SystemAddress address;
    // Only the IP is kept, so a ban covers all its ports. It is checked when a hello arrives, so
    // links accepted earlier stay up.
    if (address.SetFromHost(ip))
        m_Banned.push_back(address.binaryAddress);
}

std::string Peer::GetGuidText(const SystemAddress& address) const
{
    if (!address.IsAssigned())
        return GuidToText(m_Guid);
    const Connection* c = FindByAddress(address);
    return c != nullptr && c->state == Connection::kAccepted ? GuidToText(c->guid) : std::string();
}

int64_t Peer::GetClockOffset(const SystemAddress& address) const
{
    const Connection* c = FindByAddress(address);
    return c != nullptr ? c->clockOffset : 0;
}

bool Peer::Send(const BitStream& stream, Reliability reliability, const SystemAddress& address)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), reliability, address);
}

bool Peer::Send(const uint8_t* data, size_t length, Reliability reliability, const SystemAddress& address)
{
    if (m_Host == nullptr || length == 0)
        return false;
    Connection* c = FindByAddress(address);
    if (c == nullptr || c->state != Connection::kAccepted || c->enet == nullptr)
        return false;
    ENetPacket* packet =
        enet_packet_create(data, length, reliability == kReliableOrdered ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr)
        return false;
    // ENet takes over the packet only when the send succeeds; on failure it is still ours to free.
    if (enet_peer_send(c->enet, kDataChannel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    // Sends at once; otherwise the packet would wait until the next Pump.
    enet_host_flush(m_Host);
    return true;
}

// Doesn't ask for an accepted state as Send does, because the hello and the answer travel before
// there is one.
void Peer::SendControl(Connection& c, const BitStream& stream)
{
    if (c.enet == nullptr)
        return;
    ENetPacket* packet =
        enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(c.enet, kControlChannel, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(m_Host);
}

void Peer::Deliver(const Connection& c, uint8_t id)
{
    DeliverData(c, &id, 1);
}

void Peer::DeliverData(const Connection& c, const uint8_t* data, size_t length)
{
    SystemAddress sender = c.address;
    // Only the low 16 bits fit, so id 65537 gives index 1 and the index is not unique over a long
    // run.
    sender.systemIndex = static_cast<uint16_t>(c.id & 0xFFFF);
    PushPacket(sender, c.guid, data, length);
    // PushPacket appends, so the last entry is the packet just made. The time is rewritten in that
    // copy, not in the caller's buffer.
    Packet* packet = m_Incoming.back();
    if (length >= 9 && data[0] == kIdTimestamp)
    {
        uint64_t remote = 0;
        for (int i = 1; i <= 8; ++i)
            remote = (remote << 8) | data[i];
        // Unsigned wrap-around makes negative offsets work: remote 5000 with offset -2000 gives
        // 7000. The loop below writes it back big-endian, with byte 8 the lowest.
        const uint64_t local = remote - static_cast<uint64_t>(c.clockOffset);
        for (int i = 8; i >= 1; --i)
            packet->data[i] = static_cast<uint8_t>(local >> (8 * (8 - i)));
    }
}

void Peer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    // The data comes from malloc in PushPacket and the Packet from new, so each needs its own
    // release.
    std::free(packet->data);
    delete packet;
}

// Acts on a tag only in the state that expects it and silently ignores the rest, such as a second
// hello. A refusal removes the connection, so the caller must not use c afterwards.
void Peer::HandleControl(Connection& c, BitStream& stream)
{
    uint8_t tag;
    if (!ReadControlTag(stream, tag))
        return;
    const uint64_t now = GetTime();
    if (tag == kControlHello && c.state == Connection::kAwaitingHello)
    {
        HelloMessage hello;
        if (!ReadHello(stream, hello))
            return;
        uint8_t result = kIdConnectionAccepted;
        size_t accepted = 0;
        bool sameGuid = false;
        for (const Connection* other : m_Connections)
            if (other != &c && other->state == Connection::kAccepted)
            {
                // Our own outgoing links take no place in the incoming limit, but their GUIDs
                // still count as already connected.
                accepted += other->outgoing ? 0 : 1;
                sameGuid = sameGuid || other->guid == hello.guid;
            }
        // The first match decides the result, so a banned address learns nothing about the
        // password, and a wrong password on a full peer is reported as a wrong password.
        if (std::find(m_Banned.begin(), m_Banned.end(), c.address.binaryAddress) != m_Banned.end())
            result = kIdBanned;
        else if (sameGuid)
            result = kIdAlreadyConnected;
        else if (hello.password != m_IncomingPassword)
            result = kIdInvalidPassword;
        else if (accepted >= m_MaxConnections)
            result = kIdNoFreeIncomingConnections;
        BitStream answer;
        WriteAnswer(answer, AnswerMessage{result, m_Guid, now, c.address.binaryAddress, c.address.port});
        SendControl(c, answer);
        if (result != kIdConnectionAccepted)
        {
            c.enet->data = nullptr;
            // The delayed disconnect lets the answer go out first. The refusal code marks it as
            // silent, since the answer has already told the client why.
            enet_peer_disconnect_later(c.enet, kDisconnectRefused);
            c.enet = nullptr;
            Remove(c.id);
            return;
        }
        // Set before Deliver, which copies the GUID into the owner's packet.
        c.guid = hello.guid;
        Accept(c, hello.clock, now);
        Deliver(c, kIdNewIncomingConnection);
    }
    else if (tag == kControlAnswer && c.state == Connection::kConnecting && c.outgoing)
    {
        AnswerMessage answer;
        if (!ReadAnswer(stream, answer))
            return;
        // Stored before the result is looked at, so that a refusal packet carries the server's
        // GUID as well.
        c.guid = answer.guid;
        if (answer.result != kIdConnectionAccepted)
        {
            // Delivered before the removal because it reads the connection. A refusal is final:
            // the remaining attempts are not made.
            Deliver(c, answer.result);
            c.enet->data = nullptr;
            enet_peer_reset(c.enet);
            c.enet = nullptr;
            Remove(c.id);
            return;
        }
        Accept(c, answer.clock, now);
        if (!m_ExternalAddress.IsAssigned())
        {
            m_ExternalAddress.binaryAddress = answer.seenAddress;
            m_ExternalAddress.port = answer.seenPort;
        }
        Deliver(c, kIdConnectionAccepted);
    }
    else if (tag == kControlPing && c.state == Connection::kAccepted)
    {
        uint64_t theirs;
        if (!ReadPing(stream, theirs))
            return;
        BitStream pong;
        WritePong(pong, PongMessage{theirs, now});
        SendControl(c, pong);
    }
    else if (tag == kControlPong && c.state == Connection::kAccepted)
    {
        PongMessage pong;
        // An echoed time later than our clock would make the subtraction below wrap, so such a
        // pong is ignored.
        if (!ReadPong(stream, pong) || pong.echoed > now)
            return;
        // Takes the remote clock as read halfway through the round trip. Ping at 1000, pong at
        // 1040 with remote clock 5020: the middle is 1020 and the offset 4000.
        const uint64_t middle = pong.echoed + (now - pong.echoed) / 2;
        c.clockOffset = static_cast<int64_t>(pong.clock - middle);
    }
}

void Peer::Accept(Connection& c, uint64_t remoteClock, uint64_t now)
{
    c.state = Connection::kAccepted;
    // A first estimate, too low by the time the message spent travelling, until a pong replaces
    // it. The cast makes 3000 - 5000 come out as -2000.
    c.clockOffset = static_cast<int64_t>(remoteClock - now);
    c.lastPing = now;
    if (m_TimeoutMs != 0)
        enet_peer_timeout(c.enet, 0, m_TimeoutMs, m_TimeoutMs);
}

// Does all the timed and incoming work without waiting: connect retries first, then ENet's events,
// then pings. If the owner stops receiving, all of it stops.
void Peer::Pump()
{
    if (m_Host == nullptr)
        return;
    const uint64_t now = GetTime();
    // Works from a copy of the ids because Remove changes m_Connections during the loop.
    std::vector<uint32_t> ids;
    for (Connection* c : m_Connections)
        ids.push_back(c->id);
    for (uint32_t id : ids)
    {
        Connection* c = FindById(id);
        if (c == nullptr || !c->outgoing || c->state != Connection::kConnecting)
            continue;
        // The interval covers the answer too: a link that ENet has connected but the server has
        // not answered is started over as well.
        if (now - c->lastAttempt < c->intervalMs)
            continue;
        // The last attempt gets its full interval. With 12 attempts 500 ms apart, starting at 0,
        // the twelfth begins at 5500 and the failure is reported at 6000.
        if (c->attemptsMade >= c->attempts)
        {
            Deliver(*c, kIdConnectionFailed);
            if (c->enet != nullptr)
            {
                c->enet->data = nullptr;
                enet_peer_reset(c->enet);
                c->enet = nullptr;
            }
            Remove(id);
        }
        else
            StartAttempt(*c);
    }
    ENetEvent event;
    while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
    {
        const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.peer->data));
        Connection* c = id != 0 ? FindById(id) : nullptr;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (c != nullptr && c->outgoing)
            {
                BitStream hello;
                // Reads the clock afresh instead of using the time from the start of Pump, because
                // the server derives its clock offset from this sample.
                WriteHello(hello, HelloMessage{kProtocolVersion, c->password, m_Guid, GetTime()});
                SendControl(*c, hello);
            }
            else if (c == nullptr && event.peer->data == nullptr)
            {
                Connection* incoming = new Connection();
                incoming->id = m_NextConnectionId++;
                incoming->enet = event.peer;
                incoming->address = FromEnet(event.peer->address);
                // ENet is connected, but until a valid hello is accepted this link can't send or
                // deliver data and doesn't count towards the limit.
                incoming->state = Connection::kAwaitingHello;
                event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(incoming->id));
                m_Connections.push_back(incoming);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (c != nullptr)
            {
                if (event.channelID == kControlChannel)
                {
                    BitStream stream(event.packet->data, event.packet->dataLength);
                    HandleControl(*c, stream);
                }
                else if (c->state == Connection::kAccepted && event.packet->dataLength != 0)
                    DeliverData(*c, event.packet->data, event.packet->dataLength);
            }
            // A received packet is ours whatever was done with it; the handlers above have copied
            // what they keep.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (c != nullptr)
            {
                if (c->state == Connection::kAccepted)
                {
                    // A time-out carries no notice code and so counts as a lost connection.
                    Deliver(*c, event.data == kDisconnectNotice ? kIdDisconnectionNotification : kIdConnectionLost);
                    c->enet = nullptr;
                    Remove(c->id);
                }
                else if (c->outgoing)
                    c->enet = nullptr; // the attempt timer tries again
                else
                {
                    c->enet = nullptr;
                    Remove(c->id);
                }
            }
            break;
        default:
            break;
        }
    }
    // Only our own pings refine our offsets. With this off, an offset stays at the handshake's
    // estimate, although the other side's pings are still answered.
    if (m_OccasionalPing && m_Host != nullptr)
        for (Connection* c : m_Connections)
            if (c->state == Connection::kAccepted && now - c->lastPing >= kOccasionalPingMs)
            {
                c->lastPing = now;
                BitStream ping;
                WritePing(ping, now);
                SendControl(*c, ping);
            }
}

// Pumps once, then works through the queue until a packet is left for the owner. Packets that a
// plug-in pushes meanwhile join the back and are handled in the same loop.
Packet* Peer::ReceiveRaw()
{
    Pump();
    while (!m_Incoming.empty())
    {
        Packet* packet = m_Incoming.front();
        m_Incoming.pop_front();
        bool taken = false;
        // A plug-in may detach itself (or another) while it handles a packet.
        const std::vector<PeerPlugin*> plugins = m_Plugins;
        // Asked in the order of attachment; the first to take the packet keeps it from the later
        // ones.
        for (PeerPlugin* plugin : plugins)
            if (plugin->m_Peer == this && plugin->OnReceive(*packet))
            {
                taken = true;
                break;
            }
        if (!taken)
            return packet;
        DeallocatePacket(packet);
    }
    return nullptr;
}

void Peer::PushPacket(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length)
{
    Packet* packet = new Packet();
    packet->systemAddress = sender;
    packet->guid = guid;
    packet->length = static_cast<uint32_t>(length);
    // Copies the bytes, so the caller keeps its buffer. At least one byte is allocated, which
    // avoids a malloc of size zero that may return null.
    packet->data = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
    if (length != 0)
        std::memcpy(packet->data, data, length);
    m_Incoming.push_back(packet);
}

void Peer::AttachPlugin(PeerPlugin* plugin)
{
    // Attaching twice must not list the plug-in twice, or it would see packets twice.
    if (plugin->m_Peer == this)
        return;
    if (plugin->m_Peer != nullptr)
        plugin->m_Peer->DetachPlugin(plugin);
    plugin->m_Peer = this;
    m_Plugins.push_back(plugin);
}

void Peer::DetachPlugin(PeerPlugin* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    m_Plugins.erase(found);
    plugin->m_Peer = nullptr;
}

// Keeps a destroyed plug-in from staying in the peer's list.
PeerPlugin::~PeerPlugin()
{
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(this);
}

// Handlers run inside this call, on the owner's thread. The loop goes on until there is a packet
// for the owner or nothing is left.
Packet* Peer::Receive()
{
    for (;;)
    {
        Packet* packet = ReceiveRaw();
        if (packet == nullptr || packet->data[0] != kIdProcedureCall)
            return packet;
        RunProcedureCall(packet->data, packet->length, packet->systemAddress);
        DeallocatePacket(packet);
    }
}

void Peer::RegisterProcedure(const char* name, ProcedureHandler handler, void* userData)
{
    // Registering a name again replaces its handler.
    m_Procedures[name] = Procedure{handler, userData};
}

bool Peer::CallProcedure(const char* name, const BitStream& arguments, const SystemAddress& address, bool timestamp,
                         uint64_t time)
{
    // An empty header adds no bits, so the call starts with its own id.
    return CallProcedureThrough(BitStream(), name, arguments, address, timestamp, time);
}

bool Peer::CallProcedureThrough(const BitStream& header, const char* name, const BitStream& arguments,
                                const SystemAddress& proxy, bool timestamp, uint64_t time)
{
    BitStream call;
    // The read pointer is rewound on a copy, which leaves the caller's stream as it was and sends
    // it from its first bit.
    BitStream whole(header);
    whole.ResetReadPointer();
    call.WriteUnreadBits(whole);
    call.WriteUInt8(kIdProcedureCall);
    if (!EncodeString(name, call))
        return false;
    const size_t bits = arguments.GetNumberOfBitsUsed();
    // The count travels as 32 bits; a larger one would be cut and the receiver would split the
    // call wrongly.
    if (bits > UINT32_MAX)
        return false;
    call.WriteUInt32(static_cast<uint32_t>(bits));
    whole = arguments;
    whole.ResetReadPointer();
    call.WriteUnreadBits(whole);
    // The order of fields from the id to here must match what RunProcedureCall reads.
    call.WriteBit(timestamp);
    if (timestamp)
        call.WriteUInt64(time);
    return Send(call, kReliableOrdered, proxy);
}

const char* Peer::RunProcedureCall(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    BitStream call(data, length);
    uint8_t id;
    std::string name;
    uint32_t bits;
    if (!call.ReadUInt8(id) || id != kIdProcedureCall || !DecodeString(name, call) || !call.ReadUInt32(bits) ||
        bits > call.GetNumberOfUnreadBits())
    {
        m_ProcedureError = "Malformed procedure call";
        return m_ProcedureError.c_str();
    }
    BitStream arguments;
    const size_t argumentsStart = call.GetReadOffset();
    {
        // Reads through a second stream, so call itself stays at the start of the arguments and
        // can skip them in one step afterwards.
        BitStream slice(call);
        slice.SetReadOffset(argumentsStart);
        // Copy exactly `bits` bits.
        size_t left = bits;
        while (left != 0)
        {
            // ReadBits fills one 64-bit value at a time: 150 bits are copied as 64, 64 and 22.
            const uint32_t take = left < 64 ? static_cast<uint32_t>(left) : 64;
            uint64_t value;
            slice.ReadBits(value, take);
            arguments.WriteBits(value, take);
            left -= take;
        }
    }
    call.IgnoreBits(bits);
    bool hasTime = false;
    uint64_t time = 0;
    if (!call.ReadBit(hasTime) || (hasTime && !call.ReadUInt64(time)))
    {
        m_ProcedureError = "Malformed procedure call";
        return m_ProcedureError.c_str();
    }
    auto found = m_Procedures.find(name);
    if (found == m_Procedures.end())
    {
        m_ProcedureError = "Unknown RPC " + name;
        return m_ProcedureError.c_str();
    }
    // Converts the sender's time to our clock. A sender without a connection has offset 0, which
    // leaves the time unchanged.
    if (hasTime)
        time -= static_cast<uint64_t>(GetClockOffset(sender));
    // The arguments are a local stream, so a handler that needs them later must copy them. The
    // name points at the map's key, which outlives the call.
    ProcedureCall context{found->first.c_str(), arguments, sender, hasTime, time, this};
    found->second.handler(context, found->second.userData);
    return nullptr;
}
} // namespace netkit
