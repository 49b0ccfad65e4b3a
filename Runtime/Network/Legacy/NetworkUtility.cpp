#include "Runtime/Network/Legacy/NetworkUtility.h"

#include "Platform/NetworkingKit/SystemAddress.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/TimeManager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
uint64_t SystemMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const NetworkSocketLayer kSystemLayer = {
    &::socket, &::connect, &::getsockname, &::setsockopt, &::send, &::recv, &::close,
    &::getifaddrs, &::freeifaddrs, &SystemMilliseconds,
};
std::atomic<const NetworkSocketLayer*> g_Layer{&kSystemLayer};

void LogError(const std::string& text)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

const NetworkSocketLayer& GetSystemSocketLayer()
{
    return kSystemLayer;
}

const NetworkSocketLayer& GetNetworkSocketLayer()
{
    return *g_Layer.load();
}

void SetNetworkSocketLayer(const NetworkSocketLayer* layer)
{
    g_Layer.store(layer != nullptr ? layer : &kSystemLayer);
}

LegacyNetworkSettings& GetLegacyNetworkSettings()
{
    static LegacyNetworkSettings settings;
    return settings;
}

int GetIPList(char list[kIPListSlots * kIPListSlotSize])
{
    std::memset(list, 0, kIPListSlots * kIPListSlotSize);
    const NetworkSocketLayer& layer = GetNetworkSocketLayer();
    ifaddrs* interfaces = nullptr;
    if (layer.getInterfaces(&interfaces) != 0)
    {
        ConsolePrintf("Error getting interface addresses\n");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = interfaces; i != nullptr && count < int(kIPListSlots); i = i->ifa_next)
    {
        if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_UP) == 0 || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof(text)) ==
            nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", i->ifa_name != nullptr ? i->ifa_name : "");
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        std::strncpy(list + count * kIPListSlotSize, text, kIPListSlotSize - 1);
        ++count;
    }
    layer.freeInterfaces(interfaces);
    return count;
}

std::string GetLocalIP()
{
    const NetworkSocketLayer& layer = GetNetworkSocketLayer();
    auto fallback = [] {
        char list[kIPListSlots * kIPListSlotSize];
        return GetIPList(list) > 0 ? std::string(list) : std::string("0.0.0.0");
    };
    const int fd = layer.openSocket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        ConsolePrintf("GetLocalIP: Error setting socket: %s\n", std::strerror(errno));
        return "0.0.0.0";
    }
    sockaddr_in probe;
    std::memset(&probe, 0, sizeof(probe));
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    std::string answer;
    if (inet_pton(AF_INET, GetLegacyNetworkSettings().localAddressProbe.c_str(), &probe.sin_addr) != 1 ||
        layer.connectSocket(fd, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        ConsolePrintf("GetLocalIP: Error during connect\n");
        answer = fallback();
    }
    else
    {
        sockaddr_in local;
        socklen_t length = sizeof(local);
        char text[INET_ADDRSTRLEN];
        if (layer.getSocketName(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) == nullptr)
        {
            ConsolePrintf("GetLocalIP: Error using getsockname\n");
            answer = fallback();
        }
        else
            answer = text;
    }
    layer.closeSocket(fd);
    return answer;
}

void ResolveDefaultHost(netkit::SystemAddress& address, const std::string& host, const char* message)
{
    if (address.binaryAddress != 0 && address.binaryAddress != 0xFFFFFFFFu)
        return;
    netkit::SystemAddress resolved = address;
    if (!host.empty() && resolved.SetFromHost(host.c_str()))
    {
        address.binaryAddress = resolved.binaryAddress;
        return;
    }
    LogError(message);
}

int64_t RealtimeSeconds()
{
    return static_cast<int64_t>(TimeManager::GetRealtimeNow());
}

uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, bytes + i, sizeof(word));
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

PingTime::PingTime(const std::string& address) : m_Address(address) {}

void PingTime::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void PingTime::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

int32_t PingTime::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetAddress()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Address;
}

