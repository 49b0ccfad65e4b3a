/*
 * Tests the converter that takes an archive in pieces and writes it out again, either as an
 * identical copy or recompressed into chunks. The listener opens the output from the header
 * callback, ConverterTestFeed pushes the bytes, and Finish then reports success and the CRC. The
 * parameterized suite crosses source layouts with piece sizes and both threading modes, while the
 * later tests cover refusals, signature detection, size estimates and feeders that run ahead of
 * the worker. In threaded runs the callbacks happen while the test thread is still feeding, so the
 * shared counters are atomic.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/Tests/ArchiveOutputTestSupport.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace archivetest;
using namespace archiveoutputtest;

namespace
{
// Opens the output when the header is known, as the streamed bundle load does.
class ConverterTestListener : public IArchiveStorageConverterListener
{
public:
    std::string outputPath;
    uint32_t target = kCompressionLz4;
    uint32_t chunkSize = 131072;
    bool answerHeader = true;
    bool answerDirectory = true;
    // Runs inside the header callback after the call is counted but before the output is opened,
    // so a test can hold the converter at that point.
    std::function<void()> beforeHeaderAnswer;
    std::atomic<int> headerCalls{0};
    std::atomic<int> directoryCalls{0};

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        headerCalls.fetch_add(1);
        if (beforeHeaderAnswer)
            beforeHeaderAnswer();
        // A refusal short-circuits, so no output is opened; otherwise the result of opening
        // becomes the answer. A path that cannot be written therefore fails the conversion just as
        // a refusal does.
        return answerHeader && converter.OpenOutputArchive(outputPath.c_str(), target, chunkSize);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        directoryCalls.fetch_add(1);
        return answerDirectory;
    }
};

// The results of feeding all bytes in pieces of one size. With a header
// count, feeding stops once after 64 KiB until the header was seen, so that a
// threaded converter works while the rest arrives.
std::vector<int> ConverterTestFeed(ArchiveStorageConverter& converter, const Bytes& bytes, size_t piece,
                                   const std::atomic<int>* headerCalls = nullptr)
{
    std::vector<int> results;
    // The last piece is whatever remains. A piece size above the input's length, such as 1 << 30,
    // gives a single call with everything in it.
    for (size_t done = 0; done < bytes.size(); done += piece)
    {
        results.push_back(converter.ProcessData(bytes.data() + done, std::min(piece, bytes.size() - done)));
        // With pieces of 1000 the pause comes after the 66th, at 66000 bytes; with 65543 it comes
        // after the first. The wait ends only if the bytes fed so far are enough for the header
        // callback, otherwise it spins forever.
        if (headerCalls != nullptr && done + piece >= 65536)
        {
            while (headerCalls->load() == 0)
                std::this_thread::yield();
            // Clearing the pointer makes this a single pause; the remaining pieces go in without
            // waiting.
            headerCalls = nullptr;
        }
    }
    return results;
}

// Two files of 200000 and 120000 bytes, 320000 in all. With 128 KiB blocks the boundaries fall
// inside the files, and the second block, from 131072 to 262144, holds the end of the first file
// and the start of the second.
std::vector<Node> ConverterTestNodes()
{
    return {Node{"CAB-stream", PatternBytes(200000, 5), 0x4}, Node{"CAB-stream.blob", PatternBytes(120000, 6), 0}};
}

// Each block but the last is given 131072 bytes; the last gets 0, which leaves its length to the
// archive builder. For 320000 bytes in three blocks that leaves 320000 - 262144 = 57856 bytes.
std::vector<Block> ConverterTestBlocks(uint32_t compression, bool streamed, size_t count)
{
    std::vector<Block> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.emplace_back(compression, streamed, true, i + 1 < count ? 131072u : 0u);
    return blocks;
}

KavelFSOptions ConverterTestInfoAtEnd()
{
    KavelFSOptions options;
    options.blocksInfoAtEnd = true;
    options.blocksInfoCompression = kLz4;
    return options;
}

// One source layout and what converting it should give. When copied is set, the output must equal
// the input byte for byte; otherwise the data must come back unchanged from a newly laid out
// archive. headerAtEnd marks a source whose blocks info follows the data, so a feeder must not
// wait for the header callback partway through.
struct ConverterSourceCase
{
    const char* name;
    std::function<Bytes()> build;
    uint32_t target;
    bool copied;
    bool headerAtEnd = false;
};

// The same layout can appear with different targets, because whether it is copied depends on both:
// LZ4 blocks are copied for target 2 but rewritten for target 0, while raw blocks are copied for
// either. Each name becomes part of a test name, so it must be unique and use only letters, digits
// and underscores.
const ConverterSourceCase kConverterSources[] = {
    {"FSLz4", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3), {}); }, 2, true},
    {"FSLz4HCInfoAtEnd",
     [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4HC, false, 3), ConverterTestInfoAtEnd()); },
     2, true, true},
    {"FSRaw", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kRaw, false, 2), {}); }, 2, true},
    {"FSRawToRaw", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kRaw, false, 2), {}); }, 0,
     true},
    {"FSLzmaChunks", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLzma, false, 3), {}); }, 2,
     false},
    {"FSLzmaStreamed", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLzma, true, 1), {}); }, 2,
     false},
    {"FSLz4ToRaw", [] { return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3), {}); }, 0,
     false},
    {"Web", [] { return BuildKavelRawOrWeb(ConverterTestNodes(), true, 3); }, 2, false},
    {"WebToRaw", [] { return BuildKavelRawOrWeb(ConverterTestNodes(), true, 3); }, 0, false},
    {"Raw", [] { return BuildKavelRawOrWeb(ConverterTestNodes(), false, 3); }, 2, true},
    // Version 1 has no size field: the copy ends where the data does.
    {"RawVersion1", [] { return BuildKavelRawOrWeb(ConverterTestNodes(), false, 1); }, 2, true},
    {"Archive", [] { return BuildKavelArchive(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3)); }, 2, true},
    {"FSBehindWebSignature",
     [] {
         KavelFSOptions options;
         options.signature = "KavelWeb";
         return BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3), options);
     },
     2, true},
};

struct ConverterRunCase
{
    size_t source;
    size_t piece;
    bool threaded;
};

std::string ConverterRunText(const ConverterRunCase& run)
{
    return std::string(kConverterSources[run.source].name) + "_" + std::to_string(run.piece) +
           (run.threaded ? "_Threaded" : "");
}

std::string ConverterRunName(const ::testing::TestParamInfo<ConverterRunCase>& info)
{
    return ConverterRunText(info.param);
}

// Failures name the run, not its bytes.
void PrintTo(const ConverterRunCase& run, std::ostream* out)
{
    *out << ConverterRunText(run);
}

// Crosses 13 sources with 3 piece sizes and 2 threading modes, 78 runs in all. 1000 splits headers
// and blocks across many calls, 65543 is just over 64 KiB and so drifts against power-of-two
// boundaries, and 1 << 30 delivers the whole archive at once.
std::vector<ConverterRunCase> ConverterRunCases()
{
    std::vector<ConverterRunCase> cases;
    for (size_t s = 0; s < std::size(kConverterSources); ++s)
        for (size_t piece : {size_t(1000), size_t(65543), size_t(1) << 30})
            for (bool threaded : {false, true})
                cases.push_back({s, piece, threaded});
    return cases;
}

class ArchiveConverterRuns : public ArchiveTest, public ::testing::WithParamInterface<ConverterRunCase>
{
};

TEST_P(ArchiveConverterRuns, ConvertsEveryLayoutToACopyOrAChunkedArchive)
{
    const ConverterRunCase run = GetParam();
    const ConverterSourceCase& source = kConverterSources[run.source];
    const Bytes input = source.build();
    const std::vector<Node> nodes = ConverterTestNodes();
    const Bytes stream = DataStream(nodes);

    ConverterTestListener listener;
    listener.outputPath = folder / "out.kavel";
    listener.target = source.target;
    // Starts at a value other than the 0 expected for a copy, so that the later check shows Finish
    // really wrote it.
    uint32_t crc = 1;
    {
        ArchiveStorageConverter converter(&listener, run.threaded);
        EXPECT_EQ(converter.GetProgress(), 0.0f);
        // Without a worker the header callback runs inside ProcessData, so there is nothing to
        // wait for. With the blocks info at the end, the callback cannot be counted on after 64
        // KiB, and waiting could hang the feeder.
        const bool waitForHeader = run.threaded && !source.headerAtEnd;
        const std::vector<int> results =
            ConverterTestFeed(converter, input, run.piece, waitForHeader ? &listener.headerCalls : nullptr);
        for (int r : results)
        {
            // 1 means more input is needed, and only a converter without a thread may answer it. A
            // threaded one must answer 0 for each piece, since its parsing happens elsewhere.
            EXPECT_TRUE(r == 0 || (!run.threaded && r == 1)) << r;
        }
        if (!run.threaded)
        {
            // Once the last byte is in, an unthreaded converter must no longer be asking for more.
            EXPECT_EQ(results.back(), 0);
        }
        ASSERT_TRUE(converter.Finish(crc));
        EXPECT_EQ(converter.IsRecompressing(), !source.copied);
        EXPECT_EQ(converter.GetProgress(), 1.0f);
        ASSERT_NE(converter.GetDirectory(), nullptr);
        EXPECT_EQ(converter.GetDirectory()->size(), nodes.size());
    }
    // Exactly one call of each, however many pieces the archive came in: a header or directory
    // split across pieces must not be reported again when parsing resumes.
    EXPECT_EQ(listener.headerCalls.load(), 1);
    EXPECT_EQ(listener.directoryCalls.load(), 1);

    const Bytes output = FileBytes(listener.outputPath);
    if (source.copied)
    {
        // A copy reports a CRC of 0 rather than one computed over its data, and the bytes on disk
        // are the whole check, so the run ends here.
        EXPECT_EQ(crc, 0u);
        EXPECT_TRUE(output == input);
        return;
    }
    ReaderPtr reader = NewReader();
    ASSERT_EQ(reader->Initialize(listener.outputPath.c_str()), 0);
    const ArchiveStorageHeader& header = reader->GetHeader();
    EXPECT_EQ(header.signature, "KavelFS");
    EXPECT_EQ(header.flags, 0xC0u);
    EXPECT_EQ(header.size, output.size());
    for (const ArchiveStorageBlock& b : reader->GetBlocks())
    {
        if (source.target == kCompressionNone)
        {
            EXPECT_EQ(b.flags, kArchiveBlockStreamed);
        }
        else
        {
            // A block may be stored uncompressed even when the target is LZ4, so both flags are
            // accepted.
            EXPECT_TRUE(b.flags == kCompressionLz4 || b.flags == kCompressionNone) << b.flags;
        }
    }
    if (source.target != kCompressionNone)
    {
        // Rounds up to whole 128 KiB chunks: 320000 bytes give (320000 + 131071) / 131072 = 3.
        EXPECT_EQ(reader->GetBlocks().size(), (stream.size() + 131071) / 131072);
    }
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(reader->GetNodes()[i].path, nodes[i].path);
        // Reads through the new archive's own offsets, so a directory that points at the wrong
        // place fails here even when the blocks decode correctly.
        EXPECT_EQ(ReadAll(*reader, reader->GetNodes()[i].offset, reader->GetNodes()[i].size), nodes[i].data);
    }
    // The CRC covers the whole data stream (with an old layout's directory).
    const Bytes written = ReadAll(*reader, 0, reader->GetUncompressedOffsets().back());
    // The last uncompressed offset is the end of the final block, so it serves as the length of
    // the full stream.
    EXPECT_EQ(crc, ReferenceCrc32(written));
    reader->CloseFile();
}

INSTANTIATE_TEST_SUITE_P(Sources, ArchiveConverterRuns, ::testing::ValuesIn(ConverterRunCases()), ConverterRunName);

// Feeds single bytes to pin down the moment of decision. The first twelve must each answer 1
// whatever they contain; the thirteenth brings -1 for a wrong signature, or 1 again when the
// signature is good but the header is still incomplete. The size and directory getters must still
// answer 0 and null at that point.
TEST_F(ArchiveTest, ConverterWaitsForMoreThanTwelveBytesBeforeTheSignature)
{
    struct Case
    {
        const char* name;
        Bytes first12;
        uint8_t next;
        int answerAfterNext;
    };
    const Bytes archive = BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kRaw, false, 1), {});
    const Case cases[] = {
        {"NotAnArchive", Bytes(12, 'x'), 'x', -1},
        {"ShortSignature", Bytes({'K', 'a', 'v', 'e', 'l', 0, 0, 0, 0, 0, 0, 0}), 0, -1},
        {"ArchiveStart", Bytes(archive.begin(), archive.begin() + 12), archive[12], 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ConverterTestListener listener;
        listener.outputPath = folder / "unused.kavel";
        ArchiveStorageConverter converter(&listener, false);
        for (uint8_t byte : c.first12)
            EXPECT_EQ(converter.ProcessData(&byte, 1), 1) << c.name;
        EXPECT_EQ(converter.ProcessData(&c.next, 1), c.answerAfterNext) << c.name;
        EXPECT_EQ(converter.GetArchiveSize(), 0u);
        EXPECT_EQ(converter.GetExpectedOutputSize(), 0u);
        EXPECT_EQ(converter.GetDirectory(), nullptr);
        if (c.answerAfterNext < 0)
        {
            // A failure stays a failure.
            EXPECT_EQ(converter.ProcessData(archive.data(), archive.size()), -1) << c.name;
            uint32_t crc = 0;
            EXPECT_FALSE(converter.Finish(crc));
        }
    }
}

TEST_F(ArchiveTest, ConverterExpectedOutputSizeCountsDataHeaderBlocksAndNodes)
{
    const std::vector<Node> nodes = ConverterTestNodes();
    const Bytes input = BuildKavelFS(nodes, ConverterTestBlocks(kLz4, false, 3), {});
    ConverterTestListener listener;
    listener.outputPath = folder / "out.kavel";
    ArchiveStorageConverter converter(&listener, false);
    ASSERT_EQ(converter.ProcessData(input.data(), input.size()), 0);
    // data + header ("KavelFS", "5.x.x", "5.4.1f1") + blocks info + directory
    const uint64_t expected = 320000 + (7 + 5 + 7 + 27) + (20 + 10 * 3) + (4 + (21 + 10) + (21 + 15));
    EXPECT_EQ(converter.GetExpectedOutputSize(), expected);
    EXPECT_EQ(converter.GetArchiveSize(), input.size());
}

// Each refusal runs both ways, because the failure surfaces at a different place: without a thread
// ProcessData reports it directly, with one it arises on the worker and Finish has to carry it
// back.
TEST_F(ArchiveTest, ConverterFailsWhenTheListenerOrTheOutputRefuses)
{
    struct Case
    {
        const char* name;
        bool answerHeader;
        bool answerDirectory;
        bool missingFolder;
        const char* message;
    };
    const Case cases[] = {
        {"HeaderRefused", false, true, false, nullptr},
        {"DirectoryRefused", true, false, false, nullptr},
        {"OutputNotWritable", true, true, true, "Unable to open archive file for writing: '"},
    };
    const Bytes input = BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3), {});
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            LogCapture log;
            ConverterTestListener listener;
            listener.outputPath = folder / (c.missingFolder ? "none/out.kavel" : "out.kavel");
            listener.answerHeader = c.answerHeader;
            listener.answerDirectory = c.answerDirectory;
            ArchiveStorageConverter converter(&listener, threaded);
            const std::vector<int> results = ConverterTestFeed(converter, input, 4096);
            // A threaded feeder may hand over its last piece before the worker has failed, so its
            // last result is not fixed and only Finish is checked.
            if (!threaded)
            {
                EXPECT_EQ(results.back(), -1) << c.name;
            }
            uint32_t crc = 0;
            EXPECT_FALSE(converter.Finish(crc)) << c.name;
            if (c.message != nullptr)
            {
                EXPECT_TRUE(log.Contains(c.message, kConsoleError)) << c.name;
            }
        }
    }
}

TEST_F(ArchiveTest, ConverterOpensItsOutputOnceAndOnlyAfterTheHeader)
{
    ArchiveStorageConverter converter(nullptr, false);
    const std::string path = folder / "out.kavel";
    EXPECT_FALSE(converter.OpenOutputArchive(path.c_str(), kCompressionLz4, 131072));
    const Bytes input = BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kLz4, false, 3), {});
    // Without a listener nobody opens the output: the data cannot go anywhere.
    EXPECT_EQ(converter.ProcessData(input.data(), 200), -1);

    ConverterTestListener listener;
    listener.outputPath = path;
    ArchiveStorageConverter third(&listener, false);
    ASSERT_EQ(third.ProcessData(input.data(), input.size()), 0);
    // The listener already opened the output during the header callback, so a second attempt is
    // refused even with the same path and settings.
    EXPECT_FALSE(third.OpenOutputArchive(path.c_str(), kCompressionLz4, 131072));
}

// The worker fails while the feeder is more than the ring's window ahead and
// waiting for room: the feeder must come back.
TEST_F(ArchiveTest, FailingThreadedConverterLetsAFeederFarAheadReturn)
{
    // 2 MiB of data, which has to exceed seven input blocks: the callback below holds the worker
    // until that much was fed, and a shorter input would leave it spinning.
    const std::vector<Node> nodes = {Node{"big", PatternBytes(2 << 20, 7), 0x4}};
    const Bytes input = BuildKavelFS(nodes, ConverterTestBlocks(kRaw, false, 16), {});
    constexpr size_t kPiece = 4096;
    std::atomic<bool> headerEntered{false};
    std::atomic<size_t> fed{0};

    ConverterTestListener listener;
    listener.outputPath = folder / "out.kavel";
    listener.answerHeader = false;
    listener.beforeHeaderAnswer = [&] {
        headerEntered.store(true);
        // Past the seven blocks the ring holds before a writer waits.
        while (fed.load() <= 7 * ArchiveStorageConverter::kInputBlockSize)
            std::this_thread::yield();
    };
    ArchiveStorageConverter converter(&listener, true);
    std::vector<int> results;
    std::thread feeder([&] {
        // The first piece must hold the complete header and blocks info. The feeder then stops
        // until the callback is entered, so if 4096 bytes were not enough neither thread would
        // move again.
        results.push_back(converter.ProcessData(input.data(), kPiece));
        fed.store(kPiece);
        while (!headerEntered.load())
            std::this_thread::yield();
        for (size_t done = kPiece; done < input.size(); done += kPiece)
        {
            results.push_back(converter.ProcessData(input.data() + done, std::min(kPiece, input.size() - done)));
            // Counted only after ProcessData returns, so the callback sees bytes that were
            // accepted rather than a call that is still waiting for room.
            fed.store(done + kPiece);
        }
    });
    // The join must come before results is read: the vector has no lock, and only the feeder
    // appends to it.
    feeder.join();
    EXPECT_EQ(results.back(), -1);
    uint32_t crc = 0;
    EXPECT_FALSE(converter.Finish(crc));
}

// After the header, one feed of many times the ring's window: a threaded
// converter hears of each block as it is written, so the feeder never waits
// on a worker that knows of nothing; without a thread the feeder is the
// converter and must never wait at all.
TEST_F(ArchiveTest, OneFeedFarLargerThanTheWindowGoesThrough)
{
    const std::vector<Node> nodes = {Node{"big", PatternBytes(3 << 20, 9), 0x4}};
    const Bytes input = BuildKavelFS(nodes, ConverterTestBlocks(kRaw, false, 24), {});
    for (bool threaded : {false, true})
    {
        ConverterTestListener listener;
        listener.outputPath = folder / (threaded ? "threaded.kavel" : "plain.kavel");
        uint32_t crc = 0;
        {
            ArchiveStorageConverter converter(&listener, threaded);
            // Both modes are accepted here: the unthreaded converter may answer 1 because data is
            // still due, while the threaded one answers 0.
            EXPECT_GE(converter.ProcessData(input.data(), 4096), 0);
            // Matters only for the threaded run; without a thread the callback has already run
            // inside the call above and the loop ends at once.
            while (listener.headerCalls.load() == 0)
                std::this_thread::yield();
            EXPECT_EQ(converter.ProcessData(input.data() + 4096, input.size() - 4096), 0);
            ASSERT_TRUE(converter.Finish(crc));
        }
        // Raw blocks are copied for the listener's default LZ4 target, so the files can be
        // compared byte for byte.
        EXPECT_TRUE(FileBytes(listener.outputPath) == input) << threaded;
    }
}

// One block bigger than the ring's window cannot be decoded until all of it
// is in: the threaded converter must let the feeder write past the window.
TEST_F(ArchiveTest, ThreadedConverterTakesABlockLargerThanItsWindow)
{
    // Noise hardly compresses, so the single LZMA block stays near 1 MiB in the input. Patterned
    // data could shrink until it fits the window, and the test would no longer reach the case it
    // is for.
    const std::vector<Node> nodes = {Node{"noise", NoiseBytes(1 << 20, 8), 0x4}};
    const Bytes input = BuildKavelFS(nodes, ConverterTestBlocks(kLzma, false, 1), {});
    ConverterTestListener listener;
    listener.outputPath = folder / "out.kavel";
    uint32_t crc = 0;
    {
        ArchiveStorageConverter converter(&listener, true);
        for (int r : ConverterTestFeed(converter, input, 4096, &listener.headerCalls))
        {
            EXPECT_EQ(r, 0);
        }
        ASSERT_TRUE(converter.Finish(crc));
    }
    ReaderPtr reader = NewReader();
    ASSERT_EQ(reader->Initialize(listener.outputPath.c_str()), 0);
    // LZMA input is recompressed, so the file differs from the input and only the decoded data can
    // be compared.
    EXPECT_EQ(ReadAll(*reader, 0, nodes[0].data.size()), nodes[0].data);
    reader->CloseFile();
}
} // namespace

namespace
{
// A stored blocks info ends where its stated size says: one that runs on
// would overlap the data and could not be copied by the header's sizes.
TEST_F(ArchiveTest, StoredBlocksInfoMustFitItsStatedSize)
{
    Bytes archive = BuildKavelFS(ConverterTestNodes(), ConverterTestBlocks(kRaw, false, 1), {});
    // The sum is 34. The size field there is big-endian, so its two low bytes, the ones changed
    // below, are at offsets 36 and 37.
    const size_t infoSizeAt = 8 + 4 + 6 + 8 + 8; // signature, version, two version strings, size
    ReaderPtr whole;
    // Opening the unchanged archive first shows that the later refusal comes from the altered size
    // alone.
    ASSERT_EQ(Open(whole, "whole.kavel", archive), 0);
    whole->CloseFile();
    archive[infoSizeAt + 3] = 10; // the stated size drops to 10 (the real one is larger)
    archive[infoSizeAt + 2] = 0;
    ReaderPtr cut;
    EXPECT_EQ(Open(cut, "cut.kavel", archive), 1);
}
} // namespace
