#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Network/Legacy/Tests/FakeSocketLayer.h"

#include "Platform/NetworkingKit/SystemAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <unistd.h>

namespace
{
// Runs one request on this thread, as the ping thread would.
struct PingResult
{
    bool done;
    int32_t time;
};
PingResult PingHere(const std::string& address)
{
    PingTime* request = new PingTime(address);
    request->Retain();
    PingThreadMain(request); // releases the thread's reference
    const PingResult result{request->IsDone(), request->GetTime()};
    request->Release();
    return result;
}
} // namespace

TEST(LocalAddress, TheInterfaceListSkipsLoopbackAndStopsAtTen)
{
    FakeSocketLayer fake;
    char list[kIPListSlots * kIPListSlotSize];
    FakeSocketLayer::interfaces = {{"lo", "127.0.0.1"}};
    EXPECT_EQ(GetIPList(list), 0);

    FakeSocketLayer::interfaces = {{"lo", "127.0.0.1"}, {"v6", ""}, {"down", "10.9.9.9", false}};
    for (int i = 1; i <= 11; ++i)
        FakeSocketLayer::interfaces.push_back({"eth" + std::to_string(i), "192.168.1." + std::to_string(i)});
    EXPECT_EQ(GetIPList(list), 10);
    EXPECT_STREQ(list, "192.168.1.1");
    EXPECT_STREQ(list + 9 * kIPListSlotSize, "192.168.1.10");

    LogCapture log;
    FakeSocketLayer::failInterfaces = true;
    list[0] = 'x';
    EXPECT_EQ(GetIPList(list), 0);
    EXPECT_EQ(list[0], '\0');
    EXPECT_TRUE(log.Contains("Error getting interface addresses"));
}

TEST(LocalAddress, TheProbeFindsTheLocalAddressOrFallsBack)
{
    LegacyNetworkSettings& settings = GetLegacyNetworkSettings();
    EXPECT_EQ(settings.localAddressProbe, "192.0.2.1");
    const std::string kept = settings.localAddressProbe;
    settings.localAddressProbe = "127.0.0.1";
    EXPECT_EQ(GetLocalIP(), "127.0.0.1");

    LogCapture log;
    FakeSocketLayer fake;
    FakeSocketLayer::interfaces = {{"lo", "127.0.0.1"}, {"eth0", "10.1.2.3"}, {"eth1", "10.1.2.4"}};
    FakeSocketLayer::failConnect = true;
    EXPECT_EQ(GetLocalIP(), "10.1.2.3");
    EXPECT_TRUE(log.Contains("GetLocalIP: Error during connect"));
    FakeSocketLayer::interfaces = {{"lo", "127.0.0.1"}};
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
    FakeSocketLayer::failOpen = true;
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
    EXPECT_TRUE(log.Contains("GetLocalIP: Error setting socket"));
    settings.localAddressProbe = kept;
}

TEST(LocalAddress, DefaultHostsFillOnlyUnsetAddresses)
{
    LogCapture log;
    netkit::SystemAddress unset;
    unset.binaryAddress = 0;
    unset.port = 50005;
    ResolveDefaultHost(unset, "127.0.0.1", "no facilitator");
    EXPECT_EQ(unset.ToString(true), "127.0.0.1:50005");
    netkit::SystemAddress set = unset;
    ResolveDefaultHost(set, "10.0.0.1", "no facilitator");
    EXPECT_EQ(set, unset);
    netkit::SystemAddress empty;
    empty.binaryAddress = 0;
    ResolveDefaultHost(empty, "", "Cannot resolve the facilitator");
    EXPECT_EQ(empty.binaryAddress, 0u);
    EXPECT_TRUE(log.Contains("Cannot resolve the facilitator", kConsoleError));
}

TEST(Ping, TheEchoRequestChecksum)
{
    uint8_t request[64] = {8};
    std::memset(request + 8, 'X', 56);
    EXPECT_EQ(InternetChecksum(request, sizeof(request)), 0x564E);
    // The checksum written back makes the whole sum check to zero.
    const uint16_t checksum = InternetChecksum(request, sizeof(request));
    std::memcpy(request + 2, &checksum, 2);
    EXPECT_EQ(InternetChecksum(request, sizeof(request)), 0);
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(InternetChecksum(odd, 3), uint16_t(~(0x0201 + 0x03)));
}

TEST(Ping, EveryEndOfARequestSetsDone)
{
    LogCapture log;
    FakeSocketLayer fake;
    struct Case
    {
        const char* name;
        const char* address;
        int receive;       // bytes a receive gives, -1 a time-out
        bool failOpen;
        int32_t time;
        const char* text;  // logged or printed
    };
    const Case cases[] = {
        {"empty", "", 64, false, -1, "No IP present in PingTime structure."},
        {"malformed", "x y", 64, false, -1, "Incorrectly formatted IP address."},
        {"mapped", "::ffff:10.0.0.1", 64, false, -1,
         "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
        {"no socket", "10.0.0.1", 64, true, -1, "Cannot open socket"},
        {"unreachable", "10.0.0.1", -1, false, -1,
         "Ping: Error receiving ICMP packet response. Possibly a timeout."},
        {"nothing", "10.0.0.1", 0, false, -1, "Ping: Nothing to receive"},
        {"answered", "10.0.0.1", 64, false, 12, nullptr},
        {"answered v6", "::1", 64, false, 12, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        FakeSocketLayer::failOpen = c.failOpen;
        FakeSocketLayer::receiveResult = c.receive;
        FakeSocketLayer::receiveMilliseconds = c.receive < 0 ? 1000 : 12;
        const PingResult result = PingHere(c.address);
        EXPECT_TRUE(result.done);
        EXPECT_EQ(result.time, c.time);
        if (c.text != nullptr)
            EXPECT_TRUE(log.Contains(c.text));
    }
}

TEST(Ping, ALoopbackEchoIsAnswered)
{
    int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0)
        probe = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (probe < 0)
        GTEST_SKIP() << "no ICMP socket can be opened here";
    ::close(probe);
    LogCapture log;
    const PingResult result = PingHere("127.0.0.1");
    EXPECT_TRUE(result.done);
    EXPECT_GE(result.time, 0);
}
