/*
 * Builds archives in memory in several container layouts, opens them through the reader and
 * compares the decoded bytes with the source nodes. The tests also patch or cut the built bytes to
 * pin how damage is answered: Open gives 0 on success, -1 for a header that is refused and 1 for
 * one that ends early or does not add up. Several tests patch fixed offsets, so they depend on the
 * header layout that the builder writes.
 */
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
// The nodes lie back to back in the data, 0 to 200000 and 200000 to 300000. The number 300000 in
// the tests below is this total.
std::vector<Node> TwoNodes()
{
    return {Node{"CAB-one", PatternBytes(200000, 1), 0x4}, Node{"CAB-one.blob", PatternBytes(100000, 2), 0}};
}

// One combination of block and blocks-info settings. Block data and blocks info are compressed
// independently, so the two compression fields may differ.
struct LayoutCase
{
    const char* name;
    uint32_t blockCompression;
    bool streamed;
    uint32_t infoCompression;
    bool infoAtEnd;
    uint32_t version;
};

class KavelFSLayouts : public ArchiveTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(KavelFSLayouts, NodesReadBackAcrossBlocks)
{
    const LayoutCase c = GetParam();
    const std::vector<Node> nodes = TwoNodes();
    const Bytes stream = DataStream(nodes);
    std::vector<Block> blocks(3);
    for (Block& b : blocks)
    {
        b.compression = c.blockCompression;
        b.streamed = c.streamed;
        // Three blocks of 131072 would hold 393216 bytes, but the data ends at 300000, so the last
        // one carries 37856. The check on the final uncompressed offset pins this.
        b.size = 131072;
    }
    KavelFSOptions options;
    options.blocksInfoCompression = c.infoCompression;
    options.blocksInfoAtEnd = c.infoAtEnd;
    options.version = c.version;
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "a.kavel", BuildKavelFS(nodes, blocks, options)), 0);
    ASSERT_TRUE(reader->IsDirectoryRead());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_EQ(reader->GetNodes()[1].path, "CAB-one.blob");
    EXPECT_EQ(reader->GetNodes()[1].offset, 200000u);
    EXPECT_EQ(reader->GetUncompressedOffsets().back(), stream.size());
    // A streamed flag on raw blocks does not count, which the RawStreamed case covers.
    EXPECT_EQ(reader->HasStreamedCompressedBlocks(), c.streamed && c.blockCompression != kRaw);

    // Whole stream, then a read from inside block 0 to inside block 1.
    EXPECT_EQ(ReadAll(*reader, 0, stream.size()), stream);
    // Block 0 ends at 131072, so this read takes 72 bytes from it and 128 from block 1.
    EXPECT_EQ(ReadAll(*reader, 131000, 200), Bytes(stream.begin() + 131000, stream.begin() + 131200));
    // Backwards again (a streamed block restarts from its start).
    EXPECT_EQ(ReadAll(*reader, 10, 100), Bytes(stream.begin() + 10, stream.begin() + 110));
    reader->CloseFile();
}

