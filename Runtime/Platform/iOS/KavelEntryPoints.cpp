#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/Sandbox.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
FileSystemHandler* g_AssetCatalogHandler = nullptr;
// Set when the "OnApplicationPause" message is already arranged for the next
// frame, so KavelPause does not send it again.
bool g_PauseMessageArranged = false;
int32_t g_DisplayDescriptions[kMaxDisplays][kDisplayDescriptionFields];

[[noreturn]] void FailStartup(const char* message)
{
    std::printf("   %s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

void EntrySetMotionVector(IOSMotionVector which, float x, float y, float z)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.setMotionVector != nullptr)
        services.setMotionVector(which, x, y, z);
}

void EntrySetPendingEvent(IOSPlatformEvent event)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.setPendingPlatformEvent != nullptr)
        services.setPendingPlatformEvent(event);
}

const char* EntryDeviceString(IOSDeviceString which)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    const char* value = services.getDeviceString != nullptr ? services.getDeviceString(which) : nullptr;
    return value != nullptr ? value : "";
}
} // namespace

KavelEngineInterface& GetKavelEngineInterface()
{
    static KavelEngineInterface engine;
    return engine;
}

IOSPlatformServices& GetIOSPlatformServices()
{
    static IOSPlatformServices services;
    return services;
}

void KavelInitRuntime(int argc, const char* const* argv)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    InstallPlatformPreferenceStore();
    // The engine's clock starts here, on the main thread, and the run loop's
    // timers use it unless a driver brings a clock of its own.
    GetTimeSinceStartup();
    sys::RunLoop::Main().SetTimeSource(&GetTimeSinceStartup);
    if (engine.initializeRuntime != nullptr)
        engine.initializeRuntime();
    SetupCommandLine(argc, argv);
    if (engine.readGfxThreadingOptions != nullptr)
        engine.readGfxThreadingOptions();
}

void KavelInitApplicationNoGraphics(const char* bundlePath)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    const std::string dataFolder = JoinPath(bundlePath != nullptr ? bundlePath : "", "Data");
    const std::string managedFolder = JoinPath(dataFolder, "Managed");

    const char* const runtimeArguments[] = {"kavel"};
    if (engine.startScriptingRuntime == nullptr ||
        !engine.startScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, runtimeArguments))
        FailStartup("managed runtime initialization failed");

    if (engine.createAssetCatalogHandler != nullptr && engine.destroyAssetCatalogHandler != nullptr)
    {
        g_AssetCatalogHandler = engine.createAssetCatalogHandler("res:");
        if (g_AssetCatalogHandler != nullptr)
            GetFileSystem()->MountHandler(g_AssetCatalogHandler);
    }

    if (engine.playerInitEngineNoGraphics == nullptr ||
        !engine.playerInitEngineNoGraphics(dataFolder.c_str(), bundlePath != nullptr ? bundlePath : ""))
        FailStartup("engine intialization failed");

    if (engine.enableOrientationsFromPlayerSettings != nullptr)
        engine.enableOrientationsFromPlayerSettings();
    const int32_t defaultOrientation =
        engine.getDefaultScreenOrientation != nullptr ? engine.getDefaultScreenOrientation() : 0;
    // Setting 4 is "auto rotation", which the screen manager knows as 5.
    if (defaultOrientation == 4)
    {
        if (engine.requestOrientation != nullptr)
            engine.requestOrientation(5);
    }
    else if (engine.requestOrientationFromPlayerSettings != nullptr)
        engine.requestOrientationFromPlayerSettings(defaultOrientation);
}

void KavelInitApplicationGraphics()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.initializeGfxDevice == nullptr || !engine.initializeGfxDevice())
        FailStartup("gfx device intialization failed");
    AppControllerGfxInited();
    if (engine.createLowerResBlitTexture != nullptr)
        engine.createLowerResBlitTexture();
    if (engine.playerInitEngineGraphics == nullptr || !engine.playerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    if (engine.startSensorsAndTouches != nullptr)
        engine.startSensorsAndTouches();
}

void KavelLoadFirstLevel()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.playerLoadFirstLevel != nullptr)
        engine.playerLoadFirstLevel();
    if (engine.beginFrameStats != nullptr)
        engine.beginFrameStats();
}

void KavelCleanup()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (g_AssetCatalogHandler != nullptr)
    {
        GetFileSystem()->UnmountHandler(g_AssetCatalogHandler);
        engine.destroyAssetCatalogHandler(g_AssetCatalogHandler);
        g_AssetCatalogHandler = nullptr;
    }
    if (engine.playerQuit != nullptr)
        engine.playerQuit();
    if (engine.cleanupRuntime != nullptr)
        engine.cleanupRuntime();
}

void KavelPlayerLoop()
{
    KavelPlayerLoopImpl(false);
}

void KavelPlayerLoopImpl(bool paused)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.playerLoop != nullptr)
        engine.playerLoop(!paused);
    if (engine.isQuitRequested != nullptr && engine.isQuitRequested())
    {
        KavelCleanup();
        ExitApplication();
    }
}

