#pragma once

#include "Runtime/Core/Threads/PlatformThread.h"

#include <atomic>
#include <ctime>
#include <string>

enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// An engine thread. Set the name and the temporary allocator size before Run.
// The entry function polls IsQuitSignaled; nothing stops a thread from outside.
class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the entry function on a new thread. Stack size 0 keeps the system
    // default; the processor (-1 any) is not applied on this platform.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int32_t processor = -1);
    // Optionally requests quit, then joins the thread; a thread that never ran
    // or was joined already has nothing to join.
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }
    bool IsRunning() const { return m_Running.load(); }

    // Stored; applied at once when the thread runs.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    // The full name is kept; the system gets its first 15 characters.
    void SetName(const char* name);
    const char* GetName() const { return m_HasName ? m_Name.c_str() : nullptr; }

    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    static void Sleep(double seconds);
    // Whole seconds rounded down, the rest in whole microseconds. Negative or
    // not-a-number gives zero; huge values are capped.
    static timespec SleepDuration(double seconds);

    static void* RunThreadWrapper(void* thread);

private:
    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryFunction = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    ThreadPriority m_Priority = kNormalPriority;
    size_t m_TempAllocatorSize = 0x10000;
    std::string m_Name;
    bool m_HasName = false;
};
