#include "Runtime/Core/Threads/Semaphore.h"

#include <cerrno>

Semaphore::Semaphore()
{
    sem_init(&m_Semaphore, 0, 0);
}

Semaphore::~Semaphore()
{
    sem_destroy(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    // A signal delivered to the process interrupts sem_wait; that is not a wake-up.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::TryWaitForSignal()
{
    return sem_trywait(&m_Semaphore) == 0;
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    sem_destroy(&m_Semaphore);
    sem_init(&m_Semaphore, 0, 0);
}
