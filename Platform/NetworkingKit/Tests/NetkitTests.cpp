#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Platform/NetworkingKit/Testing/TestPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using netkit::BitStream;
using netkit::Peer;
using netkit::SystemAddress;
using netkit::testing::Bytes;
using netkit::testing::TestPeer;

namespace
{
Bytes BytesOf(const BitStream& s)
{
    return Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

SystemAddress Loopback(uint16_t port)
{
    SystemAddress a;
    a.SetFromHost("127.0.0.1");
    a.port = port;
    return a;
}
} // namespace

TEST(NetkitBitStream, TypedValuesAreBigEndianAndBitsGoMostSignificantFirst)
{
    BitStream s;
    s.WriteUInt16(0x1234);
    EXPECT_EQ(BytesOf(s), (Bytes{0x12, 0x34}));

    BitStream bits;
    bits.WriteBit(true);
    bits.WriteBit(false);
    bits.WriteBits(0x5, 3); // 101
    bits.WriteUInt32(0x89ABCDEF);
    bits.WriteUInt64(0x0102030405060708ull);
    bits.WriteFloat(1.0f);
    // 10101 then 0x89ABCDEF shifted by five bits.
    EXPECT_EQ(bits.GetData()[0], 0xACu);
    EXPECT_EQ(bits.GetNumberOfBitsUsed(), 5u + 32 + 64 + 32);

    bool b1, b2;
    uint32_t three, u32;
    uint64_t u64;
    float f;
    ASSERT_TRUE(bits.ReadBit(b1) && bits.ReadBit(b2) && bits.ReadBits(three, 3) && bits.ReadUInt32(u32) &&
                bits.ReadUInt64(u64) && bits.ReadFloat(f));
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(three, 5u);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.0f);
    // Past the end every read fails and leaves its target alone.
    uint8_t byte = 7;
    bool bit = true;
    EXPECT_FALSE(bits.ReadUInt8(byte));
    EXPECT_FALSE(bits.ReadBit(bit));
    EXPECT_EQ(byte, 7);
    EXPECT_TRUE(bit);

    BitStream seven;
    seven.WriteBits(0x7F, 7);
    uint8_t none = 1;
    EXPECT_FALSE(seven.ReadUInt8(none));
    EXPECT_EQ(seven.GetReadOffset(), 0u);
    unsigned char out[2];
    EXPECT_FALSE(seven.ReadBytes(out, 1));
}

TEST(NetkitBitStream, UnalignedBytesAndCopiedStreamsKeepTheirBits)
{
    BitStream s;
    s.WriteBit(true);
    const uint8_t payload[] = {0xDE, 0xAD, 0xBE};
    s.WriteBytes(payload, 3);
    BitStream copy;
    s.IgnoreBits(1);
    copy.WriteUnreadBits(s);
    EXPECT_EQ(BytesOf(copy), (Bytes{0xDE, 0xAD, 0xBE}));
    EXPECT_FALSE(s.IgnoreBits(25));
}

TEST(NetkitStrings, RoundTripUpTo4096CharactersAndRefuseMore)
{
    const std::string longest(4096, 'a');
    BitStream s;
    ASSERT_TRUE(netkit::EncodeString(longest, s));
    EXPECT_EQ(s.GetData()[0], 0x10); // 16-bit length 4096
    EXPECT_EQ(s.GetData()[1], 0x00);
    std::string back;
    ASSERT_TRUE(netkit::DecodeString(back, s));
    EXPECT_EQ(back, longest);

    BitStream refused;
    EXPECT_FALSE(netkit::EncodeString(std::string(4097, 'a'), refused));
    EXPECT_EQ(refused.GetNumberOfBitsUsed(), 0u);
    // 4096 characters of two bytes each still fit.
    std::string wide;
    for (int i = 0; i < 4096; ++i)
        wide += "\xC3\xA9";
    BitStream w;
    ASSERT_TRUE(netkit::EncodeString(wide, w));
    ASSERT_TRUE(netkit::DecodeString(back, w));
    EXPECT_EQ(back, wide);

    // A length that runs past the end fails.
    const uint8_t truncated[] = {0x00, 0x05, 'a', 'b'};
    BitStream t(truncated, sizeof(truncated));
    back = "x";
    EXPECT_FALSE(netkit::DecodeString(back, t));
    EXPECT_EQ(back, "");
}

