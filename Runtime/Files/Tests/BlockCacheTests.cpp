/*
 * Exercises the reader's cache of decoded blocks through whole reads, single-block reads and
 * direct acquisition. Each test builds an archive with chosen block types, keeps the uncompressed
 * stream as the expected result, and then looks at the cache slots to see what was kept, reused or
 * released. Blocks decoded whole can serve several readers from one slot, while streamed blocks
 * decode window by window and tie a slot to a position. Damaged and shortened archives show how
 * failures differ from early ends, and the threaded tests check that slots are handed back.
 */
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <atomic>
#include <random>
#include <thread>

using namespace archivetest;

namespace
{
class BlockCache : public ArchiveTest
{
protected:
    ReaderPtr reader;
    Bytes stream;

    // Keeps the uncompressed bytes in the fixture, where the comparison helpers and the threads
    // find them.
    void OpenWith(const std::vector<Block>& blocks, size_t size = 300000)
    {
        const std::vector<Node> nodes{Node{"data", PatternBytes(size, 7), 0x4}};
        stream = DataStream(nodes);
        ASSERT_EQ(Open(reader, "cache.kavel", BuildKavelFS(nodes, blocks, {})), 0);
    }
    Bytes ReadBlockBytes(uint32_t block, uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t got = 0;
        const bool result = reader->ReadBlock(block, offset, size, out.data(), got);
        if (ok != nullptr)
            *ok = result;
        out.resize(got);
        return out;
    }
    // The range must lie inside the stream; it is not clipped.
    Bytes Expected(uint64_t position, uint64_t size) const
    {
        return Bytes(stream.begin() + position, stream.begin() + position + size);
    }
    size_t SlotsHolding(uint32_t block) const
    {
        size_t n = 0;
        // The comparison counts as 0 or 1, so the sum is the number of matching slots.
        for (const ArchiveBlockCacheSlot* s : reader->GetCacheSlots())
            n += s->blockIndex == block;
        return n;
    }
};

TEST_F(BlockCache, StreamedLzmaBlockDecodesInWindows)
{
    OpenWith({Block(kLzma, true, false)});
    EXPECT_EQ(ReadBlockBytes(0, 0, 300000), stream);
    ASSERT_EQ(reader->GetCacheSlots().size(), 1u);
    const ArchiveBlockCacheSlot* slot = reader->GetCacheSlots()[0];
    // Windows are 131072 bytes long. The block spans two full ones, and the third starts at 262144
    // with the remaining 300000 - 262144 = 37856 bytes.
    EXPECT_EQ(slot->windowStart, 262144u);
    EXPECT_EQ(slot->output.size(), 37856u);

    // Backwards: the slot no longer covers offset 0, so decoding restarts.
    EXPECT_EQ(ReadBlockBytes(0, 5, 100), Expected(5, 100));
    ASSERT_EQ(reader->GetCacheSlots().size(), 1u); // the idle slot is reused
    EXPECT_EQ(slot->windowStart, 0u);
    EXPECT_EQ(slot->output.size(), 131072u);
    // Forwards from the held window continues in the same slot.
    EXPECT_EQ(ReadBlockBytes(0, 131000, 1000), Expected(131000, 1000));
    // The read crosses a window border: 72 bytes come from the window already held and 928 from
    // the next, which then replaces it in the slot.
    EXPECT_EQ(slot->windowStart, 131072u);
}

TEST_F(BlockCache, StoredBlockNeedsNoDecompressor)
{
    // Raw bytes are no valid LZ4 data: equal sizes mean they are copied as stored.
    std::vector<Block> blocks{Block(kLz4, false, true, 100000), Block(kLz4)};
    // The first block covers 100000 bytes, so these 200000 match the second block's uncompressed
    // size exactly.
    blocks[1].storedOverride = PatternBytes(200000, 8);
    const std::vector<Node> nodes{Node{"data", PatternBytes(300000, 7), 0x4}};
    Bytes expected = DataStream(nodes);
    std::copy(blocks[1].storedOverride.begin(), blocks[1].storedOverride.end(), expected.begin() + 100000);
    ASSERT_EQ(Open(reader, "stored", BuildKavelFS(nodes, blocks, {})), 0);
    EXPECT_EQ(ReadAll(*reader, 0, 300000), expected);
}

TEST_F(BlockCache, UnknownTypeFailsAndKeepsNoSlot)
{
    for (uint32_t type : {4u, 9u, 63u})
    {
        std::vector<Block> blocks{Block(kLz4)};
        blocks[0].compression = type;
        // The payload is valid LZ4 data, so the type number alone makes the block fail.
        blocks[0].storedOverride = CompressLz4(PatternBytes(300000, 7), false);
        OpenWith(blocks);
        int status = 0;
        EXPECT_EQ(reader->AcquireBlock(0, status), nullptr);
        // A block that cannot be decoded gives -1, in contrast to the 1 that a shortened archive
        // gives further down.
        EXPECT_EQ(status, -1);
        EXPECT_EQ(SlotsHolding(0), 0u);
        bool ok = true;
        EXPECT_TRUE(ReadBlockBytes(0, 0, 10, &ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST_F(BlockCache, CorruptOrOversizedBlocksFail)
{
    // Garbage LZ4 data, and a size LZ4 could never produce from 16 bytes.
    std::vector<Block> corrupt{Block(kLz4)};
    corrupt[0].storedOverride = Bytes(5000, 0xff);
    OpenWith(corrupt);
    bool ok = true;
    EXPECT_TRUE(ReadBlockBytes(0, 0, 10, &ok).empty());
    EXPECT_FALSE(ok);

    std::vector<Block> tiny{Block(kLz4)};
    // LZ4 expands by at most about 255 times, so 16 bytes reach roughly 4080, far below the
    // 1000000 claimed here.
    tiny[0].storedOverride = Bytes(16, 0);
    OpenWith(tiny, 1000000);
    int status = 0;
    EXPECT_EQ(reader->AcquireBlock(0, status), nullptr);
    EXPECT_EQ(status, -1);
}

TEST_F(BlockCache, TruncatedArchiveEndsTheReadEarly)
{
    const std::vector<Node> nodes{Node{"data", PatternBytes(300000, 7), 0x4}};
    for (bool streamed : {false, true})
    {
        Bytes bytes = BuildKavelFS(nodes, {Block(kLz4, false, true, 150000), Block(kLzma, streamed)}, {});
        // The cut falls into the stored bytes of the last block; the block list stays readable, so
        // opening still succeeds.
        bytes.resize(bytes.size() - 100);
        ASSERT_EQ(Open(reader, "cut", bytes), 0);
        bool ok = false;
        const Bytes got = ReadAll(*reader, 0, 300000, &ok);
        // Running out of archive data is not an error for Read: it returns true with a smaller
        // count.
        EXPECT_TRUE(ok);
        ASSERT_LT(got.size(), 300000u);
        // The first block is intact and must arrive in full. A streamed second block may add
        // whatever could be decoded before the cut.
        EXPECT_GE(got.size(), 150000u);
        // What comes back is real data, never a stale buffer.
        const Bytes whole = DataStream(nodes);
        EXPECT_EQ(got, Bytes(whole.begin(), whole.begin() + got.size()));
        // A block decoded in one go needs all of its stored bytes, so the cut leaves nothing to
        // hand out.
        if (!streamed)
        {
            int status = 0;
            EXPECT_EQ(reader->AcquireBlock(1, status), nullptr);
            EXPECT_EQ(status, 1);
        }
        reader->CloseFile();
    }
}

TEST_F(BlockCache, ThreadsShareOneWholeBlock)
{
    OpenWith({Block(kLz4)});
    std::atomic<int> ready{0};
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                // Spins until all four threads have started, so that their first requests for the
                // block are likely to collide.
                while (ready.load() < 4)
                {
                }
                results[t] = ReadBlockBytes(0, uint64_t(t) * 1000, 50000);
            });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[t], Expected(uint64_t(t) * 1000, 50000));
    // One decoded copy may serve everyone; a late thread never takes another.
    EXPECT_EQ(SlotsHolding(0), 1u);
    // Once the threads are done nobody may still hold the slot; a leftover count would keep it
    // from being recycled.
    EXPECT_EQ(reader->GetCacheSlots()[0]->useCount.load(), 0);
    EXPECT_EQ(reader->GetCacheSlots()[0]->busy.load(), 0);
}

// Many small blocks and random reads on several threads: idle slots are
// recycled for other blocks all the time, so a reader that found a slot must
// keep it from being recycled while it waits, or copy another block's bytes.
TEST_F(BlockCache, RandomReadsOnManyThreadsMatchTheData)
{
    std::vector<Block> blocks;
    // Blocks 0, 3, 6 and 9 are LZMA, with 0 and 6 streamed, and the rest are LZ4. Twelve times
    // 25000 bytes is exactly the default 300000.
    for (int i = 0; i < 12; ++i)
        blocks.push_back(Block(i % 3 == 0 ? kLzma : kLz4, i % 6 == 0, true, 25000));
    OpenWith(blocks);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(uint32_t(t) + 1);
                for (int i = 0; i < 150; ++i)
                {
                    const uint64_t position = random() % stream.size();
                    // Up to 40000 bytes can touch three blocks: starting at 24999, a read ends in
                    // the block that begins at 50000. Near the end of the stream the size is
                    // clipped, so a full count is expected each time.
                    const uint64_t size = std::min<uint64_t>(random() % 40000 + 1, stream.size() - position);
                    Bytes out(size);
                    uint64_t got = 0;
                    if (!reader->Read(position, size, out.data(), got) || got != size ||
                        !std::equal(out.begin(), out.end(), stream.begin() + position))
                        mismatches.fetch_add(1);
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Uneven acquire and release on any path, including reads across several blocks, would show up
    // here as a count other than 0.
    for (const ArchiveBlockCacheSlot* s : reader->GetCacheSlots())
    {
        EXPECT_EQ(s->useCount.load(), 0);
        EXPECT_EQ(s->busy.load(), 0);
    }
}

TEST_F(BlockCache, StreamedBlockOnSeveralThreadsUsesSeparateSlots)
{
    // A streamed slot stands at one position in the block, so threads at different offsets cannot
    // share it while they read.
    OpenWith({Block(kLzma, true)});
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = ReadBlockBytes(0, uint64_t(t) * 20000, 200000); });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[t], Expected(uint64_t(t) * 20000, 200000));
    // An upper bound, because a thread that starts late may take over a slot that has become idle.
    EXPECT_LE(reader->GetCacheSlots().size(), 4u);
}

TEST_F(BlockCache, LastCloseDropsTheCache)
{
    OpenWith({Block(kLz4)});
    // Opening the archive already left the file open once, so this is the second open and two
    // closes are needed to balance them.
    ASSERT_TRUE(reader->OpenFile());
    EXPECT_EQ(ReadBlockBytes(0, 0, 10), Expected(0, 10));
    reader->CloseFile();
    // One open remains, so the decoded block stays cached.
    EXPECT_EQ(reader->GetCacheSlots().size(), 1u);
    reader->CloseFile();
    EXPECT_TRUE(reader->GetCacheSlots().empty());
    // Reopened, it reads again.
    ASSERT_TRUE(reader->OpenFile());
    // The cache is empty by now, so the block has to be read from the file and decoded anew.
    EXPECT_EQ(ReadBlockBytes(0, 100, 10), Expected(100, 10));
    reader->CloseFile();
}
} // namespace
