#include "Runtime/Camera/ParallelSort.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>
#include <type_traits>

ReplacementPassRecord MakeReplacementPassRecord()
{
    ReplacementPassRecord record;
    std::memset(&record, 0, sizeof(record));
    record.sortingKey = 0x80008000u;
    record.secondarySort = 0;
    return record;
}

uint64_t MakeRenderRecordSortKey(int32_t materialIndex, uint32_t meshId, int32_t materialInstanceId, float viewDepth,
                                 uint32_t staticBatchId, int32_t subShaderIndex)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &viewDepth, sizeof(depthBits));
    uint64_t key = 0;
    key |= static_cast<uint64_t>(static_cast<uint32_t>(materialIndex) & 15u) << 16;
    key |= static_cast<uint64_t>(meshId & 0xFFFFu) << 20;
    key |= static_cast<uint64_t>((static_cast<uint32_t>(materialInstanceId) >> 1) & 31u) << 36;
    key |= static_cast<uint64_t>(depthBits >> 22) << 41;
    key |= static_cast<uint64_t>(staticBatchId & 0xFFu) << 51;
    key |= static_cast<uint64_t>(static_cast<uint32_t>(subShaderIndex) & 31u) << 59;
    return key;
}

bool Less(const ReplacementPassRecord& a, const ReplacementPassRecord& b)
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.secondarySort > b.secondarySort;
}

bool Less(const DepthPassRecord& a, const DepthPassRecord& b)
{
    return a.sortKey < b.sortKey;
}

int32_t ParallelSortMaxJobs(size_t count)
{
    uint32_t low = static_cast<uint32_t>(count);
    int32_t log2 = -1;
    while (low != 0)
    {
        ++log2;
        low >>= 1;
    }
    if (log2 < 5)
        return 0;
    return log2 - 5 < 4 ? log2 - 5 : 4;
}

int32_t TakeParallelSortSlot(ParallelSortSlotCounter& counter)
{
    int32_t slot = counter.lastSlot.fetch_add(1, std::memory_order_relaxed) + 1;
    if (slot >= counter.maxJobs)
    {
        counter.lastSlot.store(counter.maxJobs, std::memory_order_relaxed);
        return -1;
    }
    return slot < 0 ? -1 : slot;
}

namespace
{
constexpr int32_t kMaxSortJobs = 4;
// Ranges this small are never given to a job and finish by insertion sort.
constexpr size_t kSmallRange = 32;

template <class Record> struct SortContext;

template <class Record> struct SortSlot
{
    SortContext<Record>* context;
    Record* first;
    Record* end;
    size_t depthBudget;
    JobFence fence;
    JobFence dependency;
};

template <class Record> struct SortContext
{
    SortSlot<Record> slots[kMaxSortJobs];
    ParallelSortSlotCounter counter;
};

// The replacement sort offers ranges of 32 or more itself; the depth sort's
// routine offers its own range when the budget allows.
template <class Record> constexpr bool kRoutineOffers = false;
template <> constexpr bool kRoutineOffers<DepthPassRecord> = true;

template <class Record>
void SortOnThread(SortContext<Record>& context, Record* first, Record* end, size_t budget, const JobFence& dependency);

template <class Record> void SortJob(void* userData)
{
    SortSlot<Record>& slot = *static_cast<SortSlot<Record>*>(userData);
    SortOnThread(*slot.context, slot.first, slot.end, slot.depthBudget, slot.dependency);
}

// Hands the range to a free job slot, or sorts it here when none is left.
template <class Record>
void Offer(SortContext<Record>& context, Record* first, Record* end, size_t budget, const JobFence& dependency)
{
    int32_t slotIndex = TakeParallelSortSlot(context.counter);
    if (slotIndex < 0)
    {
        SortOnThread(context, first, end, budget, dependency);
        return;
    }
    SortSlot<Record>& slot = context.slots[slotIndex];
    slot.context = &context;
    slot.first = first;
    slot.end = end;
    slot.depthBudget = budget;
    slot.dependency = dependency;
    ScheduleJobDepends(slot.fence, &SortJob<Record>, &slot, dependency, kJobKickImmediate);
}

template <class Record>
void SortPart(SortContext<Record>& context, Record* first, Record* end, size_t budget, const JobFence& dependency)
{
    if (kRoutineOffers<Record>)
    {
        if (budget >= kSmallRange)
            Offer(context, first, end, budget, dependency);
        else
            SortOnThread(context, first, end, budget, dependency);
    }
    else if (static_cast<size_t>(end - first) < kSmallRange)
        SortOnThread(context, first, end, budget, dependency);
    else
        Offer(context, first, end, budget, dependency);
}

// Swaps whole records, padding included: a member-wise copy of a record whose
// size is not a multiple of 8 reads its tail back across two earlier stores,
// which stalls store forwarding on every swap.
template <class Record> void SwapRecords(Record& a, Record& b)
{
    static_assert(std::is_trivially_copyable_v<Record>, "records are swapped as bytes");
    alignas(Record) unsigned char temp[sizeof(Record)];
    std::memcpy(temp, &a, sizeof(Record));
    std::memcpy(&a, &b, sizeof(Record));
    std::memcpy(&b, temp, sizeof(Record));
}

template <class Record> void Order3(Record& a, Record& b, Record& c)
{
    if (Less(b, a))
        SwapRecords(a, b);
    if (Less(c, b))
    {
        SwapRecords(b, c);
        if (Less(b, a))
            SwapRecords(a, b);
    }
}

template <class Record> void SiftDown(Record* heap, size_t root, size_t count)
{
    for (;;)
    {
        size_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && Less(heap[child], heap[child + 1]))
            ++child;
        if (!Less(heap[root], heap[child]))
            return;
        SwapRecords(heap[root], heap[child]);
        root = child;
    }
}

