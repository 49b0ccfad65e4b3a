#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace sys
{
// Runs added operations one after another on a thread of its own, started
// with the first operation.
class OperationQueue
{
public:
    OperationQueue();
    ~OperationQueue(); // finishes the queued operations first
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

struct MotionVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct DeviceMotion
{
    MotionVector rotationRate;
    MotionVector gravity;
    MotionVector userAcceleration;
    double attitude[4] = {0.0, 0.0, 0.0, 1.0}; // quaternion x, y, z, w
};

// Which sensors the simulated device has; all of them unless a driver or a
// test says otherwise.
struct MotionHardware
{
    bool accelerometer = true;
    bool gyroscope = true;
    bool deviceMotion = true;
};
MotionHardware GetMotionHardware();
void SetMotionHardware(const MotionHardware& hardware);

// The motion sensors. Accelerometer samples come from the driver and go to
// the handler on the operation queue given at start; gyroscope and device
// motion are read as their latest values, absent while not updating.
class MotionManager
{
public:
    using AccelerometerHandler = std::function<void(double x, double y, double z, double timestamp)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool IsAccelerometerAvailable() const { return GetMotionHardware().accelerometer; }
    bool IsGyroAvailable() const { return GetMotionHardware().gyroscope; }
    bool IsDeviceMotionAvailable() const { return GetMotionHardware().deviceMotion; }

    void SetAccelerometerUpdateInterval(double seconds);
    double AccelerometerUpdateInterval() const;
    void StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;

    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    void StartGyroUpdates() { m_GyroActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool IsGyroActive() const { return m_GyroActive; }
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }
    // The latest values while updating; none otherwise.
    std::optional<MotionVector> GyroData() const;
    std::optional<DeviceMotion> DeviceMotionData() const;

    // The driver: one accelerometer sample for every updating manager, and
    // the values the gyroscope and device motion read.
    static void FeedAccelerometerSample(double x, double y, double z, double timestamp);
    static void SetGyroSample(const MotionVector& rotationRate);
    static void SetDeviceMotionSample(const DeviceMotion& motion);

private:
    mutable std::mutex m_Mutex;
    OperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    double m_AccelerometerInterval = 0.0;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

// Location and heading, from the driver to the delegate of the location manager.
struct Location
{
    double timestamp = 0.0; // seconds since 1970
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};
struct Heading
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0; // seconds since 1970
};
class LocationDelegate
{
public:
    virtual ~LocationDelegate() = default;
    virtual void DidUpdateLocations(const Location* locations, int count) = 0;
    virtual void DidUpdateHeading(const Heading& heading) = 0;
    virtual void DidFail(int errorCode) = 0;
};
// Main thread. Null removes the delegate.
void SetLocationDelegate(LocationDelegate* delegate);
bool IsHeadingAvailable();
void SetHeadingAvailable(bool available);
void DeliverLocation(const Location& location);
void DeliverHeading(const Heading& heading);
void DeliverLocationFailure(int errorCode);
} // namespace sys
