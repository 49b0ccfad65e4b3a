#include "Platform/Http/OperationQueue.h"

#include <algorithm>
#include <pthread.h>

namespace http
{
OperationQueue::OperationQueue(std::string name, int32_t maxConcurrentOperations)
    : m_Name(std::move(name)), m_Max(std::max<int32_t>(1, maxConcurrentOperations))
{
}

OperationQueue::~OperationQueue()
{
    WaitUntilAllOperationsAreFinished();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Operations.push_back(std::move(operation));
    if (m_Waiting > 0)
        m_Wake.notify_one();
    else if (static_cast<int32_t>(m_Threads.size()) < m_Max)
        m_Threads.emplace_back([this] { Work(); });
}

void OperationQueue::Work()
{
    // The OS keeps at most 15 characters of a thread name.
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        ++m_Waiting;
        m_Wake.wait(lock, [this] { return m_Stop || !m_Operations.empty(); });
        --m_Waiting;
        if (m_Operations.empty())
            return; // stopping
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        ++m_Running;
        m_Peak = std::max(m_Peak, m_Running);
        lock.unlock();
        operation();
        operation = nullptr;
        lock.lock();
        --m_Running;
        if (m_Running == 0 && m_Operations.empty())
            m_Idle.notify_all();
    }
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && m_Running == 0; });
}

int32_t OperationQueue::PeakConcurrentOperations() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Peak;
}
} // namespace http
