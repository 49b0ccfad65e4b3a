#pragma once

#include <cstdint>
#include <string>

class DisplayManager;
namespace sys
{
class View;
}

// The engine's side of the seam with the application shell. Main thread only.

// Start-up and shutdown.
void KavelInitRuntime(int argc, const char* const* argv);
// Failures print the phase's message and end the process with status 1.
void KavelInitApplicationNoGraphics(const char* bundlePath);
void KavelInitApplicationGraphics();
void KavelLoadFirstLevel();
void KavelCleanup();

// Frame.
void KavelPlayerLoop();
void KavelPlayerLoopImpl(bool paused);
// The frame's sensor update, then the touches; nothing while the player is paused.
void KavelUpdateInput();
// Shows the on-screen keyboard when scripts asked for it since the last frame.
void KavelDeliverKeyboardShow();

// Pause and focus.
bool KavelIsPaused();
void KavelPause(bool paused);
void KavelWillPause();
void KavelWillResume();
void KavelSetPlayerFocus(bool focused);

// Rendering API numbers.
enum KavelRenderingAPI : int32_t
{
    kRenderingAPINone = 0,
    kRenderingAPIOpenGLES2 = 2,
    kRenderingAPIOpenGLES3 = 3,
    kRenderingAPIMetal = 4,
};
// The build's graphics APIs as rendering API numbers, at most maxCount; OpenGL
// ES 2 alone when none is known. Returns the count written.
int KavelGetRenderingAPIs(int maxCount, int32_t* out);
// The API the shell chose at launch; 0 before that.
int32_t KavelSelectedRenderingAPI();
int32_t KavelGetTargetFrameRate();
int32_t KavelGetMSAASampleCount(int32_t defaultCount);
bool KavelDisableDepthAndStencil();
// The size scripts requested, else the screen's; 0 x 0 without a screen state.
void KavelGetRenderingResolution(int32_t& width, int32_t& height);
// True when the active colour space is linear.
bool KavelWantsSRGBBuffers();
// Lets the graphics device complete the work already submitted.
void KavelFinishRendering();
// The OpenGL ES device's extension query ("no-extensions" answers false);
// false without that device.
bool KavelGLESExtensionSupported(const char* name);

// Displays.
constexpr int kMaxDisplays = 8;
constexpr int kDisplayDescriptionFields = 22;
bool KavelIsDisplayActive(int displayIndex);
// Null for indices outside 0-7 or beyond the connected screens.
const int32_t* KavelGetDisplayDescription(int displayIndex);
const char* KavelGetLaunchScreenName();
// Hands the connected screens to the scripts and fires their displays-updated
// event at the next frame.
void ReportDisplayListToScripts(DisplayManager* displayManager);

// Screen orientation (1 portrait, 2 upside down, 3 and 4 landscape, 5
// automatic rotation in requests); the screen manager keeps the state.
bool KavelIsOrientationEnabled(int32_t orientation);
int32_t KavelRequestedOrientation();
bool KavelShouldAutorotate();
// Answers the orientation the content now has (the given one without a
// screen manager).
int32_t KavelOrientationChanged(int32_t width, int32_t height, int32_t orientation);

// Input from the sensor layer. Controller rows and key codes outside the
// input manager's range are ignored, as is everything without an input manager.
void KavelSetJoystickAxis(int32_t joystick, int32_t axis, float value);
void KavelSetJoystickButton(int32_t keyCode, bool pressed);
// 0 for null, empty and unknown names.
int32_t KavelKeyCodeFromName(const char* name);
// A desktop mouse: button 0-6 (key code 323 + button), the pointer's
// position in screen pixels from the bottom left, and a wheel turn added to
// the frame's scroll delta.
void KavelSetMouseButton(int32_t button, bool pressed);
void KavelSetMousePosition(float x, float y);
void KavelAddScrollDelta(float x, float y);
void KavelSetGyroRotationRate(float x, float y, float z);
void KavelSetRotationRate(float x, float y, float z);
void KavelSetGravity(float x, float y, float z);
void KavelSetUserAcceleration(float x, float y, float z);
void KavelSetAttitude(float x, float y, float z, float w);
// May be called from the sensor layer's thread.
void KavelQueueAcceleration(float x, float y, float z, double timestamp);
bool KavelIsGyroAvailable();

// Ad events, delivered to scripts at the next frame.
void KavelADBannerWasClicked();
void KavelADBannerWasLoaded();
void KavelADBannerFailedToLoad();
void KavelInterstitialWasLoaded();
void KavelInterstitialWasViewed();

// Device information; empty strings when unknown, never null.
const char* KavelGetDeviceModel();
const char* KavelGetDeviceUniqueIdentifier();
const char* KavelGetSystemName();
const char* KavelGetSystemVersion();

// Touch handling of a view other than the main view (1 located in the main
// view, 0 ignored), and its end.
void KavelProcessTouchesForView(sys::View* view, int32_t mode);
void KavelEndTouchesForView(sys::View* view);

// Player settings and folders.
int32_t KavelGetAppBackgroundBehavior();
bool KavelUseOSAutorotation();
int32_t KavelGetAccelerometerFrequency();
std::string KavelGetDocumentsPath();
std::string KavelGetCachesPath();

// Screenshots: the pending-request query and the capture, for the present step.
bool KavelIsScreenshotPending();
void KavelCaptureScreenshot();
// A screenshot request from the shell, as a script's: the file name inside
// the Documents folder and the super-size factor.
void KavelRequestScreenshot(const char* fileName, int32_t superSize);
