#pragma once

// The NAT punch-through plug-in. A client asks its facilitator to open a
// path to a server's GUID; the facilitator tells both sides where the other
// is, and each side's owner then gets 74 from the other's address. The
// connect that follows goes out of the socket the facilitator saw, which is
// what opens the NAT mapping.
//
// Formats (numbers big-endian, addresses in host order):
// - 70, plug-in to facilitator: uint64 target GUID.
// - 72, facilitator to both sides: uint64 the other side's GUID, uint32 its
//   IPv4 address, uint16 its port, uint8 1 for the side that asked.
// - 69, facilitator to the asking side: uint64 target GUID (not connected).
// - 74, plug-in to its owner, from the other side's address: uint8 1 when
//   this side asked, else 0.
// 69, 71 and 73 reach the owner as the facilitator sent them.

#include "Platform/NetworkingKit/Peer.h"

namespace netkit
{
enum NatMessageId : uint8_t
{
    kIdNatTargetNotConnected = 69,
    kIdNatOpenPath = 70,
    kIdNatTargetConnectionLost = 71,
    kIdNatConnectAt = 72,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
};

class NatPunchthroughClient : public PeerPlugin
{
public:
    // Sends 70 to the facilitator; false when not attached or not sent.
    bool OpenPath(uint64_t targetGuid, const SystemAddress& facilitator);
    // Takes a well-formed 72 from the facilitator it asked and hands 74 on.
    bool OnReceive(const Packet& packet) override;

private:
    SystemAddress m_Facilitator;
};
} // namespace netkit
