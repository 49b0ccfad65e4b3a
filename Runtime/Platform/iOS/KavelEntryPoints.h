#pragma once

#include <cstdint>
#include <string>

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

// Displays.
constexpr int kMaxDisplays = 8;
constexpr int kDisplayDescriptionFields = 22;
bool KavelIsDisplayActive(int displayIndex);
// Null for indices outside 0-7 or beyond the connected screens.
const int32_t* KavelGetDisplayDescription(int displayIndex);
const char* KavelGetLaunchScreenName();

// Screen orientation (1 portrait, 2 upside down, 3 and 4 landscape, 5
// automatic rotation in requests); the screen manager keeps the state.
bool KavelIsOrientationEnabled(int32_t orientation);
int32_t KavelRequestedOrientation();
bool KavelShouldAutorotate();
// Answers the orientation the content now has (the given one without a
// screen manager).
int32_t KavelOrientationChanged(int32_t width, int32_t height, int32_t orientation);

// Player settings and folders.
int32_t KavelGetAppBackgroundBehavior();
bool KavelUseOSAutorotation();
int32_t KavelGetAccelerometerFrequency();
std::string KavelGetDocumentsPath();
std::string KavelGetCachesPath();

// Screenshots: the pending-request query and the capture, for the present step.
bool KavelIsScreenshotPending();
void KavelCaptureScreenshot();