void KavelUpdateInput()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.getPlayerPause != nullptr && engine.getPlayerPause() != 0)
        return;
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.updateMotionSensors != nullptr)
        services.updateMotionSensors();
    if (services.updateTouches != nullptr)
        services.updateTouches();
}

void KavelDeliverKeyboardShow()
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.performRequestedKeyboardShow != nullptr)
        services.performRequestedKeyboardShow();
}

bool KavelIsPaused()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getPlayerPause != nullptr && engine.getPlayerPause() == 2;
}

void KavelPause(bool paused)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (!g_PauseMessageArranged && engine.sendMessageToEveryone != nullptr)
        engine.sendMessageToEveryone("OnApplicationPause", paused);
    g_PauseMessageArranged = false;
    if (engine.setPlayerPause != nullptr)
        engine.setPlayerPause(paused ? 2 : 0, true);
    PlayerPrefs::Sync();
}

void KavelWillPause()
{
    g_PauseMessageArranged = true;
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.queueApplicationPauseMessage != nullptr)
        engine.queueApplicationPauseMessage(true);
}

void KavelWillResume()
{
    g_PauseMessageArranged = true;
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.queueApplicationPauseMessage != nullptr)
        engine.queueApplicationPauseMessage(false);
}

void KavelSetPlayerFocus(bool focused)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.areBuildSettingsLoaded != nullptr && engine.areBuildSettingsLoaded() &&
        engine.sendMessageToEveryone != nullptr)
        engine.sendMessageToEveryone("OnApplicationFocus", focused);
}

int KavelGetRenderingAPIs(int maxCount, int32_t* out)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    int written = 0;
    if (engine.getBuildGraphicsAPIs != nullptr && maxCount > 0)
    {
        int32_t apis[64];
        const int length = std::min(engine.getBuildGraphicsAPIs(apis, 64), 64);
        for (int i = 0; i < std::min(maxCount, length); ++i)
        {
            if (apis[i] == 16)
                out[written++] = kRenderingAPIMetal;
            else if (apis[i] == 11)
                out[written++] = kRenderingAPIOpenGLES3;
            else if (apis[i] == 8)
                out[written++] = kRenderingAPIOpenGLES2;
        }
    }
    if (written == 0 && maxCount > 0)
        out[written++] = kRenderingAPIOpenGLES2;
    return written;
}

int32_t KavelSelectedRenderingAPI()
{
    const KavelAppController* controller = GetAppController();
    return controller != nullptr ? controller->renderingAPI() : kRenderingAPINone;
}

int32_t KavelGetTargetFrameRate()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    const int32_t rate = engine.getTargetFrameRate != nullptr ? engine.getTargetFrameRate() : 0;
    if (rate <= 0)
        return 30;
    return rate > 60 ? 60 : rate;
}

int32_t KavelGetMSAASampleCount(int32_t defaultCount)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    int32_t samples = defaultCount;
    int32_t quality = 0;
    if (engine.getQualityAntiAliasing != nullptr && engine.getQualityAntiAliasing(quality))
        samples = quality;
    return std::clamp(samples, 0, 4);
}

bool KavelDisableDepthAndStencil()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getDisableDepthAndStencil != nullptr && engine.getDisableDepthAndStencil();
}

void KavelGetRenderingResolution(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.getRenderingResolution != nullptr)
        services.getRenderingResolution(width, height);
}

bool KavelWantsSRGBBuffers()
{
    return GetActiveColorSpace() == 1;
}

void KavelFinishRendering()
{
    if (PlayerGfxDevice* device = GetPlayerGfxDevice())
        device->FinishSubmittedWork();
}

bool KavelGLESExtensionSupported(const char* name)
{
    GfxDeviceGLES* device = GetGLESDevice();
    return device != nullptr && name != nullptr && device->GetApi().QueryExtension(name);
}

bool KavelIsDisplayActive(int displayIndex)
{
    return displayIndex == 0;
}

const int32_t* KavelGetDisplayDescription(int displayIndex)
{
    const int screens = static_cast<int>(sys::Screens().size());
    if (displayIndex < 0 || displayIndex >= kMaxDisplays || displayIndex >= screens)
        return nullptr;
    int32_t* record = g_DisplayDescriptions[displayIndex];
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.getRenderingSize != nullptr)
        engine.getRenderingSize(displayIndex, record[6], record[7]);
    return record;
}

const char* KavelGetLaunchScreenName()
{
    return GetLaunchStoryboardName();
}

void ReportDisplayListToScripts(DisplayManager* displayManager)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.reportDisplayList != nullptr)
        services.reportDisplayList(displayManager);
    EntrySetPendingEvent(IOSPlatformEvent::kDisplaysUpdated);
}

bool KavelIsOrientationEnabled(int32_t orientation)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (orientation < 1 || orientation > 4 || engine.getEnabledOrientations == nullptr)
        return false;
    return (engine.getEnabledOrientations() >> (orientation - 1) & 1u) != 0;
}

int32_t KavelRequestedOrientation()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getRequestedOrientation != nullptr ? engine.getRequestedOrientation() : 0;
}

