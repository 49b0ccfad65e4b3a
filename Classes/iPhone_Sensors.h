#pragma once

#include <cstdint>
#include <vector>

namespace sys
{
struct GameController;
}

// The shell's sensor layer: motion sensors, game controllers, location and
// heading, handed to the engine through its input entry points. Main thread,
// except the acceleration handler, which runs on the sensor queue's thread.

void StartMotionSensors();
void StopMotionSensors();
// Once per frame: gyroscope, device motion and attitude, turned to the interface.
void UpdateMotionSensors();
// Once per frame: every connected controller's axes and buttons.
void UpdateGameControllers();
bool IsGyroAvailable();
bool IsHeadingAvailable();
// None without the controller framework.
std::vector<sys::GameController> GetConnectedControllers();

// Gyroscope and device-motion updates run only while this is on; the
// process entry turns it off.
void SetMotionUpdatesEnabled(bool enabled);
// Clears the motion-updates switch and the precise-stylus flag.
void ResetInputSwitches();

// The interface orientation the acceleration handler corrects for; kept as
// a copy so the sensor thread never reads the view. Main thread writes.
void SetSensorContentOrientation(int32_t orientation);
int32_t GetSensorContentOrientation();

// Turns a sensor vector (x, y) or an attitude to the interface orientation.
void CorrectVectorForOrientation(int32_t orientation, float& x, float& y);
void CorrectAttitudeForOrientation(int32_t orientation, float q[4]);
float CorrectHeadingForOrientation(int32_t orientation, float heading);

// 0 stopped, 2 running, 3 failed.
int32_t GetLocationStatus();
int32_t GetHeadingStatus();
// Lets the location manager's delegate receive the driver's fixes.
void StartLocationDelegate();
void StopLocationDelegate();

// Installs the sensor layer's shell and engine slots.
void InstallSensors();
