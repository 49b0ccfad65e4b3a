/*
 * Carries readings from the motion sensors, game controllers and location services into the
 * engine's input entry points. InstallSensors fills the shell and engine slots through which the
 * rest is called. StartMotionSensors creates a manager and a queue; gyroscope and device motion
 * are then polled by UpdateMotionSensors, while accelerometer samples are pushed to
 * AccelerationHandler on the queue's thread. Both paths turn their vectors to the interface
 * orientation, which the handler reads from an atomic copy. Controllers are polled on their own
 * path, which also combines the buttons of all pads into one shared set.
 */
#include "Classes/iPhone_Sensors.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/Input.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/Motion.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/IOSSensorHooks.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr char kGameControllerFrameworkPath[] = "/System/Library/Frameworks/GameController.framework";
// Buttons 0 to 16 of the combined joystick. A button number passed to
// ReportAggregatedJoystickButton must stay in this range, because it indexes the array unchecked.
constexpr int kAggregatedButtons = 17;
// Pause presses are remembered only for the first four controllers in the list.
constexpr int kPauseTableSize = 4;

// Released by StopMotionSensors; a process that ends without it leaves them
// to the system rather than destroy them after the stand-in's statics.
sys::OperationQueue* g_SensorQueue = nullptr;
// Null means the sensors are stopped; UpdateMotionSensors and IsGyroAvailable test for that.
sys::MotionManager* g_MotionManager = nullptr;
// Read only by StartMotionSensors, so a change takes effect at the next start.
bool g_MotionUpdates = false;
float g_MotionUpdateInterval = 0.0f;
std::atomic<int32_t> g_ContentOrientation{0};

// Correction quaternions (x, y, z, w) of orientations 2, 3 and 4.
constexpr float kCorrection[5][4] = {
    {0, 0, 0, 1},
    {0, 0, 0, 1},
    {0, 0, 1, 0},
    {0, 0, 0.70710677f, -0.70710677f},
    {0, 0, -0.70710677f, -0.70710677f},
};

// Set after the one-time setup, whether or not the framework loaded, so loading is tried only
// once.
bool g_ControllersReady = false;
bool g_ControllerFramework = false;
int32_t g_AggregatedCodes[kAggregatedButtons] = {};
// Rebuilt on each poll: cleared first, set by any pad that holds the button, then sent as a whole.
bool g_AggregatedPressed[kAggregatedButtons] = {};
// Holds a pause press from TogglePause until the next poll reports and clears it. The index is the
// controller's place in the list, not its id.
bool g_ControllerPaused[kPauseTableSize] = {};

int32_t g_LocationStatus = 0;
int32_t g_HeadingStatus = 0;

// Runs on the sensor queue's thread, so it takes the orientation from the atomic copy. Relaxed
// order is enough because no other data is published along with that value. The turn is about the
// z axis, so z passes unchanged.
void AccelerationHandler(double x, double y, double z, double timestamp)
{
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    CorrectVectorForOrientation(g_ContentOrientation.load(std::memory_order_relaxed), fx, fy);
    KavelQueueAcceleration(fx, fy, static_cast<float>(z), timestamp);
}

// The orientation is a parameter, so all vectors of one update are turned by the same value even
// if the shared copy changes meanwhile.
void SetCorrectedVector(void (*set)(float, float, float), const sys::MotionVector& v, int32_t orientation)
{
    float x = static_cast<float>(v.x), y = static_cast<float>(v.y);
    CorrectVectorForOrientation(orientation, x, y);
    set(x, y, static_cast<float>(v.z));
}

void SetUpControllers()
{
    g_ControllerFramework = sys::FrameworkBundle::Load(kGameControllerFrameworkPath) != nullptr;
    char name[32];
    for (int b = 0; b < kAggregatedButtons; ++b)
    {
        // Names without a controller number stand for the button on any joystick. Their codes are
        // looked up once here and reused on every poll.
        std::snprintf(name, sizeof(name), "joystick button %d", b);
        g_AggregatedCodes[b] = KavelKeyCodeFromName(name);
        g_AggregatedPressed[b] = false;
    }
    g_ControllersReady = true;
}