// Version 0 and version 3 headers must be readable as well as version 6; HeaderErrors shows that 7
// is refused. The names become test name suffixes, which GoogleTest requires to be unique and free
// of punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, KavelFSLayouts,
                         ::testing::Values(LayoutCase{"Raw", kRaw, false, kRaw, false, 6},
                                           LayoutCase{"Lz4", kLz4, false, kLz4, false, 6},
                                           LayoutCase{"Lz4HC", kLz4HC, false, kLzma, true, 6},
                                           LayoutCase{"Lzma", kLzma, false, kLz4HC, false, 6},
                                           LayoutCase{"LzmaStreamed", kLzma, true, kRaw, true, 6},
                                           LayoutCase{"RawStreamed", kRaw, true, kLz4, false, 3},
                                           LayoutCase{"OldVersion", kLz4, false, kRaw, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveTest, LzmaBlocksWithAndWithoutEndMark)
{
    const std::vector<Node> nodes = TwoNodes();
    for (bool streamed : {false, true})
    {
        std::vector<Block> blocks(2);
        // One block with an end mark is followed by one without, so the decoder must stop
        // correctly both on the mark and on the stated size. Size 0 on the last block means the
        // remaining 150000 bytes.
        blocks[0] = Block(kLzma, streamed, true, 150000);
        blocks[1] = Block(kLzma, streamed, false, 0);
        ReaderPtr reader;
        ASSERT_EQ(Open(reader, "m.kavel", BuildKavelFS(nodes, blocks, {})), 0);
        EXPECT_EQ(ReadAll(*reader, 0, 300000), DataStream(nodes)) << streamed;
        reader->CloseFile();
    }
}

TEST_F(ArchiveTest, HeaderErrors)
{
    ConsoleCapture console;
    const std::vector<Node> nodes = TwoNodes();
    const std::vector<Block> blocks(1, Block(kLz4, false, true, 0));

    KavelFSOptions v7;
    v7.version = 7;
    ReaderPtr reader;
    EXPECT_EQ(Open(reader, "v7", BuildKavelFS(nodes, blocks, v7)), -1);
    EXPECT_TRUE(console.Contains("Unable to read header from archive file: " + (folder / "v7")));

    EXPECT_EQ(Open(reader, "junk", Bytes{'n', 'o', 'p', 'e', 0, 1, 2, 3}), -1);
    EXPECT_TRUE(console.Contains("Unable to read header from archive file: " + (folder / "junk")));

    // A file that cannot be opened gives the same -1 as a bad header, but a different message.
    reader = NewReader();
    EXPECT_EQ(reader->Initialize((folder / "missing").c_str()), -1);
    EXPECT_TRUE(console.Contains("Unable to open archive file: " + (folder / "missing")));

    // Uncompressed blocks-info size below the compressed one: the two size
    // fields sit right before the flags word.
    Bytes sizes = BuildKavelFS(nodes, blocks, {});
    // Bytes 34 to 37 hold the compressed size and 38 to 41 the uncompressed one, both big-endian;
    // the flags word follows and ends the header at 46.
    const size_t at = 34;
    const uint8_t compressedTwoUncompressedOne[8] = {0, 0, 0, 2, 0, 0, 0, 1};
    std::copy(compressedTwoUncompressedOne, compressedTwoUncompressedOne + 8, sizes.begin() + at);
    EXPECT_EQ(Open(reader, "sizes", sizes), -1);

    // Unknown blocks-info compression.
    KavelFSOptions unknown;
    unknown.blocksInfoCompression = 9;
    EXPECT_EQ(Open(reader, "unknown", BuildKavelFS(nodes, blocks, unknown)), -1);
}

// Sizes stated by a header are held to what the stored bytes can decode to
// before anything is allocated for them.
TEST_F(ArchiveTest, SizesTheStoredBytesCannotProduceAreRefused)
{
    const std::vector<Node> nodes = TwoNodes();
    // Writes big-endian, the byte order of the header fields: 0xFFFFFF00 is stored as FF FF FF 00.
    const auto setU32 = [](Bytes& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
    };
    ReaderPtr reader;

    // An LZMA blocks info that claims almost 4 GiB.
    KavelFSOptions lzmaInfo;
    lzmaInfo.blocksInfoCompression = kLzma;
    Bytes hugeInfo = BuildKavelFS(nodes, {Block(kLz4, false, true, 0)}, lzmaInfo);
    // Offset 38 is the uncompressed size of the blocks info. The stored bytes are untouched, so
    // the claim is the only thing wrong.
    setU32(hugeInfo, 38, 0xFFFFFF00u);
    EXPECT_EQ(Open(reader, "info", hugeInfo), -1);

    // A streamed LZMA block whose stated size its stored bytes cannot reach:
    // the first block's entry follows the header, a hash and the count.
    for (const uint32_t stated : {0xFFFFFF00u, 0x7FFFFFFFu})
    {
        Bytes hugeBlock = BuildKavelFS({Node{"small", PatternBytes(2000, 1), 0x4}}, {Block(kLzma, true, true, 0)}, {});
        // The header takes 46 bytes, the hash 16 and the count 4, so the first entry starts at 66
        // with the block's uncompressed size.
        setU32(hugeBlock, 46 + 16 + 4, stated);
        // Opening still succeeds, since the block's size is held against its stored bytes only
        // when the block is read.
        ASSERT_EQ(Open(reader, "block", hugeBlock), 0);
        // Set to true beforehand so that the false expected below must come from the read.
        bool ok = true;
        ReadAll(*reader, 0, 1000, &ok);
        EXPECT_FALSE(ok) << stated;
        reader->CloseFile();
    }
}

TEST_F(ArchiveTest, TruncatedHeadersAnswerOne)
{
    const std::vector<Node> nodes = TwoNodes();
    const std::vector<Block> blocks(1, Block(kLz4, false, true, 0));
    ReaderPtr reader;

    // Blocks info at the end of an archive that claims size 0.
    KavelFSOptions atEnd;
    atEnd.blocksInfoAtEnd = true;
    Bytes zeroSize = BuildKavelFS(nodes, blocks, atEnd);
    // Bytes 26 to 33 are the 64-bit archive size, just before the two blocks-info sizes.
    std::fill(zeroSize.begin() + 26, zeroSize.begin() + 34, 0);
    EXPECT_EQ(Open(reader, "zero", zeroSize), 1);

    // A blocks info that decodes to one byte fewer than stated.
    KavelFSOptions lz4Info;
    lz4Info.blocksInfoCompression = kLz4;
    Bytes shortInfo = BuildKavelFS(nodes, blocks, lz4Info);
    const size_t uncompressedAt = 38;
    uint32_t stated = uint32_t(shortInfo[uncompressedAt]) << 24 | shortInfo[uncompressedAt + 1] << 16 |
                      shortInfo[uncompressedAt + 2] << 8 | shortInfo[uncompressedAt + 3];
    // The stored bytes stay valid LZ4; only the stated length is off by one. That answers 1,
    // unlike the impossible sizes above, which answer -1.
    stated += 1;
    for (int i = 0; i < 4; ++i)
        shortInfo[uncompressedAt + i] = uint8_t(stated >> (24 - 8 * i));
    EXPECT_EQ(Open(reader, "short", shortInfo), 1);

    // Cut anywhere inside the header.
    const Bytes whole = BuildKavelFS(nodes, blocks, {});
    // The cuts range from inside the signature (4) through the middle of the archive size (30) to
    // one byte short of the 46-byte header (45).
    for (size_t cut : {4, 10, 30, 45})
        EXPECT_EQ(Open(reader, "cut", Bytes(whole.begin(), whole.begin() + cut)), 1) << cut;
}

TEST_F(ArchiveTest, NoDirectoryFlagGivesEmptyDirectory)
{
    KavelFSOptions options;
    options.directoryInBlocksInfo = false;
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "nodir", BuildKavelFS(TwoNodes(), {Block()}, options)), 0);
    // A missing directory counts as read and empty, so callers do not wait for one to appear. The
    // block table is still there, and its last offset gives the full 300000.
    EXPECT_TRUE(reader->IsDirectoryRead());
    EXPECT_TRUE(reader->GetNodes().empty());
    EXPECT_EQ(reader->GetUncompressedOffsets().back(), 300000u);
}

