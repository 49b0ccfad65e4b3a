// Streamed archive conversion beside the library calls and file writes it is
// built on, in the same run and on one thread: a "KavelWeb" (LZMA) stream
// recompressed into 128 KiB LZ4 chunks against a bare lzma_code decode with
// LZ4_compress_default per chunk, and an LZ4 archive copied as it streams in
// against one fwrite of the same bytes.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <lz4.h>
#include <lzma.h>
#include <string>
#include <unistd.h>

namespace
{
using archivebuilder::Bytes;
// 64 MiB of data make exactly 512 chunks of 128 KiB, so there is no short chunk at the end, and
// the block list in the fixture relies on that. The input is fed in pieces of 64 KiB, half a
// chunk, so the converter has to work across piece boundaries.
constexpr size_t kConvertBenchDataSize = 64u << 20;
constexpr size_t kConvertBenchChunk = 128 * 1024;
constexpr size_t kConvertBenchFeed = 64 * 1024;

// Tells the converter where to write. The output is opened from the header callback, once enough
// input has arrived to read the header, so path must be set before the first ProcessData call.
// Returning true lets the conversion go on.
class ConvertBenchListener : public IArchiveStorageConverterListener
{
public:
    std::string path;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutputArchive(path.c_str(), kCompressionLz4, kConvertBenchChunk);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

struct ConvertBenchFixture
{
    Bytes web;        // "KavelWeb" archive of the data
    Bytes lzma;       // its LZMA stream: 5 property bytes, then the coded data
    uint64_t webSize; // uncompressed bytes of the stream
    Bytes lz4Archive; // "KavelFS" of 128 KiB LZ4 blocks
    std::string folder;

    ConvertBenchFixture()
    {
        // This program has no engine start-up of its own, so the fixture sets up the thread ID,
        // the memory manager and the file system here, before the first KavelNew and the first
        // file access.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        CreateFileSystem();
        GetFileSystem()->MountMemoryFileSystem();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // and after success it holds the folder's name. On failure it returns null and /tmp itself
        // is used.
        char pattern[] = "/tmp/kavel-convert-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";

        const std::vector<archivebuilder::Node> nodes = {
            archivebuilder::Node{"CAB-bench", archivebuilder::PatternBytes(kConvertBenchDataSize, 3), 0x4}};
        web = archivebuilder::BuildKavelRawOrWeb(nodes, true, 3);
        // The stream as the reader finds it: the data offset and sizes from
        // an engine reader over the bytes, the 8-byte size field dropped.
        MemoryFileData* data = KavelNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, web.data(), web.size(), false);
        ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
        // The offset and sizes read below come from this reader, so without it there is nothing to
        // measure.
        if (reader->Initialize(data, 0) != 0)
            std::abort();
        const uint64_t offset = reader->GetDataOffset();
        webSize = reader->GetUncompressedOffsets().back();
        // From the data offset on there are 5 property bytes, an 8-byte size and the coded data,
        // hence 5 + 8 = 13. With an offset of 100, bytes 100 to 104 are kept, 105 to 112 are
        // dropped and the rest follows from 113.
        lzma.assign(web.begin() + offset, web.begin() + offset + 5);
        lzma.insert(lzma.end(), web.begin() + offset + 13, web.end());
        // The reader is closed and released before the data it reads from.
        reader->CloseFile();
        reader->ReleaseWithLabel(kMemFile);
        data->ReleaseWithLabel(kMemFile);