void ReportAggregatedJoystickButton(int32_t controller, int32_t button, bool pressed)
{
    char name[40];
    std::snprintf(name, sizeof(name), "joystick %d button %d", controller, button);
    const int32_t code = KavelKeyCodeFromName(name);
    // A code of 0 means there is no key of that name, so the per-controller report is skipped, but
    // the combined state below is still updated.
    if (code != 0)
        KavelSetJoystickButton(code, pressed);
    // Only ever sets the flag. Writing false here would let a pad with the button up erase a press
    // from an earlier pad.
    if (pressed)
        g_AggregatedPressed[button] = true;
}

// A gamepad element: its button, and its analog value as an axis of the same number.
void ReportElement(int32_t controller, int32_t button, float value)
{
    // Both reports reduce the value to on or off: a trigger at 0.3 becomes a pressed button and an
    // axis of 1.0.
    ReportAggregatedJoystickButton(controller, button, value != 0.0f);
    KavelSetJoystickAxis(controller, button, value != 0.0f ? 1.0f : 0.0f);
}

float ControllerButtonValue(const sys::GameController& pad, int button)
{
    return pad.buttons[button] ? 1.0f : 0.0f;
}

// Numbers are fixed for both kinds of pad: 4 to 7 for the directions clockwise from up, 8 and 9
// for the shoulders, 12 to 15 for the face buttons. A basic pad skips 10 and 11 rather than moving
// the later ones down.
void ReportButtons(const sys::GameController& pad, int32_t controller, bool extended)
{
    using GC = sys::GameController;
    ReportElement(controller, 4, ControllerButtonValue(pad, GC::kButtonDpadUp));
    ReportElement(controller, 5, ControllerButtonValue(pad, GC::kButtonDpadRight));
    ReportElement(controller, 6, ControllerButtonValue(pad, GC::kButtonDpadDown));
    ReportElement(controller, 7, ControllerButtonValue(pad, GC::kButtonDpadLeft));
    ReportElement(controller, 8, ControllerButtonValue(pad, GC::kButtonLeftShoulder));
    ReportElement(controller, 9, ControllerButtonValue(pad, GC::kButtonRightShoulder));
    if (extended)
    {
        // Negative readings are cut to 0, because ReportElement takes any non-zero value as
        // pressed.
        ReportElement(controller, 10, pad.axes[GC::kLeftTrigger] > 0.0f ? pad.axes[GC::kLeftTrigger] : 0.0f);
        ReportElement(controller, 11, pad.axes[GC::kRightTrigger] > 0.0f ? pad.axes[GC::kRightTrigger] : 0.0f);
    }
    ReportElement(controller, 12, ControllerButtonValue(pad, GC::kButtonY));
    ReportElement(controller, 13, ControllerButtonValue(pad, GC::kButtonB));
    ReportElement(controller, 14, ControllerButtonValue(pad, GC::kButtonA));
    ReportElement(controller, 15, ControllerButtonValue(pad, GC::kButtonX));
}

// Finds the controller's present place in the list by its id and flips that entry. A controller
// beyond the fourth place, or no longer listed, changes nothing.
void TogglePause(int64_t id)
{
    const std::vector<sys::GameController> controllers = GetConnectedControllers();
    for (size_t index = 0; index < controllers.size() && index < kPauseTableSize; ++index)
    {
        if (controllers[index].id == id)
            g_ControllerPaused[index] = !g_ControllerPaused[index];
    }
}

