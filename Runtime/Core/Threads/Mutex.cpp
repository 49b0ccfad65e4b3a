/*
 * Wraps a pthread mutex from creation to destruction; TryLock never waits, and a repeat lock by
 * the owner only raises a depth count.
 */
#include "Runtime/Core/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutex_init(&m_Mutex, nullptr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

bool Mutex::TryLock()
{
    const pthread_t self = pthread_self();
    if (pthread_equal(m_Owner.load(std::memory_order_relaxed), self))
    {
        ++m_Depth;
        return true;
    }
    if (pthread_mutex_trylock(&m_Mutex) != 0)
        return false;
    m_Owner.store(self, std::memory_order_relaxed);
    m_Depth = 1;
    return true;
}
