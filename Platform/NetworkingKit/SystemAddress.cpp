#include "Platform/NetworkingKit/SystemAddress.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>

namespace netkit
{
std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    const uint32_t a = binaryAddress;
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF,
                      unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

bool SystemAddress::SetFromHost(const char* host)
{
    if (host == nullptr || *host == '\0')
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, host, &parsed) == 1)
    {
        binaryAddress = ntohl(parsed.s_addr);
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    binaryAddress = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}
} // namespace netkit
