// Remote procedure calls: the common receive handler, relaying and
// forwarding by the server, and the buffer of calls for later joiners.
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkRPCInvoke.h"
#include "Runtime/Network/Legacy/NetworkView.h"

namespace
{
constexpr uint32_t kModeTargetBits = 3;
constexpr uint32_t kModeBuffered = 4;
constexpr uint32_t kModeTargeted = 3;

// The rest of `from`, bit for bit.
void CopyRemainingBits(netkit::BitStream& from, netkit::BitStream& to)
{
    uint64_t chunk = 0;
    while (from.GetNumberOfUnreadBits() >= 64)
    {
        from.ReadBits(chunk, 64);
        to.WriteBits(chunk, 64);
    }
    const uint32_t rest = uint32_t(from.GetNumberOfUnreadBits());
    if (rest != 0 && from.ReadBits(chunk, rest))
        to.WriteBits(chunk, rest);
}

bool GroupAllowed(uint32_t mask, uint32_t group)
{
    return group < 32 && ((mask >> group) & 1u) != 0;
}
} // namespace

void NetworkManager::RegisterRPC(const char* name)
{
    m_Peer->RegisterProcedure(name, &RPCReceive, this);
}

void NetworkManager::RPCReceive(netkit::ProcedureCall& call, void* self)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(self);
    netkit::BitStream& bits = call.arguments;
    const size_t start = bits.GetReadOffset();
    NetworkViewID viewID;
    uint32_t mode = 0;
    if (!viewID.Unpack(bits) || !bits.ReadBits(mode, 3))
    {
        manager.NetworkError(FormatString("Malformed RPC '%s' from %s", call.name, call.sender.ToString(true).c_str()));
        return;
    }
    if (manager.LogsFull())
        manager.NetworkFull(FormatString("Received RPC '%s'- mode %d - sender %s", call.name,
                                         int(mode & kModeTargetBits), call.sender.ToString(true).c_str()));
    if ((mode & kModeTargetBits) == kModeTargeted)
    {
        bool forward = false;
        if (!bits.ReadBit(forward))
        {
            manager.NetworkError(FormatString("Malformed RPC '%s' from %s", call.name,
                                              call.sender.ToString(true).c_str()));
            return;
        }
        if (forward)
        {
            int32_t target = 0;
            if (!bits.ReadInt32(target))
            {
                manager.NetworkError(FormatString("Malformed RPC '%s' from %s", call.name,
                                                  call.sender.ToString(true).c_str()));
                return;
            }
            netkit::BitStream forwarded;
            viewID.Pack(forwarded);
            forwarded.WriteBits(mode, 3);
            forwarded.WriteBit(false);
            CopyRemainingBits(bits, forwarded);
            if (manager.LogsFull())
                manager.NetworkFull(FormatString("Forwarding RPC '%s' to player %d", call.name, target));
            manager.SendRPCToPlayer(call.name, forwarded, target);
            return;
        }
    }
    const size_t arguments = bits.GetReadOffset();
    NetworkView* view = manager.FindView(viewID);
    if (view == nullptr)
    {
        manager.NetworkError(FormatString("Could't invoke RPC function '%s' because the networkView '%s' doesn't "
                                          "exist",
                                          call.name, viewID.ToString().c_str()));
        return;
    }
    const int32_t group = view->GetGroup();
    if (!manager.MayReceiveFromPlayer(call.sender, group))
    {
        manager.NetworkInfo(FormatString("RPC %s is ignored since the group of the network view is disabled.",
                                         call.name));
        return;
    }
    bits.SetReadOffset(start);
    manager.RelayAndBufferRPC(call.name, int32_t(mode), viewID, uint32_t(group), call.hasTime, call.time,
                              call.sender, bits);
    bits.SetReadOffset(arguments);
    RPCInvocationContext context;
    context.sender = manager.GetPlayerIndexForAddress(call.sender);
    context.viewID = viewID;
    context.timestamp = call.hasTime ? double(call.time) / 1000.0 : -1.0;
    context.view = view;
    InvokeRPCOnGameObject(*view->GetGameObjectPtr(), call.name, bits, context);
}

