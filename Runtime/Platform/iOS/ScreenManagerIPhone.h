#pragma once

#include "Runtime/Player/ScreenManager.h"

#include <cstdint>

// The screen state the shell reports when the view is laid out or rotated.
// Main thread.
struct IOSScreenState
{
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // A size scripts asked for; <= 0 means none.
    int32_t requestedScreenWidth = -1;
    int32_t requestedScreenHeight = -1;
    int32_t currentOrientation = kOrientationUnknown;
    // 5: rotate automatically.
    int32_t requestedOrientationState = kOrientationUnknown;
};
IOSScreenState& GetIOSScreenState();
// Back to the initial values (tests; the record otherwise lives for the process).
void ResetIOSScreenState();

// The reported orientation under automatic rotation, else the requested one.
int32_t GetEffectiveOrientation();
bool IsAutorotationRequested();
// Turns a requested size to the orientation's shape.
void OrientRequestedSize(int32_t orientation);
// The view's size in pixels and its interface orientation; corrects an
// orientation that contradicts the size's shape and answers the result.
int32_t UpdateScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
// The main display's rendering size, after its surface is recreated.
void SetScreenSize(int32_t width, int32_t height);

class LowerResBlitTexture;
// The texture the screen blit of a lower-resolution rendering uses: made on
// first use as a hidden run-time object that is never saved, and made again
// when the engine destroyed it.
LowerResBlitTexture* GetLowerResBlitTexture();

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override;
    // The change takes effect through the requested size at the next layout.
    bool SetResolutionNow(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override;
    Resolution GetNativeResolution() const override;
    // 15 while the system idle timer runs, else -1.
    int32_t GetSleepTimeout() const override;
    void SetSleepTimeout(int32_t timeout) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() const override;
    // Orientation follows the interface: prints a warning and changes nothing.
    void SetScreenOrientation(int32_t orientation) override;

protected:
    void ReevaluateOrientations() override;
};

// Fills the screen slots of the player, the engine interface and the iOS
// platform services, and makes InitScreenManager create this class.
void InstallScreenManagerIPhone();
