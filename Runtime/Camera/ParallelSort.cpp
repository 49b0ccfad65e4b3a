/*
 * Sorts draw records in place with quicksort, falling back to heap sort and insertion sort, and
 * spreads sub-ranges over jobs. The ParallelSort overloads wrap a record's order in a comparator
 * and pass it to ParallelSortRecords, which allocates one SortContext for the sort. SortOnThread
 * partitions a range, hands the smaller side to SortPart, which may give it to a job slot, and
 * goes on with the larger side, so jobs can start further jobs. FinishSort waits for the slots in
 * rising order and frees the context; its fence is the one returned. The sort is not stable:
 * records that compare equal may end up in either order.
 */
#include "Runtime/Camera/ParallelSort.h"

#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LegacyDeferredRenderLoop.h"
#include "Runtime/Camera/MotionVectorRenderLoop.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>
#include <type_traits>

ReplacementPassRecord MakeReplacementPassRecord()
{
    ReplacementPassRecord record;
    std::memset(&record, 0, sizeof(record));
    // Each half carries its 0x8000 bias, so this is layer 0 with order 0. An order of -1 would be
    // 0x7FFF and sort earlier.
    record.sortingKey = 0x80008000u;
    record.secondarySort = 0;
    return record;
}

// From bit 16 up the fields take 4, 16, 5, 10, 8 and 5 bits; the low 16 bits stay zero. Wider
// values wrap, so static batch 256 sorts as batch 0: the key groups draws but does not identify
// them.
uint64_t MakeRenderRecordSortKey(int32_t materialIndex, uint32_t meshId, int32_t materialInstanceId, float viewDepth,
                                 uint32_t staticBatchId, int32_t subShaderIndex)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &viewDepth, sizeof(depthBits));
    uint64_t key = 0;
    key |= static_cast<uint64_t>(static_cast<uint32_t>(materialIndex) & 15u) << 16;
    key |= static_cast<uint64_t>(meshId & 0xFFFFu) << 20;
    key |= static_cast<uint64_t>((static_cast<uint32_t>(materialInstanceId) >> 1) & 31u) << 36;
    // Keeps the float's sign, exponent and top mantissa bit, which rise with a non-negative depth.
    // 1.0 gives 254, 1.5 gives 255 and 2.0 gives 256, so 1.0 and 1.4 tie and the lower fields
    // decide.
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

bool Less(const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b)
{
    return a.key < b.key;
}

