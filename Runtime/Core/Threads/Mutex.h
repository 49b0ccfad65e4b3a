#pragma once

#include <atomic>
#include <pthread.h>

// A recursive lock: the owner may lock it again. Lock order is each user's
// concern; the memory manager's and the allocators' mutexes are leaves.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Inline: allocators and lock-free fallbacks take this lock on their
    // common paths. A plain system mutex with the recursion counted here is
    // cheaper than the system's recursive kind.
    void Lock()
    {
        const pthread_t self = pthread_self();
        if (pthread_equal(m_Owner.load(std::memory_order_relaxed), self))
        {
            ++m_Depth;
            return;
        }
        pthread_mutex_lock(&m_Mutex);
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }
    void Unlock()
    {
        if (--m_Depth == 0)
        {
            m_Owner.store(pthread_t(), std::memory_order_relaxed);
            pthread_mutex_unlock(&m_Mutex);
        }
    }
    // True when the lock was taken.
    bool TryLock();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
        ~AutoLock() { m_Mutex->Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
    // The owner is read by other threads only to learn that it is not them;
    // the depth is touched only by the owner.
    std::atomic<pthread_t> m_Owner{};
    int m_Depth = 0;
};
