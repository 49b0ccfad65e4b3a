#pragma once

#include <atomic>
#include <cstdint>

// A reader/writer lock for short critical sections on lists that render jobs
// read: the word is 0 when free, the number of readers while read-locked and
// kWriteLocked while a writer holds it. Waiting spins; not recursive.
class ReadWriteSpinLock
{
public:
    static constexpr int64_t kWriteLocked = -15;

    void ReadLock()
    {
        int64_t expected = 0;
        if (m_Word.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            return;
        for (;;)
        {
            int64_t current = m_Word.load(std::memory_order_relaxed);
            // Taking a held write lock as 0 makes the exchange fail until the writer has gone.
            if (current == kWriteLocked)
                current = 0;
            if (m_Word.compare_exchange_weak(current, current + 1, std::memory_order_acquire))
                return;
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    void WriteLock()
    {
        for (;;)
        {
            int64_t expected = 0;
            if (m_Word.compare_exchange_weak(expected, kWriteLocked, std::memory_order_acquire))
                return;
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    int64_t GetValue() const { return m_Word.load(std::memory_order_relaxed); }

    class AutoRead
    {
    public:
        explicit AutoRead(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoRead() { m_Lock.ReadUnlock(); }
        AutoRead(const AutoRead&) = delete;
        AutoRead& operator=(const AutoRead&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };
    class AutoWrite
    {
    public:
        explicit AutoWrite(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWrite() { m_Lock.WriteUnlock(); }
        AutoWrite(const AutoWrite&) = delete;
        AutoWrite& operator=(const AutoWrite&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<int64_t> m_Word{0};
};
