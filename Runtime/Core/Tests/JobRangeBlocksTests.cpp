/*
 * Checks the packing of per-call item counts into blocks of limited capacity, and the two helpers
 * that find the end of a bucket array and pop from its back. The packing and pop tests run tables
 * of inputs with hand-worked results through the code under test and compare both the return value
 * and the state left behind. In the packing test one object takes all calls of a case in order, so
 * each expected answer depends on the calls before it. A last test chains pops until the buckets
 * are empty.
 */
#include "Runtime/Core/Jobs/JobRangeBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct JobBlocksCase
{
    const char* name;
    int32_t capacity;
    std::vector<int32_t> adds;           // item counts, one call (job) each
    // The index of the call's first range and how many it added. A call that adds none still
    // reports the next free index, as in {1, 0} for the second empty call below.
    std::vector<JobRangesAdded> answers; // per call
    std::vector<JobItemRange> ranges;    // all ranges afterwards
    std::vector<int32_t> jobIds;         // per range
    std::vector<JobRangeBlock> blocks;   // afterwards
};

// Take capacity 4 with calls of 3, 6 and 3 items. The first leaves one place in block 0, so the
// second splits into 1, 4 and 1 items starting at 0, 1 and 5. Its last item opens block 2, where
// the third call's 3 items just fit. Item starts count from 0 again in each call, while range
// indices run on across calls.
const JobBlocksCase kJobBlocksCases[] = {
    {"fits in one block", 8, {3, 5}, {{0, 1}, {1, 1}}, {{0, 3}, {0, 5}}, {0, 1}, {{0, 2}}},
    {"fills the block exactly, next call opens one",
     4,
     {4, 2},
     {{0, 1}, {1, 1}},
     {{0, 4}, {0, 2}},
     {0, 1},
     {{0, 1}, {1, 1}}},
    {"one call crosses two boundaries",
     4,
     {3, 6, 3},
     {{0, 1}, {1, 3}, {4, 1}},
     {{0, 3}, {0, 1}, {1, 4}, {5, 1}, {0, 3}},
     {0, 1, 1, 1, 2},
     {{0, 2}, {2, 1}, {3, 2}}},
    {"an empty call adds nothing but advances the job id",
     4,
     {0, 2, 0, 2},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
     {{0, 2}, {0, 2}},
     {1, 3},
     {{0, 2}}},
    {"capacity 1 gives one range per item",
     1,
     {3},
     {{0, 3}},
     {{0, 1}, {1, 1}, {2, 1}},
     {0, 0, 0},
     {{0, 1}, {1, 1}, {2, 1}}},
    {"a capacity below 1 is taken as 1", 0, {2}, {{0, 2}}, {{0, 1}, {1, 1}}, {0, 0}, {{0, 1}, {1, 1}}},
};

class JobRangeBlocksTest : public ::testing::TestWithParam<JobBlocksCase>
{
};

TEST_P(JobRangeBlocksTest, PacksRangesIntoBlocks)
{
    const JobBlocksCase& c = GetParam();
    JobRangeBlocks blocks(c.capacity);
    // 32 entries are more than any case adds, so an untouched -1 entry remains behind the last
    // range for the overrun check.
    std::vector<JobItemRange> ranges(32, JobItemRange{-1, -1});
    std::vector<int32_t> jobIds(32, -1);

    for (size_t call = 0; call < c.adds.size(); ++call)
    {
        const JobRangesAdded added = blocks.AddRanges(c.adds[call], ranges.data(), jobIds.data());
        EXPECT_EQ(added.firstRange, c.answers[call].firstRange) << "call " << call;
        EXPECT_EQ(added.rangeCount, c.answers[call].rangeCount) << "call " << call;
    }

    // Fatal on a mismatch, since the lines below use this count to index and slice the arrays.
    ASSERT_EQ(blocks.RangeCount(), static_cast<int32_t>(c.ranges.size()));
    EXPECT_EQ(std::vector<JobItemRange>(ranges.begin(), ranges.begin() + blocks.RangeCount()), c.ranges);
    EXPECT_EQ(std::vector<int32_t>(jobIds.begin(), jobIds.begin() + blocks.RangeCount()), c.jobIds);
    // Nothing written past the ranges added.
    EXPECT_EQ(ranges[blocks.RangeCount()].start, -1);
    EXPECT_EQ(jobIds[blocks.RangeCount()], -1);
    EXPECT_EQ(std::vector<JobRangeBlock>(blocks.GetBlocks().begin(), blocks.GetBlocks().end()), c.blocks);
    EXPECT_EQ(blocks.CurrentJobId(), static_cast<int32_t>(c.adds.size()));

    // No block holds more items than the capacity.
    for (const JobRangeBlock& block : blocks.GetBlocks())
    {
        int32_t items = 0;
        for (int32_t r = block.firstRange; r < block.firstRange + block.rangeCount; ++r)
            items += ranges[r].count;
        EXPECT_LE(items, blocks.GetBlockCapacity());
    }
}

