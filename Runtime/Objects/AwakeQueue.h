#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

// One object waiting to be woken: found again by id when the queue runs, so
// that an object destroyed in between is skipped.
struct AwakeQueueEntry
{
    InstanceID instanceID;
    int32_t classID;
};

// Wakes the queued objects (AwakeAfterLoad with the mode) in the order the
// waker chooses. The persistent manager installs one that orders the objects
// by class; without one, the queue wakes in the order of adding.
using AwakeQueueRunner = void (*)(const AwakeQueueEntry* entries, size_t count, int32_t awakeMode);

// Null restores the insertion-order waker.
void SetAwakeQueueRunner(AwakeQueueRunner runner);

// Collects objects to be woken together after a walk (activation of a
// hierarchy). Main thread only.
class AwakeQueue
{
public:
    explicit AwakeQueue(MemLabelId label = kMemTempAlloc) : m_Entries(label) {}

    void Reserve(size_t count) { m_Entries.reserve(count); }
    void Add(Object& object);
    size_t size() const { return m_Entries.size(); }
    const AwakeQueueEntry* begin() const { return m_Entries.begin(); }
    const AwakeQueueEntry* end() const { return m_Entries.end(); }

    // Calls AwakeAfterLoad(mode) on every queued object that still resolves.
    void AwakeAll(int32_t awakeMode) const;

private:
    dynamic_array<AwakeQueueEntry> m_Entries;
};

// The insertion-order waker: AwakeAfterLoad(mode) on each entry whose id
// still resolves to a live object.
void AwakeInInsertionOrder(const AwakeQueueEntry* entries, size_t count, int32_t awakeMode);
