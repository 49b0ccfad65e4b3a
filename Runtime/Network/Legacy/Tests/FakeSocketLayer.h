/*
 * Installs a table of fake socket functions for as long as a FakeSocketLayer object lives: the
 * constructor resets the settings, copies the system table, overrides entries and installs the
 * copy, and the destructor withdraws it. The settings are static because the entries are static
 * functions and lambdas without captures, which have no object to read from. Instances therefore
 * share them, and a test must change them after construction.
 */
#pragma once

// A socket layer for the address and ping tests: interfaces from a table,
// sockets that answer as told and a clock that moves by hand. Its answers
// are atomics, since the ping thread calls it. Test code only.

#include "Runtime/Network/Legacy/NetworkUtility.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <string>
#include <thread>
#include <vector>

struct FakeInterface
{
    std::string name;
    std::string ipv4; // empty: an IPv6 interface
    bool up = true;
};

class FakeSocketLayer
{
public:
    static inline std::atomic<bool> failOpen{false};
    static inline std::atomic<bool> failConnect{false};
    static inline std::atomic<bool> failInterfaces{false};
    // What a receive answers: a byte count, 0 or -1 (a time-out).
    static inline std::atomic<int> receiveResult{-1};
    // Milliseconds the fake clock moves during a receive; real time slept there.
    static inline std::atomic<int> receiveMilliseconds{1000};
    static inline std::atomic<int> receiveSleepMs{0};
    static inline std::atomic<uint64_t> clock{0};
    static inline std::atomic<int> sends{0};
    // Not atomic, unlike the settings above, so change it only while no other thread can list the
    // interfaces.
    static inline std::vector<FakeInterface> interfaces;

    FakeSocketLayer()
    {
        failOpen = false;
        failConnect = false;
        failInterfaces = false;
        receiveResult = -1;
        receiveMilliseconds = 1000;
        receiveSleepMs = 0;
        clock = 0;
        sends = 0;
        interfaces.clear();
        // Starting from the system table means that an entry not overridden below still calls the
        // real function.
        m_Layer = GetSystemSocketLayer();
        m_Layer.openSocket = &Open;
        m_Layer.connectSocket = &Connect;
        m_Layer.setSocketOption = [](int, int, int, const void*, socklen_t) { return 0; };
        m_Layer.sendBytes = [](int, const void*, size_t length, int) -> ssize_t {
            sends++;
            return ssize_t(length);
        };
        m_Layer.receiveBytes = &Receive;
        m_Layer.closeSocket = [](int) { return 0; };
        m_Layer.getInterfaces = &Interfaces;
        m_Layer.freeInterfaces = &FreeInterfaces;
        m_Layer.milliseconds = [] { return clock.load(); };
        SetNetworkSocketLayer(&m_Layer);
    }
    // The installed pointer refers to m_Layer in this object, so it has to be withdrawn before the
    // member goes away.
    ~FakeSocketLayer() { SetNetworkSocketLayer(nullptr); }
    NetworkSocketLayer& Layer() { return m_Layer; }

private:
    static int Open(int domain, int type, int protocol)
    {
        if (failOpen)
            return -1;
        // Address probes get a real UDP socket; pings a placeholder.
        return type == SOCK_DGRAM && protocol == 0 ? ::socket(domain, type, protocol) : 1000;
    }
    static int Connect(int fd, const sockaddr* address, socklen_t length)
    {
        if (failConnect)
            return -1;
        // The placeholder 1000 succeeds without a system call. A real UDP socket is connected for
        // real, which sends nothing but makes the system choose a local address.
        return fd == 1000 ? 0 : ::connect(fd, address, length);
    }
    static ssize_t Receive(int, void* data, size_t length, int)
    {
        if (receiveSleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(receiveSleepMs.load()));
        // The clock moves on each receive, whatever the answer: with the default setting, three
        // receives take it from 0 to 3000.
        clock += uint64_t(receiveMilliseconds.load());
        const int result = receiveResult;
        if (result < 0)
        {
            errno = EAGAIN;
            return -1;
        }
        // The whole buffer is zeroed whatever count is returned, so keep receiveResult no larger
        // than the buffer the caller passes.
        std::memset(data, 0, length);
        return result;
    }

    struct Node
    {
        ifaddrs entry;
        sockaddr_storage address;
        std::string name;
    };
    static int Interfaces(ifaddrs** list)
    {
        if (failInterfaces)
            return -1;
        std::vector<Node*> nodes;
        for (const FakeInterface& i : interfaces)
        {
            // Allocated one by one because the entry points at the name and address inside its own
            // node, so a node must never move.
            Node* node = new Node();
            std::memset(&node->entry, 0, sizeof(node->entry));
            std::memset(&node->address, 0, sizeof(node->address));
            node->name = i.name;
            node->entry.ifa_name = node->name.data();
            node->entry.ifa_flags = i.up ? IFF_UP : 0;
            if (i.ipv4.empty())
                node->address.ss_family = AF_INET6;
            else
            {
                sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&node->address);
                v4->sin_family = AF_INET;
                inet_pton(AF_INET, i.ipv4.c_str(), &v4->sin_addr);
            }
            node->entry.ifa_addr = reinterpret_cast<sockaddr*>(&node->address);
            nodes.push_back(node);
        }
        // Writing n + 1 < size avoids the wrap of size - 1 on an empty table. The last node keeps
        // the null ifa_next set by memset.
        for (size_t n = 0; n + 1 < nodes.size(); ++n)
            nodes[n]->entry.ifa_next = &nodes[n + 1]->entry;
        *list = nodes.empty() ? nullptr : &nodes[0]->entry;
        return 0;
    }
    static void FreeInterfaces(ifaddrs* list)
    {
        while (list != nullptr)
        {
            // Read before the delete, since the link lives inside the node being freed.
            ifaddrs* next = list->ifa_next;
            delete reinterpret_cast<Node*>(list); // the entry is the node's first member
            list = next;
        }
    }

    NetworkSocketLayer m_Layer;
};
