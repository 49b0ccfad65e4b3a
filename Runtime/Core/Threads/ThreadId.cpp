#include "Runtime/Core/Threads/ThreadId.h"

#include <atomic>

namespace
{
// Read from every thread, written at load time and at start-up before other threads run.
// Constant-initialized so that code running in another file's static initializer never
// sees it before the load-time record below.
constinit std::atomic<pthread_t> g_MainThreadID{};

// Load runs on the main thread. The early priority puts this ahead of the ordinary
// static initializers, which may already ask whether they run on the main thread.
__attribute__((constructor(101))) void RecordMainThreadAtLoad()
{
    g_MainThreadID.store(pthread_self(), std::memory_order_relaxed);
}
} // namespace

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
