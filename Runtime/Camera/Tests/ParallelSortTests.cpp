/*
 * Checks the rules the parallel sort is built on: how many jobs a sort may use, how their slots
 * are handed out, how two records compare and how a render record's sort key is packed. The tests
 * run on the calling thread, mostly from tables of inputs and expected values.
 */
#include "Runtime/Camera/ParallelSort.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(ParallelSortTest, JobBudgetGrowsWithEachDoublingFromSixtyFourUpToFour)
{
    // The budget is the whole part of log2(count) minus 5, held between 0 and 4: 64 gives 6 - 5 =
    // 1 and 512 gives 9 - 5 = 4. In the last row 2^32 + 100 is cut to 100, whose whole log2 is 6,
    // so one job.
    const struct
    {
        size_t count;
        int32_t jobs;
    } cases[] = {{0, 0},
                 {1, 0},
                 {31, 0},
                 {32, 0},
                 {63, 0},
                 {64, 1},
                 {127, 1},
                 {128, 2},
                 {255, 2},
                 {256, 3},
                 {511, 3},
                 {512, 4},
                 {1000000, 4},
                 // Only the low 32 bits count.
                 {(size_t(1) << 32) + 100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParallelSortMaxJobs(c.count), c.jobs) << c.count;
}

TEST(ParallelSortTest, SlotsRunOutAtTheMaximumAndTheCounterStaysThere)
{
    for (int32_t maxJobs = 0; maxJobs <= 4; ++maxJobs)
    {
        SCOPED_TRACE(maxJobs);
        ParallelSortSlotCounter counter;
        counter.maxJobs = maxJobs;
        for (int32_t i = 0; i < maxJobs; ++i)
            EXPECT_EQ(TakeParallelSortSlot(counter), i);
        // A failed take leaves the counter at maxJobs, so repeated failures can't push it further.
        // With maxJobs 0 the very first take fails.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            EXPECT_EQ(TakeParallelSortSlot(counter), -1);
            EXPECT_EQ(counter.lastSlot.load(), maxJobs);
        }
    }
}

ReplacementPassRecord Replacement(uint32_t sortingKey, uint64_t sortKey, uint16_t secondarySort)
{
    ReplacementPassRecord r = MakeReplacementPassRecord();
    r.sortingKey = sortingKey;
    r.sortKey = sortKey;
    r.secondarySort = secondarySort;
    return r;
}

// A later key counts only when the earlier ones tie, so the first row is true despite its larger
// sort key. Equal records must compare false, as sorting needs a strict order.
TEST(ParallelSortTest, ReplacementOrderIsSortingKeyThenSortKeyThenSecondarySortDescending)
{
    const struct
    {
        ReplacementPassRecord a, b;
        bool less;
    } cases[] = {
        {Replacement(1, ~0ull, 0), Replacement(2, 0, 9), true},
        {Replacement(2, 0, 9), Replacement(1, ~0ull, 0), false},
        // Unsigned: the high bit is a large value, not a negative one.
        {Replacement(0x7FFFFFFF, 0, 0), Replacement(0x80000000, 0, 0), true},
        {Replacement(5, 1ull << 63, 0), Replacement(5, (1ull << 63) + 1, 0), true},
        {Replacement(5, 3, 0), Replacement(5, 2, 100), false},
        {Replacement(5, 3, 7), Replacement(5, 3, 6), true},
        {Replacement(5, 3, 6), Replacement(5, 3, 7), false},
        {Replacement(5, 3, 6), Replacement(5, 3, 6), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(Less(cases[i].a, cases[i].b), cases[i].less) << i;

    DepthPassRecord d1{}, d2{};
    d1.sortKey = 1ull << 63;
    d2.sortKey = 5;
    d2.nodeIndex = 99;
    EXPECT_TRUE(Less(d2, d1));
    EXPECT_FALSE(Less(d1, d2));
    // With equal sort keys neither record is less, though nodeIndex still differs, so the index
    // does not break ties.
    d2.sortKey = d1.sortKey;
    EXPECT_FALSE(Less(d1, d2));
    EXPECT_FALSE(Less(d2, d1));
}

TEST(ParallelSortTest, ANewReplacementRecordIsZeroWithTheNeutralSortingKey)
{
    ReplacementPassRecord r = MakeReplacementPassRecord();
    EXPECT_EQ(r.sortKey, 0u);
    EXPECT_EQ(r.nodeIndex, 0);
    EXPECT_EQ(r.subShaderIndex, 0);
    EXPECT_EQ(r.shader, nullptr);
    EXPECT_EQ(r.materialIndex, 0);
    EXPECT_EQ(r.lodFade, 0.0f);
    EXPECT_EQ(r.sortingKey, 0x80008000u);
    EXPECT_EQ(r.secondarySort, 0u);
}

// Values too wide for their field are cut to its low bits: material index 17 becomes 1 in four
// bits and sub-shader 33 becomes 1 in five. The material instance id loses its lowest bit first,
// so 62 gives 31 and -2 gives -1, whose low five bits are 31. The sub-shader index has the top
// bits and outweighs the rest. The last row sets the fields together to show that they don't
// overlap.
TEST(ParallelSortTest, SortKeyPacksEachFieldIntoItsBits)
{
    // 1.0f is 0x3F800000: bits 22-31 are 0x0FE. -2.0f is 0xC0000000: 0x300.
    const struct
    {
        int32_t materialIndex;
        uint32_t meshId;
        int32_t materialInstanceId;
        float viewDepth;
        uint32_t staticBatchId;
        int32_t subShaderIndex;
        uint64_t key;
    } cases[] = {
        {0, 0, 0, 0.0f, 0, 0, 0},
        {17, 0, 0, 0.0f, 0, 0, 1ull << 16},
        {0, 0x12345, 0, 0.0f, 0, 0, 0x2345ull << 20},
        {0, 0, 0x7F, 0.0f, 0, 0, 31ull << 36},
        {0, 0, -2, 0.0f, 0, 0, 31ull << 36},
        {0, 0, 0, 1.0f, 0, 0, 0x0FEull << 41},
        {0, 0, 0, -2.0f, 0, 0, 0x300ull << 41},
        {0, 0, 0, 0.0f, 0x1AB, 0, 0xABull << 51},
        {0, 0, 0, 0.0f, 0, 33, 1ull << 59},
        {0, 0, 0, 0.0f, 0, -1, 31ull << 59},
        {15, 0xFFFF, 62, 1.0f, 0xFF, 31,
         (15ull << 16) | (0xFFFFull << 20) | (31ull << 36) | (0x0FEull << 41) | (0xFFull << 51) | (31ull << 59)},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(MakeRenderRecordSortKey(c.materialIndex, c.meshId, c.materialInstanceId, c.viewDepth, c.staticBatchId,
                                          c.subShaderIndex),
                  c.key)
            << i;
    }
}
} // namespace
