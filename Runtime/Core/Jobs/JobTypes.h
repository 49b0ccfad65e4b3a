#pragma once

#include <cstdint>

struct JobGroup;
class JobQueue;

using JobFunc = void (*)(void* userData);
using JobForEachFunc = void (*)(void* userData, unsigned index);

// Stands for one scheduled group: {group, version}. A cleared fence (null
// group) counts as done; so does a fence whose group has moved on to a newer
// use. Every scheduling call first waits on the fence it is about to overwrite.
struct JobFence
{
    JobGroup* group = nullptr;
    uint64_t version = 0;

    void Clear()
    {
        group = nullptr;
        version = 0;
    }
    bool IsClear() const { return group == nullptr; }
};

// Flags of the scheduling calls: the kick type, plus kJobNoDependency.
enum JobScheduleFlags : int32_t
{
    kJobKickDeferred = 0,   // queued; a worker or a waiter starts it
    kJobKickImmediate = 1,  // its jobs are ready at once
    kJobNoDependency = 2,   // no default dependency (both forms mean none)
    kJobKickMainThread = 4, // runs only on the main thread
};

// One job of a group whose jobs have different functions.
struct JobDescription
{
    JobFunc function;
    void* userData;
};

// One range of a for-each split: job i works on range i.
struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t total;
};
