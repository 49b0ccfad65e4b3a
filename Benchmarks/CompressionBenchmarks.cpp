// Archive reads through the block cache beside the bare library calls and
// copies they are built on, in the same run.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <lz4.h>
#include <lzma.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
// Writes three archives with the same kind of data, stored as LZ4 blocks, uncompressed, and as one
// LZMA stream, and reads them through the archive code and by direct library or system calls. A
// single fixture, built on first use, holds the source data, the compressed pieces and the file
// paths, so both sides of a comparison handle the same bytes. Sequential benchmarks read a node
// from start to end, while the random ones read 4 KiB pieces at repeatable offsets. This constant
// is the size of an LZ4 block and of the buffers for sequential reads.
constexpr size_t kBlockSize = 128 * 1024;

// Appends the most significant byte first, so 0x00020000 becomes 00 02 00 00.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Makes repeatable, compressible data: x changes at every ninth byte, so the output is runs of
// nine equal bytes taken from 29 values starting at 'A'.
Bytes Pattern(size_t size)
{
    Bytes out(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        if (i % 9 == 0)
            x = x * 1103515245u + 12345u;
        out[i] = uint8_t((x >> 16) % 29 + 'A');
    }
    return out;
}

// One block as it goes into an archive: its unpacked size, the bytes as stored, and its flags. The
// fixture uses flags 0 for plain data, 2 for LZ4 and 0x41 for LZMA.
struct Stored
{
    uint32_t size;
    Bytes bytes;
    uint16_t flags;
};

// Returns a raw LZMA1 stream behind a 5-byte header with the coder's properties, or an empty
// vector if the encoder cannot be set up. A raw stream does not carry its own settings, so the
// header has to.
Bytes Lzma(const Bytes& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK)
        return {};
    // Leaves half as much again plus 1 KiB, so that one lzma_code call can finish the stream.
    Bytes out(data.size() + data.size() / 2 + 1024);
    s.next_in = data.data();
    s.avail_in = data.size();
    s.next_out = out.data() + 5;
    s.avail_out = out.size() - 5;
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END)
        out.assign(5 + s.avail_out, 0); // leaves 5 bytes: reads then fail visibly
    // The unused tail is cut off, which leaves the 5 header bytes and what the encoder wrote.
    out.resize(out.size() - s.avail_out);
    lzma_end(&s);
    // With preset 6, lc is 3, lp is 0 and pb is 2, so this is (2 * 5 + 0) * 9 + 3 = 93. The
    // dictionary size follows with its lowest byte first, unlike the numbers from Put32.
    out[0] = uint8_t((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i)
        out[1 + i] = uint8_t(options.dict_size >> (8 * i));
    return out;
}

// A one-node "KavelFS" archive with an uncompressed blocks info in front.
std::string WriteArchive(const std::string& name, const Bytes& data, const std::vector<Stored>& blocks)
{
    Bytes info(16, 0);
    Put32(info, uint32_t(blocks.size()));
    for (const Stored& b : blocks)
    {
        // Each block's entry is its unpacked size, its stored size and two flag bytes, in the
        // order in which the blocks follow in the file.
        Put32(info, b.size);
        Put32(info, uint32_t(b.bytes.size()));
        info.push_back(uint8_t(b.flags >> 8));
        info.push_back(uint8_t(b.flags));
    }
    Put32(info, 1);
    Put32(info, 0);
    Put32(info, 0);
    // The 64-bit size goes out as two halves, high one first; for 64 MiB they are 0 and
    // 0x04000000.
    Put32(info, uint32_t(data.size() >> 32));
    Put32(info, uint32_t(data.size()));
    Put32(info, 4);
    // ReadSequential opens the node under this name, so the two must match.
    info.insert(info.end(), {'n', 'o', 'd', 'e', 0});
    Bytes file{'K', 'a', 'v', 'e', 'l', 'F', 'S', 0};
    Put32(file, 6);
    file.insert(file.end(), {'5', '.', 'x', '.', 'x', 0, '5', '.', '4', '.', '1', 'f', '1', 0});
    Put32(file, 0);
    Put32(file, 0); // size: not needed with the blocks info in front
    // The same size is written twice because the blocks info is not compressed.
    Put32(file, uint32_t(info.size()));
    Put32(file, uint32_t(info.size()));
    Put32(file, 0x40);
    // The block data comes last in the file, and BM_Pread relies on that to find it.
    file.insert(file.end(), info.begin(), info.end());
    for (const Stored& b : blocks)
        file.insert(file.end(), b.bytes.begin(), b.bytes.end());
    // The process id keeps two runs at the same time from writing to the same file.
    const std::string path = "/tmp/kavel-bench-" + std::to_string(getpid()) + "-" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

struct Fixture
{
    Bytes data;
    std::vector<Stored> lz4Blocks;
    std::string lz4Path, rawPath, lzmaPath;
    Bytes lzmaStream;
    size_t lzmaSize = 8 << 20;

    // Sets up the thread id, the memory manager and the file system first, before any archive is
    // written or mounted.
    Fixture()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        CreateFileSystem();
        data = Pattern(64 << 20);
        // 64 MiB divides into exactly 512 blocks of 128 KiB, so there is no short block at the
        // end.
        for (size_t at = 0; at < data.size(); at += kBlockSize)
        {
            // LZ4_compressBound gives the largest possible output, so compression cannot run out
            // of room. The buffer is then cut to the length that was written.
            Stored s{uint32_t(kBlockSize), Bytes(LZ4_compressBound(int(kBlockSize))), 2};
            s.bytes.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(data.data() + at),
                                                       reinterpret_cast<char*>(s.bytes.data()), int(kBlockSize),
                                                       int(s.bytes.size()))));
            lz4Blocks.push_back(std::move(s));
        }
        lz4Path = WriteArchive("lz4", data, lz4Blocks);
        // The whole 64 MiB are one uncompressed block here.
        rawPath = WriteArchive("raw", data, {Stored{uint32_t(data.size()), data, 0}});
        const Bytes lzmaData(data.begin(), data.begin() + lzmaSize);
        lzmaStream = Lzma(lzmaData);
        lzmaPath = WriteArchive("lzma", lzmaData, {Stored{uint32_t(lzmaSize), lzmaStream, 0x41}});
    }
    ~Fixture()
    {
        std::remove(lz4Path.c_str());
        std::remove(rawPath.c_str());
        std::remove(lzmaPath.c_str());
    }
};

