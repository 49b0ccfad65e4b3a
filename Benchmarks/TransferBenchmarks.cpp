// Reading serialized data beside copying it: a 4 MiB object (an int array and
// an array of 16-byte structures) read with the plain reader through a cursor
// over memory blocks, against memcpy of the same bytes; and the same object
// through the converting reader (stored layout equal, the fixed-size fast
// path) against the plain read; and an older stored layout (the structure's
// fields in another order, with one more field) through the converting
// reader against a hand-written conversion of the same bytes.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
struct Quad
{
    static const char* GetTypeString() { return "Quad"; }
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    int32_t a, b;
    float c, d;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};

// The payload of the running layout or, with the stored quad, of the older one.
template <class Element> struct PayloadOf
{
    static const char* GetTypeString() { return "Payload"; }
    std::vector<int32_t> ints;
    std::vector<Element> quads;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ints, "ints");
        transfer.Transfer(quads, "quads");
    }
};
using Payload = PayloadOf<Quad>;

// Quad as an older version stored it: other field order, one field more.
struct StoredQuad
{
    static const char* GetTypeString() { return "Quad"; }
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    float d, c;
    int32_t b, a, retired;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(d, "d");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
        transfer.Transfer(retired, "retired");
    }
};

using StoredPayload = PayloadOf<StoredQuad>;

constexpr size_t kHalf = 2 * 1024 * 1024;

Quad MakeQuad(int32_t i)
{
    return Quad{i, -1, 0.5f, 2.0f};
}
StoredQuad MakeStoredQuad(int32_t i)
{
    return StoredQuad{2.0f, 0.5f, -1, i, 7};
}

// A payload (the running or the older layout) written once into 256-byte
// blocks, with its type tree; both hold the same values.
template <class Stored, class Element, Element (*MakeElement)(int32_t)> struct StoredFixture
{
    StoredFixture() : cache(kMemDefault)
    {
        Stored payload;
        payload.ints.resize(kHalf / sizeof(int32_t));
        for (size_t i = 0; i < payload.ints.size(); ++i)
            payload.ints[i] = static_cast<int32_t>(i);
        payload.quads.resize(kHalf / sizeof(Quad));
        for (size_t i = 0; i < payload.quads.size(); ++i)
            payload.quads[i] = MakeElement(static_cast<int32_t>(i));
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
        cursor.Begin(cache);
        writer.Transfer(payload, "Base");
        cursor.End();
        size = cache.GetFileSize();
        TypeTreeBuilder builder(0, tree, &payload, sizeof(payload));
        builder.Transfer(payload, "Base");
        contiguous.resize(size);
        MemoryCacherReadBlocks reader(cache.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
        ReadFromCache(reader, contiguous.data(), 0, size);
    }

    BlockMemoryCacheWriter cache;
    size_t size = 0;
    TypeTree tree;
    sys::vector<uint8_t> contiguous;
};
using Fixture = StoredFixture<Payload, Quad, &MakeQuad>;
using OlderFixture = StoredFixture<StoredPayload, StoredQuad, &MakeStoredQuad>;

// Made after the memory manager starts and freed before it stops.
Fixture* g_Fixture = nullptr;
OlderFixture* g_OlderFixture = nullptr;

Fixture& GetFixture()
{
    return *g_Fixture;
}

void BM_MemcpyPayload(benchmark::State& state)
{
    Fixture& f = GetFixture();
    sys::Bytes destination(f.size);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), f.contiguous.data(), f.size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_MemcpyPayload)->Unit(benchmark::kMicrosecond);

void BM_PlainReadPayload(benchmark::State& state)
{
    Fixture& f = GetFixture();
    MemoryCacherReadBlocks reader(f.cache.GetBlocks(), f.size, BlockMemoryCacheWriter::kBlockSize);
    Payload payload;
    for (auto _ : state)
    {
        BinaryStreamReader transfer;
        transfer.GetCursor().Begin(reader, 0, f.size);
        transfer.Transfer(payload, "Base");
        transfer.GetCursor().End();
        benchmark::DoNotOptimize(payload.quads.data());
    }
    if (payload.quads.empty() || payload.ints.empty())
        state.SkipWithError("the read left the payload empty");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_PlainReadPayload)->Unit(benchmark::kMicrosecond);
// bench-target: BM_PlainReadPayload <= 2x BM_MemcpyPayload

// The running payload read through the converting reader against the stored tree.
template <class F> void ConvertingRead(benchmark::State& state, F& f)
{
    MemoryCacherReadBlocks reader(f.cache.GetBlocks(), f.size, BlockMemoryCacheWriter::kBlockSize);
    Payload payload;
    for (auto _ : state)
    {
        ConvertingBinaryReader transfer;
        CacheCursorReader& cursor = transfer.SetupRead(f.tree.Root(), 0, f.size, 0, kMemDefault);
        cursor.Begin(reader, 0, f.size);
        ConversionFunction converter = nullptr;
        if (transfer.BeginTransfer("Base", Payload::GetTypeString(), &converter, true) != 0)
        {
            payload.Transfer(transfer);
            transfer.EndTransfer();
        }
        cursor.End();
        benchmark::DoNotOptimize(payload.quads.data());
    }
    if (payload.quads.empty() || payload.ints.empty())
        state.SkipWithError("the converting read left the payload empty");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}

void BM_ConvertingReadPayload(benchmark::State& state)
{
    ConvertingRead(state, GetFixture());
}
BENCHMARK(BM_ConvertingReadPayload)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ConvertingReadPayload <= 1.5x BM_PlainReadPayload

void BM_ConvertingReadOlderLayout(benchmark::State& state)
{
    ConvertingRead(state, *g_OlderFixture);
}
BENCHMARK(BM_ConvertingReadOlderLayout)->Unit(benchmark::kMicrosecond);

// The reference knows the older layout: it copies the ints and picks each
// structure's fields by their stored offsets.
void BM_HandConvertedOlderLayout(benchmark::State& state)
{
    OlderFixture& f = *g_OlderFixture;
    sys::vector<int32_t> ints;
    sys::vector<Quad> quads;
    for (auto _ : state)
    {
        const uint8_t* at = f.contiguous.data();
        int32_t count;
        std::memcpy(&count, at, sizeof(count));
        at += sizeof(count);
        ints.resize(static_cast<size_t>(count));
        std::memcpy(ints.data(), at, ints.size() * sizeof(int32_t));
        at += ints.size() * sizeof(int32_t);
        std::memcpy(&count, at, sizeof(count));
        at += sizeof(count);
        quads.resize(static_cast<size_t>(count));
        for (Quad& q : quads)
        {
            StoredQuad stored;
            std::memcpy(&stored, at, sizeof(stored));
            at += sizeof(stored);
            q = Quad{stored.a, stored.b, stored.c, stored.d};
        }
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_HandConvertedOlderLayout)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    g_Fixture = new Fixture();
    g_OlderFixture = new OlderFixture();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    delete g_Fixture;
    delete g_OlderFixture;
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
