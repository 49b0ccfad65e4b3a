// Text helpers beside their standard-library or zlib references, in one run.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Eight names of different lengths for the hash rows, which step through them by index modulo the
// count, so one call's input differs from the next.
const char* const kNames[] = {"m_LocalPosition", "Transform",     "m_GameObject", "MeshRenderer",
                              "_MainTex",        "AnimationClip", "m_Enabled",    "SpriteRenderer"};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// The counter changes the formatted number in each iteration, so the text is not the same from
// call to call. The result goes through DoNotOptimize, which keeps the compiler from dropping the
// string as unused.
void BM_FormatString(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        std::string s = FormatString("Object %d of '%s' at %f", i++, "Player", 1.5);
        benchmark::DoNotOptimize(s);
    }
    // Checked once after the loop, so the comparison costs no measured time. %f prints six
    // decimals, hence 1.5 becomes 1.500000.
    if (FormatString("Object %d of '%s' at %f", 7, "Player", 1.5) != "Object 7 of 'Player' at 1.500000")
        state.SkipWithError("FormatString wrote another text than snprintf");
}
BENCHMARK(BM_FormatString);

void BM_SnprintfIntoStdString(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        char buffer[256];
        std::snprintf(buffer, sizeof(buffer), "Object %d of '%s' at %f", i++, "Player", 1.5);
        // At 32 characters or more the text exceeds the 15 that libstdc++ keeps inside the string,
        // so this line allocates. sys::string sends that to the C heap.
        sys::string s(buffer);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SnprintfIntoStdString);

void BM_HashCString32(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(HashCString32(kNames[i++ % kNameCount]));
}
BENCHMARK(BM_HashCString32);

void BM_MurmurHash2A(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        const char* name = kNames[i++ % kNameCount];
        // The length is found inside the timed loop because HashCString32 also gets a bare pointer
        // and has to find the end itself.
        benchmark::DoNotOptimize(MurmurHash2A(name, std::char_traits<char>::length(name), 0));
    }
}
BENCHMARK(BM_MurmurHash2A);

void BM_StdHashStringView(benchmark::State& state)
{
    size_t i = 0;
    const std::hash<std::string_view> hasher;
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher(std::string_view(kNames[i++ % kNameCount])));
}
BENCHMARK(BM_StdHashStringView);

using ZlibCrc32 = unsigned long (*)(unsigned long crc, const unsigned char* data, unsigned int length);
// The static handle makes dlopen run once, on the first call, and it stays open so that the
// returned pointer remains valid. Without the library the result is null, and callers must test
// for it.
ZlibCrc32 ZlibCrc()
{
    static void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    return zlib ? reinterpret_cast<ZlibCrc32>(dlsym(zlib, "crc32")) : nullptr;
}

// Repeatable bytes, so both CRC rows read the same input: 7, 138, then 269 cut to 13. As 131 is
// odd, every 256 consecutive bytes hold each byte value once.
std::vector<unsigned char> CrcInput(size_t size)
{
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

void BM_CrcUpdate(benchmark::State& state)
{
    const std::vector<unsigned char> data = CrcInput(static_cast<size_t>(state.range(0)));
    const ZlibCrc32 zlibCrc32 = ZlibCrc();
    // One untimed CRC is compared with zlib's before the loop. If zlib is missing, only the
    // comparison is skipped and the row still runs.
    const uint32_t ours = CrcFinish(CrcUpdate(CrcBegin(), data.data(), data.size()));
    if (zlibCrc32 != nullptr && ours != zlibCrc32(0, data.data(), static_cast<unsigned>(data.size())))
    {
        state.SkipWithError("CRC differs from zlib");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CrcFinish(CrcUpdate(CrcBegin(), data.data(), data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Sizes are 64 bytes, where the cost per call shows, and 65,536 bytes, where throughput dominates.
// The zlib row uses the same two so that they pair up.
BENCHMARK(BM_CrcUpdate)->Arg(64)->Arg(64 << 10);

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<unsigned char> data = CrcInput(static_cast<size_t>(state.range(0)));
    const ZlibCrc32 zlibCrc32 = ZlibCrc();
    if (zlibCrc32 == nullptr)
    {
        state.SkipWithError("libz.so.1 not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibCrc32(0, data.data(), static_cast<unsigned>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Arg(64)->Arg(64 << 10);

void BM_ConstantStringCommonName(benchmark::State& state)
{
    // Done before the loop, so that setting up the runtime statics is not counted as string
    // construction.
    RuntimeStaticRegistry::InitializeAll();
    for (auto _ : state)
    {
        ConstantString s("m_GameObject", kMemString);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_ConstantStringCommonName);

// The name has 12 characters and fits inside a libstdc++ string, so this row normally measures a
// short copy without a heap call.
void BM_StdStringFromCommonName(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The same name as the engine's side.
        sys::string s("m_GameObject");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringFromCommonName);
} // namespace

BENCHMARK_MAIN();
