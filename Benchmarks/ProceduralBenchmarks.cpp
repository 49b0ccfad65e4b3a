// A 1024 x 1024 procedural output with its full mip chain: read back from a
// generated-data cache file beside generating it through the kit, in the
// same run. The cache exists to be the faster of the two (at least twice);
// generation reports its rate in megapixels per second.
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
const int kLog2Size = 10;
// Names the override laid over output 100, which is what Generate requests, not the noise output
// itself.
const uint32_t kOutputUid = kKitOverrideUidBase;

struct Runtime
{
    Runtime()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
    }
};

// A noise output behind an override with a full chain, linked into a handle.
struct Generator
{
    Generator()
    {
        // BENCHMARK_MAIN leaves no place for setup, so the first Generator does it. Being a static
        // local, it runs once however many times the benchmarks are entered.
        static Runtime runtime;
        kit::PackageWriter w;
        // The size is given as base-2 logarithms: 10 and 10 mean 1024 x 1024.
        w.AddInput(6, 8, "$outputsize", kLog2Size, kLog2Size);
        w.AddInput(7, 4, "$randomseed", 3);
        w.AddOutput(100, kKitNoise);
        const std::vector<uint8_t> package = w.Bytes();
        KitLinkerContext* lc = nullptr;
        KitLinkerHandle* lh = nullptr;
        KitLinkerContextInit(&lc, kKitLinkerVersion, 27);
        KitLinkerHandleInit(&lh, lc);
        substanceLinkerHandlePushAssemblyMemory(lh, package.data(), package.size());
        // Each of the four channels of the override reads the same-numbered channel of output 100.
        KitChannelTable table = {{{100, 0, 0, 1}, {100, 1, 0, 1}, {100, 2, 0, 1}, {100, 3, 0, 1}}, 0};
        uint32_t uid = 0;
        KitLinkerSetOutputFormat(lh, &uid, kKitFormatRGBA8, 0, 2, table);
        const void* data = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(lh, &data, &size);
        KitCallbacks cb = {};
        // The output callback finds its Generator through this pointer, so the object must not be
        // copied or moved while the context lives.
        cb.user = this;
        // Kit memory comes from SubstanceOnMalloc so that the pixels handed to the output callback
        // can be released with FreeSubstanceMemory.
        cb.malloc = [](void*, size_t bytes, size_t alignment) { return SubstanceOnMalloc(bytes, alignment); };
        cb.output = [](void* user, KitHandle*, const KitOutputResult& r)
        {
            Generator& g = *static_cast<Generator*>(user);
            // last owns the pixels of the newest result only; dropping the previous buffer here
            // keeps repeated generation from leaking one per pass.
            FreeSubstanceMemory(g.last.pixels);
            g.last.pixels = static_cast<uint8_t*>(r.pixels);
            g.last.width = r.width;
            g.last.height = r.height;
            g.last.format = r.format;
            g.last.mipCount = r.mipCount;
        };
        KitContextInit(&context, cb);
        substanceHandleInit(&handle, context, data, size, 0);
        // The linker is released only after substanceHandleInit has been given the linked data,
        // and its handle goes before the context it came from.
        KitLinkerHandleRelease(lh);
        KitLinkerContextRelease(lc);
    }
    ~Generator()
    {
        FreeSubstanceMemory(last.pixels);
        KitReleaseHandle(handle);
        KitContextRelease(context);
    }
    // Callers read last right after this returns, so they depend on the output callback having run
    // by the end of KitFlush.
    void Generate()
    {
        KitPushOutputs(handle, kKitPushOutputs, &kOutputUid, 1, 0);
        KitStartComputation(handle, 0);
        KitFlush(handle);
    }

    KitContext* context = nullptr;
    KitHandle* handle = nullptr;
    ProceduralOutputResult last;
};

void BM_GenerateThroughKit(benchmark::State& state)
{
    // Packaging and linking happen here, outside the timed loop.
    Generator g;
    for (auto _ : state)
    {
        g.Generate();
        benchmark::DoNotOptimize(g.last.pixels);
    }
    // Counts the top level alone, 1,048,576 pixels or about 1.05 megapixels per pass; the smaller
    // mips would add about a third. kIsRate divides the total by the elapsed time.
    const double pixels = double(1 << kLog2Size) * double(1 << kLog2Size);
    state.counters["MPix/s"] =
        benchmark::Counter(pixels / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateThroughKit)->Unit(benchmark::kMillisecond);

void BM_ReadFromCacheFile(benchmark::State& state)
{
    Generator g;
    g.Generate();
    ProceduralTextureParameters output;
    output.engineFormat = kTexFormatRGBA32;
    std::vector<uint8_t> file;
    if (!EncodeCacheFile(output, g.last, file))
    {
        state.SkipWithError("the cache file could not be made");
        return;
    }
    // Parses the encoded bytes from memory, so no disk access is part of the measured time.
    for (auto _ : state)
    {
        ProceduralOutputResult r;
        if (!ParseCacheFile(file.data(), file.size(), r))
        {
            state.SkipWithError("the cache file was refused");
            return;
        }
        benchmark::DoNotOptimize(r.pixels);
        // The parsed pixels belong to the caller. A full RGBA chain is about 5.6 MB, which would
        // leak on every pass; generation also frees one buffer per pass, so both sides carry that
        // cost.
        FreeSubstanceMemory(r.pixels);
    }
    state.counters["file bytes"] = double(file.size());
}
BENCHMARK(BM_ReadFromCacheFile)->Unit(benchmark::kMillisecond);
// bench-target: BM_ReadFromCacheFile >= 2x BM_GenerateThroughKit
} // namespace

BENCHMARK_MAIN();
