#pragma once

// A network view's identity: scene ids stored with the scene (owned by the
// server) and ids allocated at run time from view-id batches.

#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

namespace netkit
{
class BitStream;
}

struct NetworkViewID
{
    KAVEL_DECLARE_TRANSFER_STRUCT(NetworkViewID)

    enum Kind : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = kAllocated;

    static NetworkViewID GetUnassigned() { return NetworkViewID(); }
    static NetworkViewID Scene(uint32_t id, uint32_t prefix) { return NetworkViewID{prefix, id, kScene}; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, kAllocated}; }

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // The 16- or 32-bit packed form. An id that fits no form writes nothing
    // and answers false.
    bool Pack(netkit::BitStream& stream) const;
    // Fails (id zeroed) when too few bits are left. The 64-bit form is read
    // whole and gives the unassigned id.
    bool Unpack(netkit::BitStream& stream);
    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;
};

// The level prefix is not stored: a loaded scene view takes the manager's.
template <class TransferFunction> void NetworkViewID::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ID);
    transfer.Align();
    TRANSFER(m_Type);
    transfer.Align();
}