// The first benchmark to call this pays for building the data and files, before its timed loop
// starts. The files are removed when the static is destroyed at exit.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Mounts the archive once, outside the timing, then opens, reads and closes the node on each pass.
// total must be the node's full size, as anything else is reported as an error.
void ReadSequential(benchmark::State& state, const std::string& path, uint64_t total)
{
    ArchiveFileSystem fs("/bench");
    fs.MountArchive(path.c_str());
    sys::Bytes buffer(kBlockSize);
    for (auto _ : state)
    {
        FileSystemEntry entry;
        std::strcpy(entry.path, "/bench/node");
        fs.Open(entry, kFilePermissionRead, 0);
        uint64_t done = 0, got = 0;
        // Stops on a failed or empty read too, so a short node ends in the error below and not in
        // an endless loop.
        while (done < total && fs.Read(entry, buffer.size(), buffer.data(), got) && got > 0)
            done += got;
        fs.Close(entry);
        benchmark::DoNotOptimize(done);
        if (done != total)
        {
            state.SkipWithError("the node was not read whole");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

void BM_ArchiveReadFileLz4(benchmark::State& state)
{
    ReadSequential(state, GetFixture().lz4Path, GetFixture().data.size());
}

void BM_RawLz4DecompressLoop(benchmark::State& state)
{
    Fixture& f = GetFixture();
    sys::Bytes out(kBlockSize);
    for (auto _ : state)
    {
        // All blocks are unpacked into the same buffer, so nothing but the latest block is kept.
        for (const Stored& b : f.lz4Blocks)
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(b.bytes.data()),
                                                         reinterpret_cast<char*>(out.data()), int(b.bytes.size()),
                                                         int(out.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

void BM_ArchiveReadFileStreamedLzma(benchmark::State& state)
{
    ReadSequential(state, GetFixture().lzmaPath, GetFixture().lzmaSize);
}

void BM_RawLzmaCodeLoop(benchmark::State& state)
{
    Fixture& f = GetFixture();
    sys::Bytes window(kBlockSize);
    for (auto _ : state)
    {
        lzma_options_lzma options;
        // Must be the preset used in Lzma, because the decoder takes its settings from here and
        // not from the stream.
        lzma_lzma_preset(&options, 6);
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&s, filters) != LZMA_OK)
            break;
        // Skips the 5 header bytes, which are not part of the raw stream.
        s.next_in = f.lzmaStream.data() + 5;
        s.avail_in = f.lzmaStream.size() - 5;
        size_t produced = 0;
        while (produced < f.lzmaSize)
        {
            s.next_out = window.data();
            s.avail_out = window.size();
            // Gives up only if the call made no output as well. A last call that ends the stream
            // but still wrote something is counted first.
            if (lzma_code(&s, LZMA_RUN) != LZMA_OK && s.avail_out == window.size())
                break;
            produced += window.size() - s.avail_out;
        }
        lzma_end(&s);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.lzmaSize));
}

// Random 4 KiB reads of an LZ4 archive by one reader. The block cache reuses
// a reader's least recently used idle slot, so a lone reader keeps only the
// block it read last: each read decodes its whole 128 KiB block. The
// reference does the same with the bare library (decode the block, copy the
// piece); the copy alone shows what a read costs once its block is decoded.
enum class RandomRead
{
    kArchive,
    kRawLz4Block,
    kCopyOnly,
};

// Runs the same loop for all three kinds, with the same setup, so that only the read itself
// differs.
void RandomReads(benchmark::State& state, RandomRead kind)
{
    Fixture& f = GetFixture();
    const uint64_t span = 16 << 20;
    ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
    reader->Initialize(f.lz4Path.c_str());
    sys::Bytes buffer(4096);
    sys::Bytes block(kBlockSize);
    uint64_t got = 0;
    // Reads one byte ahead of the loop, so the cost of a first read stays out of the timing.
    reader->Read(0, 1, buffer.data(), got);
    // The fixed seed gives each kind the same series of offsets.
    std::mt19937_64 random(1);
    for (auto _ : state)
    {
        // Keeps the whole piece inside the first 16 MiB, which are 128 of the 512 blocks.
        const uint64_t at = random() % (span - 4096);
        if (kind == RandomRead::kArchive)
        {
            if (!reader->Read(at, 4096, buffer.data(), got) || got != 4096)
            {
                state.SkipWithError("the archive read fell short");
                break;
            }
        }
        else if (kind == RandomRead::kRawLz4Block)
        {
            // The pieces that cross into the next block decode both, as the archive does.
            for (uint64_t b = at / kBlockSize; b <= (at + 4095) / kBlockSize; ++b)
            {
                const Stored& stored = f.lz4Blocks[b];
                LZ4_decompress_safe(reinterpret_cast<const char*>(stored.bytes.data()),
                                    reinterpret_cast<char*>(block.data()), int(stored.bytes.size()),
                                    int(block.size()));
                // For at = 130000 the piece spans blocks 0 and 1. Block 0 gives bytes 130000 to
                // 131072, which is 1072 bytes, and block 1 gives the other 3024, copied to offset
                // 1072 of the buffer.
                const uint64_t from = std::max(at, b * kBlockSize);
                const uint64_t to = std::min(at + 4096, (b + 1) * kBlockSize);
                std::memcpy(buffer.data() + (from - at), block.data() + (from - b * kBlockSize), to - from);
            }
        }
        else
        {
            std::memcpy(buffer.data(), f.data.data() + at, 4096);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // The file is closed before the reader is released, and the release uses the label it was
    // allocated with.
    reader->CloseFile();
    reader->ReleaseWithLabel(kMemFile);
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

void BM_Random4KArchive(benchmark::State& state)
{
    RandomReads(state, RandomRead::kArchive);
}

void BM_Random4KRawLz4Block(benchmark::State& state)
{
    RandomReads(state, RandomRead::kRawLz4Block);
}

void BM_Random4KCopyOnly(benchmark::State& state)
{
    RandomReads(state, RandomRead::kCopyOnly);
}

void BM_UncompressedArchiveRead(benchmark::State& state)
{
    ReadSequential(state, GetFixture().rawPath, GetFixture().data.size());
}

void BM_Pread(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int fd = open(f.rawPath.c_str(), O_RDONLY);
    sys::Bytes buffer(kBlockSize);
    // The same data region as the archive's node.
    const off_t start = off_t(lseek(fd, 0, SEEK_END)) - off_t(f.data.size());
    for (auto _ : state)
    {
        // Starts 64 MiB before the end of the file, past the archive's headers. pread takes its
        // own offset, so the position that lseek left at the end does not matter.
        for (size_t done = 0; done < f.data.size(); done += buffer.size())
            benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), start + off_t(done)));
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}
} // namespace

BENCHMARK(BM_ArchiveReadFileLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLz4DecompressLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadFileStreamedLzma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLzmaCodeLoop)->Unit(benchmark::kMillisecond);
// The random reads keep the default unit of nanoseconds, as one pass is a single 4 KiB read and
// not a whole file.
BENCHMARK(BM_Random4KArchive);
BENCHMARK(BM_Random4KRawLz4Block);
BENCHMARK(BM_Random4KCopyOnly);
BENCHMARK(BM_UncompressedArchiveRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond);
// bench-target: BM_ArchiveReadFileLz4 >= 0.85x BM_RawLz4DecompressLoop
// bench-target: BM_ArchiveReadFileStreamedLzma >= 0.9x BM_RawLzmaCodeLoop
BENCHMARK_MAIN();
