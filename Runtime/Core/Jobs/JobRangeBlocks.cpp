/*
 * Cuts the item count of a job wherever a block fills up, so one job can span several blocks and
 * one block can hold ranges of several jobs. Fill level, range total and job id carry over between
 * AddRanges calls, which makes the order of calls decide the packing. The bucket helpers share
 * none of this state.
 */
#include "Runtime/Core/Jobs/JobRangeBlocks.h"

#include <algorithm>

JobRangeBlocks::JobRangeBlocks(int32_t blockCapacity)
    : m_Blocks(kMemJobScheduler), m_BlockCapacity(std::max<int32_t>(blockCapacity, 1))
{
}

JobRangesAdded JobRangeBlocks::AddRanges(int32_t count, JobItemRange* ranges, int32_t* jobIds)
{
    const JobRangesAdded added{m_RangeCount, 0};
    int32_t done = 0;
    while (done < count)
    {
        if (m_Blocks.empty() || m_BlockFill == m_BlockCapacity)
        {
            m_Blocks.push_back(JobRangeBlock{m_RangeCount, 0});
            m_BlockFill = 0;
        }
        // With capacity 10 and 4 items already in the block, 15 items become {0, 6} here and {6,
        // 9} in a new block.
        const int32_t take = std::min(count - done, m_BlockCapacity - m_BlockFill);
        ranges[m_RangeCount] = JobItemRange{done, take};
        jobIds[m_RangeCount] = m_JobId;
        ++m_RangeCount;
        ++m_Blocks.back().rangeCount;
        m_BlockFill += take;
        done += take;
    }
    ++m_JobId;
    return JobRangesAdded{added.firstRange, m_RangeCount - added.firstRange};
}

int32_t GetBucketsEnd(const JobItemRange* buckets, int32_t bucketCount)
{
    for (int32_t i = bucketCount - 1; i >= 0; --i)
        if (buckets[i].count > 0)
            return buckets[i].start + buckets[i].count;
    return 0;
}

int32_t PopFromLastBucket(JobItemRange* buckets, int32_t bucketCount, int32_t lowerBound)
{
    for (int32_t i = bucketCount - 1; i > lowerBound && i >= 0; --i)
    {
        if (buckets[i].count > 0)
        {
            --buckets[i].count;
            return buckets[i].start + buckets[i].count;
        }
    }
    return -1;
}
