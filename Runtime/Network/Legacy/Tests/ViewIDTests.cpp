/*
 * Pins down the packed forms of NetworkViewID and the ownership lookup of ViewIDBatchAllocator. An
 * id takes 16 bits when its numbers are small and 32 when they are larger, with leading marker
 * bits telling the reader which form follows; ids beyond both are refused without writing a bit.
 * The batch test then plays the server, which records owners, and a client, which knows only its
 * own batches.
 */
#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Network/Legacy/NetworkViewID.h"
#include "Runtime/Network/Legacy/ViewIDBatchAllocator.h"

#include <gtest/gtest.h>

using netkit::BitStream;

TEST(NetworkViewIDs, PackIntoTheirFormsAndReadBack)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;       // 0: cannot be packed
        uint32_t leading;  // the first 16 bits written
    };
    // The top bits mark the form: 00 short scene, 01 short allocated, 100 long scene, 101 long
    // allocated. A short scene id has 4 bits of level prefix and then 10 of id, so prefix 3 with
    // id 7 is 3 * 1024 + 7 = 0x0C07. The long one has 15 and 14 bits. Allocated ids get 14 or 29
    // bits, hence the switch between 16383 and 16384.
    const Case cases[] = {
        {NetworkViewID::Scene(1023, 15), 16, 0x3FFF},
        {NetworkViewID::Scene(7, 3), 16, 0x0C07},
        {NetworkViewID::Scene(1024, 0), 32, 0x8000},
        {NetworkViewID::Scene(16383, 32767), 32, 0x9FFF},
        {NetworkViewID::Scene(16384, 0), 0, 0},
        {NetworkViewID::Scene(5, 32768), 0, 0},
        {NetworkViewID::Allocated(5), 16, 0x4005},
        {NetworkViewID::Allocated(16383), 16, 0x7FFF},
        {NetworkViewID::Allocated(16384), 32, 0xA000},
        {NetworkViewID::Allocated(536870911), 32, 0xBFFF},
        {NetworkViewID::Allocated(536870912), 0, 0},
        {NetworkViewID{0, 3, 2}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        BitStream s;
        EXPECT_EQ(c.id.Pack(s), c.bits != 0);
        ASSERT_EQ(s.GetNumberOfBitsUsed(), c.bits);
        if (c.bits == 0)
            continue;
        uint32_t leading = 0;
        ASSERT_TRUE(s.ReadBits(leading, 16));
        EXPECT_EQ(leading, c.leading);
        s.ResetReadPointer();
        NetworkViewID back;
        ASSERT_TRUE(back.Unpack(s));
        EXPECT_TRUE(back == c.id);
        // Unpack must take exactly the bits Pack wrote, or the next field in a message would be
        // misread.
        EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewIDs, ShortStreamsFailAndTheWideFormIsConsumed)
{
    BitStream fifteen;
    // The first 15 bits of a packed Allocated(5), one short of the smallest form. The id held 9
    // before, so the check shows that a failed read resets it.
    fifteen.WriteBits(0x4005 >> 1, 15);
    NetworkViewID id = NetworkViewID::Allocated(9);
    EXPECT_FALSE(id.Unpack(fifteen));
    EXPECT_TRUE(id == NetworkViewID::GetUnassigned());

    // A 32-bit form announced with only 16 bits behind it.
    BitStream cut;
    cut.WriteBits(0xA000, 16);
    EXPECT_FALSE(id.Unpack(cut));

    // The 64-bit form: two marker bits and 62 more, then the next field.
    BitStream wide;
    wide.WriteBits(0x3, 2);
    wide.WriteBits(0x1234567, 62);
    wide.WriteUInt8(0xAB);
    // Reading the 64-bit form succeeds but yields the unassigned id; all 64 bits are skipped, so
    // the byte after them is read intact.
    ASSERT_TRUE(id.Unpack(wide));
    EXPECT_TRUE(id == NetworkViewID::GetUnassigned());
    uint8_t next = 0;
    ASSERT_TRUE(wide.ReadUInt8(next));
    EXPECT_EQ(next, 0xAB);
    BitStream wideCut;
    wideCut.WriteBits(0x3, 2);
    wideCut.WriteBits(0, 40);
    EXPECT_FALSE(id.Unpack(wideCut));
}

TEST(NetworkViewIDs, TextAndEquality)
{
    EXPECT_EQ(NetworkViewID::Scene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(77).ToString(), "AllocatedID: 77");
    EXPECT_TRUE(NetworkViewID::Scene(1, 0) != NetworkViewID::Allocated(1));
    EXPECT_TRUE(NetworkViewID::Scene(1, 0) != NetworkViewID::Scene(1, 1));
    EXPECT_TRUE(NetworkViewID::Scene(1, 1) == NetworkViewID::Scene(1, 1));
}

TEST(ViewIDBatches, OwnersOnTheServerAndOnAClient)
{
    ViewIDBatchAllocator server;
    server.Initialize(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_EQ(server.AllocateBatch(0), 1u);
    EXPECT_EQ(server.AllocateBatch(3), 2u);
    // 149 / 50 is 2, the batch given to player 3. 150 falls in batch 3, which nobody has, while a
    // scene id of the same number belongs to the server.
    EXPECT_EQ(server.FindOwner(149, NetworkViewID::kAllocated), 3); // batch 2
    EXPECT_EQ(server.FindOwner(99, NetworkViewID::kAllocated), 0);
    EXPECT_EQ(server.FindOwner(150, NetworkViewID::kAllocated), -1);
    EXPECT_EQ(server.FindOwner(150, NetworkViewID::kScene), 0);

    ViewIDBatchAllocator client;
    client.Initialize(50, 100, 0, 6);
    client.FeedAvailableBatch(4);
    client.FeedAvailableBatch(7);
    EXPECT_EQ(client.GetAvailableRanges()[1], (std::pair<uint32_t, uint32_t>(350, 50)));
    // Both edges of the two ranges, 200 to 249 and 350 to 399, and their neighbours outside.
    for (uint32_t id : {0u, 199u, 200u, 249u, 250u, 349u, 350u, 399u, 400u, 100000u})
    {
        const bool mine = (id >= 200 && id <= 249) || (id >= 350 && id <= 399);
        EXPECT_EQ(client.FindOwner(id, NetworkViewID::kAllocated), mine ? 6 : 0) << id;
    }
    EXPECT_EQ(client.FindOwner(210, NetworkViewID::kScene), 0);

    ViewIDBatchAllocator unsized;
    unsized.Initialize(0, 100, 2, 2);
    unsized.AllocateBatch(9);
    EXPECT_EQ(unsized.FindOwner(12345, NetworkViewID::kAllocated), 9); // everything in batch 0
}