bool KavelShouldAutorotate()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.isAutoRotating != nullptr && engine.isAutoRotating();
}

int32_t KavelOrientationChanged(int32_t width, int32_t height, int32_t orientation)
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.orientationChanged != nullptr ? engine.orientationChanged(width, height, orientation)
                                                : orientation;
}

void KavelSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

void KavelSetJoystickButton(int32_t keyCode, bool pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, pressed);
}

void KavelSetMouseButton(int32_t button, bool pressed)
{
    if (button >= 0 && button <= 6)
        KavelSetJoystickButton(kMouseButtonKeyCode + button, pressed);
}

void KavelSetMousePosition(float x, float y)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        const Vector2f last = input->GetMousePosition();
        input->SetMouseDelta(Vector2f(x - last.x, y - last.y));
        input->SetMousePosition(Vector2f(x, y));
    }
}

void KavelAddScrollDelta(float x, float y)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        const Vector2f delta = input->GetScrollDelta();
        input->SetScrollDelta(Vector2f(delta.x + x, delta.y + y));
    }
}

int32_t KavelKeyCodeFromName(const char* name)
{
    return name != nullptr ? StringToKey(name) : 0;
}

void KavelSetGyroRotationRate(float x, float y, float z)
{
    EntrySetMotionVector(IOSMotionVector::kGyroRotationRate, x, y, z);
}

void KavelSetRotationRate(float x, float y, float z)
{
    EntrySetMotionVector(IOSMotionVector::kRotationRate, x, y, z);
}

void KavelSetGravity(float x, float y, float z)
{
    EntrySetMotionVector(IOSMotionVector::kGravity, x, y, z);
}

void KavelSetUserAcceleration(float x, float y, float z)
{
    EntrySetMotionVector(IOSMotionVector::kUserAcceleration, x, y, z);
}

void KavelSetAttitude(float x, float y, float z, float w)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.setAttitude != nullptr)
        services.setAttitude(x, y, z, w);
}

void KavelQueueAcceleration(float x, float y, float z, double timestamp)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (services.queueAcceleration != nullptr)
        services.queueAcceleration(x, y, z, timestamp);
}

bool KavelIsGyroAvailable()
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    return services.isGyroAvailable != nullptr && services.isGyroAvailable();
}

void KavelADBannerWasClicked()
{
    EntrySetPendingEvent(IOSPlatformEvent::kBannerWasClicked);
}

void KavelADBannerWasLoaded()
{
    EntrySetPendingEvent(IOSPlatformEvent::kBannerWasLoaded);
}

void KavelADBannerFailedToLoad()
{
    EntrySetPendingEvent(IOSPlatformEvent::kBannerFailedToLoad);
}

void KavelInterstitialWasLoaded()
{
    EntrySetPendingEvent(IOSPlatformEvent::kInterstitialWasLoaded);
}

void KavelInterstitialWasViewed()
{
    EntrySetPendingEvent(IOSPlatformEvent::kInterstitialWasViewed);
}

const char* KavelGetDeviceModel()
{
    return EntryDeviceString(IOSDeviceString::kModel);
}

const char* KavelGetDeviceUniqueIdentifier()
{
    return EntryDeviceString(IOSDeviceString::kUniqueIdentifier);
}

const char* KavelGetSystemName()
{
    return EntryDeviceString(IOSDeviceString::kSystemName);
}

const char* KavelGetSystemVersion()
{
    return EntryDeviceString(IOSDeviceString::kSystemVersion);
}

void KavelProcessTouchesForView(sys::View* view, int32_t mode)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (view != nullptr && services.setViewTouchMode != nullptr)
        services.setViewTouchMode(view, mode);
}

void KavelEndTouchesForView(sys::View* view)
{
    const IOSPlatformServices& services = GetIOSPlatformServices();
    if (view != nullptr && services.clearViewTouchMode != nullptr)
        services.clearViewTouchMode(view);
}

int32_t KavelGetAppBackgroundBehavior()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getAppBackgroundBehavior != nullptr ? engine.getAppBackgroundBehavior() : 0;
}

bool KavelUseOSAutorotation()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getUseOSAutorotation != nullptr && engine.getUseOSAutorotation();
}

int32_t KavelGetAccelerometerFrequency()
{
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    return engine.getAccelerometerFrequency != nullptr ? engine.getAccelerometerFrequency() : 0;
}

std::string KavelGetDocumentsPath()
{
    const char* path = GetDocumentsDirectory();
    return path != nullptr ? path : std::string();
}

std::string KavelGetCachesPath()
{
    const char* path = GetCachesDirectory();
    return path != nullptr ? path : std::string();
}

#include "Runtime/Player/Screenshot.h"

bool KavelIsScreenshotPending()
{
    return IsScreenshotPending();
}

void KavelCaptureScreenshot()
{
    CaptureScreenshotIfPending();
}

void KavelRequestScreenshot(const char* fileName, int32_t superSize)
{
    RequestScreenshot(fileName != nullptr ? fileName : "", superSize);
}
