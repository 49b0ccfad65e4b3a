#pragma once

#include <cstdint>

class FileSystemHandler;

// What the iOS entry points need from subsystems that install themselves: the
// script runtime fills the runtime start, the player its start-up, loop and
// settings, the graphics device and screen manager their slots. An empty slot
// means the subsystem is not there: start-up phases then fail, queries answer
// as for missing settings.
struct KavelEngineInterface
{
    // Script runtime.
    bool (*startScriptingRuntime)(const char* configFolder, const char* dataFolder, int argc,
                                  const char* const* argv) = nullptr;

    // Player start-up and shutdown.
    void (*initializeRuntime)() = nullptr;
    void (*readGfxThreadingOptions)() = nullptr;
    bool (*playerInitEngineNoGraphics)(const char* dataFolder, const char* bundlePath) = nullptr;
    bool (*initializeGfxDevice)() = nullptr;
    void (*createLowerResBlitTexture)() = nullptr;
    bool (*playerInitEngineGraphics)() = nullptr;
    void (*startSensorsAndTouches)() = nullptr;
    void (*playerLoadFirstLevel)() = nullptr;
    void (*beginFrameStats)() = nullptr;
    void (*playerQuit)() = nullptr;
    void (*cleanupRuntime)() = nullptr;

    // The "res:" handler of the application's asset catalog.
    FileSystemHandler* (*createAssetCatalogHandler)(const char* prefix) = nullptr;
    void (*destroyAssetCatalogHandler)(FileSystemHandler* handler) = nullptr;

    // Frame and pause.
    void (*playerLoop)(bool render) = nullptr;
    bool (*isQuitRequested)() = nullptr;
    int32_t (*getPlayerPause)() = nullptr;
    void (*setPlayerPause)(int32_t state, bool notify) = nullptr;
    void (*sendMessageToEveryone)(const char* message, bool argument) = nullptr;
    // Delivers "OnApplicationPause" with the flag at the next frame.
    void (*queueApplicationPauseMessage)(bool paused) = nullptr;

    // Settings; the player's defaults when empty.
    bool (*areBuildSettingsLoaded)() = nullptr;
    int (*getBuildGraphicsAPIs)(int32_t* out, int maxCount) = nullptr; // the list's full length
    int32_t (*getTargetFrameRate)() = nullptr;
    bool (*getQualityAntiAliasing)(int32_t& samples) = nullptr; // false without quality settings
    int32_t (*getAppBackgroundBehavior)() = nullptr;
    int32_t (*getDefaultScreenOrientation)() = nullptr;
    bool (*getDisableDepthAndStencil)() = nullptr;
    bool (*getUseOSAutorotation)() = nullptr;
    int32_t (*getAccelerometerFrequency)() = nullptr;

    // Screen manager.
    void (*enableOrientationsFromPlayerSettings)() = nullptr;
    void (*requestOrientation)(int32_t orientation) = nullptr;
    void (*requestOrientationFromPlayerSettings)(int32_t setting) = nullptr;
    void (*getRenderingSize)(int displayIndex, int32_t& width, int32_t& height) = nullptr;
    uint32_t (*getEnabledOrientations)() = nullptr; // bit (orientation - 1) per enabled orientation
    int32_t (*getRequestedOrientation)() = nullptr;  // the current one under automatic rotation
    bool (*isAutoRotating)() = nullptr;
    // New screen size in pixels and orientation; answers the orientation the
    // content now has.
    int32_t (*orientationChanged)(int32_t width, int32_t height, int32_t orientation) = nullptr;
};

KavelEngineInterface& GetKavelEngineInterface();