class LocationServiceDelegate : public sys::LocationDelegate
{
public:
    void DidUpdateLocations(const sys::Location* locations, int count) override
    {
        // Set before the count is checked, so even an empty batch marks the service as running.
        g_LocationStatus = 2;
        if (count <= 0)
            return;
        // Only the last entry of a batch is used; earlier ones are dropped.
        const sys::Location& last = locations[count - 1];
        LocationState state;
        state.timestamp = last.timestamp;
        state.latitude = static_cast<float>(last.latitude);
        state.longitude = static_cast<float>(last.longitude);
        state.altitude = static_cast<float>(last.altitude);
        state.horizontalAccuracy = static_cast<float>(last.horizontalAccuracy);
        state.verticalAccuracy = static_cast<float>(last.verticalAccuracy);
        SetLocation(state);
    }
    void DidUpdateHeading(const sys::Heading& heading) override
    {
        g_HeadingStatus = 2;
        const int32_t orientation = GetSensorContentOrientation();
        HeadingState state;
        float x = static_cast<float>(heading.x), y = static_cast<float>(heading.y);
        // The raw x and y turn like any sensor vector, while the two compass angles below are
        // shifted by an offset for the same orientation.
        CorrectVectorForOrientation(orientation, x, y);
        state.raw[0] = x;
        state.raw[1] = y;
        state.raw[2] = static_cast<float>(heading.z);
        state.magneticHeading = CorrectHeadingForOrientation(orientation, static_cast<float>(heading.magneticHeading));
        state.trueHeading = CorrectHeadingForOrientation(orientation, static_cast<float>(heading.trueHeading));
        state.timestamp = heading.timestamp;
        SetHeading(state);
    }
    // One failure marks both services as 3, whatever the code. The next location or heading update
    // sets its own status back to 2.
    void DidFail(int) override { g_LocationStatus = g_HeadingStatus = 3; }
};

// Registered by address, so it has static storage and stays valid for as long as it is the
// delegate.
LocationServiceDelegate g_LocationDelegate;
} // namespace

// Orientation 2 is a half turn, and 3 and 4 are quarter turns in opposite directions: (1, 0)
// becomes (-1, 0), (0, 1) and (0, -1). Any other value leaves the vector alone.
void CorrectVectorForOrientation(int32_t orientation, float& x, float& y)
{
    // Copies are needed because x is overwritten before y is computed from it.
    const float inX = x, inY = y;
    switch (orientation)
    {
    case 2:
        x = -inX;
        y = -inY;
        break;
    case 3:
        x = -inY;
        y = inX;
        break;
    case 4:
        x = inY;
        y = -inX;
        break;
    default:
        break;
    }
}

void CorrectAttitudeForOrientation(int32_t orientation, float q[4])
{
    // Also keeps the index inside kCorrection; other orientations need no turn.
    if (orientation < 2 || orientation > 4)
        return;
    const float* r = kCorrection[orientation];
    const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
    // The quaternion product of q and r, with q on the left; swapping the factors would give a
    // different rotation. An identity attitude (0, 0, 0, 1) in orientation 2 becomes (0, 0, 1, 0),
    // a half turn about z. Each r has unit length, so the length of q is kept.
    q[0] = qw * r[0] + qx * r[3] + qy * r[2] - qz * r[1];
    q[1] = qy * r[3] + qw * r[1] + qz * r[0] - qx * r[2];
    q[2] = qw * r[2] + qz * r[3] + qx * r[1] - qy * r[0];
    q[3] = qw * r[3] - qx * r[0] - qy * r[1] - qz * r[2];
}

float CorrectHeadingForOrientation(int32_t orientation, float heading)
{
    const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    // fmod keeps the sign of its first argument, so 360 is added to keep the sum from going
    // negative for headings of 0 and up. Heading 45 in orientation 3 gives 45 + 360 - 270 = 135;
    // heading 300 in orientation 4 gives 570, which wraps to 210.
    return std::fmod(heading + 360.0f + offset, 360.0f);
}

void SetSensorContentOrientation(int32_t orientation)
{
    g_ContentOrientation.store(orientation, std::memory_order_relaxed);
}

int32_t GetSensorContentOrientation()
{
    return g_ContentOrientation.load(std::memory_order_relaxed);
}

void SetMotionUpdatesEnabled(bool enabled)
{
    g_MotionUpdates = enabled;
}

void ResetInputSwitches()
{
    g_MotionUpdates = false;
    SetPreciseStylusTouches(false);
}

