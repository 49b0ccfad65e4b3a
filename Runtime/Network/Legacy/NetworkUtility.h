#pragma once

// Socket utilities of the legacy networking: this host's IPv4 address and
// interface list, default endpoint hosts, and one ICMP echo request at a time
// on the network manager's ping thread.

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

struct ifaddrs;
namespace netkit
{
struct SystemAddress;
}

// The system calls these utilities make; tests replace them.
struct NetworkSocketLayer
{
    int (*openSocket)(int domain, int type, int protocol);
    int (*connectSocket)(int fd, const sockaddr* address, socklen_t length);
    int (*getSocketName)(int fd, sockaddr* address, socklen_t* length);
    int (*setSocketOption)(int fd, int level, int name, const void* value, socklen_t length);
    ssize_t (*sendBytes)(int fd, const void* data, size_t length, int flags);
    ssize_t (*receiveBytes)(int fd, void* data, size_t length, int flags);
    int (*closeSocket)(int fd);
    int (*getInterfaces)(ifaddrs** list);
    void (*freeInterfaces)(ifaddrs* list);
    uint64_t (*milliseconds)();
};
const NetworkSocketLayer& GetSystemSocketLayer();
const NetworkSocketLayer& GetNetworkSocketLayer();
// Null puts the system's calls back.
void SetNetworkSocketLayer(const NetworkSocketLayer* layer);

// Endpoint hosts (empty: none) and the address GetLocalIP connects a UDP
// socket to (never routed; connecting sends nothing).
struct LegacyNetworkSettings
{
    std::string facilitatorHost;
    uint16_t facilitatorPort = 50005;
    std::string proxyHost;
    uint16_t proxyPort = 10746;
    std::string connectionTesterHost;
    uint16_t connectionTesterPort = 10737;
    std::string masterServerHost;
    uint16_t masterServerPort = 23466;
    std::string localAddressProbe = "192.0.2.1";
};
LegacyNetworkSettings& GetLegacyNetworkSettings();

constexpr size_t kIPListSlots = 10;
constexpr size_t kIPListSlotSize = 16;

std::string GetLocalIP();
// Zero-fills 160 bytes and writes up to ten dotted IPv4 texts (loopback left
// out); answers the count.
int GetIPList(char list[kIPListSlots * kIPListSlotSize]);
// Fills an unset address (IPv4 0 or unassigned) from the host; its port stays.
// A host that does not resolve logs the message as an error.
void ResolveDefaultHost(netkit::SystemAddress& address, const std::string& host, const char* message);
// The real time in whole seconds, as the timers of the legacy networking count it.
int64_t RealtimeSeconds();
uint16_t InternetChecksum(const uint8_t* bytes, size_t length);

// One echo request, shared by its users through an atomic count. The time
// (-1 until measured) and done are read under the mutex.
class PingTime
{
public:
    explicit PingTime(const std::string& address);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Retain();
    // The last release destroys the request.
    void Release();

    int32_t GetTime();
    bool IsDone();
    std::string GetAddress();
    // The ping thread's end of a request.
    void Finish(int32_t time);
    void Begin();

private:
    ~PingTime() = default;

    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    std::atomic<int32_t> m_RefCount{1};
    Mutex m_Mutex;
};

// The ping thread's entry: takes over one reference of the request and
// releases it at its end. Every end sets done.
void* PingThreadMain(void* request);
