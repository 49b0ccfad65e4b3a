#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

// A run of items: {start, count}. Used for the pieces of work a block holds
// and for the per-bucket lists of the helpers below.
struct JobItemRange
{
    int32_t start;
    int32_t count;

    bool operator==(const JobItemRange&) const = default;
};

// One block of work: the ranges [firstRange, firstRange + rangeCount) of the
// caller's range array, holding at most the block capacity of items in all.
struct JobRangeBlock
{
    int32_t firstRange;
    int32_t rangeCount;

    bool operator==(const JobRangeBlock&) const = default;
};

// Which ranges one AddRanges call appended.
struct JobRangesAdded
{
    int32_t firstRange;
    int32_t rangeCount;
};

// Packs the variable-sized outputs of several jobs (culling, shadow casters)
// into blocks of at most `blockCapacity` items, so that the next stage can
// split its work evenly. The caller owns the range and job-id arrays; they
// need room for every range added (at most count / capacity + 2 per call).
class JobRangeBlocks
{
public:
    // A capacity below 1 is taken as 1.
    explicit JobRangeBlocks(int32_t blockCapacity);

    // Appends `count` items of the current job: ranges {start within this
    // job's items, count} at ranges[RangeCount()...], each at most the room
    // left in the current block, opening a new block whenever the current one
    // is full. jobIds[range] receives the current job id once per range; the
    // job id then advances (also when count is 0 and nothing was added).
    JobRangesAdded AddRanges(int32_t count, JobItemRange* ranges, int32_t* jobIds);

    int32_t GetBlockCapacity() const { return m_BlockCapacity; }
    int32_t RangeCount() const { return m_RangeCount; }
    int32_t CurrentJobId() const { return m_JobId; }
    const dynamic_array<JobRangeBlock>& GetBlocks() const { return m_Blocks; }

private:
    dynamic_array<JobRangeBlock> m_Blocks;
    int32_t m_BlockCapacity;
    int32_t m_BlockFill = 0;
    int32_t m_RangeCount = 0;
    int32_t m_JobId = 0;
};

// The end (start + count) of the last non-empty bucket; 0 when all are empty.
int32_t GetBucketsEnd(const JobItemRange* buckets, int32_t bucketCount);

// Takes the last element of the last non-empty bucket whose index is above
// lowerBound (the bucket's count drops by one) and answers that element's
// index, start + the new count; -1 when no such bucket holds anything.
int32_t PopFromLastBucket(JobItemRange* buckets, int32_t bucketCount, int32_t lowerBound);
