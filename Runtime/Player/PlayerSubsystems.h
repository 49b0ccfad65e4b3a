#pragma once

#include "Runtime/Player/ModuleSlot.h"

#include <cstdint>
#include <string>
#include <type_traits>

// The graphics device as the player's start-up, loop and shutdown use it.
// The device module implements it and hands it over when it is created.
class PlayerGfxDevice
{
public:
    virtual ~PlayerGfxDevice() = default;

    // 1: present at the end of the frame that rendered; 0: at the start of the next pass.
    virtual int32_t GetPresentTiming() const = 0;
    virtual void ResetFrameStats() = 0;
    virtual void BeginFrameStats() = 0;
    virtual bool IsValidState() const = 0;
    // False when the device cannot recover.
    virtual bool HandleInvalidState() = 0;
    virtual bool IsInsideFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void SetInvertProjection(bool invert) = 0;
    virtual bool GetSRGBWrite() const = 0;
    virtual void SetSRGBWrite(bool enabled) = 0;
    virtual void SetActiveDisplay(int32_t display) = 0;
    // The end-of-rendering step of a frame.
    virtual void FinishRendering() = 0;
    virtual bool HandlesPendingFences() const = 0;
    virtual void WaitForPendingFences() = 0;
    // The frame's asynchronous upload step, with the current quality level's settings.
    virtual void UpdateAsyncUploads() = 0;
    // 16 for Metal.
    virtual int32_t GetRendererType() const = 0;
    // Lets submitted work complete (before engine cleanup).
    virtual void FinishSubmittedWork() = 0;
    virtual void DynamicVertexBufferFrameEnd(uint32_t frame) = 0;
};

constexpr int32_t kPlayerRendererMetal = 16;

// Null until the device exists.
PlayerGfxDevice* GetPlayerGfxDevice();
void SetPlayerGfxDevice(PlayerGfxDevice* device);

// The services of subsystems that sit above the player or install
// themselves (script runtime, module list, device, screen, input, rendering,
// audio, platform events). Each fills its slots when it starts; the player
// skips an empty slot, so a build or test without the subsystem runs the
// remaining steps. The player's install fills every slot but those of
// optional modules (ModuleSlot).
struct PlayerSubsystems
{
    // Build lists and the script runtime.
    void (*registerClassList)() = nullptr;
    // Registers the build's modules once, then runs their initialize functions.
    void (*initializeModules)() = nullptr;
    void (*cleanupModules)() = nullptr;
    // After every object is destroyed: frees the engine records that only
    // script handles still hold (their finalizers never run at the exit).
    void (*freeScriptHeldRecords)() = nullptr;
    void (*stopScriptingRuntime)() = nullptr;
    // KavelEngine.SendMouseEvents::DoSendMouseEvents(1); skipped when the method is missing.
    void (*sendMouseEvents)() = nullptr;
    void (*syncPlayerPrefs)() = nullptr;
    void (*shutdownTouches)() = nullptr;

    // Graphics device and shaders.
    // Creates the device for the selected API and hands it to SetPlayerGfxDevice.
    bool (*createGfxDevice)() = nullptr;
    // Empty when supported, else the reason.
    std::string (*checkGPUSupport)() = nullptr;
    void (*setShaderTimeValues)(float time) = nullptr;
    void (*createGlobalShaderProperties)() = nullptr;
    void (*destroyGlobalShaderProperties)() = nullptr;
    void (*loadErrorShader)() = nullptr;
    void (*resolveVertexFormats)() = nullptr;
    void (*applyGraphicsSettings)() = nullptr;
    void (*cleanupMaterialState)() = nullptr;
    void (*cleanupAllMaterials)() = nullptr;
    void (*shaderEndOfFrame)() = nullptr;
    // The lighting module's two shared shadow-map surfaces.
    ModuleSlot<void (*)()> releaseShadowMaps;
    // The skybox's two static vertex buffers.
    ModuleSlot<void (*)()> releaseSkyboxBuffers;

    // Temporary render textures.
    void (*createTemporaryRenderTexturePool)() = nullptr;
    void (*destroyTemporaryRenderTexturePool)() = nullptr;
    // Advances the pool's frame and releases textures unused for more than `frames`.
    void (*releaseUnusedTemporaries)(int32_t frames) = nullptr;

    // Screen manager.
    void (*initScreenManager)() = nullptr;
    void (*releaseScreenManager)() = nullptr;
    void (*updateMouseInsideScreen)() = nullptr;
    // True when a pending resolution or orientation change was applied.
    bool (*applyPendingScreenChanges)() = nullptr;
    void (*setCurrentDisplay)(int32_t display) = nullptr;
    void (*showCursor)(bool shown) = nullptr;
    void (*setScreenFocus)(bool focused) = nullptr;
    void (*setCursorLockState)(int32_t state) = nullptr;
    void (*setAllowCursorLock)(bool allowed) = nullptr;

    // Input and the GUI event queue.
    void (*processInput)() = nullptr;
    void (*inputEndFrame)() = nullptr;
    bool (*isInputResetRequested)() = nullptr;
    void (*resetInput)() = nullptr;
    void (*setInputQuitFlag)() = nullptr;
    void (*clearGUIEventQueue)() = nullptr;

    // Cameras and renderers.
    // Runs the early camera update when an enabled camera asks for it.
    void (*earlyCameraUpdate)() = nullptr;
    void (*advanceRendererSceneFlags)() = nullptr;
    void (*finishRendererSceneFrame)() = nullptr;
    void (*dropRendererScenePendingWork)() = nullptr;
    void (*updateRenderers)() = nullptr;
    void (*updateSkinnedMeshes)() = nullptr;
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderCameras)(int32_t display) = nullptr;
    void (*setBackBufferActive)() = nullptr;
    // The text module's cached text meshes.
    ModuleSlot<void (*)()> releaseAllTextMeshes;
    // The procedural-texture system, while it runs.
    ModuleSlot<void (*)()> updateProceduralTextures;

    // The audio module.
    ModuleSlot<void (*)()> audioFixedUpdate;
    ModuleSlot<void (*)()> audioUpdate;
    ModuleSlot<void (*)()> audioPreRender;
    ModuleSlot<void (*)()> stopAudio;


    // Deliveries to scripts, once per pass.
    void (*deliverPlatformEvents)() = nullptr;
    void (*deliverGameServiceResult)() = nullptr;
    void (*drainPendingMessages)() = nullptr;
    // Runs the script runtime's pending finalizers on the main thread, so
    // that objects released during play are finalized during play.
    void (*runPendingFinalizers)() = nullptr;

    // Displays: count of connected displays and whether one is rendered.
    int32_t (*getDisplayCount)() = nullptr;
    bool (*isDisplayActive)(int32_t display) = nullptr;
};

PlayerSubsystems& GetPlayerSubsystems();

// Calls a slot when it is filled; the arguments take the slot's own types.
template <class... Args> inline void CallPlayerSubsystem(void (*slot)(Args...), std::type_identity_t<Args>... args)
{
    if (slot != nullptr)
        slot(args...);
}
template <class... Args>
inline void CallPlayerSubsystem(const ModuleSlot<void (*)(Args...)>& slot, std::type_identity_t<Args>... args)
{
    CallPlayerSubsystem(slot.function, args...);
}