int32_t ParallelSortMaxJobs(size_t count)
{
    uint32_t low = static_cast<uint32_t>(count);
    int32_t log2 = -1;
    // Finds the floor of the base-2 logarithm: 63 gives 5 and no job, 64 gives 6 and one job, 512
    // gives 9 and four. Zero leaves log2 at -1, which also means no job.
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
        // Every failed take has raised the counter by one; writing the maximum back keeps it from
        // climbing towards overflow. It never drops below maxJobs, so no used slot is handed out
        // twice.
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

template <class Record, class Compare> struct SortContext;

// One job's arguments, kept in the context because the job receives only a pointer. The fence
// tracks that job for FinishSort.
template <class Record, class Compare> struct SortSlot
{
    SortContext<Record, Compare>* context;
    Record* first;
    Record* end;
    size_t depthBudget;
    JobFence fence;
    JobFence dependency;
};

template <class Record, class Compare> struct SortContext
{
    explicit SortContext(const Compare& compare) : less(compare) {}
    SortSlot<Record, Compare> slots[kMaxSortJobs];
    ParallelSortSlotCounter counter;
    Compare less;
};

// The records' own Less.
struct RecordLess
{
    template <class Record> bool operator()(const Record& a, const Record& b) const { return Less(a, b); }
};

// The replacement sort offers ranges of 32 or more itself; the depth sort's
// routine offers its own range when the budget allows.
template <class Record> constexpr bool kRoutineOffers = false;
template <> constexpr bool kRoutineOffers<DepthPassRecord> = true;
template <> constexpr bool kRoutineOffers<ShadowCasterSortRecord> = true;

template <class Record, class Compare>
void SortOnThread(SortContext<Record, Compare>& context, Record* first, Record* end, size_t budget,
                  const JobFence& dependency);

template <class Record, class Compare> void SortJob(void* userData)
{
    SortSlot<Record, Compare>& slot = *static_cast<SortSlot<Record, Compare>*>(userData);
    SortOnThread(*slot.context, slot.first, slot.end, slot.depthBudget, slot.dependency);
}

// Hands the range to a free job slot, or sorts it here when none is left.
template <class Record, class Compare>
void Offer(SortContext<Record, Compare>& context, Record* first, Record* end, size_t budget, const JobFence& dependency)
{
    int32_t slotIndex = TakeParallelSortSlot(context.counter);
    if (slotIndex < 0)
    {
        SortOnThread(context, first, end, budget, dependency);
        return;
    }
    // The slot number is unique to this call, so no lock is needed. The fields must be complete
    // before scheduling, as the job may start at once.
    SortSlot<Record, Compare>& slot = context.slots[slotIndex];
    slot.context = &context;
    slot.first = first;
    slot.end = end;
    slot.depthBudget = budget;
    slot.dependency = dependency;
    ScheduleJobDepends(slot.fence, &SortJob<Record, Compare>, &slot, dependency, kJobKickImmediate);
}

template <class Record, class Compare>
void SortPart(SortContext<Record, Compare>& context, Record* first, Record* end, size_t budget,
              const JobFence& dependency)
{
    // Callers pass the range's length as its budget, so both tests compare that length with 32.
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

// Leaves the three in ascending order, so the median ends up in b, where the pivot choice expects
// it.
template <class Record, class Compare> void Order3(const Compare& less, Record& a, Record& b, Record& c)
{
    if (less(b, a))
        SwapRecords(a, b);
    if (less(c, b))
    {
        SwapRecords(b, c);
        if (less(b, a))
            SwapRecords(a, b);
    }
}

template <class Record, class Compare> void SiftDown(const Compare& less, Record* heap, size_t root, size_t count)
{
    for (;;)
    {
        size_t child = 2 * root + 1;
        if (child >= count)
            return;
        // Picks the larger child. The last parent may have only one, hence the check against
        // count.
        if (child + 1 < count && less(heap[child], heap[child + 1]))
            ++child;
        if (!less(heap[root], heap[child]))
            return;
        SwapRecords(heap[root], heap[child]);
        root = child;
    }
}

// Builds a max-heap from the last parent back to the root, then keeps moving the largest record
// behind the shrinking heap. Count must not be zero, since count - 1 is unsigned; SortOnThread
// passes 32 or more.
template <class Record, class Compare> void HeapSort(const Compare& less, Record* first, size_t count)
{
    for (size_t parent = count / 2; parent-- > 0;)
        SiftDown(less, first, parent, count);
    for (size_t last = count - 1; last > 0; --last)
    {
        SwapRecords(first[0], first[last]);
        SiftDown(less, first, 0, last);
    }
}

template <class Record, class Compare> void InsertionSort(const Compare& less, Record* first, Record* end)
{
    for (Record* i = first + 1; i < end; ++i)
    {
        Record value = *i;
        Record* j = i;
        for (; j > first && less(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

// The loop ends when the range is under 32 records or the budget is spent. The first case finishes
// by insertion sort, the second by heap sort, which bounds the work on input that keeps splitting
// badly.
template <class Record, class Compare>
void SortOnThread(SortContext<Record, Compare>& context, Record* first, Record* end, size_t budget,
                  const JobFence& dependency)
{
    const Compare& less = context.less;
    while (budget >= 1 && static_cast<size_t>(end - first) >= kSmallRange)
    {
        const size_t m = static_cast<size_t>(end - first) - 1;
        Record* last = first + m;
        Record* middle = first + m / 2;
        if (m > 64)
        {
            // With 100 records m is 99 and step 12, so the triples are 0/12/24, 37/49/61 and
            // 75/87/99. Their medians land on 12, 49 and 87, and the last call puts the median of
            // those in the middle.
            const size_t step = m / 8;
            Order3(less, first[0], first[step], first[2 * step]);
            Order3(less, middle[-static_cast<ptrdiff_t>(step)], middle[0], middle[step]);
            Order3(less, last[-2 * static_cast<ptrdiff_t>(step)], last[-static_cast<ptrdiff_t>(step)], last[0]);
            Order3(less, first[step], middle[0], last[-static_cast<ptrdiff_t>(step)]);
        }
        else
            Order3(less, *first, *middle, *last);
        SwapRecords(*middle, *last);

        // The scans stop at the pivot and at the first record, so equal keys
        // cannot carry them past either end.
        Record* pivot = last;
        Record* i = first;
        Record* j = last - 1;
        for (;;)
        {
            // Both scans also stop on records equal to the pivot. Swapping those splits a run of
            // identical keys near its middle instead of leaving it all on one side.
            while (i < pivot && less(*i, *pivot))
                ++i;
            while (j > first && less(*pivot, *j))
                --j;
            if (i >= j)
                break;
            SwapRecords(*i, *j);
            ++i;
            --j;
        }
        // Nothing before i is greater than the pivot and nothing from i on is less, so this puts
        // the pivot in its final place and both remaining ranges leave it out.
        SwapRecords(*i, *pivot);

        // Shrinks to about three quarters per round: 100 goes to 75, 55, 40, 30 and reaches 0
        // after 13 rounds.
        budget = budget / 4 + budget / 2;
        Record* leftEnd = i;
        Record* rightFirst = i + 1;
        const size_t leftCount = static_cast<size_t>(leftEnd - first);
        const size_t rightCount = static_cast<size_t>(end - rightFirst);
        // The smaller side is at most half the range, which keeps the recursion shallow when it is
        // sorted on this thread. The sides share no record, so a job can sort one while this loop
        // works on the other.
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
        HeapSort(less, first, count);
    else if (count > 1)
        InsertionSort(less, first, end);
}

template <class Record, class Compare> void FinishSort(void* userData)
{
    SortContext<Record, Compare>* context = static_cast<SortContext<Record, Compare>*>(userData);
    // A job only offers higher slots than its own, so by the time slot k is
    // reached every job that could have filled it has finished. The slots'
    // jobs are short: a main thread running this must not fall asleep on them.
    for (SortSlot<Record, Compare>& slot : context->slots)
        SyncFence(slot.fence);
    KavelDelete(context, kMemTempJobAlloc);
}

template <class Record, class Compare>
JobFence ParallelSortRecords(Record* records, size_t count, const Compare& less, const JobFence& dependency)
{
    auto* context = KavelNew<SortContext<Record, Compare>>(kMemTempJobAlloc, less);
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
    // Scheduled even when the sort already ran above, because FinishSort frees the context. It
    // needs no dependency: if jobs are used, slot 0 has been filled by now and FinishSort waits on
    // it first.
    ScheduleJobDepends(done, &FinishSort<Record, Compare>, context, none, kJobKickImmediate);
    return done;
}
} // namespace

JobFence ParallelSort(ReplacementPassRecord* records, size_t count, const JobFence& dependency)
{
    return ParallelSortRecords(records, count, RecordLess(), dependency);
}

JobFence ParallelSort(DepthPassRecord* records, size_t count, const JobFence& dependency)
{
    return ParallelSortRecords(records, count, RecordLess(), dependency);
}

JobFence ParallelSort(ShadowCasterSortRecord* records, size_t count, const JobFence& dependency)
{
    return ParallelSortRecords(records, count, RecordLess(), dependency);
}

JobFence ParallelSort(ForwardPassRecord* records, size_t count, const ForwardRecordOrder& order, bool opaque,
                      const JobFence& dependency)
{
    // Holds the order by value: jobs use the comparator after this call has returned, when a
    // reference to the caller's order could dangle. The comparators below do the same.
    struct ForwardLess
    {
        ForwardRecordOrder order;
        bool opaque;
        bool operator()(const ForwardPassRecord& a, const ForwardPassRecord& b) const
        {
            return opaque ? OpaqueRecordLess(order, a, b) : TransparentRecordLess(order, a, b);
        }
    };
    return ParallelSortRecords(records, count, ForwardLess{order, opaque}, dependency);
}

JobFence ParallelSort(RenderObject* records, size_t count, const DeferredRecordOrder& order, const JobFence& dependency)
{
    struct DeferredLess
    {
        DeferredRecordOrder order;
        bool operator()(const RenderObject& a, const RenderObject& b) const
        {
            return CompareDeferredRecords(order, a, b);
        }
    };
    return ParallelSortRecords(records, count, DeferredLess{order}, dependency);
}

JobFence ParallelSort(RenderObject* records, size_t count, const PrepassObjectOrder& order, const JobFence& dependency)
{
    struct PrepassLess
    {
        PrepassObjectOrder order;
        bool operator()(const RenderObject& a, const RenderObject& b) const { return PrepassObjectLess(order, a, b); }
    };
    return ParallelSortRecords(records, count, PrepassLess{order}, dependency);
}

// A record type sorted this way must be trivially copyable for SwapRecords, and its comparison
// must answer false for equal records.
JobFence ParallelSort(MotionVectorRecord* records, size_t count, const MotionVectorRecordOrder& order,
                      const JobFence& dependency)
{
    struct MotionLess
    {
        MotionVectorRecordOrder order;
        bool operator()(const MotionVectorRecord& a, const MotionVectorRecord& b) const
        {
            return MotionVectorRecordLess(order, a, b);
        }
    };
    return ParallelSortRecords(records, count, MotionLess{order}, dependency);
}
