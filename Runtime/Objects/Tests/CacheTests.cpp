/*
 * Exercises in-memory block caches, from the cursors on top down to the block locks underneath.
 * Input bytes come from Sequence, where a byte's value gives its own offset modulo 256, so a wrong
 * value shows which offset was really read. Blocks of 16 bytes force reads across block edges,
 * while the writer brings its own 256-byte blocks. A cursor is used in the order Begin, reads or
 * writes, End; a reader's End returns the final position, and the written file is inspected after
 * the writer's End.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/Cache/CacheCursor.h"

#include <numeric>

namespace
{
const char kCorrupted[] = "The file 'none' is corrupted! Remove it and launch kavel again!\n[Position out of bounds!]";

// The counter is a uint8_t and wraps, so byte i holds i modulo 256: offset 300 holds 44.
Bytes Sequence(size_t n)
{
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

// Counts the locks a reader sees, to check that cursors release their blocks.
class CountingReader : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override
    {
        // locked is the balance of locks and unlocks and has to be back at 0 once a cursor has
        // ended or a direct read has returned. lockCalls is never lowered, so it gives the number
        // of blocks visited.
        ++locked;
        ++lockCalls;
        MemoryCacherReadBlocks::LockCacheBlock(block, begin, end);
    }
    void UnlockCacheBlock(int32_t) override { --locked; }
    int locked = 0;
    int lockCalls = 0;
};

class Cursor : public SerializationTest
{
};

TEST_F(Cursor, AValueStraddlingTwoBlocksIsAssembledFromBoth)
{
    const Bytes bytes = Sequence(64);
    BytesReader memory(bytes, 16);
    CacheCursorReader cursor;
    cursor.Begin(memory.Reader(), 0, bytes.size());
    // Offset 14 leaves two bytes in the first 16-byte block. The value is built from bytes 14 and
    // 15 there and 16 and 17 of the next block, which read little-endian give 0x11100F0E.
    cursor.Skip(14);
    uint32_t value = 0;
    cursor.Read(value);
    EXPECT_EQ(value, 0x11100F0Eu);
    EXPECT_EQ(cursor.GetPosition(), 18u);
    uint8_t next = 0;
    cursor.Read(next);
    EXPECT_EQ(next, 18);
    EXPECT_EQ(cursor.End(), 19u);
}

TEST_F(Cursor, ReadingToTheRangeEndSucceedsAndOneByteMoreFailsForGood)
{
    const Bytes bytes = Sequence(64);
    BytesReader memory(bytes, 16);
    {
        LogCapture log;
        CacheCursorReader cursor;
        // The range covers offsets 4 to 11, so the eighth byte read is 11 and End gives 4 + 8 =
        // 12.
        cursor.Begin(memory.Reader(), 4, 8);
        uint8_t buffer[8];
        cursor.Read(buffer, 8);
        EXPECT_EQ(buffer[7], 11);
        EXPECT_EQ(cursor.End(), 12u);
        EXPECT_TRUE(log.lines().empty());
    }
    LogCapture log;
    CacheCursorReader cursor;
    cursor.Begin(memory.Reader(), 4, 8);
    uint8_t buffer[9];
    // The 0xEE fill proves that the zeros come from the failed read. The eight bytes that do lie
    // in the range are zeroed too: a read that fails hands out no partial data.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    cursor.Read(buffer, 9);
    EXPECT_EQ(Bytes(buffer, buffer + 9), Bytes(9, 0));
    EXPECT_TRUE(cursor.HasFailed());
    ASSERT_EQ(log.Count(kCorrupted), 1);
    EXPECT_EQ(log.lines()[0].kind, kConsoleError);

    // Every later slow read gives zeros and logs nothing.
    cursor.Seek(40);
    uint32_t value = 0xFFFFFFFF;
    // Offset 40 exists in the 64-byte stream but lies outside the range of 4 to 11, and the
    // failure is not reset by the Seek.
    cursor.ReadAt(40, &value, 4);
    EXPECT_EQ(value, 0u);
    uint8_t big[40];
    cursor.Read(big, sizeof(big));
    EXPECT_EQ(big[39], 0);
    cursor.End();
    EXPECT_EQ(log.Count(kCorrupted), 1);
}

TEST_F(Cursor, OneCheckLogsEachTestItFails)
{
    const Bytes bytes = Sequence(32);
    BytesReader memory(bytes, 16);
    struct Case
    {
        const char* what;
        size_t start, size, readAt, length;
        int messages;
    };
    // The stream is 32 bytes long and a read is held against both the range and the stream.
    // Reading 4 bytes at 30 ends at 34, beyond the range end of 8 and the stream end of 32, hence
    // two messages.
    const Case cases[] = {
        {"past the range only", 0, 8, 4, 8, 1},
        {"past the range and the stream", 0, 8, 30, 4, 2},
        {"before the range", 16, 8, 10, 4, 1},
        // A range starting past the stream fails at Begin, once.
        {"begin past the stream", 40, 4, 40, 4, 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        CacheCursorReader cursor;
        cursor.Begin(memory.Reader(), c.start, c.size);
        uint8_t buffer[4] = {1, 1, 1, 1};
        // At most 4 bytes fit the small buffer. In the first case this read of offsets 4 to 7
        // still lies in the range 0 to 7; the full 8-byte read below runs up to 12 and causes the
        // one message.
        cursor.ReadAt(c.readAt, buffer, c.length < 4 ? c.length : 4);
        if (c.length > 4)
        {
            uint8_t rest[16];
            cursor.ReadAt(c.readAt, rest, c.length);
        }
        cursor.End();
        EXPECT_EQ(log.Count(kCorrupted), c.messages) << c.what;
    }
}

TEST_F(Cursor, EndReportsStartPlusBytesConsumedAlsoAfterADirectRead)
{
    Bytes copy = Sequence(200);
    std::vector<uint8_t*> blocks;
    // 200 bytes in blocks of 16 make 13 blocks, the last with 8 bytes.
    for (size_t i = 0; i < copy.size(); i += 16)
        blocks.push_back(copy.data() + i);
    CountingReader counting(blocks.data(), copy.size(), 16);

    CacheCursorReader cursor;
    cursor.Begin(counting, 5, 190);
    uint8_t buffer[150];
    // The position goes from 5 to 8 here, to 158 after the 150 bytes and to 160 after the two-byte
    // value. 160 is a multiple of 4, so neither Align moves it.
    cursor.Read(buffer, 3);
    cursor.Read(buffer, sizeof(buffer)); // several whole blocks in one direct read
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[149], 157);
    uint16_t after = 0;
    cursor.Read(after);
    EXPECT_EQ(after, 158 | (159 << 8));
    cursor.Align();
    EXPECT_EQ(cursor.GetPosition(), 160u);
    cursor.Align(); // already aligned: stays
    EXPECT_EQ(cursor.End(), 160u);
    EXPECT_EQ(counting.locked, 0);
}

TEST_F(Cursor, WriterChunksAcrossBlocksAndAligns)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    CacheCursorWriter cursor;
    cursor.Begin(cache);
    const Bytes first = Sequence(250);
    cursor.Write(first.data(), first.size());
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    cursor.Write(six, 6); // exactly the bytes left: the next block begins
    EXPECT_EQ(cursor.GetPosition(), 256u);
    // The second block exists before any byte is written to it.
    EXPECT_EQ(cache.GetBlockCount(), 2u);
    cursor.Write(six, 1);
    // Alignment is to 4 bytes: position 257 moves to 260, and the skipped bytes are written as
    // zeros, as offset 257 shows below.
    cursor.Align();
    EXPECT_EQ(cursor.GetPosition(), 260u);
    const Bytes large = Sequence(600);
    cursor.Write(large.data(), large.size());
    cursor.End();
    EXPECT_EQ(cache.GetFileSize(), 860u);
    EXPECT_EQ(cache.GetLockCount(), 0);

    const Bytes bytes = CollectWrittenBytes(cache);
    ASSERT_EQ(bytes.size(), 860u);
    EXPECT_EQ(bytes[249], 249);
    EXPECT_EQ(bytes[255], 6);
    EXPECT_EQ(bytes[256], 1);
    EXPECT_EQ(bytes[257], 0);
    EXPECT_EQ(Bytes(bytes.begin() + 260, bytes.end()), large);
}

TEST_F(Cursor, BlockMemoryWriterAndMemoryBlocksFollowTheirSizes)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    EXPECT_EQ(writer.GetCacheSize(), 256u);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Locking block 3 of an empty writer creates blocks 0 to 3.
    writer.LockCacheBlock(3, &begin, &end);
    EXPECT_EQ(writer.GetBlockCount(), 4u);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(begin) % 16, 0u);
    writer.UnlockCacheBlock(3);
    // Completion sets the block count from the size, rounded up, in both directions: 300 bytes cut
    // four blocks to two, and 600 bytes raise them to three.
    EXPECT_TRUE(writer.CompleteWriting(300));
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(writer.GetFileSize(), 300u);
    EXPECT_TRUE(writer.CompleteWriting(600));
    EXPECT_EQ(writer.GetBlockCount(), 3u);

    MemoryCacherReadBlocks reader(writer.GetBlocks(), 300, 256);
    // Written after the reader was built and still seen through it below: the reader works on the
    // writer's blocks, not on a copy.
    writer.GetBlocks()[0][0] = 0x5A;
    reader.LockCacheBlock(1, &begin, &end);
    // 300 bytes leave 300 - 256 = 44 in the second block.
    EXPECT_EQ(end - begin, 44);
    reader.LockCacheBlock(2, &begin, &end); // past the stream: empty
    EXPECT_EQ(begin, end);
    EXPECT_EQ(static_cast<uint8_t*>(reader.GetAddressOfMemory())[0], 0x5A);
    EXPECT_STREQ(reader.GetPathName(), "none");
    EXPECT_STREQ(writer.GetPathName(), "MemoryStream");
    EXPECT_EQ(reader.GetFileSize(), 300u);

    LogCapture log;
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it", kConsoleError));
    CountingReader base(nullptr, 0, 16);
    // The qualified call bypasses virtual dispatch, so the base version runs although the memory
    // reader has its own.
    EXPECT_EQ(static_cast<CacheReaderBase&>(base).CacheReaderBase::GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it", kConsoleError));
}

TEST_F(Cursor, ReadFromCacheCopiesEachBlocksPartInOrder)
{
    const Bytes bytes = Sequence(48);
    BytesReader memory(bytes, 16);
    uint8_t buffer[30] = {};
    // The 30 bytes are made of 6 from the first block, 16 from the second and 8 from the third.
    ReadFromCache(memory.Reader(), buffer, 10, 30);
    EXPECT_EQ(Bytes(buffer, buffer + 30), Bytes(bytes.begin() + 10, bytes.begin() + 40));
    ReadFromCache(memory.Reader(), buffer, 47, 0); // nothing
}

// Memory blocks copy whole 256-byte blocks inline and cut the rest as any
// reader does; a derived reader that watches its locks sees one per block.
TEST_F(Cursor, DirectReadOfMemoryBlocksCopiesEachBlocksPartAndZerosPastTheEnd)
{
    const Bytes bytes = Sequence(700);
    struct Case
    {
        size_t blockSize, position, size;
    };
    const Case cases[] = {{256, 0, 700}, {256, 10, 600}, {256, 256, 256}, {256, 500, 300},
                          {256, 699, 1}, {16, 5, 690},   {16, 690, 30}};
    for (const Case& c : cases)
    {
        BytesReader memory(bytes, c.blockSize);
        // Offsets beyond the 700 bytes stay zero here. Reading 300 bytes at 500 gives 200 real
        // bytes and then 100 zeros.
        Bytes expected(c.size, 0);
        for (size_t i = 0; i < c.size && c.position + i < bytes.size(); ++i)
            expected[i] = bytes[c.position + i];
        Bytes read(c.size, 0xEE);
        memory.Reader().DirectRead(read.data(), c.position, c.size);
        EXPECT_EQ(read, expected) << c.blockSize << " " << c.position << " " << c.size;

        std::vector<uint8_t*> blocks;
        for (size_t start = 0; start < bytes.size(); start += c.blockSize)
            blocks.push_back(const_cast<uint8_t*>(bytes.data()) + start);
        CountingReader counting(blocks.data(), bytes.size(), c.blockSize);
        Bytes watched(c.size, 0xEE);
        counting.DirectRead(watched.data(), c.position, c.size);
        EXPECT_EQ(watched, expected) << c.blockSize << " " << c.position << " " << c.size;
        EXPECT_EQ(counting.locked, 0);
        // Last block index minus first, plus one. For 300 bytes at 500 in 256-byte blocks that is
        // 799 / 256 - 500 / 256 + 1 = 3 - 1 + 1 = 3, so block 3 is locked as well although the
        // stream ends in block 2.
        EXPECT_EQ(static_cast<size_t>(counting.lockCalls),
                  (c.position + c.size - 1) / c.blockSize - c.position / c.blockSize + 1);
    }
}
} // namespace
