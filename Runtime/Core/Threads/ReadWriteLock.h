#pragma once

#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

// Many readers or one writer. The whole state is one 64-bit word changed by
// compare-and-swap, so uncontended use never enters the kernel; a thread
// blocks on a semaphore only when it must wait. Readers that arrive while a
// writer holds or waits queue behind it, and a leaving writer lets all of
// them in at once. Not recursive in either mode.
class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ~ReadWriteLock() = default; // the lock must be free
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The three counters of the state word, for diagnostics.
    struct Counts
    {
        int32_t readers;        // holding a read lock
        int32_t waitingReaders; // queued behind a writer
        int32_t writers;        // the one holding plus those waiting
    };
    Counts GetCounts() const;

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    // Bits 0-20 holding readers, 21-41 waiting readers, 42-63 writers.
    std::atomic<int64_t> m_State{0};
    Semaphore m_ReadSemaphore;
    Semaphore m_WriteSemaphore;
};