namespace
{
struct Pair
{
    uint64_t serverClock = 1000;
    uint64_t clientClock = 5000;
    TestPeer server{&serverClock};
    TestPeer client{&clientClock};

    void Start(uint16_t maxConnections = 4, const std::string& password = "")
    {
        ASSERT_TRUE(server.Start(maxConnections, password));
        ASSERT_TRUE(client.Start(4));
    }
    bool Connect(const std::string& password = "")
    {
        return client.GetPeer().Connect("127.0.0.1", server.Port(), password);
    }
    void PumpServer() { server.Pump({}, 1); }
    void PumpClient() { client.Pump({}, 1); }
};
} // namespace

TEST(NetkitPeer, AcceptanceGivesEachSideItsIdAndGuid)
{
    Pair pair;
    pair.Start();
    ASSERT_TRUE(pair.Connect());
    ASSERT_TRUE(pair.client.WaitFor(netkit::kIdConnectionAccepted, [&] { pair.PumpServer(); }));
    ASSERT_TRUE(pair.server.WaitFor(netkit::kIdNewIncomingConnection, [&] { pair.PumpClient(); }));
    const SystemAddress serverAddress = Loopback(pair.server.Port());
    EXPECT_EQ(pair.client.Find(netkit::kIdConnectionAccepted)->sender, serverAddress);
    EXPECT_TRUE(pair.client.GetPeer().IsConnected(serverAddress));
    EXPECT_EQ(pair.server.GetPeer().NumberOfConnections(), 1u);
    const SystemAddress clientSeen = pair.server.Find(netkit::kIdNewIncomingConnection)->sender;
    EXPECT_EQ(pair.server.GetPeer().GetGuidText(clientSeen), netkit::GuidToText(pair.client.GetPeer().GetGuid()));
    EXPECT_EQ(pair.client.GetPeer().GetGuidText(serverAddress), netkit::GuidToText(pair.server.GetPeer().GetGuid()));
    EXPECT_EQ(pair.client.GetPeer().GetExternalAddress(), clientSeen);
    // Clocks 1000 and 5000 sampled at the handshake.
    EXPECT_EQ(pair.server.GetPeer().GetClockOffset(clientSeen), 4000);
    EXPECT_EQ(pair.client.GetPeer().GetClockOffset(serverAddress), -4000);

    // A time-stamped packet arrives in the receiver's clock.
    Bytes stamped{27, 0, 0, 0, 0, 0, 0, 0x13, 0xEC, 200, 1}; // 5100
    ASSERT_TRUE(pair.client.SendBytes(stamped, serverAddress));
    ASSERT_TRUE(pair.server.WaitFor(27, [&] { pair.PumpClient(); }));
    const Bytes& got = pair.server.Find(27)->data;
    EXPECT_EQ(got, (Bytes{27, 0, 0, 0, 0, 0, 0, 0x04, 0x4C, 200, 1})); // 1100
}

