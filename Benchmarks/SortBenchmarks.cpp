// The job-parallel render-record sort beside std::sort with the same order:
// - ParallelSort of 1,000 and 100,000 replacement and depth records with all
//   job workers, waiting on its fence;
// - std::sort of the same records with the same comparison written inline.
// Records get realistic keys: a few sub-shaders, sorting layers, materials and
// meshes, random view depths, a few static batches and canvas secondary sorts.
// Each iteration sorts a fresh copy of the same shuffled records; the copy is
// not timed. The worker count is printed as the "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
template <class Record> using RecordVector = std::vector<Record, sys::Allocator<Record>>;

template <class Record> Record MakeBenchRecord(std::mt19937& random, int32_t nodeIndex)
{
    Record record{};
    if constexpr (std::is_same_v<Record, ReplacementPassRecord>)
        record = MakeReplacementPassRecord();
    std::uniform_real_distribution<float> depth(0.3f, 500.0f);
    const int32_t materialIndex = static_cast<int32_t>(random() % 3);
    const uint32_t meshId = 0x100u + random() % 40;
    const int32_t materialId = 2 * static_cast<int32_t>(random() % 16);
    // Most nodes draw unbatched; a quarter belong to one of five static batches.
    const uint32_t staticBatchId = random() % 4 == 0 ? 1 + random() % 5 : 0;
    const int32_t subShaderIndex = static_cast<int32_t>(random() % 4);
    record.sortKey =
        MakeRenderRecordSortKey(materialIndex, meshId, materialId, depth(random), staticBatchId, subShaderIndex);
    record.nodeIndex = nodeIndex;
    record.subShaderIndex = subShaderIndex;
    record.materialIndex = materialIndex;
    record.lodFade = 1.0f;
    if constexpr (std::is_same_v<Record, ReplacementPassRecord>)
    {
        // Most nodes on the default layer, some on two others; canvas batches
        // carry a secondary sort.
        const uint32_t layer = random() % 8 == 0 ? 0x8001u + random() % 2 : 0x8000u;
        record.sortingKey = layer << 16 | (0x8000u + random() % 3);
        record.secondarySort = random() % 10 == 0 ? static_cast<uint16_t>(random() % 64) : 0;
    }
    return record;
}

template <class Record> RecordVector<Record> MakeBenchRecords(int64_t count)
{
    std::mt19937 random(61);
    RecordVector<Record> records;
    records.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        records.push_back(MakeBenchRecord<Record>(random, static_cast<int32_t>(i)));
    return records;
}

// The same order written out where std::sort can inline it, as a program
// without the engine would.
struct ReferenceLess
{
    bool operator()(const ReplacementPassRecord& a, const ReplacementPassRecord& b) const
    {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.secondarySort > b.secondarySort;
    }
    bool operator()(const DepthPassRecord& a, const DepthPassRecord& b) const { return a.sortKey < b.sortKey; }
};

template <class Record> bool IsSortedAsReference(const RecordVector<Record>& records)
{
    return std::is_sorted(records.begin(), records.end(), ReferenceLess());
}

// The shuffled records and the buffer each iteration sorts.
template <class Record> struct BenchRecords
{
    explicit BenchRecords(int64_t count) : source(MakeBenchRecords<Record>(count)), records(source.size()) {}

    // Puts the shuffled order back without timing it.
    void Reset(benchmark::State& state)
    {
        state.PauseTiming();
        std::memcpy(records.data(), source.data(), source.size() * sizeof(Record));
        state.ResumeTiming();
    }

    const RecordVector<Record> source;
    RecordVector<Record> records;
};

template <class Record> void BM_ParallelSort(benchmark::State& state)
{
    BenchRecords<Record> bench(state.range(0));
    RecordVector<Record>& records = bench.records;
    for (auto _ : state)
    {
        bench.Reset(state);
        JobFence done = ParallelSort(records.data(), records.size(), JobFence());
        SyncFence(done);
        benchmark::DoNotOptimize(records.data());
    }
    if (!IsSortedAsReference(records))
        state.SkipWithError("records not sorted");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_ParallelSort, ReplacementPassRecord)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ParallelSort, DepthPassRecord)->Arg(1000)->Arg(100000)->UseRealTime();

template <class Record> void BM_StdSort(benchmark::State& state)
{
    BenchRecords<Record> bench(state.range(0));
    RecordVector<Record>& records = bench.records;
    for (auto _ : state)
    {
        bench.Reset(state);
        std::sort(records.begin(), records.end(), ReferenceLess());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_StdSort, ReplacementPassRecord)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_TEMPLATE(BM_StdSort, DepthPassRecord)->Arg(1000)->Arg(100000)->UseRealTime();
// bench-target: BM_ParallelSort<ReplacementPassRecord>/1000 >= 0.8x BM_StdSort<ReplacementPassRecord>/1000
// bench-target: BM_ParallelSort<ReplacementPassRecord>/100000 >= 1.5x BM_StdSort<ReplacementPassRecord>/100000
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
