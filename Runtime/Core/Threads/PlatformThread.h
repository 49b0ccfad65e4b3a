#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread;

// The POSIX side of a Thread.
class PlatformThread
{
public:
    // Starts the thread wrapper on a new POSIX thread with the Thread as argument.
    // A stack size of 0 keeps the system default; the processor is recorded only.
    void Create(Thread* thread, size_t stackSize, int32_t processor);
    // Joins and forgets the thread. Joining from the thread itself is logged and fails.
    void Join(const Thread* thread);
    // Applies the Thread's priority to the running thread.
    void UpdatePriority(const Thread* thread);

    bool HasHandle() const { return m_Handle != pthread_t(); }
    int32_t GetDefaultPriority() const { return m_DefaultPriority; }
    int32_t GetProcessor() const { return m_Processor; }

    // The scheduling parameter for an engine priority, given the policy's range
    // and the thread's priority at creation: 4 the maximum, 2 the default, 1
    // halfway from the minimum to the default (rounded toward zero), anything
    // else the minimum. Answers false when current already holds that value,
    // so that nothing needs writing.
    static bool ComputeSchedulingPriority(int priority, int minPriority, int maxPriority, int defaultPriority,
                                          int currentPriority, int& newPriority);

private:
    pthread_t m_Handle = pthread_t();
    // The thread's scheduling priority when it was created.
    int32_t m_DefaultPriority = 0;
    int32_t m_Processor = 0;
};
