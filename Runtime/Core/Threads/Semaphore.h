#pragma once

#include <semaphore.h>

// Counting semaphore created with count 0. The platform semaphore is the
// only resource it holds.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits without time-out until the count is positive, then decrements it.
    void WaitForSignal();
    // Decrements the count when it is positive; whether it did.
    bool TryWaitForSignal();
    // Increments the count, waking one waiter.
    void Signal();
    // Drops every unconsumed signal. Only while no thread waits.
    void Reset();

private:
    sem_t m_Semaphore;
};
