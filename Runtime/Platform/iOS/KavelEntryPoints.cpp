#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/Sandbox.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"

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
} // namespace

KavelEngineInterface& GetKavelEngineInterface()
{
    static KavelEngineInterface engine;
    return engine;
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

#include "Runtime/Core/Misc/Screenshot.h"

bool KavelIsScreenshotPending()
{
    return IsScreenshotPending();
}

void KavelCaptureScreenshot()
{
    CaptureScreenshotIfPending();
}