        std::vector<archivebuilder::Block> blocks;
        // One LZ4 block for each chunk, 512 in all, which together cover the node's data exactly.
        for (size_t at = 0; at < kConvertBenchDataSize; at += kConvertBenchChunk)
            blocks.emplace_back(archivebuilder::kLz4, false, true, uint32_t(kConvertBenchChunk));
        lz4Archive = archivebuilder::BuildKavelFS(nodes, blocks, {});
    }
    // rmdir removes only an empty folder, so the two output files are deleted first. The fixture
    // is a static, so this runs when the program ends.
    ~ConvertBenchFixture()
    {
        DeleteFileOrDirectory((folder + "/copy.kavel").c_str());
        DeleteFileOrDirectory((folder + "/fwrite.kavel").c_str());
        rmdir(folder.c_str());
    }
};

ConvertBenchFixture& GetConvertBenchFixture()
{
    static ConvertBenchFixture fixture;
    return fixture;
}

// One whole conversion with a converter of its own: the input goes in piece by piece, the last
// piece cut to what is left, and a negative result from ProcessData stops it. Otherwise Finish
// decides whether it succeeded; the checksum it hands out is not used.
bool ConvertBenchRun(const Bytes& input, const std::string& path)
{
    ConvertBenchListener listener;
    listener.path = path;
    ArchiveStorageConverter converter(&listener, false);
    for (size_t at = 0; at < input.size(); at += kConvertBenchFeed)
    {
        if (converter.ProcessData(input.data() + at, std::min(kConvertBenchFeed, input.size() - at)) < 0)
            return false;
    }
    uint32_t crc = 0;
    return converter.Finish(crc);
}

void BM_ConvertKavelWebToLz4Chunks(benchmark::State& state)
{
    ConvertBenchFixture& f = GetConvertBenchFixture();
    for (auto _ : state)
    {
        // The output goes to the memory file system, so that the disk plays no part in the
        // comparison with the reference, which writes no file.
        if (!ConvertBenchRun(f.web, "mem:/bench.kavel"))
        {
            state.SkipWithError("conversion failed");
            break;
        }
        // The result is removed in every iteration, inside the timed loop, so the next conversion
        // does not start with an old file in place.
        DeleteFileOrDirectory("mem:/bench.kavel");
        GetFileSystem()->MountMemoryFileSystem();
    }
    // Counted in uncompressed bytes, as in the reference, so the two rates can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.webSize));
}

void BM_RawLzmaDecodeThenLz4Compress(benchmark::State& state)
{
    ConvertBenchFixture& f = GetConvertBenchFixture();
    Bytes window(kConvertBenchChunk);
    // LZ4_compressBound gives the largest size a chunk can take when packed, so the compression
    // cannot fail for lack of room.
    Bytes packed(static_cast<size_t>(LZ4_compressBound(int(kConvertBenchChunk))));
    for (auto _ : state)
    {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 6);
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&s, filters) != LZMA_OK)
            break;
        // The property bytes are stepped over, because a raw decoder takes its options from the
        // filter list above and expects the coded data alone.
        s.next_in = f.lzma.data() + 5;
        s.avail_in = f.lzma.size() - 5;
        uint64_t produced = 0, stored = 0;
        // The known uncompressed size ends the loop, not an end mark in the stream. A status other
        // than LZMA_OK is accepted as long as the call produced bytes; when it produced none the
        // loop is left, since it could otherwise go on for ever.
        while (produced < f.webSize)
        {
            s.next_out = window.data();
            s.avail_out = window.size();
            if (lzma_code(&s, LZMA_RUN) != LZMA_OK && s.avail_out == window.size())
                break;
            const int n = int(window.size() - s.avail_out);
            stored += uint64_t(LZ4_compress_default(reinterpret_cast<const char*>(window.data()),
                                                    reinterpret_cast<char*>(packed.data()), n, int(packed.size())));
            produced += uint64_t(n);
        }
        // The decoder is set up and released in each iteration, just as the conversion makes a new
        // converter for each run.
        lzma_end(&s);
        benchmark::DoNotOptimize(stored);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.webSize));
}

void BM_ConvertLz4ArchiveByCopy(benchmark::State& state)
{
    ConvertBenchFixture& f = GetConvertBenchFixture();
    const std::string path = f.folder + "/copy.kavel";
    for (auto _ : state)
    {
        // Writes to the same file each time, in the folder that the plain fwrite also uses, so
        // both measure the same file system.
        if (!ConvertBenchRun(f.lz4Archive, path))
        {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.lz4Archive.size()));
}

void BM_PlainFwriteOfTheArchive(benchmark::State& state)
{
    ConvertBenchFixture& f = GetConvertBenchFixture();
    const std::string path = f.folder + "/fwrite.kavel";
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            break;
        benchmark::DoNotOptimize(std::fwrite(f.lz4Archive.data(), 1, f.lz4Archive.size(), file));
        // fclose writes out what the library still holds in its buffer, so it belongs inside the
        // timed loop.
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.lz4Archive.size()));
}
} // namespace

// Real time is used for all four, since time spent waiting for file writes would not show up as
// CPU time.
BENCHMARK(BM_ConvertKavelWebToLz4Chunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLzmaDecodeThenLz4Compress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertLz4ArchiveByCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFwriteOfTheArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_ConvertKavelWebToLz4Chunks <= 1.15x BM_RawLzmaDecodeThenLz4Compress
BENCHMARK_MAIN();
