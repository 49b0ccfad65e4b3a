/*
 * Sorts arrays of both record kinds through ParallelSort and checks the outcome. Most inputs are
 * filled from a seeded pattern with each record's starting place kept in nodeIndex, so a sorted
 * array can be traced back to a copy of its input. An array must stay alive and untouched by the
 * test from the ParallelSort call until its fence is synced.
 */
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
enum Pattern
{
    kRandom,
    kAscending,
    kDescending,
    kAllEqual,
    kFewDistinct,
    kOrganPipe,
    kSawtooth,
    kPatternCount
};

// The organ pipe climbs and falls again: for n = 8 it gives 0 1 2 3 4 3 2 1. Two of the patterns
// draw from random; the rest depend on i and n alone.
uint64_t KeyFor(Pattern pattern, size_t i, size_t n, std::mt19937_64& random)
{
    switch (pattern)
    {
    case kRandom:
        return random();
    case kAscending:
        return i;
    case kDescending:
        return n - i;
    case kAllEqual:
        return 7;
    case kFewDistinct:
        return random() % 3;
    case kOrganPipe:
        return i < n / 2 ? i : n - i;
    default:
        return i % 17;
    }
}

// Replacement records spread their order over all three keys, the high bits
// included, so each comparison level takes part.
void Fill(std::vector<ReplacementPassRecord>& records, Pattern pattern, std::mt19937_64& random)
{
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t key = KeyFor(pattern, i, n, random);
        ReplacementPassRecord r = MakeReplacementPassRecord();
        // The cast leaves bit 31 alone, so an odd key % 5 clears the high bit: key 3 gives
        // 0x00008000, which sorts ahead of the neutral key.
        r.sortingKey = 0x80008000u ^ static_cast<uint32_t>((key % 5) << 31);
        // Copies bits 1 and 2 of the key into bits 62 and 63, so small keys reach the high bits
        // too: key 7 becomes 0xC000000000000007.
        r.sortKey = (key >> 1) << 62 | key;
        r.secondarySort = static_cast<uint16_t>(key * 31);
        r.nodeIndex = static_cast<int32_t>(i);
        records[i] = r;
    }
}

void Fill(std::vector<DepthPassRecord>& records, Pattern pattern, std::mt19937_64& random)
{
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i)
    {
        DepthPassRecord r{};
        r.sortKey = KeyFor(pattern, i, n, random) | (1ull << 63);
        r.nodeIndex = static_cast<int32_t>(i);
        records[i] = r;
    }
}

// Sorted by the record order, and a permutation of the input.
template <class Record> void ExpectSorted(const std::vector<Record>& sorted, const std::vector<Record>& input)
{
    ASSERT_EQ(sorted.size(), input.size());
    // The sizes match, so if no index is seen twice, none is lost. Equal records may come out in
    // either order, which is why neighbours are compared with Less and not against a fixed result.
    std::vector<bool> seen(input.size(), false);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i > 0)
        {
            ASSERT_FALSE(Less(sorted[i], sorted[i - 1])) << "at " << i;
        }
        const Record& r = sorted[i];
        ASSERT_FALSE(seen[r.nodeIndex]);
        seen[r.nodeIndex] = true;
        ASSERT_EQ(r.sortKey, input[r.nodeIndex].sortKey);
    }
}

template <class Record> void SortAndCheck(size_t n, Pattern pattern, uint64_t seed, const JobFence& dependency = {})
{
    std::mt19937_64 random(seed);
    std::vector<Record> records(n);
    Fill(records, pattern, random);
    const std::vector<Record> input = records;
    JobFence fence = ParallelSort(records.data(), records.size(), dependency);
    // Even an empty sort hands back the fence of its finishing job.
    EXPECT_FALSE(fence.IsClear());
    SyncFence(fence);
    ExpectSorted(records, input);
}

class ParallelSortThreadTest : public EngineJobSystemTest
{
};