void StartMotionSensors()
{
    // Stored before the accelerometer starts, so that the first sample is already corrected for
    // the current orientation.
    SetSensorContentOrientation(GetAppContentOrientation());
    if (g_SensorQueue == nullptr)
        g_SensorQueue = new sys::OperationQueue();
    // The function may be called again while running. Gyroscope and device motion are then started
    // again if enabled, but the accelerometer handler is registered only along with a new manager.
    const bool created = g_MotionManager == nullptr;
    if (created)
        g_MotionManager = new sys::MotionManager();
    if (g_MotionUpdates)
    {
        if (g_MotionManager->IsGyroAvailable())
        {
            g_MotionManager->StartGyroUpdates();
            g_MotionManager->SetGyroUpdateInterval(g_MotionUpdateInterval);
        }
        if (g_MotionManager->IsDeviceMotionAvailable())
        {
            g_MotionManager->StartDeviceMotionUpdates();
            g_MotionManager->SetDeviceMotionUpdateInterval(g_MotionUpdateInterval);
        }
    }
    const int32_t frequency = KavelGetAccelerometerFrequency();
    // The frequency is in samples per second, so 50 becomes an interval of 0.02 seconds. The check
    // for a positive value also rules out a division by zero.
    if (created && g_MotionManager->IsAccelerometerAvailable() && frequency > 0)
    {
        g_MotionManager->SetAccelerometerUpdateInterval(1.0 / frequency);
        g_MotionManager->StartAccelerometerUpdates(g_SensorQueue, &AccelerationHandler);
    }
}

void StopMotionSensors()
{
    if (g_MotionManager != nullptr)
    {
        // Updates stop and the manager goes before the queue, so nothing can post a sample to a
        // deleted queue. Deleting null does nothing, so stopping twice or without a start is
        // harmless.
        g_MotionManager->StopGyroUpdates();
        g_MotionManager->StopDeviceMotionUpdates();
        g_MotionManager->StopAccelerometerUpdates();
    }
    delete g_MotionManager;
    g_MotionManager = nullptr;
    // Finishes the samples already queued before the queue goes.
    delete g_SensorQueue;
    // With both pointers null again, the next StartMotionSensors builds a new pair.
    g_SensorQueue = nullptr;
}

