#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

namespace http
{
// A named queue that runs its operations on threads of its own, at most a
// set number at once; the rest wait in order. Threads start as operations
// need them, up to that number, and then wait for more work.
class OperationQueue
{
public:
    OperationQueue(std::string name, int32_t maxConcurrentOperations);
    ~OperationQueue(); // finishes every queued operation first
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& Name() const { return m_Name; }
    int32_t MaxConcurrentOperationCount() const { return m_Max; }
    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();
    // The most operations that have run at the same time so far.
    int32_t PeakConcurrentOperations() const;

private:
    void Work();

    const std::string m_Name;
    const int32_t m_Max;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    std::vector<std::thread> m_Threads;
    int32_t m_Running = 0;
    int32_t m_Waiting = 0; // threads waiting for an operation
    int32_t m_Peak = 0;
    bool m_Stop = false;
};
} // namespace http
