#pragma once

#include <cstdint>
#include <vector>

// Interface orientations, UIKit's numbers; 5 only as a request.
enum ScreenOrientation : int32_t
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the enabled-orientation mask: bit (o - 1) for orientation o.
enum ScreenOrientationMask : int32_t
{
    kPortraitMask = 1 << 0,
    kPortraitUpsideDownMask = 1 << 1,
    kLandscapeLeftMask = 1 << 2,
    kLandscapeRightMask = 1 << 3,
};

struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;

    bool operator==(const Resolution&) const = default;
};

// The platform-neutral view of the screen: size, dpi, resolution and
// orientation requests, sleep timeout and cursor state. One instance per
// process, made by the platform layer; main thread only.
class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate);
    // Applies a pending request through SetResolutionNow, filling its unset
    // fields from the current state; false when nothing was requested.
    virtual bool ApplyPendingResolution();
    virtual bool SetResolutionNow(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate);
    virtual void SelectDisplay(int32_t displayIndex);
    virtual std::vector<Resolution> GetResolutions() const;
    virtual Resolution GetCurrentResolution() const;
    virtual Resolution GetNativeResolution() const;
    virtual bool IsCursorShown() const;
    virtual void ShowCursor(bool shown);
    // 1 locked (pointer at the screen centre), 0 not.
    virtual int32_t GetCursorLockState() const;
    virtual void SetCursorLockState(int32_t state);
    // -1: never sleep.
    virtual int32_t GetSleepTimeout() const;
    virtual void SetSleepTimeout(int32_t timeout);
    virtual bool HasFocus() const { return m_HasFocus; }
    virtual void SetFocus(bool focused);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Requests the current resolution again (the request stays pending).
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const;
    virtual bool IsFullscreen() const { return m_IsFullscreen; }
    virtual bool IsStereo() const;
    virtual void RequestOrientation(int32_t orientation);
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation);
    // Sets or clears one bit of the enabled-orientation mask, then lets the
    // system re-evaluate the orientations it may rotate to.
    virtual void EnableOrientation(int32_t maskBit, bool enabled);

    // Whether the mouse position lies on the screen, told once per frame.
    void SetMouseInsideScreen(bool inside) { m_MouseInsideScreen = inside; }
    bool IsMouseInsideScreen() const { return m_MouseInsideScreen; }

    void SetAllowCursorLock(bool allowed);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
    bool IsOrientationEnabled(int32_t orientation) const;
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The player settings' four "allowedAutorotateTo..." flags; nothing
    // without player settings.
    void EnableOrientationsFromPlayerSettings();
    // "defaultScreenOrientation" 0-3 requests portrait, upside down,
    // landscape right, landscape left; other values request nothing.
    void RequestOrientationFromPlayerSettings(int32_t setting);

    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t requestedFullscreen = -1;
    int32_t requestedRefreshRate = -1;
    bool cursorShown = true;

protected:
    // Asks the system to re-evaluate the supported interface orientations.
    virtual void ReevaluateOrientations() {}
    void FillPendingRequest(int32_t& width, int32_t& height, bool& fullscreen, int32_t& refreshRate) const;

    bool m_AllowCursorLock = true;
    bool m_MouseInsideScreen = false;
    bool m_HasFocus = false;
    bool m_IsFullscreen = false;
    int32_t m_EnabledOrientations = 0;
    int32_t m_ScreenOrientation = kPortrait;
    int32_t m_RequestedOrientation = kOrientationUnknown;
};

// Tells the screen manager whether the input manager's mouse position lies
// on the screen (0 <= x <= width, 0 <= y <= height); nothing without either.
void UpdateMouseInsideScreen();

// Makes the platform's screen manager; the platform layer installs it.
using ScreenManagerFactory = ScreenManager* (*)();
void SetScreenManagerFactory(ScreenManagerFactory factory);
// Creates the instance with the installed factory (none without one).
void InitScreenManager();
void ReleaseScreenManager();
// The instance; callers after engine initialization may assume it exists.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
