#pragma once

#include <pthread.h>

using ThreadId = pthread_t;

ThreadId GetCurrentThreadID();

// The main thread is the thread whose id equals the stored one. A static
// initializer records the loading thread; the runtime start-up records it again.
void SetMainThreadID(ThreadId id);
ThreadId GetMainThreadID();
bool IsMainThread();