void NetworkManager::RelayAndBufferRPC(const char* name, int32_t mode, const NetworkViewID& viewID, uint32_t group,
                                       bool timestamp, uint64_t time, const netkit::SystemAddress& sender,
                                       const netkit::BitStream& bits)
{
    if (LogsFull())
        NetworkFull(
            FormatString("Relay RPC - name: %s - mode %d - sender %s", name, mode, sender.ToString(true).c_str()));
    if (m_PeerType != kServer)
        return;
    const uint32_t target = uint32_t(mode) & kModeTargetBits;
    if (target == 1 || target == 2)
        BroadcastRPC(name, bits, sender, timestamp, time, group);
    if ((uint32_t(mode) & kModeBuffered) != 0)
        AddRPCToBuffer(name, GetPlayerIndexForAddress(sender), viewID, group, bits);
}

bool NetworkManager::CallRelayed(const PlayerTableEntry& row, const char* name, const netkit::BitStream& bits,
                                 bool timestamp, uint64_t time)
{
    netkit::BitStream header;
    WriteRelayHeader(header, row.playerAddress);
    return m_Peer->CallProcedureThrough(header, name, bits, m_ProxyAddress, timestamp, time);
}

void NetworkManager::BroadcastRPC(const char* name, const netkit::BitStream& bits,
                                  const netkit::SystemAddress& excluded, bool timestamp, uint64_t time, uint32_t group)
{
    for (const PlayerTableEntry& row : m_Players)
    {
        if (row.playerAddress == excluded || row.disconnected || !GroupAllowed(row.sendGroupMask, group))
            continue;
        if (row.relayed)
        {
            if (!CallRelayed(row, name, bits, timestamp, time))
                NetworkError(FormatString("Couldn't send RPC function '%s' through proxy\n", name));
            continue;
        }
        if (!m_Peer->CallProcedure(name, bits, row.playerAddress, timestamp, time))
            NetworkError(FormatString("Couldn't send RPC function '%s'\n", name));
    }
}

void NetworkManager::SendRPCToPlayer(const char* name, const netkit::BitStream& bits, int32_t player)
{
    for (const PlayerTableEntry& row : m_Players)
    {
        if (row.playerIndex != player)
            continue;
        if (row.relayed)
        {
            NetworkFull(FormatString("Server sending proxied relay specific target RPC '%s' to %s", name,
                                     row.playerAddress.ToString(true).c_str()));
            if (!CallRelayed(row, name, bits, true, m_Peer->GetTime()))
                NetworkError(FormatString("Couldn't relay RPC call '%s'", name));
            return;
        }
        if (!m_Peer->CallProcedure(name, bits, row.playerAddress, true, m_Peer->GetTime()))
            NetworkError(FormatString("Couldn't relay RPC call '%s'", name));
        return;
    }
    NetworkError(FormatString("Couldn't relay RPC call '%s' because the player %d is not connected", name, player));
}

void NetworkManager::AddRPCToBuffer(const char* name, int32_t player, const NetworkViewID& viewID, uint32_t group,
                                    const netkit::BitStream& bits)
{
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerIndex = player;
    entry.group = group;
    entry.bits = bits;
    entry.bits.ResetReadPointer();
    m_RPCBuffer.push_back(std::move(entry));
    if (LogsInfo())
        NetworkInfo(FormatString("Added RPC '%s' to buffer.", name));
}

void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        netkit::BitStream stream;
        stream.WriteUInt8(kIdRemoveRPCs);
        stream.WriteInt32(player);
        viewID.Pack(stream);
        stream.WriteUInt32(groupMask);
        if (m_Peer->Send(stream, netkit::kReliableOrdered, m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID::GetUnassigned();
    int32_t removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const RPCBufferEntry& entry = m_RPCBuffer[i];
        if (GroupAllowed(groupMask, entry.group) && (anyView || entry.viewID == viewID) &&
            (player == -1 || entry.playerIndex == player))
        {
            NetworkInfo(FormatString("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                                     entry.name.c_str(), entry.viewID.ToString().c_str(), entry.playerIndex,
                                     int(entry.group)));
            m_RPCBuffer.erase(m_RPCBuffer.begin() + std::ptrdiff_t(i));
            ++removed;
        }
        else
            ++i;
    }
    NetworkInfo(FormatString("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkManager::SendBufferedRPCs(const PlayerTableEntry& row)
{
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        if (row.relayed)
        {
            if (!CallRelayed(row, entry.name.c_str(), entry.bits, true, m_Peer->GetTime()))
                NetworkError("Couldn't send buffered RPCs to proxied client");
            continue;
        }
        if (!m_Peer->CallProcedure(entry.name.c_str(), entry.bits, row.playerAddress, true, m_Peer->GetTime()))
            NetworkError("Couldn't send buffered RPCs to client");
    }
}
