/*
 * Writes archives in several layouts and checks them from both sides: the writer's own header and
 * block list against the bytes on disk, then a fresh reader against the original data. The calls
 * follow the order the writer expects, namely create, begin a block, add data, end it, add nodes
 * and finalize. Other tests break that order, add clashing nodes or change the file from outside,
 * and check both the refusal and the logged message. The CRC helper used for comparison is itself
 * checked against a known value.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Tests/ArchiveOutputTestSupport.h"

#include <cstdio>

using namespace archivetest;
using namespace archiveoutputtest;

namespace
{
// Needs four readable bytes from the given index; the bytes 0, 0, 0, 0x40 give 64.
uint32_t WriterTestBigEndian32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

struct WriterLayoutCase
{
    const char* name;
    bool blocksInfoInFront;
    bool streamed;
    uint32_t compression;
    // Matters to the chunked rows only; the streamed rows leave it 0.
    uint32_t chunkSize;
    std::vector<uint32_t> pieces; // AddData sizes, repeated until the data is used up
};

class ArchiveWriterLayouts : public ArchiveTest, public ::testing::WithParamInterface<WriterLayoutCase>
{
};

TEST_P(ArchiveWriterLayouts, WritesAnArchiveTheReaderOpens)
{
    const WriterLayoutCase c = GetParam();
    // The data adds up to 150000 + 70000 = 220000 bytes. The folder entry contributes none, which
    // covers nodes without content.
    const std::vector<Node> nodes = {Node{"CAB-a", PatternBytes(150000, 3), 0x4},
                                     Node{"CAB-a.blob", NoiseBytes(70000, 4), 0},
                                     Node{"folder", {}, 0x1}};
    const Bytes stream = DataStream(nodes);
    const std::string path = folder / "out.kavel";

    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), c.blocksInfoInFront));
    ASSERT_TRUE(c.streamed ? writer.BeginStreamedBlock(c.compression, 1)
                           : writer.BeginChunkedBlock(c.compression, 1, c.chunkSize));
    size_t done = 0;
    // Piece sizes repeat in turn and the last is clipped to what is left: {7, 131072} feeds 7,
    // 131072, 7 and then 88914 bytes.
    for (size_t i = 0; done < stream.size(); ++i)
    {
        const size_t piece = std::min<size_t>(c.pieces[i % c.pieces.size()], stream.size() - done);
        ASSERT_TRUE(writer.AddData(stream.data() + done, uint32_t(piece)));
        done += piece;
    }
    ASSERT_TRUE(writer.EndBlock());
    // Node offsets count in the uncompressed stream, not in the file, so they are a running sum:
    // 0, 150000 and 220000.
    uint64_t offset = 0;
    for (const Node& n : nodes)
    {
        ASSERT_TRUE(writer.AddNode(n.path.c_str(), n.flags, offset, n.data.size()));
        offset += n.data.size();
    }
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finalize(crc));
    // The checksum covers the uncompressed data, so the expected value is the same for every
    // layout.
    EXPECT_EQ(crc, ReferenceCrc32(stream));

    // Header: the defaults, the raw blocks info flags, and a size that is the
    // file's length.
    const Bytes file = FileBytes(path);
    const ArchiveStorageHeader& header = writer.GetHeader();
    const uint64_t headerLength = ArchiveStorageWriter::GetHeaderLength(header);
    EXPECT_EQ(header.signature, "KavelFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_EQ(header.playerVersion, "5.x.x");
    EXPECT_EQ(header.engineVersion, "5.4.1f1");
    // The two values differ in bit 0x80, which is set when the blocks info lies behind the data.
    EXPECT_EQ(header.flags, c.blocksInfoInFront ? 0x40u : 0xC0u);
    EXPECT_EQ(header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize);
    uint64_t stored = 0;
    for (const ArchiveStorageBlock& b : writer.GetBlocks())
        stored += b.compressedSize;
    EXPECT_EQ(header.size, file.size());
    // Header, blocks info and stored blocks fill the file without padding, in whichever order the
    // layout puts them.
    EXPECT_EQ(file.size(), stored + headerLength + header.compressedBlocksInfoSize);
    ASSERT_GE(file.size(), headerLength);
    // The seven letters are followed by a zero byte, which makes eight.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes({'K', 'a', 'v', 'e', 'l', 'F', 'S', 0}));
    // The flags are the last four bytes of the header, stored big-endian.
    EXPECT_EQ(WriterTestBigEndian32(file, headerLength - 4), header.flags);
    EXPECT_FALSE(FileExists((path + ".tmp").c_str()));

    // Every chunk is a block of its own, and all of it reads back.
    if (c.streamed)
    {
        // A streamed block stays a single block however the data was cut up. Chunked rows round up
        // instead: 220000 bytes give 4 blocks of at most 65536, or 5 of at most 50000.
        ASSERT_EQ(writer.GetBlocks().size(), 1u);
        EXPECT_EQ(writer.GetBlocks()[0].flags, 0x40u);
    }
    else
        EXPECT_EQ(writer.GetBlocks().size(), (stream.size() + c.chunkSize - 1) / c.chunkSize);
    ReaderPtr reader = NewReader();
    ASSERT_EQ(reader->Initialize(path.c_str()), 0);
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const ArchiveNode& n = reader->GetNodes()[i];
        EXPECT_EQ(n.path, nodes[i].path);
        EXPECT_EQ(n.flags, nodes[i].flags);
        // The folder node has size 0 and starts at the very end of the stream, so there is nothing
        // to read for it.
        if (n.size > 0)
        {
            EXPECT_EQ(ReadAll(*reader, n.offset, n.size), nodes[i].data) << n.path;
        }
    }
    reader->CloseFile();
}

// The piece sizes are equal to the chunk size, smaller, or larger, so chunk borders fall both
// between and inside AddData calls. The 300000 of the last row exceeds the stream and sends it in
// one call.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveWriterLayouts,
    ::testing::Values(WriterLayoutCase{"Lz4AtEnd", false, false, kCompressionLz4, 65536, {65536}},
                      WriterLayoutCase{"Lz4InFront", true, false, kCompressionLz4, 65536, {1000, 65536, 70001}},
                      WriterLayoutCase{"RawChunks", false, false, kCompressionNone, 50000, {7, 131072}},
                      WriterLayoutCase{"StreamedRaw", false, true, kCompressionNone, 0, {4096, 99999}},
                      WriterLayoutCase{"StreamedRawInFront", true, true, kCompressionNone, 0, {300000}}),
    [](const ::testing::TestParamInfo<WriterLayoutCase>& info) { return std::string(info.param.name); });

TEST_F(ArchiveTest, WriterStoresOnlyChunksThatShrinkAsCompressed)
{
    const std::string path = folder / "mixed.kavel";
    // Each buffer is exactly one chunk, so the choice between compressed and raw is made once for
    // each of them.
    const Bytes compressible = PatternBytes(65536, 9);
    const Bytes noise = NoiseBytes(65536, 10);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 1, 65536));
    ASSERT_TRUE(writer.AddData(compressible.data(), uint32_t(compressible.size())));
    ASSERT_TRUE(writer.AddData(noise.data(), uint32_t(noise.size())));
    // EndBlock is not called first; adding a node and finalizing must work regardless.
    ASSERT_TRUE(writer.AddNode("a", 0x4, 0, 131072));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finalize(crc));

    const std::vector<ArchiveStorageBlock>& blocks = writer.GetBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].flags, kCompressionLz4);
    EXPECT_LT(blocks[0].compressedSize, 65536u);
    // Noise does not shrink under LZ4, so the chunk keeps its raw bytes and is flagged
    // uncompressed. The flag is set for each block, not for the archive, and the reader has to
    // switch between the two.
    EXPECT_EQ(blocks[1].flags, kCompressionNone);
    EXPECT_EQ(blocks[1].compressedSize, 65536u);

    ReaderPtr reader = NewReader();
    ASSERT_EQ(reader->Initialize(path.c_str()), 0);
    Bytes both = compressible;
    both.insert(both.end(), noise.begin(), noise.end());
    EXPECT_EQ(ReadAll(*reader, 0, both.size()), both);
    reader->CloseFile();
}

TEST_F(ArchiveTest, WriterRefusesDataOutsideABlockAndNodesThatClash)
{
    LogCapture log;
    const std::string path = folder / "nodes.kavel";
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    // The file is created but no block has been begun, so both adding data and ending a block must
    // be refused.
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive '" + path + "'!",
                             kConsoleError));
    EXPECT_FALSE(writer.EndBlock());
    // A chunk size of 0 could never fill a chunk.
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionNone, 1, 0));
    // A type without a compressor cannot be written.
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLz4HC, 1, 65536));

    struct NodeCase
    {
        const char* path;
        uint64_t offset;
        uint64_t size;
        bool accepted;
        const char* message;
    };
    // The rows build on each other in one writer. Ranges exclude their end: a covers bytes 0 to 9
    // and b covers 10 to 19, so d at 19 shares one byte with b, while the empty e at 20 touches
    // nothing.
    const NodeCase cases[] = {
        {"a", 0, 10, true, nullptr},
        {"b", 10, 10, true, nullptr}, // touches a: fine
        {"a", 100, 1, false, "Node 'a' already exists in the archive"},
        {"c", 5, 1, false, "Node 'c' overlaps with existing node 'a' in the archive"},
        {"d", 19, 5, false, "Node 'd' overlaps with existing node 'b' in the archive"},
        {"e", 20, 0, true, nullptr},
        {"c", 30, 1, false, "Node 'c' already exists in the archive"}, // the refused name stays taken
    };
    for (const NodeCase& c : cases)
    {
        // Cleared for each row, so that a message from an earlier row cannot satisfy this one.
        log.clear();
        EXPECT_EQ(writer.AddNode(c.path, 0, c.offset, c.size), c.accepted) << c.path;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message, kConsoleError)) << c.message;
        }
    }
    // These are a, b and e. The refused c reserves its name without becoming a node.
    EXPECT_EQ(writer.GetNodes().size(), 3u);
}

TEST_F(ArchiveTest, WriterReportsFilesItCannotWriteOrThatGrewUnderIt)
{
    LogCapture log;
    ArchiveStorageWriter missingFolder;
    // The folder "none" does not exist, and Create reports that at once instead of making it.
    const std::string badPath = folder / "none/out.kavel";
    EXPECT_FALSE(missingFolder.Create(badPath.c_str(), false));
    EXPECT_TRUE(log.Contains("Unable to open archive file for writing: '" + badPath + "'", kConsoleError));

    // Someone else appends to the file: the size check catches it.
    const std::string path = folder / "grown.kavel";
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 1, 1024));
    const Bytes data = PatternBytes(1024, 2);
    ASSERT_TRUE(writer.AddData(data.data(), 1024));
    ASSERT_TRUE(writer.EndBlock());
    ASSERT_TRUE(writer.AddNode("a", 0, 0, 1024));
    {
        // Append mode adds the junk behind whatever is on disk, while the writer has yet to
        // finalize the file.
        FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        const Bytes junk(100000, 0xEE);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    uint32_t crc = 0;
    log.clear();
    EXPECT_FALSE(writer.Finalize(crc));
    EXPECT_TRUE(log.Contains("Mismatching archive size: '" + path + "'. Expected ", kConsoleError));
}

TEST(ArchiveWriterReferenceCrc, MatchesTheStandardCheckValue)
{
    // The nine digits are the customary check input for CRC-32. Testing the helper against its
    // published result keeps the layout tests from relying on an unproven reference.
    const Bytes text = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ReferenceCrc32(text), 0xCBF43926u);
}
} // namespace
