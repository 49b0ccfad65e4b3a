/*
 * Turns a facilitator's connect-at message into a success packet for the owner. OpenPath records
 * the facilitator and sends it the request; OnReceive, called by the peer for incoming packets,
 * checks the reply against that address and queues the result.
 */
#include "Platform/NetworkingKit/NatPunchthroughClient.h"

namespace netkit
{
bool NatPunchthroughClient::OpenPath(uint64_t targetGuid, const SystemAddress& facilitator)
{
    if (GetPeer() == nullptr)
        return false;
    m_Facilitator = facilitator;
    BitStream request;
    request.WriteUInt8(kIdNatOpenPath);
    request.WriteUInt64(targetGuid);
    return GetPeer()->Send(request, kReliableOrdered, facilitator);
}

bool NatPunchthroughClient::OnReceive(const Packet& packet)
{
    if (packet.length == 0 || packet.data[0] != kIdNatConnectAt)
        return false;
    // Only a facilitator we are connected to may send us somewhere.
    if (!GetPeer()->IsConnected(packet.systemAddress) ||
        (m_Facilitator.IsAssigned() && packet.systemAddress != m_Facilitator))
        return false;
    BitStream stream(packet.data, packet.length);
    uint8_t id;
    uint64_t guid;
    SystemAddress other;
    uint8_t asked;
    if (!stream.ReadUInt8(id) || !stream.ReadUInt64(guid) || !stream.ReadUInt32(other.binaryAddress) ||
        !stream.ReadUInt16(other.port) || !stream.ReadUInt8(asked))
        return false;
    const uint8_t result[2] = {kIdNatPunchthroughSucceeded, static_cast<uint8_t>(asked != 0 ? 1 : 0)};
    // The new packet joins the back of the peer's queue and meets the plug-ins again; its id is
    // not 72, so this one lets it pass to the owner.
    GetPeer()->PushPacket(other, guid, result, sizeof result);
    return true;
}
} // namespace netkit
