#include "Runtime/Core/Threads/ThreadId.h"

#include <atomic>

namespace
{
// Read from every thread, written at load time and at start-up before other threads run.
std::atomic<pthread_t> g_MainThreadID{pthread_self()};
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

void SetMainThreadID(ThreadId id)
{
    g_MainThreadID.store(id, std::memory_order_relaxed);
}

ThreadId GetMainThreadID()
{
    return g_MainThreadID.load(std::memory_order_relaxed);
}

bool IsMainThread()
{
    return pthread_equal(pthread_self(), GetMainThreadID()) != 0;
}
