/*
 * Checks that a database query reply survives being written and read back while damaged replies
 * are refused, and that plug-ins see a Peer's packets before the caller does and are detached when
 * either side is destroyed. The first test makes its bytes with WriteQueryReply, then feeds cut
 * and hand-made ones to ReadQueryReply. The second pushes packets straight into a Peer's queue, so
 * it needs no remote system.
 */
#include "Platform/NetworkingKit/DatabaseClient.h"
#include "Platform/NetworkingKit/Peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace netkit;

namespace
{
// The bytes cell is left absent, so the reader has to restore a missing cell as well as filled
// ones.
DatabaseTable SmallTable()
{
    DatabaseTable table;
    table.name = "duel";
    table.columns = {{"n", kCellNumber}, {"t", kCellText}, {"b", kCellBytes}};
    DatabaseRow row;
    row.rowId = 7;
    row.cells.resize(3);
    row.cells[0].present = true;
    // -2.5 is exact in binary, so the test can compare it with plain equality.
    row.cells[0].number = -2.5;
    row.cells[1].present = true;
    row.cells[1].text = "Arena";
    row.cells[2].present = false;
    table.rows.push_back(row);
    return table;
}

std::vector<uint8_t> Reply(const DatabaseTable& table)
{
    BitStream stream;
    WriteQueryReply(stream, table);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A plug-in that takes packets whose id it is given.
struct Taker : PeerPlugin
{
    explicit Taker(uint8_t id) : id(id) {}
    bool OnReceive(const Packet& packet) override
    {
        // Counts before deciding, so packets that are let pass count as well.
        ++seen;
        return packet.data[0] == id;
    }
    uint8_t id;
    int seen = 0;
};
} // namespace

TEST(DatabaseReply, RoundTripsAndRefusesWhatDoesNotFit)
{
    const std::vector<uint8_t> bytes = Reply(SmallTable());
    DatabaseTable read;
    ASSERT_TRUE(ReadQueryReply(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].rowId, 7u);
    EXPECT_EQ(read.rows[0].cells[0].number, -2.5);
    EXPECT_EQ(read.rows[0].cells[1].text, "Arena");
    EXPECT_FALSE(read.rows[0].cells[2].present);

    // Every cut of the reply fails, as does a count that the bytes cannot hold.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(ReadQueryReply(bytes.data(), cut, read)) << cut;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"not a reply", {79, 0, 0}},
        {"column count", {78, 0, 0, 0xFF, 0xFF}},
        {"row count", {78, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"column type", {78, 0, 0, 0, 1, 0, 1, 'x', 9, 0, 0, 0, 0}},
        {"bytes length", {78, 0, 0, 0, 1, 0, 1, 'x', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadQueryReply(c.bytes.data(), c.bytes.size(), read));
        // The same table is reused for all cases, and this bound shows that a huge row count did
        // not make the reader add that many rows.
        EXPECT_LE(read.rows.size(), 1u);
    }
}

TEST(PeerPlugins, SeePacketsFirstAndLetGoWhenEitherSideGoes)
{
    Peer peer;
    ASSERT_TRUE(peer.Startup(2, 0));
    // On the heap, so that the test can destroy it while the peer lives.
    auto first = std::make_unique<Taker>(200);
    Taker second(201);
    peer.AttachPlugin(first.get());
    peer.AttachPlugin(&second);
    EXPECT_EQ(first->GetPeer(), &peer);
    const SystemAddress from;
    for (uint8_t id : {200, 201, 202})
        peer.PushPacket(from, 0, &id, 1);
    // One call passes over the taken 200 and 201 and returns 202.
    Packet* packet = peer.ReceiveRaw();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], 202) << "the other two were taken";
    peer.DeallocatePacket(packet);
    EXPECT_EQ(first->seen, 3);
    // The first plug-in took 200, so the second saw only 201 and 202.
    EXPECT_EQ(second.seen, 2);

    // A plug-in that goes detaches itself; a peer that goes lets its plug-ins go.
    first.reset();
    uint8_t id = 200;
    peer.PushPacket(from, 0, &id, 1);
    // With the taker of 200 gone, that id now reaches the caller.
    packet = peer.ReceiveRaw();
    ASSERT_NE(packet, nullptr);
    peer.DeallocatePacket(packet);
    {
        Peer other;
        other.AttachPlugin(&second);
        EXPECT_EQ(second.GetPeer(), &other) << "attaching moves it";
    }
    EXPECT_EQ(second.GetPeer(), nullptr);
}
