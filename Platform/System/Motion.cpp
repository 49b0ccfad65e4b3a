/*
 * Simulates motion and location input. An operation queue runs work in order on its own thread;
 * motion managers register in a global list, through which the driver fans accelerometer samples
 * out to their queues, while gyroscope and device motion are shared latest values that are polled.
 * Location events skip the queues and call the single delegate directly on the caller's thread.
 */
#include "Platform/System/Motion.h"

#include <algorithm>
#include <vector>

namespace sys
{
OperationQueue::OperationQueue() = default;

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex so the worker can't miss it between testing its wait condition and
        // going to sleep.
        m_Stop = true;
    }
    m_Wake.notify_all();
    // No thread exists if no operation was ever added, and joining then would throw.
    if (m_Thread.joinable())
        m_Thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The new thread blocks on m_Mutex in Run until this scope ends, so it finds the operation
        // already queued.
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_one();
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // An empty deque isn't enough: the operation being run has already been taken out, and
    // m_Running stands for it. For the same reason an operation must not wait on its own queue, as
    // it would wait for itself.
    m_Idle.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void OperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // A stop request alone doesn't end the loop; the thread returns only once the deque is
        // empty, so the destructor's join waits for the remaining work.
        m_Wake.wait(lock, [this] { return m_Stop || !m_Operations.empty(); });
        if (m_Operations.empty())
            return; // stopping, and all is done
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        m_Running = true;
        // Runs the operation unlocked, so others can add work meanwhile and the operation itself
        // may call AddOperation.
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        if (m_Operations.empty())
            m_Idle.notify_all();
    }
}

namespace
{
std::mutex g_MotionMutex;
MotionHardware g_Hardware;
std::vector<MotionManager*> g_Managers;
MotionVector g_GyroSample;
DeviceMotion g_DeviceMotionSample;

LocationDelegate* g_LocationDelegate = nullptr;
bool g_HeadingAvailable = true;
} // namespace

MotionHardware GetMotionHardware()
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    return g_Hardware;
}

void SetMotionHardware(const MotionHardware& hardware)
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    g_Hardware = hardware;
}

MotionManager::MotionManager()
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    g_Managers.push_back(this);
}

MotionManager::~MotionManager()
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    g_Managers.erase(std::remove(g_Managers.begin(), g_Managers.end(), this), g_Managers.end());
}

void MotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerInterval = seconds;
}

double MotionManager::AccelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelerometerInterval;
}

void MotionManager::StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The queue is not owned: it has to outlive the updates. A second start simply replaces the
    // queue and handler.
    m_Queue = queue;
    m_Handler = std::move(handler);
}

void MotionManager::StopAccelerometerUpdates()
{
    // Feeding a sample takes the same mutex, so no new sample is queued once this returns; those
    // already queued still run.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue = nullptr;
    m_Handler = nullptr;
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue != nullptr;
}

std::optional<MotionVector> MotionManager::GyroData() const
{
    if (!m_GyroActive)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    return g_GyroSample;
}

std::optional<DeviceMotion> MotionManager::DeviceMotionData() const
{
    if (!m_DeviceMotionActive)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    return g_DeviceMotionSample;
}

void MotionManager::FeedAccelerometerSample(double x, double y, double z, double timestamp)
{
    // Locks nest in the order global list, manager, queue; taking them in another order elsewhere
    // could deadlock. Holding the list lock also makes a manager's destructor wait until the loop
    // is done.
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    for (MotionManager* manager : g_Managers)
    {
        std::lock_guard<std::mutex> managerLock(manager->m_Mutex);
        if (manager->m_Queue == nullptr || !manager->m_Handler)
            continue;
        // The operation carries its own copy of the handler, so a later stop or restart doesn't
        // affect samples already queued.
        AccelerometerHandler handler = manager->m_Handler;
        manager->m_Queue->AddOperation([handler, x, y, z, timestamp] { handler(x, y, z, timestamp); });
    }
}

void MotionManager::SetGyroSample(const MotionVector& rotationRate)
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    g_GyroSample = rotationRate;
}

void MotionManager::SetDeviceMotionSample(const DeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(g_MotionMutex);
    g_DeviceMotionSample = motion;
}

void SetLocationDelegate(LocationDelegate* delegate)
{
    g_LocationDelegate = delegate;
}

bool IsHeadingAvailable()
{
    return g_HeadingAvailable;
}

void SetHeadingAvailable(bool available)
{
    g_HeadingAvailable = available;
}

void DeliverLocation(const Location& location)
{
    if (g_LocationDelegate != nullptr)
        g_LocationDelegate->DidUpdateLocations(&location, 1);
}

void DeliverHeading(const Heading& heading)
{
    if (g_LocationDelegate != nullptr)
        g_LocationDelegate->DidUpdateHeading(heading);
}

void DeliverLocationFailure(int errorCode)
{
    if (g_LocationDelegate != nullptr)
        g_LocationDelegate->DidFail(errorCode);
}
} // namespace sys