template <class Record> void HeapSort(Record* first, size_t count)
{
    for (size_t parent = count / 2; parent-- > 0;)
        SiftDown(first, parent, count);
    for (size_t last = count - 1; last > 0; --last)
    {
        SwapRecords(first[0], first[last]);
        SiftDown(first, 0, last);
    }
}

template <class Record> void InsertionSort(Record* first, Record* end)
{
    for (Record* i = first + 1; i < end; ++i)
    {
        Record value = *i;
        Record* j = i;
        for (; j > first && Less(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

template <class Record>
void SortOnThread(SortContext<Record>& context, Record* first, Record* end, size_t budget, const JobFence& dependency)
{
    while (budget >= 1 && static_cast<size_t>(end - first) >= kSmallRange)
    {
        const size_t m = static_cast<size_t>(end - first) - 1;
        Record* last = first + m;
        Record* middle = first + m / 2;
        if (m > 64)
        {
            const size_t step = m / 8;
            Order3(first[0], first[step], first[2 * step]);
            Order3(middle[-static_cast<ptrdiff_t>(step)], middle[0], middle[step]);
            Order3(last[-2 * static_cast<ptrdiff_t>(step)], last[-static_cast<ptrdiff_t>(step)], last[0]);
            Order3(first[step], middle[0], last[-static_cast<ptrdiff_t>(step)]);
        }
        else
            Order3(*first, *middle, *last);
        SwapRecords(*middle, *last);

        // The scans stop at the pivot and at the first record, so equal keys
        // cannot carry them past either end.
        Record* pivot = last;
        Record* i = first;
        Record* j = last - 1;
        for (;;)
        {
            while (i < pivot && Less(*i, *pivot))
                ++i;
            while (j > first && Less(*pivot, *j))
                --j;
            if (i >= j)
                break;
            SwapRecords(*i, *j);
            ++i;
            --j;
        }
        SwapRecords(*i, *pivot);

        budget = budget / 4 + budget / 2;
        Record* leftEnd = i;
        Record* rightFirst = i + 1;
        const size_t leftCount = static_cast<size_t>(leftEnd - first);
        const size_t rightCount = static_cast<size_t>(end - rightFirst);
        if (leftCount < rightCount)
        {
            SortPart(context, first, leftEnd, leftCount, dependency);
            first = rightFirst;
        }
        else
        {
            SortPart(context, rightFirst, end, rightCount, dependency);
            end = leftEnd;
        }
    }
    const size_t count = static_cast<size_t>(end - first);
    if (count >= kSmallRange)
        HeapSort(first, count);
    else if (count > 1)
        InsertionSort(first, end);
}

template <class Record> void FinishSort(void* userData)
{
    SortContext<Record>* context = static_cast<SortContext<Record>*>(userData);
    // A job only offers higher slots than its own, so by the time slot k is
    // reached every job that could have filled it has finished.
    for (SortSlot<Record>& slot : context->slots)
        SyncFence(slot.fence);
    KavelDelete(context, kMemTempJobAlloc);
}

template <class Record> JobFence ParallelSortRecords(Record* records, size_t count, const JobFence& dependency)
{
    SortContext<Record>* context = KavelNew<SortContext<Record>>(kMemTempJobAlloc);
    context->counter.maxJobs = ParallelSortMaxJobs(count);
    Record* end = records + count;
    // With no job slot the whole sort runs here (fewer than 64 records).
    if (context->counter.maxJobs == 0)
    {
        // Records still being written by the dependency must not be read here.
        SyncFenceNoClear(dependency);
        SortOnThread(*context, records, end, count, dependency);
    }
    else
        SortPart(*context, records, end, count, dependency);

    JobFence done;
    JobFence none;
    ScheduleJobDepends(done, &FinishSort<Record>, context, none, kJobKickImmediate);
    return done;
}
} // namespace

JobFence ParallelSort(ReplacementPassRecord* records, size_t count, const JobFence& dependency)
{
    return ParallelSortRecords(records, count, dependency);
}

JobFence ParallelSort(DepthPassRecord* records, size_t count, const JobFence& dependency)
{
    return ParallelSortRecords(records, count, dependency);
}
