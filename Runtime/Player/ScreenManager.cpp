/*
 * Holds the platform-neutral half of the screen: it stores resolution and orientation requests and
 * cursor and focus state, and gives the platform's subclass defaults that do nothing or report
 * fixed values. A resolution request is only recorded at first; ApplyPendingResolution later
 * completes it from the current state, passes it to the virtual SetResolutionNow and clears it.
 * The free functions own the single instance, which an installed factory creates, so the factory
 * has to be set before InitScreenManager runs.
 */
#include "Runtime/Player/ScreenManager.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// Owned here and freed with delete, so the factory must return an object made with new.
ScreenManager* g_ScreenManager = nullptr;
ScreenManagerFactory g_ScreenManagerFactory = nullptr;
} // namespace

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    requestedWidth = width;
    requestedHeight = height;
    requestedFullscreen = fullscreen;
    requestedRefreshRate = refreshRate;
}

void ScreenManager::FillPendingRequest(int32_t& width, int32_t& height, bool& fullscreen, int32_t& refreshRate) const
{
    // Each field falls back on its own, -1 meaning unset. A request of (1280, -1, -1, -1) on a
    // windowed 1920 x 1080 screen gives 1280 x 1080, still windowed. A set fullscreen value other
    // than 1 counts as windowed.
    width = requestedWidth == -1 ? GetWidth() : requestedWidth;
    height = requestedHeight == -1 ? GetHeight() : requestedHeight;
    fullscreen = requestedFullscreen == -1 ? IsFullscreen() : requestedFullscreen == 1;
    refreshRate = requestedRefreshRate == -1 ? GetNativeResolution().refreshRate : requestedRefreshRate;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (requestedWidth == -1 && requestedHeight == -1 && requestedFullscreen == -1 && requestedRefreshRate == -1)
        return false;
    int32_t width, height, refreshRate;
    bool fullscreen;
    FillPendingRequest(width, height, fullscreen, refreshRate);
    // The result is not looked at: true from this method means that a request was passed on, not
    // that the mode changed.
    SetResolutionNow(width, height, fullscreen, refreshRate);
    requestedWidth = requestedHeight = requestedFullscreen = requestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionNow(int32_t, int32_t, bool, int32_t)
{
    return false;
}

void ScreenManager::SelectDisplay(int32_t)
{
}

std::vector<Resolution> ScreenManager::GetResolutions() const
{
    return {};
}

Resolution ScreenManager::GetCurrentResolution() const
{
    return GetNativeResolution();
}

Resolution ScreenManager::GetNativeResolution() const
{
    // The rate of 0 is also what FillPendingRequest uses for an unset rate, unless a subclass
    // overrides this method.
    return Resolution{GetWidth(), GetHeight(), 0};
}

bool ScreenManager::IsCursorShown() const
{
    return true;
}

void ScreenManager::ShowCursor(bool)
{
}

int32_t ScreenManager::GetCursorLockState() const
{
    return 0;
}

void ScreenManager::SetCursorLockState(int32_t)
{
}

int32_t ScreenManager::GetSleepTimeout() const
{
    return -1;
}

void ScreenManager::SetSleepTimeout(int32_t)
{
}

void ScreenManager::SetFocus(bool focused)
{
    m_HasFocus = focused;
    // ShowCursor records the visibility it is given; focus changes must not.
    const bool shown = cursorShown;
    // A locked cursor (state 1) is hidden whichever way the focus changes.
    ShowCursor(IsCursorShown() && GetCursorLockState() != 1);
    cursorShown = shown;
}

void ScreenManager::RequestCurrentResolution()
{
    int32_t width, height, refreshRate;
    bool fullscreen;
    FillPendingRequest(width, height, fullscreen, refreshRate);
    // Every field is now filled in, so the next ApplyPendingResolution calls SetResolutionNow even
    // if nothing differs. Values already requested are kept, not replaced by the current ones.
    RequestResolution(width, height, fullscreen ? 1 : 0, refreshRate);
}

float ScreenManager::GetDPI() const
{
    return 0.0f;
}

bool ScreenManager::IsStereo() const
{
    return false;
}

void ScreenManager::RequestOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
}

void ScreenManager::SetScreenOrientation(int32_t orientation)
{
    m_ScreenOrientation = orientation;
}

void ScreenManager::EnableOrientation(int32_t maskBit, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= maskBit;
    else
        m_EnabledOrientations &= ~maskBit;
    ReevaluateOrientations();
}

void ScreenManager::SetAllowCursorLock(bool allowed)
{
    m_AllowCursorLock = allowed;
    // Withdrawing the permission also ends a lock in force; granting it again does not bring the
    // lock back.
    if (!allowed)
        SetCursorLockState(0);
}

bool ScreenManager::IsOrientationEnabled(int32_t orientation) const
{
    // The range check keeps the shift count within 0 to 3; kOrientationUnknown would otherwise
    // shift by -1. For kLandscapeLeft (3) the mask is shifted by 2, which tests
    // kLandscapeLeftMask.
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return false;
    return (m_EnabledOrientations >> (orientation - 1) & 1) != 0;
}

void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    EnableOrientation(kPortraitMask, settings->allowedAutorotateToPortrait);
    EnableOrientation(kPortraitUpsideDownMask, settings->allowedAutorotateToPortraitUpsideDown);
    EnableOrientation(kLandscapeRightMask, settings->allowedAutorotateToLandscapeRight);
    EnableOrientation(kLandscapeLeftMask, settings->allowedAutorotateToLandscapeLeft);
}

void ScreenManager::RequestOrientationFromPlayerSettings(int32_t setting)
{
    // The setting's order is not the enum's: 2 maps to kLandscapeRight (4) and 3 to kLandscapeLeft
    // (3), so the setting can't be turned into an orientation by adding 1.
    static constexpr int32_t kRequests[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kRequests[setting]);
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    g_ScreenManagerFactory = factory;
}

void InitScreenManager()
{
    // A repeated call replaces the old instance, and references to it die here. Without a factory
    // the pointer stays null.
    ReleaseScreenManager();
    if (g_ScreenManagerFactory != nullptr)
        g_ScreenManager = g_ScreenManagerFactory();
}

void ReleaseScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    return *g_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

void UpdateMouseInsideScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = GetInputManagerPtr();
    // Without either object the flag keeps its last value.
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    screen->SetMouseInsideScreen(mouse.x >= 0.0f && mouse.x <= static_cast<float>(screen->GetWidth()) &&
                                 mouse.y >= 0.0f && mouse.y <= static_cast<float>(screen->GetHeight()));
}