TEST_F(ArchiveTest, DefaultHeaderIsFortySixBytesAndWebSixIsFortySeven)
{
    // With no blocks info and no blocks, the data starts right after the header.
    const std::vector<Node> none;
    const std::vector<Block> noBlocks;
    KavelFSOptions options;
    options.directoryInBlocksInfo = false;
    ReaderPtr reader;
    const Bytes fs = BuildKavelFS(none, noBlocks, options);
    ASSERT_EQ(Open(reader, "fs", fs), 0);
    // The builder still stores a small blocks info here, so its compressed size is added to the
    // header length.
    EXPECT_EQ(reader->GetDataOffset(), 46u + reader->GetHeader().compressedBlocksInfoSize);

    options.signature = "KavelWeb";
    ASSERT_EQ(Open(reader, "web6", BuildKavelFS(none, noBlocks, options)), 0);
    // The reader reports KavelFS for this layout. The header is one byte longer because the stored
    // name is, so the data offset must come from the stored signature and not from the reported
    // one.
    EXPECT_EQ(reader->GetHeader().signature, "KavelFS");
    EXPECT_EQ(reader->GetDataOffset(), 47u + reader->GetHeader().compressedBlocksInfoSize);
}

TEST_F(ArchiveTest, KavelWebVersionSixReadsItsBlocksUnshifted)
{
    const std::vector<Node> nodes = TwoNodes();
    KavelFSOptions options;
    options.signature = "KavelWeb";
    // The blocks info and the data both follow the 47-byte header. An offset worked out from the
    // shorter name would be one byte early and spoil raw and LZ4 blocks info alike.
    for (uint32_t info : {kRaw, kLz4})
    {
        options.blocksInfoCompression = info;
        ReaderPtr reader;
        ASSERT_EQ(Open(reader, "web6", BuildKavelFS(nodes, {Block(kLz4, false, true, 100000), Block()}, options)), 0);
        EXPECT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(ReadAll(*reader, 0, 300000), DataStream(nodes));
    }
}

