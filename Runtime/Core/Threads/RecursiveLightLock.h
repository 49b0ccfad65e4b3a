#pragma once

#include "Runtime/Core/Threads/SpinWaitPause.h"

#include <atomic>
#include <cstdint>

// A recursive lock for short critical sections: taking and releasing it
// uncontended is one atomic exchange each, with no call into the system. A
// thread that finds it taken spins briefly, then sleeps until it is released.
class RecursiveLightLock
{
public:
    RecursiveLightLock() = default;
    RecursiveLightLock(const RecursiveLightLock&) = delete;
    RecursiveLightLock& operator=(const RecursiveLightLock&) = delete;

    void Lock()
    {
        const void* self = Self();
        // Only this thread ever stores its own tag, so a stale read cannot match.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        uint32_t expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }

    void Unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kTakenWithSleepers)
            m_State.notify_one();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(RecursiveLightLock& lock) : m_Lock(&lock) { m_Lock->Lock(); }
        ~AutoLock() { m_Lock->Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        RecursiveLightLock* m_Lock;
    };

private:
    enum : uint32_t
    {
        kFree = 0,
        kTaken = 1,
        kTakenWithSleepers = 2,
    };

    static const void* Self()
    {
        static thread_local char tag;
        return &tag;
    }

    void LockContended()
    {
        for (int i = 0; i < 64; ++i)
        {
            SpinWaitPause();
            uint32_t expected = kFree;
            if (m_State.load(std::memory_order_relaxed) == kFree &&
                m_State.compare_exchange_weak(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // From here the state says someone may sleep, so the holder's release
        // wakes one sleeper.
        while (m_State.exchange(kTakenWithSleepers, std::memory_order_acquire) != kFree)
            m_State.wait(kTakenWithSleepers, std::memory_order_relaxed);
    }

    std::atomic<uint32_t> m_State{kFree};
    std::atomic<const void*> m_Owner{nullptr};
    // Touched by the holding thread only.
    uint32_t m_Depth = 0;
};
