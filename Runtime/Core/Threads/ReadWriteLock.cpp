#include "Runtime/Core/Threads/ReadWriteLock.h"

namespace
{
constexpr int kWaitingShift = 21;
constexpr int kWriterShift = 42;
constexpr int64_t kCounterMask = (int64_t(1) << 21) - 1;
constexpr int64_t kOneReader = 1;
constexpr int64_t kOneWaitingReader = int64_t(1) << kWaitingShift;
constexpr int64_t kOneWriter = int64_t(1) << kWriterShift;

// Each counter read as a signed value of its width.
inline int64_t SignExtend21(int64_t value)
{
    return (value ^ (int64_t(1) << 20)) - (int64_t(1) << 20);
}
inline int64_t Readers(int64_t state)
{
    return SignExtend21(state & kCounterMask);
}
inline int64_t WaitingReaders(int64_t state)
{
    return SignExtend21((state >> kWaitingShift) & kCounterMask);
}
inline int64_t Writers(int64_t state)
{
    return state >> kWriterShift;
}
} // namespace

void ReadWriteLock::ReadLock()
{
    int64_t old = m_State.load(std::memory_order_relaxed);
    int64_t desired;
    do
    {
        desired = Writers(old) > 0 ? old + kOneWaitingReader : old + kOneReader;
    } while (!m_State.compare_exchange_weak(old, desired, std::memory_order_acquire, std::memory_order_relaxed));
    // The writer's unlock counts this thread among the holders before it signals.
    if (Writers(old) > 0)
        m_ReadSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    int64_t old = m_State.load(std::memory_order_relaxed);
    // Release: what this reader read must happen before the next writer's
    // writes; acquire too, so the writer woken by the last reader is also
    // ordered after the readers that left before it.
    while (!m_State.compare_exchange_weak(old, old - kOneReader, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
    if (Readers(old) == 1 && Writers(old) > 0)
        m_WriteSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    int64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old + kOneWriter, std::memory_order_acquire, std::memory_order_relaxed))
    {
    }
    if (Readers(old) > 0 || Writers(old) > 0)
        m_WriteSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    int64_t old = m_State.load(std::memory_order_relaxed);
    int64_t desired;
    do
    {
        desired = old - kOneWriter;
        const int64_t waiting = WaitingReaders(old);
        if (waiting > 0)
        {
            // Every queued reader becomes a holder at once.
            desired &= ~((kCounterMask << kWaitingShift) | kCounterMask);
            desired |= waiting;
        }
    } while (!m_State.compare_exchange_weak(old, desired, std::memory_order_release, std::memory_order_relaxed));

    const int64_t readers = Readers(desired);
    if (readers > 0)
    {
        for (int64_t i = 0; i < readers; ++i)
            m_ReadSemaphore.Signal();
    }
    else if (Writers(desired) > 0)
    {
        m_WriteSemaphore.Signal();
    }
}

ReadWriteLock::Counts ReadWriteLock::GetCounts() const
{
    const int64_t state = m_State.load(std::memory_order_relaxed);
    return Counts{static_cast<int32_t>(Readers(state)), static_cast<int32_t>(WaitingReaders(state)),
                  static_cast<int32_t>(Writers(state))};
}
