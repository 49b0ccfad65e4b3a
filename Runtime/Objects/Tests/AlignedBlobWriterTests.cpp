/*
 * Checks the bytes and positions the blob writer produces for offset pointers, member alignment
 * and reserved blocks. Each test writes into its own buffer and compares it with values worked out
 * by hand. The offset tests share a start at position 16 of a 37-byte block, so that the target's
 * alignment needs padding.
 */
#include "Runtime/Objects/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/AlignedBlobWriter.h"

namespace
{
using AlignedBlob = SerializationTest;

// A 37-byte buffer whose first block is being written at position 16.
void PrepareFieldAt16(AlignedBlobWriter& writer)
{
    writer.ReserveBlock(37, nullptr, 4);
    uint8_t filler[16] = {};
    writer.WriteBytes(filler, sizeof(filler));
}

TEST_F(AlignedBlob, OffsetPointersStoreTheDistanceToTheirTarget)
{
    struct Case
    {
        int32_t platform;
        bool swap;
        size_t width;
    };
    // Covers both offset widths, each with and without swapped bytes.
    for (const Case& c : {Case{9, false, 4}, Case{9, true, 4}, Case{-2, false, 8}, Case{19, false, 8},
                          Case{24, false, 8}, Case{25, true, 8}, Case{13, false, 4}})
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        AlignedBlobWriter writer(buffer, c.swap ? uint32_t(kTransferSwapEndianness) : 0u, c.platform);
        EXPECT_EQ(writer.HasWideOffsets(), c.width == 8) << c.platform;
        EXPECT_FALSE(writer.UsesWideOffsetPointers());
        PrepareFieldAt16(writer);
        AlignedBlobOffsetRecord record{};
        writer.TransferOffsetPtr(true, &record, 8);
        EXPECT_TRUE(writer.IsOpenBlock());
        EXPECT_EQ(record.fieldPosition, 16u);
        // The buffer ends at 37, which rounds up to 40 for alignment 8. The field at 16 therefore
        // stores 40 - 16 = 24.
        EXPECT_EQ(record.targetPosition, 40u);
        EXPECT_EQ(record.bufferEnd, 37u);
        EXPECT_EQ(writer.GetWritePosition(), 16 + c.width);

        ByteBuilder expected;
        if (c.width == 8)
            expected.Put<int64_t>(24, c.swap);
        else
            expected.Put<int32_t>(24, c.swap);
        EXPECT_EQ(Bytes(buffer.begin() + 16, buffer.begin() + 16 + static_cast<ptrdiff_t>(c.width)), expected.bytes)
            << c.platform << " " << c.swap;

        // The target lands where the offset points.
        writer.ReserveBlock(8, nullptr, 8);
        int32_t value = 5;
        writer.Transfer(value, "value");
        writer.Reduce(record, 8);
        writer.PopBlock();
        // The target block takes bytes 40 to 47.
        EXPECT_EQ(buffer.size(), 48u);
    }
}

TEST_F(AlignedBlob, ANullOffsetPointerStoresZeroAndKeepsWritingTheBlock)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    AlignedBlobWriter writer(buffer, 0, 9);
    EXPECT_TRUE(writer.IsOpenBlock());
    PrepareFieldAt16(writer);
    EXPECT_FALSE(writer.IsOpenBlock());
    // A reserved block already holds zeros, so a non-zero byte is planted to show that the null
    // offset is really written.
    buffer[16] = 0xEE;
    AlignedBlobOffsetRecord record{};
    writer.TransferOffsetPtr(false, &record, 8);
    EXPECT_FALSE(writer.IsOpenBlock());
    EXPECT_EQ(record.fieldPosition, 0xFFFFFu);
    EXPECT_EQ(record.targetPosition, 0xFFFFFu);
    EXPECT_EQ(record.bufferEnd, 0xFFFFFu);
    EXPECT_EQ(Bytes(buffer.begin() + 16, buffer.begin() + 20), Bytes(4, 0));
    // The next member goes into the same block.
    writer.AlignMember(8);
    // The 4-byte offset ends at 20, and alignment 8 moves the next member to 24.
    EXPECT_EQ(writer.GetWritePosition(), 24u);
    uint16_t member = 0x0102;
    writer.Transfer(member, "member");
    EXPECT_EQ(buffer[24], 0x02);
    EXPECT_EQ(buffer.size(), 37u);
}

TEST_F(AlignedBlob, ReservingPadsWithZerosToTheAlignment)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_initialized(20, 0xAA);
    AlignedBlobWriter writer(buffer, 0, 9);
    // Position 20 is padded to 32, and 12 more bytes end the buffer at 44. The 0xAA filling makes
    // the new zero bytes distinguishable from the old content.
    writer.ReserveBlock(12, nullptr, 16);
    ASSERT_EQ(buffer.size(), 44u);
    EXPECT_EQ(Bytes(buffer.begin() + 20, buffer.end()), Bytes(24, 0));
    EXPECT_EQ(writer.GetWritePosition(), 32u);
}
} // namespace
