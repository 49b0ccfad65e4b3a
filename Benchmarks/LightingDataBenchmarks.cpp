// The baked lighting data beside plain C++ over the same records:
// - FindRendererInformation over a scene mapping of 100,000 renderers (random
//   present ids), against std::lower_bound over a sorted std::vector of the
//   same (id, index) pairs followed by reading the 48-byte record at the
//   found index of a second std::vector of 100,000 such records;
// - AcquireSharedData and its release, against copying and dropping a
//   std::shared_ptr (one atomic increment and one decrement);
// - the plain read of a LightProbes asset of 50,000 probes, against memcpy
//   of the same bytes (reported, no target).
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace
{
// Times three operations of the lighting runtime next to a plain counterpart, each pair working on
// equal ids, counts or bytes. The lookup pair draws its ids from LookupIDs, and the probe pair
// takes its byte count from StoredBenchProbes, which serializes a filled asset once before the
// timing starts. Benchmarks that produce engine objects build a LightmapBenchClasses first and
// destroy their objects before it leaves scope, because its destructor cleans up the classes.
constexpr int32_t kMappedRenderers = 100000;
constexpr int32_t kLookups = 4096;

struct MappedRendererRecord
{
    int32_t renderer;
    float st[4];
    int32_t systemId;
    uint8_t hash[16];
    // The fields above take 4 + 16 + 4 + 16 = 40 bytes, and these 8 bring the record to the 48
    // asserted below. Changing a field means adjusting this array.
    int32_t padding[2];
};
static_assert(sizeof(MappedRendererRecord) == 48);

// The fixed seed gives both lookup benchmarks the same ids and the same lookup order, although
// each builds its own instance.
struct LookupIDs
{
    LookupIDs()
    {
        std::mt19937 random(3);
        // Masking to 30 bits and then doubling keeps every id even and at most 0x7FFFFFFE, so the
        // product fits an int32_t. The draws are not checked for duplicates.
        for (int32_t i = 0; i < kMappedRenderers; ++i)
            rendererIDs.push_back(static_cast<int32_t>(random() & 0x3FFFFFFF) * 2);
        // Lookups are picked from the stored ids, so each one is a hit and the cost of a miss is
        // not measured.
        for (int32_t i = 0; i < kLookups; ++i)
            lookups.push_back(rendererIDs[random() % rendererIDs.size()]);
    }
    std::vector<int32_t, sys::Allocator<int32_t>> rendererIDs;
    std::vector<int32_t, sys::Allocator<int32_t>> lookups;
};

void BM_FindRendererInformation(benchmark::State& state)
{
    LookupIDs ids;
    EnlightenSceneMapping mapping;
    for (int32_t i = 0; i < kMappedRenderers; ++i)
    {
        EnlightenRendererInformation r{};
        r.renderer.SetInstanceID(ids.rendererIDs[static_cast<size_t>(i)]);
        r.systemId = i;
        mapping.m_Renderers.push_back(r);
    }
    // The index is rebuilt once, after the last push and outside the timed loop.
    mapping.RebuildRendererIndex();
    int64_t found = 0;
    for (auto _ : state)
        for (int32_t id : ids.lookups)
        {
            const EnlightenRendererInformation* r = mapping.FindRendererInformation(id);
            // Reading systemId touches the found record itself, not just its address. It was set
            // to i, which is never negative, so every hit adds 1.
            found += r != nullptr ? r->systemId >= 0 : 0;
            benchmark::DoNotOptimize(r);
        }
    // Each iteration must add 4,096 hits, so three iterations have to end at 12,288.
    if (found != static_cast<int64_t>(state.iterations()) * kLookups)
        state.SkipWithError("a present renderer was not found");
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindRendererInformation);

void BM_LowerBoundOverPairs(benchmark::State& state)
{
    LookupIDs ids;
    std::vector<std::pair<int32_t, int32_t>, sys::Allocator<std::pair<int32_t, int32_t>>> pairs;
    std::vector<MappedRendererRecord, sys::Allocator<MappedRendererRecord>> records(kMappedRenderers);
    for (int32_t i = 0; i < kMappedRenderers; ++i)
    {
        pairs.emplace_back(ids.rendererIDs[static_cast<size_t>(i)], i);
        records[static_cast<size_t>(i)].renderer = ids.rendererIDs[static_cast<size_t>(i)];
        records[static_cast<size_t>(i)].systemId = i;
    }
    // Records stay in insertion order and only the pairs are sorted, so a hit goes from a sorted
    // pair to a record elsewhere in memory. The stable sort keeps equal ids in ascending index
    // order, so lower_bound finds the earliest of them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t found = 0;
    for (auto _ : state)
        for (int32_t id : ids.lookups)
        {
            const auto it = std::lower_bound(pairs.begin(), pairs.end(), id,
                                             [](const auto& pair, int32_t key) { return pair.first < key; });
            // lower_bound gives the first pair that is not below the key, which may be the end or
            // a larger id, so both have to be ruled out before the index is used.
            const MappedRendererRecord* r =
                it != pairs.end() && it->first == id ? &records[static_cast<size_t>(it->second)] : nullptr;
            found += r != nullptr ? r->systemId >= 0 : 0;
            benchmark::DoNotOptimize(r);
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LowerBoundOverPairs);
// bench-target: BM_FindRendererInformation <= 1.2x BM_LowerBoundOverPairs

struct LightmapBenchClasses
{
    // Both classes are registered before RegisterAllClasses runs, and Object::Produce is called
    // only after that. The benchmark library may enter a benchmark function several times, so
    // setup and cleanup have to stay paired.
    LightmapBenchClasses()
    {
        RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    ~LightmapBenchClasses() { Object::CleanupAllClasses(); }
};

void BM_AcquireSharedLightmapData(benchmark::State& state)
{
    LightmapBenchClasses classes;
    auto* settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID));
    for (auto _ : state)
    {
        const SharedLightmapSettingsData* data = settings->AcquireSharedData();
        benchmark::DoNotOptimize(data);
        data->ReleaseWithLabel(kMemDefault);
    }
    // With every acquire matched by a release, only the reference held by the settings object
    // remains.
    if (settings->GetSharedData().GetRefCount() != 1)
        state.SkipWithError("a reference was not given back");
    DestroySingleObject(settings);
}
BENCHMARK(BM_AcquireSharedLightmapData);

void BM_CopySharedPtr(benchmark::State& state)
{
    const std::shared_ptr<int> held = std::allocate_shared<int>(sys::Allocator<int>(), 7);
    for (auto _ : state)
    {
        // The copy dies at the end of each pass, so one pass covers both the increment and the
        // decrement.
        std::shared_ptr<int> copy = held;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySharedPtr);
// bench-target: BM_AcquireSharedLightmapData <= 1.5x BM_CopySharedPtr

constexpr uint32_t kBenchProbes = 50000;

// Sizes the arrays to 50,000 entries and the tetrahedra to six per probe, 300,000 in all. The
// values are constant because the benchmarks only move them and never interpolate.
void FillBenchProbes(LightProbes& probes)
{
    LightProbeData& data = probes.GetData();
    data.m_Positions.resize_initialized(kBenchProbes, Vector3f(1, 2, 3));
    data.m_Tetrahedralization.m_HullRays.resize_initialized(kBenchProbes, Vector3f(0, 1, 0));
    data.m_Tetrahedralization.m_Tetrahedra.resize_initialized(kBenchProbes * 6, Tetrahedron{});
    probes.m_BakedCoefficients.resize_initialized(kBenchProbes, SphericalHarmonicsL2());
    probes.m_BakedLightOcclusion.resize_initialized(kBenchProbes, LightProbeOcclusion{});
}

// The probes as the plain writer writes them, kept in the writer's blocks.
struct StoredBenchProbes
{
    // The cursor is opened on the cache before the transfer and ended after it, so the write is
    // finished before Size or GetBlocks is used.
    explicit StoredBenchProbes(LightProbes& probes) : cache(kMemTempAlloc)
    {
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
        cursor.Begin(cache);
        probes.TransferWrite(writer);
        cursor.End();
    }
    size_t Size() const { return cache.GetFileSize(); }
    BlockMemoryCacheWriter cache;
};

void BM_ReadLightProbes(benchmark::State& state)
{
    LightmapBenchClasses classes;
    auto* source = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID));
    FillBenchProbes(*source);
    StoredBenchProbes stored(*source);
    // The same target is read into on every pass, so from the second pass on it already holds
    // 50,000 probes.
    auto* read = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID));
    for (auto _ : state)
    {
        // The block reader and stream reader are rebuilt for each pass so that every read starts
        // again at offset 0.
        MemoryCacherReadBlocks blocks(stored.cache.GetBlocks(), stored.Size(), BlockMemoryCacheWriter::kBlockSize);
        BinaryStreamReader reader(0, nullptr, read->GetMemoryLabel());
        reader.GetCursor().Begin(blocks, 0, stored.Size());
        read->TransferRead(reader);
        benchmark::DoNotOptimize(reader.GetCursor().End());
    }
    if (read->GetProbeCount() != kBenchProbes)
        state.SkipWithError("the read asset lost probes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.Size()));
    DestroySingleObject(source);
    DestroySingleObject(read);
}
BENCHMARK(BM_ReadLightProbes);

void BM_MemcpyLightProbeBytes(benchmark::State& state)
{
    LightmapBenchClasses classes;
    auto* source = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID));
    FillBenchProbes(*source);
    // Only the size is kept; the temporary and its blocks are gone after this statement.
    const size_t size = StoredBenchProbes(*source).Size();
    DestroySingleObject(source);
    // aligned_alloc expects a size that is a multiple of the alignment, hence the rounding: 100
    // bytes would become (100 + 63) / 64 * 64 = 128.
    void* from = std::aligned_alloc(64, (size + 63) / 64 * 64);
    void* to = std::aligned_alloc(64, (size + 63) / 64 * 64);
    std::memset(from, 1, size);
    for (auto _ : state)
    {
        std::memcpy(to, from, size);
        benchmark::DoNotOptimize(to);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    std::free(from);
    std::free(to);
}
BENCHMARK(BM_MemcpyLightProbeBytes);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