TEST(NetkitPeer, RefusalsCarryTheirIds)
{
    struct Case
    {
        const char* name;
        const char* serverPassword;
        const char* clientPassword;
        uint16_t maxConnections;
        bool ban;
        uint8_t expected;
    };
    const Case cases[] = {
        {"bad password", "secret", "wrong", 4, false, netkit::kIdInvalidPassword},
        {"full", "", "", 0, false, netkit::kIdNoFreeIncomingConnections},
        {"banned", "", "", 4, true, netkit::kIdBanned},
        {"right password", "secret", "secret", 4, false, netkit::kIdConnectionAccepted},
    };
    for (const Case& c : cases)
    {
        Pair pair;
        pair.Start(c.maxConnections, c.serverPassword);
        if (c.ban)
            pair.server.GetPeer().AddToBanList("127.0.0.1");
        ASSERT_TRUE(pair.Connect(c.clientPassword));
        EXPECT_TRUE(pair.client.WaitFor(c.expected, [&] { pair.PumpServer(); })) << c.name;
        EXPECT_EQ(pair.client.Received().size(), 1u) << c.name;
        pair.server.Pump({}, 5);
        EXPECT_EQ(pair.server.Find(netkit::kIdNewIncomingConnection) != nullptr,
                  c.expected == netkit::kIdConnectionAccepted)
            << c.name;
    }
}

TEST(NetkitPeer, ASecondConnectOfTheSamePeerIsAlreadyConnected)
{
    Pair pair;
    pair.Start();
    ASSERT_TRUE(pair.Connect());
    ASSERT_TRUE(pair.client.WaitFor(netkit::kIdConnectionAccepted, [&] { pair.PumpServer(); }));
    ASSERT_TRUE(pair.Connect());
    EXPECT_TRUE(pair.client.WaitFor(netkit::kIdAlreadyConnected, [&] { pair.PumpServer(); }));
}

TEST(NetkitPeer, NoticeGives19AndSilenceTimesOutWith20)
{
    for (bool notify : {true, false})
    {
        Pair pair;
        pair.Start();
        pair.server.GetPeer().SetTimeoutMs(300);
        ASSERT_TRUE(pair.Connect());
        ASSERT_TRUE(pair.server.WaitFor(netkit::kIdNewIncomingConnection, [&] { pair.PumpClient(); }));
        ASSERT_TRUE(pair.client.WaitFor(netkit::kIdConnectionAccepted, [&] { pair.PumpServer(); }));
        pair.client.GetPeer().CloseConnection(Loopback(pair.server.Port()), notify);
        const uint8_t expected = notify ? netkit::kIdDisconnectionNotification : netkit::kIdConnectionLost;
        EXPECT_TRUE(pair.server.WaitFor(expected, [&] { pair.PumpClient(); }, 5000)) << notify;
        EXPECT_EQ(pair.server.GetPeer().NumberOfConnections(), 0u);
    }
}

TEST(NetkitPeer, AnUnansweredConnectFailsAfterTwelveAttemptsHalfASecondApart)
{
    uint16_t silentPort;
    {
        TestPeer gone;
        ASSERT_TRUE(gone.Start());
        silentPort = gone.Port();
    }
    uint64_t clock = 0;
    TestPeer client(&clock);
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.GetPeer().Connect("127.0.0.1", silentPort, ""));
    for (clock = 0; clock <= 5500; clock += 500)
    {
        client.Pump({}, 1);
        EXPECT_EQ(client.Find(netkit::kIdConnectionFailed), nullptr) << clock;
    }
    clock = 5999;
    client.Pump({}, 1);
    EXPECT_EQ(client.Find(netkit::kIdConnectionFailed), nullptr);
    clock = 6000;
    client.Pump({}, 1);
    ASSERT_NE(client.Find(netkit::kIdConnectionFailed), nullptr);
    EXPECT_EQ(client.Find(netkit::kIdConnectionFailed)->sender, Loopback(silentPort));
    EXPECT_FALSE(client.GetPeer().Connect("no such host.invalid", 1, ""));
}

