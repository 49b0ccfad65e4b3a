#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <atomic>
#include <cstdint>

// Base of reference-counted records shared between threads. The creator holds
// the first reference; each further holder takes one with AddRef and gives it
// back with one of the releases, and the last release destroys the record.
class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    // A copy is a new record with a holder of its own; the count is not copied.
    ThreadSharedObject(const ThreadSharedObject&) : m_RefCount(1) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) { return *this; }
    virtual ~ThreadSharedObject();

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // References for count more holders at once.
    void AddRef(int32_t count) const { m_RefCount.fetch_add(count, std::memory_order_acq_rel); }
    // For copy-on-write: a count above 1 means someone else may be reading.
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Drops one reference; the last one runs the destructor and frees the
    // memory with the label it was allocated with.
    void ReleaseWithLabel(MemLabelId label) const;
    // Drops one reference of a record made with plain new; the last one
    // deletes it. Null is ignored.
    static void ReleaseAndDelete(const ThreadSharedObject* object);

private:
    // True when this release took the count to 0.
    bool DropReference() const;

    mutable std::atomic<int32_t> m_RefCount;
};
