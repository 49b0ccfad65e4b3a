/*
 * Advances the engine by one frame: clock, input, fixed steps, update, late update, rendering,
 * then present. PlayerLoop draws through RenderAllDisplays, which marks the drawn frame as
 * pending, and PresentFrame clears that mark either at the end of the same pass or at the start of
 * the next, as the device's present timing decides. Modules take part through hook slots, which
 * are skipped when empty. The state shared by these functions is plain globals without locks, so
 * they must stay on one thread.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Assets/AssetBundleDownloadList.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/MainThreadMessageQueue.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/Screenshot.h"

#include <cmath>

namespace
{
// Main thread only.
bool g_InsidePlayerLoop = false;
bool g_PerformRendering = false;
// Sampled once at the start of a pass, so a change of play mode in the middle of a frame takes
// effect in the next pass.
bool g_WorldPlaying = false;
// True from the end of drawing until PresentFrame runs or a screen change drops the frame.
bool g_PresentPending = false;
// Not cleared per pass: it stays set until ResetPlayerLoopState or an applied screen change, which
// is what moves timing 0 presents to the next pass.
bool g_PresentedThisFrame = false;
uint32_t g_PlayerFrameCounter = 0;

// The float 0x358637BD.
constexpr float kPlayerLoopTimeScaleEpsilon = 1e-6f;
constexpr int32_t kTemporaryTextureFrames = 15;

// Each value is a separate bit, and the loop passes one bit per call to the delayed-call manager.
enum PlayerLoopDelayedCallMask : int32_t
{
    kPlayerLoopFixedPass = 1,
    kPlayerLoopUpdatePass = 2,
    kPlayerLoopInputPass = 4,
    kPlayerLoopEndOfFramePass = 32,
};

void PlayerLoopDelayedCalls(int32_t mask)
{
    // The manager reads the time manager's clock.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    if (manager != nullptr && GetTimeManagerPtr() != nullptr)
        static_cast<DelayedCallManager*>(manager)->Update(mask);
}

// Empty manager slots are skipped; whatever sits in either slot must derive from GameManager,
// because the cast is unchecked.
void PlayerLoopNetworking()
{
    const int32_t slots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    for (int32_t slot : slots)
        if (Object* manager = GetManagerPtrFromContext(slot))
            static_cast<GameManager*>(manager)->UpdateNetworking();
}

// Asked again before each rendering step instead of being cached, so a device lost during the pass
// stops the steps after it.
bool PlayerLoopDeviceValid(PlayerGfxDevice* device)
{
    return device != nullptr && device->IsValidState();
}

// Clears the re-entry guard on every way out of a pass.
struct PlayerLoopGuard
{
    PlayerLoopGuard() { g_InsidePlayerLoop = true; }
    ~PlayerLoopGuard() { g_InsidePlayerLoop = false; }
    // A copy's destructor would clear the flag while the pass is still running.
    PlayerLoopGuard(const PlayerLoopGuard&) = delete;
    PlayerLoopGuard& operator=(const PlayerLoopGuard&) = delete;
};
} // namespace

bool IsInsidePlayerLoop()
{
    return g_InsidePlayerLoop;
}

bool IsPresentPending()
{
    return g_PresentPending;
}

uint32_t GetPlayerFrameCounter()
{
    return g_PlayerFrameCounter;
}

void ResetPlayerLoopState()
{
    g_PresentPending = false;
    g_PresentedThisFrame = false;
    g_PlayerFrameCounter = 0;
}

void PlayerLoop(bool performRendering)
{
    // This test must come before the guard is built: a nested guard would clear the flag on return
    // and leave the outer pass unprotected.
    if (g_InsidePlayerLoop)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                   "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                   "the problem and troubleshoot it.",
                   0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    PlayerLoopGuard guard;
    g_PerformRendering = performRendering;
    g_WorldPlaying = IsWorldPlaying();

    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    const bool batchMode = IsBatchMode();
    TimeManager* time = GetTimeManagerPtr();

    // Time.
    CallPlayerSubsystem(subsystems.earlyCameraUpdate);
    // The clock advances before the delayed calls, the fixed steps and the behaviour updates,
    // which come later in the pass.
    if (time != nullptr)
        time->Update();

    // Asynchronous uploads, frame-start hooks.
    if (device != nullptr)
        device->UpdateAsyncUploads();
    const PlayerLoopHookSlot frameStartHooks[] = {kLoopHookFrameStartSpare1,   kLoopHookFrameStartSpare0,
                                                  kLoopHookFrameStartSpare2,   kLoopHookCloudServicesUpdate,
                                                  kLoopHookFrameStartSpare4,   kLoopHookWebRequestsCleanup};
    for (PlayerLoopHookSlot slot : frameStartHooks)
        CallPlayerLoopHook(slot);

    GetBackgroundJobQueue().ExecuteMainThreadCallbacks();

    if (!batchMode)
        CallPlayerSubsystem(subsystems.updateMouseInsideScreen);
    // With timing 0 this shows the frame drawn by the previous pass. It does not depend on
    // performRendering, so a frame left pending is still shown in a pass that draws nothing.
    if (!batchMode && device != nullptr && device->GetPresentTiming() == 0 && g_PresentPending)
        PresentFrame();
    // For timing 0 the statistics restart here, after the late present; for timing 1 they restart
    // at the end of the pass, since the present has happened by then.
    if (device != nullptr && device->GetPresentTiming() == 0)
        device->ResetFrameStats();

    AssetBundleDownloadList::Update();
    GetPreloadManager().UpdatePreloading();

    if (performRendering)
        CallPlayerSubsystem(subsystems.advanceRendererSceneFlags);
    CleanupTemporaryRenderTextures();
    CallPlayerLoopHook(kLoopHookCanvasUpdate);

    if (g_WorldPlaying)
        CallPlayerSubsystem(subsystems.processInput);
    CallPlayerLoopHook(kLoopHookAfterInputSpare);
    PlayerLoopDelayedCalls(kPlayerLoopInputPass);

    // The absolute value also catches tiny negative scales: 0.0000005 counts as stopped, 0.001
    // does not.
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= kPlayerLoopTimeScaleEpsilon)
        CallPlayerLoopHook(kLoopHookTimeStopped);

    CallPlayerSubsystem(subsystems.deliverPlatformEvents);
    if (GetMainThreadMessageQueue() != nullptr)
        GetMainThreadMessageQueue()->Drain();
    CallPlayerLoopHook(kLoopHookDirectorPrepareFrame);

    // Fixed steps; without play mode the due steps are consumed without work.
    for (int step = 0; time != nullptr && time->StepFixedTime(); ++step)
    {
        if (!g_WorldPlaying)
            continue;
        CallPlayerLoopHook(kLoopHookDirectorFixedUpdate);
        // With three steps due in play mode, the transforms are synchronized once and the
        // simulation slots run three times.
        if (step == 0)
            CallPlayerLoopHook(kLoopHookPhysicsSyncTransforms);
        CallPlayerSubsystem(subsystems.audioFixedUpdate);
        // Fixed-step behaviours run before the simulation slots, so what they change is in place
        // when the same step is simulated.
        if (HaveBehaviourManagers())
            GetFixedBehaviourManager().Update();
        const PlayerLoopHookSlot stepHooks[] = {kLoopHookDirectorFixedPhase0, kLoopHookFixedStepSpare12,
                                                kLoopHookFixedStepSpare13,    kLoopHookPhysicsSimulate,
                                                kLoopHookPhysics2DSimulate,   kLoopHookDirectorFixedPhase1};
        for (PlayerLoopHookSlot slot : stepHooks)
            CallPlayerLoopHook(slot);
        PlayerLoopDelayedCalls(kPlayerLoopFixedPass);
    }
    // Runs once per frame in play mode, even when no fixed step was due.
    if (g_WorldPlaying)
    {
        CallPlayerLoopHook(kLoopHookPhysicsPostSimulation);
        CallPlayerLoopHook(kLoopHookPhysics2DPostSimulation);
    }

    // Sampled before the GUI events and compared with a second sample near the end of the pass, to
    // detect a request raised in between.
    const bool inputResetRequestedBefore =
        subsystems.isInputResetRequested != nullptr && subsystems.isInputResetRequested();
    CallPlayerLoopHook(kLoopHookGUIEvents);
    if (g_WorldPlaying)
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        if (build != nullptr && build->usesOnMouseEvents)
            CallPlayerSubsystem(subsystems.sendMouseEvents);
    }
    CallPlayerLoopHook(kLoopHookBeforeUpdateSpare);
    CallPlayerLoopHook(kLoopHookWindUpdate);

    // Not tied to play mode here, unlike the fixed-step behaviours above.
    if (HaveBehaviourManagers())
        GetBehaviourManager().Update();
    CallPlayerLoopHook(kLoopHookDirectorPhase2);
    PlayerLoopDelayedCalls(kPlayerLoopUpdatePass);
    CallPlayerLoopHook(kLoopHookAfterUpdateCallsSpare);

    if (g_WorldPlaying)
    {
        CallPlayerLoopHook(kLoopHookDirectorPhase3);
        CallPlayerLoopHook(kLoopHookAfterUpdateSpare);
        CallPlayerLoopHook(kLoopHookDirectorPhase4);
        PlayerLoopNetworking();
        CallPlayerLoopHook(kLoopHookAfterNetworkingSpare);
    }

    // Devices that do not handle their pending fences themselves are waited for here, before the
    // late update starts.
    if (device != nullptr && !device->HandlesPendingFences())
        device->WaitForPendingFences();

    CallPlayerLoopHook(kLoopHookParticlesStartFrame);
    if (HaveBehaviourManagers())
        GetLateBehaviourManager().Update();
    CallPlayerLoopHook(kLoopHookAfterLateUpdateSpare);
    CallPlayerLoopHook(kLoopHookDirectorPhase5);
    // The update bit is served a second time, now after the late update.
    PlayerLoopDelayedCalls(kPlayerLoopUpdatePass);
    CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    CallPlayerLoopHook(kLoopHookCanvasWillRender);

    CallPlayerSubsystem(subsystems.audioUpdate);
    CallPlayerLoopHook(kLoopHookAfterAudioUpdateSpare);
    if (performRendering && PlayerLoopDeviceValid(device))
        CallPlayerLoopHook(kLoopHookPhysicsFrameUpdate);
    CallPlayerLoopHook(kLoopHookParticlesFinishFrame);

    CallPlayerSubsystem(subsystems.updateProceduralTextures);
    CallPlayerSubsystem(subsystems.updateRenderers);
    CallPlayerLoopHook(kLoopHookGIUpdate);
    if (performRendering && PlayerLoopDeviceValid(device))
        CallPlayerSubsystem(subsystems.updateSkinnedMeshes);

    CallPlayerSubsystem(subsystems.drainPendingMessages);
    if (HaveBehaviourManagers())
        GetUpdateManager().Update();

    if (performRendering && PlayerLoopDeviceValid(device))
    {
        CallPlayerSubsystem(subsystems.audioPreRender);
        CallPlayerLoopHook(kLoopHookDirectorPhase6);
    }
    CallPlayerLoopHook(kLoopHookBeforeJobsSpare);
    // Jobs of the engine queue start when scheduled; there is nothing to kick.
    CallPlayerLoopHook(kLoopHookCanvasWorldSpaceBatches);
    CallPlayerLoopHook(kLoopHookCanvasCameraSpaceBatches);

    // Without a device (batch mode with no device module) nothing is drawn or
    // presented; the end-of-frame calls still run.
    if (performRendering)
    {
        // Batch mode draws the offscreen cameras and no display. Otherwise presentNow is false,
        // because the end-of-frame calls and the Metal capture below must run before EndFrame.
        if (batchMode)
            CallPlayerSubsystem(subsystems.renderOffscreenCameras);
        else
            RenderAllDisplays(false);
        EndOfFrameCallbacks();
        if (device != nullptr && device->GetRendererType() == kPlayerRendererMetal)
            CaptureScreenshotIfPending();
        if (!batchMode && device != nullptr)
        {
            // Read before EndFrame, so the present decision uses the timing in force while the
            // frame was drawn.
            const int32_t timing = device->GetPresentTiming();
            device->EndFrame();
            PresentFrameIfDue(timing);
        }
    }

    CallPlayerSubsystem(subsystems.finishRendererSceneFrame);
    CallPlayerLoopHook(kLoopHookFrameEndSpare);

    // A frame drawn before the change is no longer presented. Clearing the second flag lets the
    // next drawn frame with timing 0 appear in its own pass.
    if (subsystems.applyPendingScreenChanges != nullptr && subsystems.applyPendingScreenChanges())
    {
        g_PresentPending = false;
        g_PresentedThisFrame = false;
    }
    CallPlayerSubsystem(subsystems.inputEndFrame);
    CallPlayerSubsystem(subsystems.clearGUIEventQueue);
    CallPlayerSubsystem(subsystems.shaderEndOfFrame);

    const bool inputResetRequestedNow =
        subsystems.isInputResetRequested != nullptr && subsystems.isInputResetRequested();
    // Only a change from not requested to requested resets the input; a request already standing
    // at the first sample does not.
    if (inputResetRequestedNow && !inputResetRequestedBefore)
        CallPlayerSubsystem(subsystems.resetInput);

    CallPlayerSubsystem(subsystems.runPendingFinalizers);
    GetMemoryManager().FrameMaintenance(false);
    CallPlayerSubsystem(subsystems.deliverGameServiceResult);

    // The device gets the number from before the increment: 0 in the first pass, while the counter
    // already reads 1.
    const uint32_t previousFrame = g_PlayerFrameCounter++;
    if (device != nullptr)
    {
        device->DynamicVertexBufferFrameEnd(previousFrame);
        if (device->GetPresentTiming() == 1)
            device->ResetFrameStats();
    }
}

void RenderAllDisplays(bool presentNow)
{
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    if (device == nullptr)
        return;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // A true answer from HandleInvalidState means the state is tested again; a false one gives up
    // this frame, leaving the pending flag as it was.
    while (!device->IsValidState())
    {
        if (!device->HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                       __LINE__, kLogModeLog);
            return;
        }
    }

    CallPlayerSubsystem(subsystems.renderOffscreenCameras);
    CallPlayerSubsystem(subsystems.setBackBufferActive);
    // A frame may already be open at this point, and it is then continued instead of begun twice.
    if (!device->IsInsideFrame())
        device->BeginFrame();

    const int32_t displays = subsystems.getDisplayCount != nullptr ? subsystems.getDisplayCount() : 1;
    for (int32_t display = 0; display < displays; ++display)
    {
        // Without the callbacks there is one display, number 0, and it counts as active.
        const bool active =
            subsystems.isDisplayActive != nullptr ? subsystems.isDisplayActive(display) : display == 0;
        if (!active)
            continue;
        // The display must be selected in both the subsystem and the device before its cameras,
        // canvas and GUI draw, in that order.
        CallPlayerSubsystem(subsystems.setCurrentDisplay, display);
        device->SetActiveDisplay(display);
        CallPlayerSubsystem(subsystems.renderCameras, display);
        RunDisplayCanvasHook(display);
        RenderDisplayOverlay(display);
    }

    device->FinishRendering();
    CallPlayerSubsystem(subsystems.setBackBufferActive);
    g_PresentPending = true;
    // EndFrame must precede the present, which also clears the flag set just above.
    if (presentNow)
    {
        device->EndFrame();
        PresentFrame();
    }
    CallPlayerSubsystem(subsystems.setCurrentDisplay, 0);
}

void RenderDisplayOverlay(int32_t display)
{
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    if (device == nullptr)
    {
        RunGUIRepaintHook(display);
        return;
    }
    // The previous setting is restored rather than switched on, so a caller that had sRGB writes
    // off keeps them off.
    const bool srgbWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    RunGUIRepaintHook(display);
    device->SetSRGBWrite(srgbWrite);
}

void PresentFrame()
{
    if (PlayerGfxDevice* device = GetPlayerGfxDevice())
    {
        device->SetInvertProjection(false);
        device->PresentFrame();
    }
    // Cleared even without a device, so no stale request remains.
    g_PresentPending = false;
}

// With timing 0 and both flags clear, the first drawn frame is presented here; the second finds
// g_PresentedThisFrame set and waits for the start of the next pass. Timing 1 presents on every
// call, and other values present nothing here but still set the flag.
void PresentFrameIfDue(int32_t timing)
{
    if (timing == 1 || (timing == 0 && !g_PresentedThisFrame))
        PresentFrame();
    g_PresentedThisFrame = true;
}

void EndOfFrameCallbacks()
{
    PlayerLoopDelayedCalls(kPlayerLoopEndOfFramePass);
    CallPlayerLoopHook(kLoopHookEndOfFrameSpare);
}

// The loop calls this in every completed pass, whether or not it renders.
void CleanupTemporaryRenderTextures()
{
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    CallPlayerSubsystem(subsystems.releaseUnusedTemporaries, kTemporaryTextureFrames);
    CallPlayerLoopHook(kLoopHookTextMeshCleanup);
}
