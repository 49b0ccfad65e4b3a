#pragma once

#include <cstdint>
#include <vector>

namespace sys
{
struct Touch;
class View;
} // namespace sys

// The published touch record, copied byte for byte into the scripting
// API's touch value.
struct Touch
{
    int32_t fingerId;
    float position[2];    // screen pixels, origin at the bottom left
    float rawPosition[2]; // points in the coordinate view, origin at the top left
    float deltaPosition[2];
    float deltaTime;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled
    int32_t type;  // 0 direct, 1 indirect, 2 stylus
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68);

constexpr int kMaxTouches = 128;

// Touches: main thread only.

// One touch event of a view: the touches it is about and every touch of the event.
void ProcessTouchEvents(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches);
// The entry helpers of the main view's four touch handlers: the handler's
// touches and every touch of its event.
void ProcessTouchesBegan(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches);
void ProcessTouchesMoved(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches);
void ProcessTouchesEnded(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches);
void ProcessTouchesCancelled(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches);
// Once per frame: settles and publishes the touches, then emulates the mouse
// and polls the game controllers.
void UpdateTouches();
uint32_t GetTouchCount();
// False, with out untouched, for an index at or above the count.
bool GetTouch(uint32_t index, Touch& out);
// Published touches that are live and not indirect.
uint32_t GetActiveTouchCount();
void InitializeTouches();
void ResetTouches();
void ShutdownTouches();
// The touch layer's frame counter.
uint32_t GetTouchFrameCounter();

bool IsMultiTouchEnabled();
bool IsPressureSupported();
bool IsForceTouchAvailable();
bool IsStylusSupported();
bool IsMousePresent();

// The language code of the first preferred language (42 unknown).
int32_t GetSystemLanguage();
int32_t SystemLanguageFromTag(const char* tag);

// The mouse emulation of the last update, for display.
void SimulateMouseWithTouches(int32_t display);

// Stylus touches use their precise locations and angles when on.
void SetPreciseStylusTouches(bool enabled);
bool GetPreciseStylusTouches();

// View touch modes: 1 located in the main view, 0 ignored, anything else the
// view's own coordinates.
void SetViewTouchMode(sys::View* view, int32_t mode);
void ClearViewTouchMode(sys::View* view);
bool IsMainViewTouchView(const sys::View* view);
bool IsIgnoredTouchView(const sys::View* view);

// Sensor state. Acceleration events may come from any thread.
struct AccelerationEvent
{
    float acceleration[3];
    float deltaTime;
};
constexpr int kMaxAccelerationEvents = 120;
void AddAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
std::vector<AccelerationEvent> GetAccelerationEvents();
void GetCurrentAcceleration(float out[3]);

struct MotionState
{
    float gyroRotationRate[3] = {};
    float rotationRate[3] = {};
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
struct LocationState
{
    double timestamp = 0.0; // seconds since 1970
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};
struct HeadingState
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    float raw[3] = {};
    double timestamp = 0.0;
};
// Main thread: replaced whole by their setters.
MotionState& GetMotionState();
LocationState& GetLocationState();
HeadingState& GetHeadingState();
void SetLocation(const LocationState& location);
void SetHeading(const HeadingState& heading);

// Fills the touch and sensor slots of the platform services and the player.
void InstallTouchInput();
