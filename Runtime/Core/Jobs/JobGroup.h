#pragma once

// The job system's own records; only its sources include this.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Atomic128.h"
#include "Runtime/Core/Threads/AtomicNode.h"

#include <atomic>
#include <cstdint>

// Bit 31 of a group's remaining count: a queue or a batch still holds its node.
constexpr uint32_t kQueuedBit = 0x80000000u;

// One job. Lives on the ready stack, in a group's job chain, or in a group's
// waiter list; recycled through its queue's free-job stack.
struct JobInfo : AtomicNode
{
    union
    {
        JobFunc single;
        JobForEachFunc forEach;
    } function;
    void* userData;
    JobGroup* group;
    // Bit 31 set: the function takes the index in bits 0-30.
    uint32_t index;

    JobInfo* NextJob() const { return static_cast<JobInfo*>(Next()); }
};

// A group's {head, tag}, read and changed as one 128-bit unit. Before the
// group starts the head is its job chain; while it runs, the chain of its
// waiters. The tag counts the group's states: even while idle or scheduled,
// odd while running, two more after each use.
//
// Waiters are prepended by a compare-and-swap on both words with their chain
// linked beforehand, so the thread that finishes the group and takes the list
// always finds it whole.
class alignas(16) JobGroupState
{
public:
    // Both words, synchronising with the last change.
    void Load(JobInfo*& head, uint64_t& tag) const
    {
        const atomic128::Word value = atomic128::Load(&m_Value, __ATOMIC_ACQUIRE);
        head = atomic128::Pointer<JobInfo>(value);
        tag = atomic128::Counter(value);
    }
    uint64_t LoadTag() const { return atomic128::Counter(atomic128::Load(&m_Value, __ATOMIC_ACQUIRE)); }
    // The tag word alone: cheap, for spinning; confirm with LoadTag.
    uint64_t PeekTag() const { return atomic128::LoadWord(&m_Value, 1, __ATOMIC_RELAXED); }

    void Store(JobInfo* head, uint64_t tag)
    {
        atomic128::Store(&m_Value, atomic128::Make(head, tag), __ATOMIC_SEQ_CST);
    }

    // {head, tag} -> {null, tag + 1}: takes the job chain and starts the group.
    bool TakeIfEqual(JobInfo* head, uint64_t tag)
    {
        atomic128::Word expected = atomic128::Make(head, tag);
        return atomic128::CompareExchange(&m_Value, expected, atomic128::Make(nullptr, tag + 1), __ATOMIC_ACQ_REL,
                                          __ATOMIC_ACQUIRE);
    }

    // {null, tag}; answers the waiter chain.
    JobInfo* ExchangeForTag(uint64_t tag)
    {
        return atomic128::Pointer<JobInfo>(
            __atomic_exchange_n(&m_Value, atomic128::Make(nullptr, tag), __ATOMIC_ACQ_REL));
    }

    // Prepends the chain first..last while the tag is still the given one;
    // false as soon as it has moved.
    bool PrependIfTag(JobInfo* first, JobInfo* last, uint64_t tag)
    {
        atomic128::Word current = atomic128::Load(&m_Value, __ATOMIC_ACQUIRE);
        for (;;)
        {
            if (atomic128::Counter(current) != tag)
                return false;
            last->Link(atomic128::Pointer<AtomicNode>(current));
            if (atomic128::CompareExchange(&m_Value, current, atomic128::Make(first, tag), __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE))
                return true;
        }
    }

private:
    atomic128::Word m_Value = 0;
};

// Scheduled work: one or more jobs, an optional combine step, an optional
// dependency. Recycled through its queue's free-group stack; the memory stays
// valid until the queue shuts down, so a stale fence still reads its tag.
struct alignas(16) JobGroup
{
    JobGroupState state;
    // Jobs not yet finished, + 1 for a combine step. Bit 31 is set while the
    // group's node sits in a queue (or in a dispatcher's batch): the group is
    // recycled only once both the jobs and that reference are gone.
    std::atomic<uint32_t> remaining{0};
    JobInfo* lastJob = nullptr;
    JobFunc combine = nullptr;
    void* combineUserData = nullptr;
    // Carries the group through the queues: data[0] is the group.
    AtomicNode* queueNode = nullptr;
    JobFence dependency;
    std::atomic<int32_t> kickType{0};
    // Set once, when the group is made.
    JobQueue* queue = nullptr;
};