TEST_F(ParallelSortThreadTest, EverySizeAndPatternEndsSortedForBothRecordKinds)
{
    // The job budget grows at 64, 128, 256 and 512, so sizes on or next to those points are
    // included. The seeds n * 31 + p differ for each pair because p stays below 31.
    const size_t sizes[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 256, 511, 512, 1000, 4099};
    for (size_t n : sizes)
        for (int p = 0; p < kPatternCount; ++p)
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " pattern " << p);
            SortAndCheck<ReplacementPassRecord>(n, static_cast<Pattern>(p), n * 31 + p);
            SortAndCheck<DepthPassRecord>(n, static_cast<Pattern>(p), n * 31 + p);
        }
}

TEST_F(ParallelSortThreadTest, EqualOrderingRecordsDifferOnlyInSecondarySortAndComeLargestFirst)
{
    std::vector<ReplacementPassRecord> records(200, MakeReplacementPassRecord());
    // 7919 shares no factor with 200, so this gives each value from 0 to 199 once and the strict
    // comparison below can hold. Record 150 has the value 50; it moves to the front, and the loop
    // starts at 2 to leave it out.
    for (size_t i = 0; i < records.size(); ++i)
        records[i].secondarySort = static_cast<uint16_t>((i * 7919) % 200);
    // A lower sorting key goes first whatever its sort key.
    records[150].sortingKey = 0x80007FFF;
    records[150].sortKey = ~0ull;
    JobFence fence = ParallelSort(records.data(), records.size(), JobFence());
    SyncFence(fence);
    EXPECT_EQ(records[0].sortKey, ~0ull);
    for (size_t i = 2; i < records.size(); ++i)
        ASSERT_GT(records[i - 1].secondarySort, records[i].secondarySort) << i;
}

struct FillJob
{
    std::vector<DepthPassRecord>* records;
};

// Leaves n down to 1, the reverse of the wanted order, over keys that start at 0. A sort that ran
// too early would have its result overwritten and fail the check.
void FillDescending(void* userData)
{
    std::vector<DepthPassRecord>& records = *static_cast<FillJob*>(userData)->records;
    for (size_t i = 0; i < records.size(); ++i)
        records[i].sortKey = records.size() - i;
}

TEST_F(ParallelSortThreadTest, TheSortStartsOnlyAfterItsDependencyHasWrittenTheRecords)
{
    // Below 64 records the sort runs on the calling thread; above, in jobs.
    for (size_t n : {40, 3000})
    {
        SCOPED_TRACE(n);
        std::vector<DepthPassRecord> records(n, DepthPassRecord{});
        FillJob fill{&records};
        JobFence filled;
        ScheduleJob(filled, &FillDescending, &fill, kJobKickImmediate);
        JobFence fence = ParallelSort(records.data(), records.size(), filled);
        SyncFence(fence);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(records[i].sortKey, i + 1);
        SyncFence(filled);
    }
}

TEST_F(ParallelSortThreadTest, ManySeededSortsOfDuplicateHeavyKeysEndSorted)
{
    StressBudget budget(2000);
    std::mt19937_64 random(12345);
    for (int round = 0; round < 3000 && !budget.Expired(); ++round)
    {
        SCOPED_TRACE(round);
        const size_t n = random() % 1500;
        const Pattern pattern = (round & 1) != 0 ? kFewDistinct : kRandom;
        // Several sorts in flight at once share the workers.
        std::vector<ReplacementPassRecord> a(n);
        std::vector<DepthPassRecord> b(n / 2 + 1);
        Fill(a, pattern, random);
        Fill(b, pattern, random);
        const std::vector<ReplacementPassRecord> inputA = a;
        const std::vector<DepthPassRecord> inputB = b;
        JobFence fa = ParallelSort(a.data(), a.size(), JobFence());
        JobFence fb = ParallelSort(b.data(), b.size(), JobFence());
        // Waits in the opposite order to the calls, so neither sort may rely on the other being
        // synced first.
        SyncFence(fb);
        SyncFence(fa);
        ExpectSorted(a, inputA);
        ExpectSorted(b, inputB);
        // An ASSERT inside ExpectSorted returns from that helper alone, so the failure has to be
        // looked for here to stop the rounds.
        if (HasFatalFailure())
            return;
    }
}
} // namespace
