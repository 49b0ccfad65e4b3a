#pragma once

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

    void Lock();
    void Unlock();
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
};