namespace
{
struct CallRecord
{
    std::string name;
    Bytes arguments;
    SystemAddress sender;
    bool hasTime = false;
    uint64_t time = 0;
    int calls = 0;
};

void RecordCall(netkit::ProcedureCall& call, void* user)
{
    CallRecord& r = *static_cast<CallRecord*>(user);
    r.name = call.name;
    r.arguments = Bytes(call.arguments.GetData(), call.arguments.GetData() + call.arguments.GetNumberOfBytesUsed());
    r.sender = call.sender;
    r.hasTime = call.hasTime;
    r.time = call.time;
    r.calls++;
}
} // namespace

TEST(NetkitProcedures, ANamedCallRunsItsHandlerWithBitsSenderAndTime)
{
    Pair pair;
    pair.Start();
    ASSERT_TRUE(pair.Connect());
    ASSERT_TRUE(pair.client.WaitFor(netkit::kIdConnectionAccepted, [&] { pair.PumpServer(); }));
    CallRecord record;
    pair.server.GetPeer().RegisterProcedure("Hit", &RecordCall, &record);

    BitStream args;
    args.WriteUInt32(0xCAFEF00D);
    const SystemAddress serverAddress = Loopback(pair.server.Port());
    ASSERT_TRUE(pair.client.GetPeer().CallProcedure("Hit", args, serverAddress, true, 5200));
    ASSERT_TRUE(pair.server.WaitFor(netkit::kIdProcedureCall, [&] { pair.PumpClient(); }));
    const netkit::testing::ReceivedPacket& raw = *pair.server.Find(netkit::kIdProcedureCall);
    // The wire form as the test peer writes it from the table.
    EXPECT_EQ(raw.data, TestPeer::ProcedureCall("Hit", {0xCA, 0xFE, 0xF0, 0x0D}, true, 5200));
    EXPECT_EQ(pair.server.GetPeer().RunProcedureCall(raw.data.data(), raw.data.size(), raw.sender), nullptr);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.name, "Hit");
    EXPECT_EQ(record.arguments, (Bytes{0xCA, 0xFE, 0xF0, 0x0D}));
    EXPECT_EQ(record.sender, raw.sender);
    EXPECT_TRUE(record.hasTime);
    EXPECT_EQ(record.time, 1200u); // the client's 5200 in the server's clock

    const Bytes unknown = TestPeer::ProcedureCall("Missing", {});
    EXPECT_STREQ(pair.server.GetPeer().RunProcedureCall(unknown.data(), unknown.size(), raw.sender),
                 "Unknown RPC Missing");
    const Bytes cut(raw.data.begin(), raw.data.begin() + 6);
    EXPECT_NE(pair.server.GetPeer().RunProcedureCall(cut.data(), cut.size(), raw.sender), nullptr);
    EXPECT_EQ(record.calls, 1);

    // The other receive form runs the call itself.
    ASSERT_TRUE(pair.client.GetPeer().CallProcedure("Hit", args, serverAddress, false));
    for (int i = 0; i < 2000 && record.calls < 2; ++i)
    {
        if (netkit::Packet* p = pair.server.GetPeer().Receive())
            pair.server.GetPeer().DeallocatePacket(p);
        pair.PumpClient();
    }
    EXPECT_EQ(record.calls, 2);
    EXPECT_FALSE(record.hasTime);
}

TEST(NetkitPeer, APeerWithAnOutgoingConnectionAcceptsIncomingOnes)
{
    TestPeer server, middle, late;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(middle.Start(2));
    ASSERT_TRUE(late.Start());
    ASSERT_TRUE(middle.GetPeer().Connect("127.0.0.1", server.Port(), ""));
    ASSERT_TRUE(middle.WaitFor(netkit::kIdConnectionAccepted, [&] { server.Pump({}, 1); }));
    ASSERT_TRUE(late.GetPeer().Connect("127.0.0.1", middle.Port(), ""));
    EXPECT_TRUE(late.WaitFor(netkit::kIdConnectionAccepted, [&] { middle.Pump({}, 1); }));
    EXPECT_TRUE(middle.WaitFor(netkit::kIdNewIncomingConnection, [&] { late.Pump({}, 1); }));
}