TEST_F(ArchiveTest, KavelRawDirectoryAndFlags)
{
    struct Case
    {
        const char* path;
        uint32_t flags;
    };
    // The expected flag follows from the path: 0x4 for a last path component with no extension, an
    // empty one, "assets" or "sharedAssets". The match is case-sensitive, so x.Assets gets 0, and
    // the dot in dir.v1 does not count because it belongs to a directory.
    const Case cases[] = {{"level0", 0x4},      {"a/b.assets", 0x4}, {"sharedassets0.sharedAssets", 0x4},
                          {"dir.v1/name", 0x4}, {"x.blob", 0},       {"x.Assets", 0},
                          {"mainData.", 0x4}};
    std::vector<Node> nodes;
    // Flags are given as 0, so a 0x4 read back was worked out by the reader. The index as seed
    // gives the nodes different bytes, which exposes a wrong offset.
    for (const Case& c : cases)
        nodes.push_back(Node{c.path, PatternBytes(1000, uint32_t(nodes.size())), 0});
    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        ReaderPtr reader;
        ASSERT_EQ(Open(reader, "raw", BuildKavelRawOrWeb(nodes, false, version)), 0) << version;
        ASSERT_TRUE(reader->IsDirectoryRead());
        ASSERT_EQ(reader->GetNodes().size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const ArchiveNode& n = reader->GetNodes()[i];
            EXPECT_EQ(n.path, cases[i].path);
            EXPECT_EQ(n.flags, cases[i].flags) << n.path;
            EXPECT_EQ(ReadAll(*reader, n.offset, n.size), nodes[i].data) << n.path;
        }
    }
}

TEST_F(ArchiveTest, KavelWebDirectoryAppearsAfterTheFirstRead)
{
    const std::vector<Node> nodes = TwoNodes();
    for (uint32_t version : {3u, 5u})
    {
        ReaderPtr reader;
        ASSERT_EQ(Open(reader, "web", BuildKavelRawOrWeb(nodes, true, version)), 0);
        // In this layout the directory lies inside the compressed data, so opening cannot know the
        // nodes yet.
        EXPECT_FALSE(reader->IsDirectoryRead());
        EXPECT_TRUE(reader->GetNodes().empty());
        // A read that does not cover the whole directory leaves it unknown.
        EXPECT_EQ(ReadAll(*reader, 0, 6).size(), 6u);
        EXPECT_FALSE(reader->IsDirectoryRead());
        // Reading on to byte 106 passes the end of the directory, and the nodes appear as a side
        // effect of that read.
        EXPECT_EQ(ReadAll(*reader, 6, 100).size(), 100u);
        ASSERT_TRUE(reader->IsDirectoryRead());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        const ArchiveNode& second = reader->GetNodes()[1];
        // The offset must be taken from the reader, because the directory comes before the nodes
        // in the same stream.
        EXPECT_EQ(ReadAll(*reader, second.offset, second.size), nodes[1].data);
    }
}