// Failures name the case, not its bytes.
void PrintTo(const JobBlocksCase& c, std::ostream* out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, JobRangeBlocksTest, ::testing::ValuesIn(kJobBlocksCases),
                         [](const ::testing::TestParamInfo<JobBlocksCase>& info)
                         { return "case" + std::to_string(info.index); });

struct JobBlocksEndCase
{
    std::vector<JobItemRange> buckets;
    int32_t end;
};

TEST(JobBuckets, EndIsTheEndOfTheLastNonEmptyBucket)
{
    // The end is start plus count of the last bucket that holds items, not a sum of counts: {0,
    // 3}, {10, 0}, {20, 4} gives 20 + 4 = 24. Empty buckets are ignored whatever their start, so
    // an all-empty array gives 0.
    const JobBlocksEndCase cases[] = {
        {{}, 0},       {{{0, 0}, {5, 0}, {9, 0}}, 0}, {{{0, 3}, {3, 2}, {5, 0}}, 5}, {{{0, 3}, {10, 0}, {20, 4}}, 24},
        {{{7, 1}}, 8},
    };
    for (const JobBlocksEndCase& c : cases)
        EXPECT_EQ(GetBucketsEnd(c.buckets.data(), static_cast<int32_t>(c.buckets.size())), c.end);
}

struct JobBlocksPopCase
{
    std::vector<JobItemRange> buckets;
    // A bucket index, exclusive: only buckets with a higher index may be popped.
    int32_t lowerBound;
    int32_t answer;
    std::vector<int32_t> countsAfter;
};

TEST(JobBuckets, PopTakesTheLastElementAboveTheLowerBound)
{
    // The answer is start + count - 1 of the chosen bucket, so {4, 3} gives 6 and its count drops
    // to 2. A result of -1 means that nothing could be popped, and the counts then stay as they
    // were.
    const JobBlocksPopCase cases[] = {
        {{{0, 0}, {4, 0}}, -1, -1, {0, 0}},           // all empty
        {{{0, 2}, {4, 3}, {9, 0}}, -1, 6, {2, 2, 0}}, // last non-empty bucket is 1
        {{{0, 2}, {4, 3}}, 0, 6, {2, 2}},             // bucket 1 is above the bound 0
        {{{0, 2}, {4, 3}}, 1, -1, {2, 3}},            // no bucket above the bound
        {{{0, 2}, {4, 0}}, 0, -1, {2, 0}},            // only bucket 0 holds items; it is not above 0
        {{{0, 2}, {4, 0}}, -1, 1, {1, 0}},            // bound -1 admits bucket 0
        {{{3, 1}}, -1, 3, {0}},                       // the last element leaves the bucket empty
    };
    for (const JobBlocksPopCase& c : cases)
    {
        // Popping lowers the counts in place, so each case works on a copy.
        std::vector<JobItemRange> buckets = c.buckets;
        EXPECT_EQ(PopFromLastBucket(buckets.data(), static_cast<int32_t>(buckets.size()), c.lowerBound), c.answer);
        for (size_t i = 0; i < buckets.size(); ++i)
            EXPECT_EQ(buckets[i].count, c.countsAfter[i]) << "bucket " << i;
    }
}

TEST(JobBuckets, PoppingEmptiesBucketsFromTheBack)
{
    std::vector<JobItemRange> buckets{{0, 2}, {2, 1}};
    std::vector<int32_t> popped;
    // Element indices are never negative here, so the -1 for "nothing left" ends the loop. Bucket
    // 1 gives 2, then bucket 0 gives 1 and 0.
    for (int32_t index; (index = PopFromLastBucket(buckets.data(), 2, -1)) >= 0;)
        popped.push_back(index);
    EXPECT_EQ(popped, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(GetBucketsEnd(buckets.data(), 2), 0);
}
} // namespace
