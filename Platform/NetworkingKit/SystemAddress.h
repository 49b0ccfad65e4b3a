#pragma once

#include <cstdint>
#include <string>

namespace netkit
{
// An IPv4 endpoint. The address is kept in host order; the index is the
// peer's slot for the connection and takes no part in equality.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    static SystemAddress Unassigned() { return SystemAddress(); }
    bool IsAssigned() const { return binaryAddress != 0xFFFFFFFFu || port != 0xFFFF; }
    // "a.b.c.d" or "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // A dotted address or a host name resolved through the system; the port
    // stays. False (address unchanged) when it does not resolve to IPv4.
    bool SetFromHost(const char* host);

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
};
} // namespace netkit