void UpdateMotionSensors()
{
    const int32_t orientation = GetAppContentOrientation();
    // Refreshed even when no manager exists, since heading updates use the same copy.
    SetSensorContentOrientation(orientation);
    if (g_MotionManager == nullptr)
        return;
    // Until a sample exists, default-constructed values are passed on instead.
    const sys::MotionVector gyro = g_MotionManager->GyroData().value_or(sys::MotionVector());
    const sys::DeviceMotion motion = g_MotionManager->DeviceMotionData().value_or(sys::DeviceMotion());
    SetCorrectedVector(&KavelSetGyroRotationRate, gyro, orientation);
    SetCorrectedVector(&KavelSetRotationRate, motion.rotationRate, orientation);
    SetCorrectedVector(&KavelSetUserAcceleration, motion.userAcceleration, orientation);
    SetCorrectedVector(&KavelSetGravity, motion.gravity, orientation);
    float attitude[4];
    for (int i = 0; i < 4; ++i)
        attitude[i] = static_cast<float>(motion.attitude[i]);
    // The attitude is a quaternion, so it needs its own correction rather than the vector one.
    CorrectAttitudeForOrientation(orientation, attitude);
    KavelSetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

std::vector<sys::GameController> GetConnectedControllers()
{
    // The flag is set by the first UpdateGameControllers, so the list is also empty before that
    // call.
    if (!g_ControllerFramework)
        return {};
    return sys::GameControllers();
}

void UpdateGameControllers()
{
    if (!g_ControllersReady)
        SetUpControllers();
    for (bool& pressed : g_AggregatedPressed)
        pressed = false;

    const std::vector<sys::GameController> controllers = GetConnectedControllers();
    for (size_t index = 0; index < controllers.size(); ++index)
    {
        using GC = sys::GameController;
        const GC& pad = controllers[index];
        // Controllers are numbered from 1 in key names such as "joystick 1 button 0", while the
        // pause table counts from 0.
        const int32_t controller = static_cast<int32_t>(index) + 1;
        // Checked on every poll, so a controller connected later gets its handler the first time
        // it is seen.
        if (!sys::HasControllerPauseHandler(pad.id))
            sys::SetControllerPauseHandler(pad.id, &TogglePause);
        if (pad.profile == GC::kExtendedGamepad)
        {
            KavelSetJoystickAxis(controller, 0, pad.axes[GC::kLeftX]);
            // Vertical axes are negated: a stick value of 1 is reported as -1.
            KavelSetJoystickAxis(controller, 1, -pad.axes[GC::kLeftY]);
            KavelSetJoystickAxis(controller, 2, pad.axes[GC::kRightX]);
            KavelSetJoystickAxis(controller, 3, -pad.axes[GC::kRightY]);
            ReportButtons(pad, controller, true);
        }
        else
        {
            // In this branch the direction buttons stand in for a stick. Right minus left gives 1,
            // 0 or -1, and pressing both cancels out; up gives -1 on axis 1, matching the sign
            // used for sticks.
            KavelSetJoystickAxis(controller, 0, ControllerButtonValue(pad, GC::kButtonDpadRight) - ControllerButtonValue(pad, GC::kButtonDpadLeft));
            KavelSetJoystickAxis(controller, 1, -(ControllerButtonValue(pad, GC::kButtonDpadUp) - ControllerButtonValue(pad, GC::kButtonDpadDown)));
            ReportButtons(pad, controller, false);
        }
        if (pad.hasMotion)
        {
            // A controller's own motion is passed on without any turn to the interface
            // orientation.
            for (int i = 0; i < 3; ++i)
            {
                KavelSetJoystickAxis(controller, 15 + i, pad.gravity[i]);
                KavelSetJoystickAxis(controller, 18 + i, pad.userAcceleration[i]);
                KavelSetJoystickAxis(controller, 21 + i, pad.rotationRate[i]);
            }
            for (int i = 0; i < 4; ++i)
                KavelSetJoystickAxis(controller, 24 + i, pad.attitude[i]);
        }
        // The index test protects the four-entry table; later controllers always report button 0
        // as released.
        const bool paused = index < kPauseTableSize && g_ControllerPaused[index];
        ReportAggregatedJoystickButton(controller, 0, paused);
        // Clearing after the report makes one pause press last a single poll: pressed now,
        // released on the next.
        if (index < kPauseTableSize)
            g_ControllerPaused[index] = false;
    }
    // Sent after all pads have been visited, so a button counts as pressed if any pad holds it and
    // is released once none does. With no pads connected, every button is sent as released.
    for (int b = 0; b < kAggregatedButtons; ++b)
        KavelSetJoystickButton(g_AggregatedCodes[b], g_AggregatedPressed[b]);
}

bool IsGyroAvailable()
{
    // False until StartMotionSensors has created the manager, even on a device with a gyroscope.
    return g_MotionManager != nullptr && g_MotionManager->IsGyroAvailable();
}

bool IsHeadingAvailable()
{
    return sys::IsHeadingAvailable();
}

int32_t GetLocationStatus()
{
    return g_LocationStatus;
}

int32_t GetHeadingStatus()
{
    return g_HeadingStatus;
}

void StartLocationDelegate()
{
    sys::SetLocationDelegate(&g_LocationDelegate);
}

void StopLocationDelegate()
{
    sys::SetLocationDelegate(nullptr);
}

void InstallSensors()
{
    KavelShellInterface& shell = GetKavelShellInterface();
    shell.resetInputSwitches = &ResetInputSwitches;
    shell.stopMotionSensors = &StopMotionSensors;
    IOSSensorHooks& hooks = GetIOSSensorHooks();
    hooks.startMotionSensors = &StartMotionSensors;
    hooks.pollGameControllers = &UpdateGameControllers;
    IOSPlatformServices& services = GetIOSPlatformServices();
    services.updateMotionSensors = &UpdateMotionSensors;
    services.isGyroAvailable = &IsGyroAvailable;
    // The location delegate is registered right away, while the motion and controller functions
    // wait for their slots to be called.
    StartLocationDelegate();
}
