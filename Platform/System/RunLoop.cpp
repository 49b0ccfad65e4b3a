/*
 * Runs queued blocks and timers one turn at a time, on a clock that can be swapped. Other calls
 * only add to or remove from the queue and the timer map under one mutex; RunOnce takes the work
 * out and calls it with the mutex released. Blocks may therefore queue, add or cancel work
 * themselves.
 */
#include "Platform/System/RunLoop.h"

#include <ctime>

namespace sys
{
namespace
{
double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
} // namespace

RunLoop& RunLoop::Main()
{
    static RunLoop loop;
    return loop;
}

void RunLoop::SetTimeSource(TimeSource source)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TimeSource = source;
}

double RunLoop::Now() const
{
    TimeSource source;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        source = m_TimeSource;
    }
    return source != nullptr ? source() : MonotonicSeconds();
}

uint64_t RunLoop::PerformAfterDelay(Block block, double delay)
{
    return AddTimer(std::move(block), delay > 0.0 ? delay : 0.0, false);
}

uint64_t RunLoop::AddTimer(Block block, double interval, bool repeats)
{
    // Now() takes the mutex too, and it is not recursive, so the due time is computed before
    // locking.
    const double due = Now() + (interval > 0.0 ? interval : 0.0);
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint64_t id = m_NextId++;
    // A repeating timer without an interval would fire forever in one turn.
    m_Timers[{due, id}] = Timer{std::move(block), interval, repeats && interval > 0.0};
    return id;
}

void RunLoop::CancelTimer(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The map is ordered by due time, so an id has to be searched for. An unknown id, or a
    // one-shot that has already started, changes nothing.
    for (auto it = m_Timers.begin(); it != m_Timers.end(); ++it)
    {
        if (it->first.second == id)
        {
            m_Timers.erase(it);
            return;
        }
    }
}

void RunLoop::DispatchAsync(Block block)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.push_back(std::move(block));
}

int RunLoop::RunOnce()
{
    int ran = 0;
    std::vector<Block> queued;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Swapping leaves an empty queue behind: blocks queued while these run wait for the next
        // turn.
        queued.swap(m_Queue);
    }
    for (Block& block : queued)
    {
        block();
        ++ran;
    }

    // Only timers due when the turn began run now; the ones they add wait for
    // the next turn, so a block that reschedules itself cannot spin here.
    const double now = Now();
    uint64_t lastId;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        lastId = m_NextId - 1;
    }
    for (;;)
    {
        Block block;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The search restarts from the earliest timer each time, because the block just run
            // may have changed the map.
            auto it = m_Timers.begin();
            while (it != m_Timers.end() && it->first.first <= now && it->first.second > lastId)
                ++it;
            if (it == m_Timers.end() || it->first.first > now)
                break;
            const auto [due, id] = it->first;
            Timer timer = std::move(it->second);
            m_Timers.erase(it);
            if (timer.repeats)
            {
                // The next firing keeps the id so the timer can still be
                // cancelled; a late timer skips the firings it missed.
                double next = due + timer.interval;
                // With due 10.0, interval 1.0 and now 12.5, 11.0 has passed, so the next firing is
                // 13.5. Being later than now, it also ends this timer's part in the turn.
                if (next <= now)
                    next = now + timer.interval;
                // Copied, not moved: the map entry needs its own block, and cancelling it from
                // inside the call must not destroy the one running.
                block = timer.block;
                m_Timers[{next, id}] = std::move(timer);
            }
            else
                block = std::move(timer.block);
        }
        block();
        ++ran;
    }
    return ran;
}

bool RunLoop::IsIdleUntil(double time) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The first key holds the earliest due time, so one comparison covers all timers.
    return m_Queue.empty() && (m_Timers.empty() || m_Timers.begin()->first.first > time);
}

void RunLoop::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.clear();
    // m_NextId is not reset, so an id from before cannot cancel a later timer.
    m_Timers.clear();
}

void DispatchMainAsync(RunLoop::Block block)
{
    RunLoop::Main().DispatchAsync(std::move(block));
}
} // namespace sys