TEST_F(ArchiveTest, KavelArchiveLayout)
{
    const std::vector<Node> nodes = TwoNodes();
    // The blocks cover 120000, 120000 and the remaining 60000 bytes, so one read over the whole
    // range passes through LZ4, streamed LZMA and raw data.
    std::vector<Block> blocks{Block(kLz4, false, true, 120000), Block(kLzma, true, true, 120000),
                              Block(kRaw, false, true, 0)};
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "old", BuildKavelArchive(nodes, blocks)), 0);
    EXPECT_EQ(reader->GetHeader().flags, 0x40u);
    ASSERT_EQ(reader->GetBlocks().size(), 3u);
    // Block 1 was built as streamed LZMA, and its single flags value carries both facts.
    EXPECT_EQ(reader->GetBlocks()[1].flags, 0x41);
    EXPECT_EQ(ReadAll(*reader, 0, 300000), DataStream(nodes));

    // A block count of 0xFFFFFFFF is refused instead of wrapping.
    Bytes huge = BuildKavelArchive(nodes, {}); // ends with its block count
    const size_t countAt = huge.size() - 4;
    // The four bytes are equal, so the patch does not depend on byte order.
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = huge[countAt + 3] = 0xff;
    EXPECT_EQ(Open(reader, "huge", huge), 1);
}

TEST_F(ArchiveTest, WholeBlockReadsGiveWhatReadsThroughTheCacheGive)
{
    const std::vector<Node> nodes = TwoNodes();
    const Bytes stream = DataStream(nodes);
    const std::vector<Block> blocks = {Block(kLz4, false, true, 131072), Block(kLz4, false, true, 131072), Block(kLz4)};
    const auto slice = [&](size_t at, size_t size) { return Bytes(stream.begin() + at, stream.begin() + at + size); };
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "whole", BuildKavelFS(nodes, blocks, {})), 0);
    // Block 1 whole while no slot holds it, then a piece (through a slot),
    // then whole again (from that slot); then a range whose middle block is
    // read whole.
    EXPECT_EQ(ReadAll(*reader, 131072, 131072), slice(131072, 131072));
    EXPECT_EQ(ReadAll(*reader, 132072, 5000), slice(132072, 5000));
    EXPECT_EQ(ReadAll(*reader, 131072, 131072), slice(131072, 131072));
    // Takes the last 31072 bytes of block 0, the whole of block 1 and the 37856 bytes of block 2:
    // 200000 in total.
    EXPECT_EQ(ReadAll(*reader, 100000, 200000), slice(100000, 200000));
    reader->CloseFile();

    // The last block's stored bytes cut short: read whole or in part, it
    // stops without bytes and without failing.
    Bytes truncated = BuildKavelFS(nodes, blocks, {});
    // The blocks info sits before the data by default, so cutting the tail damages only the last
    // block and opening still works.
    truncated.resize(truncated.size() - 100);
    ASSERT_EQ(Open(reader, "short", truncated), 0);
    // Block 2 starts at 262144. The first read covers it whole and the second starts 10 bytes in,
    // so both the direct path and the path through a slot are tried.
    for (const uint64_t at : {uint64_t(262144), uint64_t(262154)})
    {
        bool ok = false;
        EXPECT_TRUE(ReadAll(*reader, at, stream.size() - at, &ok).empty()) << at;
        EXPECT_TRUE(ok) << at;
    }
    // The damaged last block does not affect reads of block 0.
    EXPECT_EQ(ReadAll(*reader, 0, 1000), slice(0, 1000));
    reader->CloseFile();
}

TEST_F(ArchiveTest, ReadBoundaries)
{
    const std::vector<Node> nodes = TwoNodes();
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "b", BuildKavelFS(nodes, {Block(kLz4, false, true, 150000), Block(kLz4)}, {})), 0);
    bool ok = true;
    // Starting exactly at the end is a failure for the reader when bytes are asked for, whereas
    // ArchiveReadFile::ReadAt at the end of a node succeeds with none.
    EXPECT_TRUE(ReadAll(*reader, 300000, 1, &ok).empty());
    EXPECT_FALSE(ok);
    // A read of zero bytes succeeds and sets the flag back to true after the failure above.
    EXPECT_TRUE(ReadAll(*reader, 123, 0, &ok).empty());
    EXPECT_TRUE(ok);
    // A read past the end delivers up to the end.
    EXPECT_EQ(ReadAll(*reader, 299990, 100, &ok).size(), 10u);
    EXPECT_TRUE(ok);
    // Still usable after a failed read.
    EXPECT_EQ(ReadAll(*reader, 0, 5).size(), 5u);
}
} // namespace
