// Asset-bundle loading and the download cache, each beside its reference in
// the same run:
// - the CRC check of a 64 MiB bundle of LZ4 blocks through the archive
//   reader's block cache, against raw LZ4 decoding of the same blocks plus
//   zlib's crc32 over the decoded bytes;
// - the download cache's index scan of 2000 entry folders (info files read,
//   folder sizes summed), against a plain directory walk of the same folders
//   that reads the same files and sums the same sizes.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr size_t kBundleBenchDataSize = 64u << 20;
constexpr uint32_t kBundleBenchBlockSize = 128u << 10;
constexpr int kCacheBenchEntries = 2000;
constexpr size_t kCacheBenchDataBytes = 1024;

bool QuietBundleBench(ConsoleKind, const char*, va_list)
{
    return false;
}

// Text-like bytes that LZ4 compresses to roughly a third.
archivebuilder::Bytes BundleBenchData(size_t size)
{
    static const char* const words[] = {"transform", "position ", "rotation ", "m_Name ", "0.000000 ", "1.000000 ",
                                        "sprite ",   "texture ",  "vertex ",   "index ",  "\n"};
    archivebuilder::Bytes data;
    data.reserve(size);
    uint32_t state = 12345;
    while (data.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        const char* word = words[(state >> 16) % std::size(words)];
        for (const char* c = word; *c != '\0' && data.size() < size; ++c)
            data.push_back(static_cast<uint8_t>(*c));
        if ((state & 0xF) == 0 && data.size() < size)
            data.push_back(static_cast<uint8_t>(state >> 24));
    }
    return data;
}

// The runtime, a 64 MiB LZ4 bundle on disk with its blocks kept in memory for
// the reference, and a download cache of 2000 entries; removed at exit.
struct BundleBenchRuntime
{
    BundleBenchRuntime()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
        SetConsoleHook(&QuietBundleBench);
        CreateFileSystem();
        char pattern[] = "/tmp/kavel-bundle-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;
        SetApplicationRootFolder(folder);
        WriteBundle();
        WriteCacheEntries();
    }
    ~BundleBenchRuntime()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void WriteBundle()
    {
        const archivebuilder::Bytes data = BundleBenchData(kBundleBenchDataSize);
        std::vector<archivebuilder::Block> blocks;
        for (size_t offset = 0; offset < data.size(); offset += kBundleBenchBlockSize)
        {
            const size_t size = std::min<size_t>(kBundleBenchBlockSize, data.size() - offset);
            blocks.emplace_back(archivebuilder::kLz4, false, true, static_cast<uint32_t>(size));
            compressed.push_back(archivebuilder::CompressLz4(
                archivebuilder::Bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                      data.begin() + static_cast<std::ptrdiff_t>(offset + size)),
                false));
            blockSizes.push_back(static_cast<uint32_t>(size));
        }
        bundlePath = folder + "/large.bundle";
        archivebuilder::WriteFile(bundlePath, archivebuilder::BuildKavelFS({{"CAB-large", data, 0x4}}, blocks,
                                                                           archivebuilder::KavelFSOptions()));
        crc = static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    }

    void WriteCacheEntries()
    {
        const std::vector<uint8_t> bytes(kCacheBenchDataBytes, 'x');
        const int64_t now = GetCachingTimeNow();
        for (int i = 0; i < kCacheBenchEntries; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Shared/entry%04d", i);
            const std::string entry = GetCachingFolder(name, kCachingFolderCreate);
            WriteBytesToFile(bytes.data(), bytes.size(), (entry + "/__data").c_str());
            WriteFolderInfo(entry, {"__data"}, now - i);
        }
        cacheFolder = GetCachingFolder("Shared", 0);
    }

    std::string folder;
    std::string bundlePath;
    std::string cacheFolder;
    std::vector<archivebuilder::Bytes> compressed;
    std::vector<uint32_t> blockSizes;
    uint32_t crc = 0;
};

BundleBenchRuntime& GetBundleBenchRuntime()
{
    static BundleBenchRuntime runtime;
    return runtime;
}

void BM_BundleCheckCRC(benchmark::State& state)
{
    BundleBenchRuntime& runtime = GetBundleBenchRuntime();
    AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation(runtime.bundlePath);
    if (operation->OpenArchive(runtime.bundlePath) != 0)
        state.SkipWithError("the bundle did not open");
    operation->SetCRC(runtime.crc);
    for (auto _ : state)
    {
        if (!operation->CheckCRC())
            state.SkipWithError("CRC mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBundleBenchDataSize));
    operation->Release();
    operation->Release();
}
BENCHMARK(BM_BundleCheckCRC)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the blocks already in memory, decoded and checked with zlib.
void BM_Lz4DecodeAndZlibCrc32(benchmark::State& state)
{
    BundleBenchRuntime& runtime = GetBundleBenchRuntime();
    sys::Bytes output(kBundleBenchBlockSize);
    for (auto _ : state)
    {
        uLong value = crc32(0L, Z_NULL, 0);
        for (size_t i = 0; i < runtime.compressed.size(); ++i)
        {
            const archivebuilder::Bytes& block = runtime.compressed[i];
            const int decoded =
                LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(output.data()),
                                    static_cast<int>(block.size()), static_cast<int>(output.size()));
            value = crc32(value, reinterpret_cast<const Bytef*>(output.data()), static_cast<uInt>(decoded));
        }
        if (static_cast<uint32_t>(value) != runtime.crc)
            state.SkipWithError("CRC mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBundleBenchDataSize));
}
BENCHMARK(BM_Lz4DecodeAndZlibCrc32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CacheIndexScan(benchmark::State& state)
{
    BundleBenchRuntime& runtime = GetBundleBenchRuntime();
    for (auto _ : state)
    {
        Cache cache;
        ReadCacheIndex(cache, "Shared", true);
        cache.WaitForIndex();
        if (cache.GetIndexEntries().size() != static_cast<size_t>(kCacheBenchEntries))
            state.SkipWithError("entries missing from the index");
    }
    state.SetItemsProcessed(state.iterations() * kCacheBenchEntries);
    (void)runtime;
}
BENCHMARK(BM_CacheIndexScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: each entry folder listed, its info file read and its file
// sizes summed with std::filesystem. Its paths and strings take memory from
// the global operator new, as the engine's scan takes its own: a deliberate
// like-for-like.
void BM_PlainDirectoryWalk(benchmark::State& state)
{
    BundleBenchRuntime& runtime = GetBundleBenchRuntime();
    for (auto _ : state)
    {
        int64_t total = 0;
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(runtime.cacheFolder))
        {
            if (!entry.is_directory())
                continue;
            std::ifstream info(entry.path() / "__info", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
            total += std::strtoll(text.c_str(), nullptr, 10);
            for (const auto& file : std::filesystem::directory_iterator(entry.path()))
                if (file.is_regular_file())
                    total += static_cast<int64_t>(file.file_size());
            ++entries;
        }
        benchmark::DoNotOptimize(total);
        if (entries != kCacheBenchEntries)
            state.SkipWithError("entries missing from the walk");
    }
    state.SetItemsProcessed(state.iterations() * kCacheBenchEntries);
}
BENCHMARK(BM_PlainDirectoryWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// The runtime and the files are made on first use, before any timed loop.
BENCHMARK_MAIN();
