#pragma once

// Shared by the job, stream buffer and background worker tests.

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the process with a failure when the test has not finished in time, so
// that a deadlock fails instead of hanging the run.
class DeadlockWatchdog
{
public:
    explicit DeadlockWatchdog(int seconds = 60)
        : m_Thread(
              [this, seconds]
              {
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  if (!m_Finished.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Done; }))
                  {
                      std::fprintf(stderr, "Deadlock: the test did not finish within %d seconds\n", seconds);
                      std::fflush(stderr);
                      std::_Exit(1);
                  }
              })
    {
    }
    ~DeadlockWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Finished.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Finished;
    bool m_Done = false;
    std::thread m_Thread;
};

// Stress loops run a bounded number of rounds and stop early when their time
// is up, so they stay short under the sanitizers.
class StressBudget
{
public:
    explicit StressBudget(int milliseconds)
        : m_End(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }
    bool Expired() const { return std::chrono::steady_clock::now() >= m_End; }

private:
    std::chrono::steady_clock::time_point m_End;
};

// The engine's per-process set-up: this thread is the main thread and the
// memory manager runs.
class EngineThreadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override { GetMemoryManager().ThreadCleanup(); }

    DeadlockWatchdog m_Watchdog;
};

// The same with the engine's job system running.
class EngineJobSystemTest : public EngineThreadFixture
{
protected:
    void SetUp() override
    {
        EngineThreadFixture::SetUp();
        CreateJobSystem();
    }
    void TearDown() override
    {
        DestroyJobSystem();
        EngineThreadFixture::TearDown();
    }
};

// Spins until the flag is set (the watchdog ends a wait that never ends).
template <class Flag> void SpinUntil(const Flag& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}
