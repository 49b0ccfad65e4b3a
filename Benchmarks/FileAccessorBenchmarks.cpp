// FileAccessor::ReadAt over a 64 MiB local file in 64 KiB pieces, through the
// file-system root and the local handler, beside fread of the same file in
// the same pieces (goal: within 10 %). Both open the file on every pass and
// read it from the page cache.

#include "Benchmarks/FreadReference.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint64_t kFileBytes = 64u << 20;
constexpr size_t kPiece = 64u << 10;

// The file in a temporary folder, removed at exit; every byte is its offset
// modulo 251, so a piece read from the wrong place shows.
struct LocalFile
{
    LocalFile()
    {
        char made[] = "/tmp/kavel-bench-XXXXXX";
        if (::mkdtemp(made) == nullptr)
            std::abort();
        folder = made;
        path = folder + "/big";
        sys::Bytes bytes(kFileBytes);
        for (uint64_t i = 0; i < kFileBytes; ++i)
            bytes[i] = uint8_t(i % 251);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
    }
    ~LocalFile()
    {
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder, path;
};

const std::string& FilePath()
{
    static const LocalFile file;
    return file.path;
}

// The last piece's first byte is where it was read from.
bool LastPieceInPlace(const sys::Bytes& buffer)
{
    return buffer[0] == uint8_t((kFileBytes - kPiece) % 251);
}

void BM_FileAccessorReadAt(benchmark::State& state)
{
    const std::string& path = FilePath();
    sys::Bytes buffer(kPiece);
    for (auto _ : state)
    {
        FileAccessor file;
        uint64_t total = 0;
        if (file.OpenPath(path.c_str(), kFilePermissionRead))
        {
            uint64_t read = 0;
            for (uint64_t at = 0; at < kFileBytes && file.ReadAt(at, kPiece, buffer.data(), read) && read != 0;
                 at += read)
                total += read;
            file.Close();
        }
        if (total != kFileBytes)
        {
            state.SkipWithError("ReadAt did not read the whole file");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (!LastPieceInPlace(buffer))
        state.SkipWithError("ReadAt read the wrong bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_FileAccessorReadAt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreadInPieces(benchmark::State& state)
{
    const std::string& path = FilePath();
    sys::Bytes buffer(kPiece);
    for (auto _ : state)
    {
        if (FreadInPieces(path.c_str(), buffer) != kFileBytes)
        {
            state.SkipWithError("fread did not read the whole file");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_FreadInPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_FileAccessorReadAt <= 1.1x BM_FreadInPieces
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    CreateFileSystem();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyFileSystem();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