void PingTime::Begin()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

void PingTime::Finish(int32_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

namespace
{
// The measured time, or -1; every error is reported here.
int32_t PingOnce(const std::string& address)
{
    if (address.empty())
    {
        LogError("No IP present in PingTime structure.");
        return -1;
    }
    sockaddr_storage target;
    std::memset(&target, 0, sizeof(target));
    socklen_t targetLength;
    bool six = false;
    in6_addr v6;
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&target);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        targetLength = sizeof(sockaddr_in);
    }
    else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
    {
        if (IN6_IS_ADDR_V4MAPPED(&v6))
        {
            LogError("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
            return -1;
        }
        sockaddr_in6* s6 = reinterpret_cast<sockaddr_in6*>(&target);
        s6->sin6_family = AF_INET6;
        s6->sin6_addr = v6;
        targetLength = sizeof(sockaddr_in6);
        six = true;
    }
    else
    {
        LogError("Incorrectly formatted IP address.");
        return -1;
    }
    const NetworkSocketLayer& layer = GetNetworkSocketLayer();
    const int domain = six ? AF_INET6 : AF_INET;
    const int protocol = six ? IPPROTO_ICMPV6 : IPPROTO_ICMP;
    // Datagram ICMP needs net.ipv4.ping_group_range; raw needs privileges.
    bool raw = false;
    int fd = layer.openSocket(domain, SOCK_DGRAM, protocol);
    if (fd < 0)
    {
        fd = layer.openSocket(domain, SOCK_RAW, protocol);
        raw = true;
    }
    if (fd < 0)
    {
        LogError("Cannot open socket");
        return -1;
    }
    const int bufferSize = 61440;
    timeval timeout{1, 0};
    if (layer.setSocketOption(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize)) != 0 ||
        layer.setSocketOption(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        LogError("Ping: Error setting socket options");
        layer.closeSocket(fd);
        return -1;
    }
    if (layer.connectSocket(fd, reinterpret_cast<const sockaddr*>(&target), targetLength) != 0)
        ConsolePrintf("Ping: Error during connect\n");

    uint8_t request[64];
    std::memset(request, 0, sizeof(request));
    request[0] = six ? 128 : 8;
    std::memset(request + 8, 'X', sizeof(request) - 8);
    if (!six)
    {
        const uint16_t checksum = InternetChecksum(request, sizeof(request));
        std::memcpy(request + 2, &checksum, sizeof(checksum));
    }
    const uint64_t start = layer.milliseconds();
    if (layer.sendBytes(fd, request, sizeof(request), 0) != ssize_t(sizeof(request)))
    {
        ConsolePrintf("Ping: Error sending ICMP packet\n");
        layer.closeSocket(fd);
        return -1;
    }
    int32_t time = -1;
    for (;;)
    {
        uint8_t reply[128];
        const ssize_t got = layer.receiveBytes(fd, reply, raw ? sizeof(reply) : 64, 0);
        if (got < 0)
        {
            ConsolePrintf("Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            break;
        }
        if (got == 0)
        {
            ConsolePrintf("Ping: Nothing to receive\n");
            break;
        }
        // A raw IPv4 socket sees every ICMP packet behind its IP header,
        // our own request on loopback too: wait for the reply.
        if (raw && !six)
        {
            const size_t header = size_t(reply[0] & 0x0F) * 4;
            if (size_t(got) <= header || reply[header] != 0)
            {
                if (layer.milliseconds() - start > 1000)
                    break;
                continue;
            }
        }
        time = static_cast<int32_t>(layer.milliseconds() - start);
        break;
    }
    if (layer.closeSocket(fd) != 0)
        ConsolePrintf("Ping: Error closing socket\n");
    return time;
}
} // namespace

void* PingThreadMain(void* request)
{
    PingTime* ping = static_cast<PingTime*>(request);
    ping->Begin();
    ping->Finish(PingOnce(ping->GetAddress()));
    ping->Release();
    return nullptr;
}
