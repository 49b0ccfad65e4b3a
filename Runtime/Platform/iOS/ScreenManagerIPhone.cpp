/*
 * Holds the screen's size and orientation in one shared state and connects it to the player and
 * the engine interface. Requests for a resolution or orientation are recorded there at once;
 * UpdateScreenSizeAndOrientation later combines them with the view's reported size and orientation
 * into the screen size that the getters return. The install function fills the slots through which
 * other layers reach the screen manager or read the state directly. A separate helper at the end
 * keeps one shared blit texture alive.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include "Platform/System/View.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Textures/Texture/LowerResBlitTexture.h"

#include <cstdio>

IOSScreenState& GetIOSScreenState()
{
    static IOSScreenState state;
    return state;
}

void ResetIOSScreenState()
{
    // Assigned in place, so references already obtained from GetIOSScreenState stay valid and see
    // the default values.
    GetIOSScreenState() = IOSScreenState();
}

int32_t GetEffectiveOrientation()
{
    // A fixed request wins; under autorotation the last reported orientation stands in for it.
    const IOSScreenState& state = GetIOSScreenState();
    return state.requestedOrientationState == kAutoRotation ? state.currentOrientation
                                                            : state.requestedOrientationState;
}

bool IsAutorotationRequested()
{
    return GetIOSScreenState().requestedOrientationState == kAutoRotation;
}

// Swaps the requested sides when their shape contradicts the orientation: 1280x720 becomes
// 720x1280 for portrait. Square sizes and orientations that are neither portrait nor landscape
// change nothing, and repeating the call with the same orientation has no further effect.
void OrientRequestedSize(int32_t orientation)
{
    IOSScreenState& state = GetIOSScreenState();
    int32_t& width = state.requestedScreenWidth;
    int32_t& height = state.requestedScreenHeight;
    // A side of zero or less means there is no complete request to turn.
    if (width <= 0 || height <= 0)
        return;
    const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
    const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
    if ((portrait && height < width) || (landscape && width < height))
        std::swap(width, height);
}

int32_t UpdateScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    IOSScreenState& state = GetIOSScreenState();
    state.viewWidth = width;
    state.viewHeight = height;
    state.currentOrientation = orientation;
    // With an unknown orientation only the view size and current orientation are recorded; the
    // screen size and the requests keep their earlier values.
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;

    // The view's shape overrules a contradicting orientation, and each case moves to a fixed
    // neighbour. A 1920x1080 view reported as kPortrait becomes kLandscapeLeft, while a square
    // view keeps the orientation it came with.
    if (height < width && orientation == kPortrait)
        state.currentOrientation = kLandscapeLeft;
    else if (height < width && orientation == kPortraitUpsideDown)
        state.currentOrientation = kLandscapeRight;
    else if (width < height && orientation == kLandscapeLeft)
        state.currentOrientation = kPortraitUpsideDown;
    else if (width < height && orientation == kLandscapeRight)
        state.currentOrientation = kPortrait;

    // This must follow the correction above and precede the screen size below. With a 720x1280
    // request and the view just corrected to kLandscapeLeft, the request turns to 1280x720 and
    // becomes the screen size.
    OrientRequestedSize(state.currentOrientation);
    // A fixed request is replaced by the orientation actually in force, so GetEffectiveOrientation
    // agrees with the screen. Autorotation has to survive the update, or the first report would
    // end it.
    if (state.requestedOrientationState != kAutoRotation)
        state.requestedOrientationState = state.currentOrientation;
    state.screenWidth = state.requestedScreenWidth > 0 ? state.requestedScreenWidth : width;
    state.screenHeight = state.requestedScreenHeight > 0 ? state.requestedScreenHeight : height;
    return state.currentOrientation;
}

void SetScreenSize(int32_t width, int32_t height)
{
    // Leaves the view size and the request alone, so the next update with a known orientation
    // computes the screen size afresh.
    IOSScreenState& state = GetIOSScreenState();
    state.screenWidth = width;
    state.screenHeight = height;
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    IOSScreenState& state = GetIOSScreenState();
    state.requestedScreenWidth = width;
    state.requestedScreenHeight = height;
    // The base class has received the size as asked; only the shared copy is turned. The screen
    // size itself does not change here but at the next orientation update.
    OrientRequestedSize(GetEffectiveOrientation());
}

bool ScreenManagerIPhone::SetResolutionNow(int32_t, int32_t, bool, int32_t)
{
    // No switch is made here: RequestResolution has already recorded the size for the next update
    // to use.
    return true;
}

Resolution ScreenManagerIPhone::GetNativeResolution() const
{
    const IOSScreenState& state = GetIOSScreenState();
    return Resolution{state.screenWidth, state.screenHeight, 60};
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    return IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    // Only the difference between -1 and other values is passed on. 30 and 120 both enable the
    // idle timer, and the length is not kept: GetSleepTimeout answers 15 whenever the timer is
    // enabled.
    SetIdleTimerEnabled(timeout != -1);
}

int32_t ScreenManagerIPhone::GetWidth() const
{
    return GetIOSScreenState().screenWidth;
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return GetIOSScreenState().screenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetDeviceDPI();
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    GetIOSScreenState().requestedOrientationState = orientation;
    // The new request must be stored first, because the effective orientation is derived from it.
    // For kAutoRotation the size follows the current orientation instead.
    OrientRequestedSize(GetEffectiveOrientation());
}

int32_t ScreenManagerIPhone::GetScreenOrientation() const
{
    // The orientation last reported, which can differ from a request still waiting to take effect.
    return GetIOSScreenState().currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    // Changes no state; the orientation enters through UpdateScreenSizeAndOrientation.
    std::printf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    std::fflush(stdout);
}

void ScreenManagerIPhone::ReevaluateOrientations()
{
    sys::ViewController::AttemptRotationToDeviceOrientation();
}

void InstallScreenManagerIPhone()
{
    SetScreenManagerFactory([]() -> ScreenManager* { return new ScreenManagerIPhone(); });

    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.initScreenManager = &InitScreenManager;
    subsystems.releaseScreenManager = &ReleaseScreenManager;
    subsystems.applyPendingScreenChanges = []
    {
        // The manager is looked up on every call and may be absent. This slot then reports that
        // nothing was applied, and the slots below that forward to it do nothing.
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->ApplyPendingResolution();
    };
    subsystems.setCurrentDisplay = [](int32_t display)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SelectDisplay(display);
    };
    subsystems.showCursor = [](bool shown)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->ShowCursor(shown);
    };
    subsystems.setScreenFocus = [](bool focused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetFocus(focused);
    };
    subsystems.setCursorLockState = [](int32_t state)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetCursorLockState(state);
    };
    subsystems.setAllowCursorLock = [](bool allowed)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetAllowCursorLock(allowed);
    };

    ScreenSizeSlots& size = GetScreenSizeSlots();
    // Read from the shared state, so these answer even while no screen manager exists.
    size.getWidth = [] { return GetIOSScreenState().screenWidth; };
    size.getHeight = [] { return GetIOSScreenState().screenHeight; };

    KavelEngineInterface& engine = GetKavelEngineInterface();
    engine.enableOrientationsFromPlayerSettings = []
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->EnableOrientationsFromPlayerSettings();
    };
    engine.requestOrientation = [](int32_t orientation)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->RequestOrientation(orientation);
    };
    engine.requestOrientationFromPlayerSettings = [](int32_t setting)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->RequestOrientationFromPlayerSettings(setting);
    };
    engine.getEnabledOrientations = []
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        // Without a manager the set of enabled orientations is reported as empty.
        return screen != nullptr ? static_cast<uint32_t>(screen->GetEnabledOrientations()) : 0u;
    };
    engine.getRequestedOrientation = [] { return GetEffectiveOrientation(); };
    engine.isAutoRotating = [] { return IsAutorotationRequested(); };
    engine.orientationChanged = &UpdateScreenSizeAndOrientation;

    GetIOSPlatformServices().getRenderingResolution = [](int32_t& width, int32_t& height)
    {
        const IOSScreenState& state = GetIOSScreenState();
        // The request is preferred over the screen size, so a new resolution shows here before the
        // next orientation update. Each side falls back on its own.
        width = state.requestedScreenWidth > 0 ? state.requestedScreenWidth : state.screenWidth;
        height = state.requestedScreenHeight > 0 ? state.requestedScreenHeight : state.screenHeight;
    };
}

LowerResBlitTexture* GetLowerResBlitTexture()
{
    // Hidden and never saved.
    constexpr int32_t kBlitTextureHideFlags = 61;
    // An ID is kept instead of a pointer so that a destroyed texture is noticed: the lookup then
    // finds nothing and a new one is made.
    static InstanceID texture = 0;
    if (Object* live = Object::IDToPointer(texture))
        return static_cast<LowerResBlitTexture*>(live);
    auto* created = KavelNew<LowerResBlitTexture>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    if (created == nullptr)
        return nullptr;
    // The ID must be assigned before it is read into the static below. If creation failed, the
    // static was left unchanged and the next call tries again.
    Object::AssignNewInstanceID(created);
    created->SetHideFlags(kBlitTextureHideFlags);
    texture = created->GetInstanceID();
    return created;
}
