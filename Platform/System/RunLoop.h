#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace sys
{
// The main thread's run loop: main-queue blocks and timers, run one turn at
// a time by the driver. Time comes from a replaceable source so the headless
// driver can run it on a virtual clock.
class RunLoop
{
public:
    using Block = std::function<void()>;
    using TimeSource = double (*)();

    static RunLoop& Main();

    // Seconds from a monotonic source; the loop's own clock until replaced.
    void SetTimeSource(TimeSource source);
    double Now() const;

    // Runs the block once, the given seconds from now. A delay of 0 (or less)
    // runs it in the next turn, after the event being handled has returned.
    uint64_t PerformAfterDelay(Block block, double delay);
    // A timer that fires every interval seconds (or once); cancel with the id.
    uint64_t AddTimer(Block block, double interval, bool repeats);
    void CancelTimer(uint64_t id);
    // Queues a block for the main thread. Safe from any thread.
    void DispatchAsync(Block block);

    // One turn: the main-queue blocks queued before it began, then every timer
    // due by now in order of due time. Returns how many blocks ran.
    int RunOnce();
    // True when nothing is queued and no timer is due by the given time.
    bool IsIdleUntil(double time) const;
    // Drops every queued block and timer (a new run, a test).
    void Reset();

private:
    struct Timer
    {
        Block block;
        double interval = 0.0;
        bool repeats = false;
    };

    mutable std::mutex m_Mutex;
    TimeSource m_TimeSource = nullptr;
    uint64_t m_NextId = 1;
    std::vector<Block> m_Queue;
    // Keyed by (due time, id): ties run in the order they were added.
    std::map<std::pair<double, uint64_t>, Timer> m_Timers;
};

// Queues a block on the main queue.
void DispatchMainAsync(RunLoop::Block block);
} // namespace sys
