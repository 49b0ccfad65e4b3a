/*
 * Pins down where GfxCommandWriter puts each item in a ThreadedStreamBuffer and checks that
 * GfxCommandReader finds the same bytes there. Most tests write into a fresh ring or growable
 * buffer and compare the write position or single words with sums worked out by hand. Command
 * sizes come from VisitGfxCommandPayload, which walks a command's items and calls back a visitor
 * that writes them. Writer and reader share one thread here, so a test must not write more than
 * the ring has room for before it reads and releases.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kSmallRing = 4096;

// The offset counts from the start of the buffer, so it matches a stream position only until the
// ring wraps. Copying the word out works at any alignment.
uint32_t WordAt(const ThreadedStreamBuffer& stream, uint32_t offset)
{
    uint32_t word;
    std::memcpy(&word, stream.GetBuffer() + offset, 4);
    return word;
}

// Writes a payload from a script of fixed items, zero-filled unless given.
class ScriptedWriter : public GfxItemVisitor
{
public:
    // The steered values are used up in the order in which the walk calls Steer, and once they run
    // out each further field gets 0.
    ScriptedWriter(GfxCommandWriter& writer, std::vector<uint32_t> steered) : m_Writer(writer), m_Steered(std::move(steered)) {}
    // Returns the place inside the stream itself, so a field steered afterwards is changed where
    // it was written. A failed Reserve is passed on as null.
    const void* Fixed(GfxItemKind, uint32_t size, uint32_t alignment) override
    {
        void* at = m_Writer.Reserve(size, alignment);
        if (at != nullptr)
            std::memset(at, 0, size);
        return at;
    }
    bool Block(GfxItemKind kind, uint32_t size, bool byPointer) override
    {
        // The bytes live only for this call, which is enough because CommandSize measures the
        // stream and never reads a block back.
        std::vector<char> bytes(size, 'x');
        if (kind == GfxItemKind::Data)
            return m_Writer.WriteData(bytes.data(), size, byPointer);
        if (kind == GfxItemKind::Stream)
            return m_Writer.WriteStream(bytes.data(), size);
        return m_Writer.WriteBlob(bytes.data(), size);
    }
    void Steer(char, void* field, uint32_t width) override
    {
        const uint64_t value = m_Next < m_Steered.size() ? m_Steered[m_Next++] : 0;
        // Takes the low bytes of the value on a little-endian machine, so one 64-bit value serves
        // fields of up to 8 bytes.
        std::memcpy(field, &value, width);
    }

private:
    GfxCommandWriter& m_Writer;
    std::vector<uint32_t> m_Steered;
    size_t m_Next = 0;
};

uint32_t CommandSize(GfxCommand id, std::vector<uint32_t> steered = {})
{
    // A growable buffer in recording mode never wraps and keeps blocks inline, so the write
    // position is the plain size of the command with its id.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream, true);
    writer.WriteCommand(id);
    ScriptedWriter script(writer, std::move(steered));
    EXPECT_TRUE(VisitGfxCommandPayload(id, script));
    return stream.GetWritePosition();
}
} // namespace

TEST(GfxCommandStream, TableHoldsEveryCommandOnceInIdOrderAndNoIdWithoutOne)
{
    int32_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(count);
    ASSERT_GT(count, 0);
    // Strictly rising ids rule out duplicates as well as disorder.
    for (int32_t i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].id, table[i].id) << table[i].name;
    // Lookups for these ids must give null, not a neighbouring entry.
    for (int32_t id : {10002, 10022, 10025, 10028, 10029, 10039, 10044, 10081, 10103, 10111, 10118, 10123, 10129,
                       10137, 10161, 10166, 10167, 10000, 10177})
        EXPECT_EQ(FindGfxCommand(id), nullptr) << id;
    EXPECT_STREQ(FindGfxCommand(kGfxCmd_Quit)->after, "PW");
    EXPECT_STREQ(FindGfxCommand(kGfxCmd_PresentFrame)->name, "PresentFrame");
}

TEST(GfxCommandStream, ItemsTakeTheirAlignedPaddedPlaces)
{
    struct Case
    {
        const char* what;
        void (*write)(GfxCommandWriter&);
        uint32_t end;
    };
    // Each case starts at position 0, so the end is the sum of items and gaps: an i32 takes 4
    // bytes, 4 are skipped to reach a multiple of 8, and the pointer's 8 bytes end at 16. The
    // matrix follows its i32 without a gap, 4 + 64 = 68.
    const Case cases[] = {
        {"b8 takes 4 bytes", [](GfxCommandWriter& w) { w.WriteB8(true); }, 4},
        {"10-byte blob takes 12", [](GfxCommandWriter& w) { w.WriteBlob("0123456789", 10); }, 12},
        {"ptr after i32 skips 4", [](GfxCommandWriter& w) { w.WriteI32(7), w.WritePtr(&w); }, 16},
        {"i64 after i32 skips 4", [](GfxCommandWriter& w) { w.WriteI32(7), w.WriteI64(-5); }, 16},
        {"i32 after i32 packs", [](GfxCommandWriter& w) { w.WriteI32(7), w.WriteI32(8); }, 8},
        {"3 characters and NUL take 4", [](GfxCommandWriter& w) { w.WriteBlob("abc", 4); }, 4},
        {"4 characters and NUL take 8", [](GfxCommandWriter& w) { w.WriteBlob("abcd", 5); }, 8},
        {"a matrix takes 64", [](GfxCommandWriter& w) { float m[16] = {}; w.WriteI32(1), w.WriteMat(m); }, 68},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kSmallRing);
        GfxCommandWriter writer(stream, false);
        c.write(writer);
        EXPECT_EQ(stream.GetWritePosition(), c.end) << c.what;
    }

    // Both sides skip the same gap.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kSmallRing);
    GfxCommandWriter writer(stream, false);
    writer.WriteB8(true);
    writer.WriteI64(0x1122334455667788);
    writer.Publish();
    int32_t flag = 0;
    int64_t wide = 0;
    stream.ReadValueType(flag);
    stream.ReadValueType(wide);
    // Only the low byte carries the flag; the other three are padding that the test does not rely
    // on.
    EXPECT_EQ(flag & 0xFF, 1);
    EXPECT_EQ(wide, 0x1122334455667788);
}

TEST(GfxCommandStream, CommandSizesFollowTheirCounts)
{
    struct Case
    {
        GfxCommand id;
        std::vector<uint32_t> steered;
        uint32_t size; // id included
    };
    // Steered values go to counts, sizes and flags in walk order. Each texture adds 12 bytes, so
    // two make 12 + 24 = 36. For the constant buffer the first value is a byte size, 10 padded to
    // 12, and the second decides whether those bytes follow at all: 44 or 32.
    const Case cases[] = {
        {kGfxCmd_SetTextures, {0}, 12},
        {kGfxCmd_SetTextures, {2}, 12 + 24},
        {kGfxCmd_PresentFrame, {0}, 12},
        {kGfxCmd_PresentFrame, {1}, 12 + 36},
        {kGfxCmd_Quit, {}, 4},
        {kGfxCmd_SetTextureName, {4}, 4 + 8 + 4},
        {kGfxCmd_SetTextureName, {5}, 4 + 8 + 8},
        // id, pad to 8, 64-byte header, two streams of 16, one range of 32
        {kGfxCmd_DrawBuffers, {2, 1}, 8 + 64 + 32 + 32},
        {kGfxCmd_UpdateConstantBuffer, {10, 1}, 8 + 24 + 12},
        {kGfxCmd_UpdateConstantBuffer, {10, 0}, 8 + 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandSize(c.id, c.steered), c.size) << FindGfxCommand(c.id)->name;
}

TEST(GfxCommandStream, RingItemsStayWhenTheyEndAtTheEndAndWrapWhenOneByteLonger)
{
    for (uint32_t size : {16u, 17u})
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kSmallRing);
        GfxCommandWriter writer(stream, false);
        GfxCommandReader reader(stream, false);
        // With the 4-byte id in front, 4076 filler bytes bring the position to 4080 and leave
        // exactly 16 bytes before the end of the ring. 4076 is a multiple of 4, so no padding is
        // added.
        std::vector<char> filler(kSmallRing - 16 - 4, 'f');
        writer.WriteI32(kGfxCmd_InvalidateState);
        writer.WriteBlob(filler.data(), uint32_t(filler.size()));
        writer.Publish();
        reader.Read(4, 4);
        reader.Read(uint32_t(filler.size()), 4);
        // Gives the space back before the next write, as the 17-byte record needs room at the
        // start of the ring and no other thread could free it.
        reader.Release();

        std::vector<char> record(size, 'r');
        writer.WriteRecord(record.data(), size, 4);
        writer.Publish();
        const char* at = static_cast<const char*>(reader.Read(size, 4));
        ASSERT_NE(at, nullptr);
        // An item is never split across the end. From 4080, 16 bytes end exactly at 4096 and stay,
        // while 17 would pass it and start over at 0.
        EXPECT_EQ(at - stream.GetBuffer(), size == 16 ? kSmallRing - 16 : 0) << size;
        EXPECT_EQ(std::memcmp(at, record.data(), size), 0);
    }
}

TEST(GfxCommandStream, DataBlocksGoInlineUpToHalfTheRingAndStreamAbove)
{
    constexpr uint32_t kRing = 64 * 1024;
    // The limit itself still counts as inline: 32768 bytes stay whole and 32769 are streamed.
    for (uint32_t size : {kRing / 2, kRing / 2 + 1})
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kRing);
        GfxCommandWriter writer(stream, false);
        std::vector<char> bytes(size, 'd');
        writer.WriteI32(kGfxCmd_UpdateBuffer);
        ASSERT_TRUE(writer.WriteData(bytes.data(), size, false));
        const bool streamed = size > kRing / 2;
        // Inline: the bytes right after the id; streamed: the size first.
        EXPECT_EQ(WordAt(stream, 4), streamed ? size : 0x64646464u) << size;
        // The streamed sum is 4 for the id, 4 for the size, 32769 padded to 32772, and nine 4-byte
        // markers, because eight chunks of 4096 leave one byte for a ninth. That makes 32816.
        EXPECT_EQ(stream.GetWritePosition(), streamed ? 4 + 4 + ((size + 3) & ~3u) + 4 * 9 : 4 + size) << size;
    }

    // By pointer: the address alone.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kRing);
    GfxCommandWriter writer(stream, false);
    std::vector<char> bytes(kRing, 'd');
    // The stream holds no copy in this case, so the caller's bytes must outlive the reading of the
    // command.
    writer.WriteData(bytes.data(), kRing, true);
    EXPECT_EQ(stream.GetWritePosition(), 8u);

    // While a list records, a block above half its buffer stays inline.
    ThreadedStreamBuffer list(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter recorder(list, true);
    recorder.WriteData(bytes.data(), 10000, false);
    EXPECT_EQ(list.GetWritePosition(), 10000u);
    EXPECT_EQ(std::memcmp(list.GetBuffer(), bytes.data(), 10000), 0);
}

TEST(GfxCommandStream, StreamedBlocksGoInChunksOf4096EachFollowedByTheMarker)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64 * 1024);
    GfxCommandWriter writer(stream, false);
    std::vector<char> bytes(10000);
    // Neighbouring bytes differ, so a chunk taken from a slightly wrong source offset would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(writer.WriteStream(bytes.data(), 10000));
    EXPECT_EQ(WordAt(stream, 0), 10000u);
    // Starts behind the size word. The markers are then found at 4100, 8200 and 10012, and the
    // stream ends at 10016.
    uint32_t at = 4;
    uint32_t source = 0;
    for (uint32_t chunk : {4096u, 4096u, 1808u})
    {
        EXPECT_EQ(std::memcmp(stream.GetBuffer() + at, bytes.data() + source, chunk), 0) << source;
        at += chunk;
        source += chunk;
        EXPECT_EQ(WordAt(stream, at), ThreadedStreamBuffer::kStreamingMarker) << at;
        at += 4;
    }
    EXPECT_EQ(stream.GetWritePosition(), at);

    GfxCommandReader reader(stream, false);
    // The reader gathers the chunks into one contiguous block, without the size word and the
    // markers.
    const char* read = static_cast<const char*>(reader.ReadStream(10000));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::memcmp(read, bytes.data(), 10000), 0);
}

// The worker's scratch gathers one streamed block after another: a block no
// larger than the last is read into the same memory, which is not cleared or
// given back between them.
TEST(GfxCommandStream, StreamedBlocksReuseTheScratchTheReaderIsGiven)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64 * 1024);
    GfxCommandWriter writer(stream, false);
    std::vector<char> first(10000, 'a'), second(5000, 'b');
    ASSERT_TRUE(writer.WriteStream(first.data(), 10000));
    ASSERT_TRUE(writer.WriteStream(second.data(), 5000));

    // Outlives both temporary readers, so the pointers they return stay usable after they are
    // gone.
    std::vector<char> scratch;
    const char* firstRead = static_cast<const char*>(GfxCommandReader(stream, false, scratch).ReadStream(10000));
    ASSERT_EQ(firstRead, scratch.data());
    EXPECT_EQ(std::memcmp(firstRead, first.data(), 10000), 0);
    // Overwrites the memory firstRead points to, so the first block has to be compared before
    // this.
    const char* secondRead = static_cast<const char*>(GfxCommandReader(stream, false, scratch).ReadStream(5000));
    EXPECT_EQ(secondRead, firstRead);
    EXPECT_EQ(std::memcmp(secondRead, second.data(), 5000), 0);
    // The shorter read leaves the vector at its larger size.
    EXPECT_EQ(scratch.size(), 10000u);
}

TEST(GfxCommandStream, UnknownAndHandWrittenCommandsCannotBeWalked)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kSmallRing);
    GfxCommandReader reader(stream, false);
    EXPECT_FALSE(reader.SkipPayload(10002));
    EXPECT_FALSE(reader.SkipPayload(kGfxCmd_CallDisplayList));
    // Nothing was written to the ring, so both calls must refuse before they try to read, and
    // leave the position alone.
    EXPECT_EQ(stream.GetReadPosition(), 0u);
}
