/*
 * Runs a Thread object on a pthread: Create starts it, UpdatePriority maps the object's priority
 * level onto the system's range, and Join waits for the end and forgets the handle. The priority
 * read just after the start is kept as the default from which the normal and below-normal levels
 * are worked out. A failed join is logged, while failed priority calls pass silently.
 */
#include "Runtime/Core/Threads/PlatformThread.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sched.h>
#include <string>

namespace
{
void LogError(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogError(int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures and uses up its argument list, so it works on a copy and
    // args stays fresh for the second.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length, which reports a formatting error, gives an empty text.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    LogMessage(text.c_str(), 0, "", line, kLogModeError);
}
} // namespace

void PlatformThread::Create(Thread* thread, size_t stackSize, int32_t processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attr;
    pthread_attr_t* attrToUse = nullptr;
    // With stackSize 0 or a failed init, attrToUse stays null and the thread gets the default
    // attributes.
    if (stackSize != 0 && pthread_attr_init(&attr) == 0)
    {
        pthread_attr_setstacksize(&attr, stackSize);
        attrToUse = &attr;
    }
    // The handle is written before the new thread starts, so the thread itself
    // may already compare against it.
    const int result = pthread_create(&m_Handle, attrToUse, &Thread::RunThreadWrapper, thread);
    if (attrToUse)
        pthread_attr_destroy(attrToUse);
    if (result != 0)
    {
        // pthread_create leaves the handle undefined when it fails, so it is put back to the empty
        // value.
        m_Handle = pthread_t();
        return;
    }

    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Handle, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;

    // Must follow the read of m_DefaultPriority, which UpdatePriority uses; a normal thread
    // already runs at that priority.
    if (thread->GetPriority() != kNormalPriority)
        UpdatePriority(thread);
}

void PlatformThread::Join(const Thread* thread)
{
    if (!HasHandle())
        return;
    if (pthread_equal(m_Handle, pthread_self()))
    {
        const char* name = thread->GetName();
        LogError(__LINE__, "***Thread '%s' tried to join itself!***", name ? name : "(null)");
        // A self-join may deadlock, so it is not attempted; its error is reported.
        // The handle is forgotten below and nobody could join the thread any more:
        // detached, it gives its resources back when it ends.
        LogError(__LINE__, "Error joining threads: %d", EDEADLK);
        pthread_detach(m_Handle);
    }
    else
    {
        const int result = pthread_join(m_Handle, nullptr);
        if (result != 0)
            LogError(__LINE__, "Error joining threads: %d", result);
    }
    // Forgotten after a failed join too, so the same handle is not joined twice.
    m_Handle = pthread_t();
}

void PlatformThread::UpdatePriority(const Thread* thread)
{
    if (!HasHandle())
        return;
    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Handle, &policy, &param) != 0)
        return;
    int wanted;
    if (!ComputeSchedulingPriority(thread->GetPriority(), sched_get_priority_min(policy),
                                   sched_get_priority_max(policy), m_DefaultPriority, param.sched_priority, wanted))
        return;
    param.sched_priority = wanted;
    pthread_setschedparam(m_Handle, policy, &param);
}

bool PlatformThread::ComputeSchedulingPriority(int priority, int minPriority, int maxPriority, int defaultPriority,
                                               int currentPriority, int& newPriority)
{
    switch (priority)
    {
    case kHighPriority:
        newPriority = maxPriority;
        break;
    case kNormalPriority:
        newPriority = defaultPriority;
        break;
    case kBelowNormalPriority:
        // Halfway between the two, rounded down: minimum 1 and default 50 give 1 + 49 / 2 = 25.
        newPriority = minPriority + (defaultPriority - minPriority) / 2;
        break;
    default:
        newPriority = minPriority;
        break;
    }
    // newPriority is set even when the answer is false, which only spares the caller a needless
    // system call. Where minimum, maximum and default are all 0, every level gives 0 and a thread
    // already at 0 is left alone.
    return newPriority != currentPriority;
}
