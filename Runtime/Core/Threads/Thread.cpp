#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cerrno>
#include <cmath>

Thread::Thread() = default;

Thread::~Thread() = default;

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int32_t processor)
{
    m_QuitRequested.store(false);
    m_EntryFunction = entry;
    m_UserData = userData;
    m_Running.store(true);
    m_Thread.Create(this, stackSize, processor);
    // A thread that could not be created must not look as if it ran forever.
    if (!m_Thread.HasHandle())
        m_Running.store(false);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_QuitRequested.store(true);
    m_Thread.Join(this);
    m_Running.store(false);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (m_Running.load())
        m_Thread.UpdatePriority(this);
}

void Thread::SetName(const char* name)
{
    m_HasName = name != nullptr;
    m_Name = name ? name : "";
}

timespec Thread::SleepDuration(double seconds)
{
    // Caps the value well inside time_t so the conversion stays defined.
    constexpr double kMaxSeconds = 1e12;
    timespec duration{0, 0};
    if (!(seconds > 0.0))
        return duration;
    if (seconds > kMaxSeconds)
        seconds = kMaxSeconds;
    const double whole = std::floor(seconds);
    const long microseconds = static_cast<long>((seconds - whole) * 1e6);
    duration.tv_sec = static_cast<time_t>(whole);
    duration.tv_nsec = microseconds * 1000;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec remaining = SleepDuration(seconds);
    // A signal handled by the process cuts the sleep short; finish it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager().ThreadInitialize(thread->m_TempAllocatorSize);

    if (thread->m_HasName)
    {
        // The system takes at most 15 characters; the Thread keeps the full name.
        const std::string shortName = thread->m_Name.substr(0, 15);
        pthread_setname_np(pthread_self(), shortName.c_str());
    }

    void* result = thread->m_EntryFunction(thread->m_UserData);

    thread->m_Running.store(false);
    GetMemoryManager().ThreadCleanup();
    return result;
}
