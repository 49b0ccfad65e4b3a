#pragma once

#include <cstdint>

// The 49 numbered points of the player loop at which optional modules run
// their per-frame work. A module fills its slots once while it initializes;
// the loop calls a slot only when it is filled, so an absent module costs one
// null test per slot. The argument is the display index for slots 43 and 44,
// else 0.
using PlayerLoopHook = void (*)(int32_t argument);

// The slots by the point at which the loop calls them; a module's slot is
// named after the work that module puts there. Slots no module fills are
// "Spare". The numbers are fixed: modules fill slots by number.
enum PlayerLoopHookSlot : int32_t
{
    // Frame start, called in the order 1, 0, 2, 3, 4, 5.
    kLoopHookFrameStartSpare0 = 0,
    kLoopHookFrameStartSpare1 = 1,
    kLoopHookFrameStartSpare2 = 2,
    kLoopHookCloudServicesUpdate = 3,
    kLoopHookFrameStartSpare4 = 4,
    kLoopHookWebRequestsCleanup = 5,
    kLoopHookCanvasUpdate = 6,
    // Only while the time scale is (nearly) zero.
    kLoopHookTimeStopped = 7,
    kLoopHookDirectorPrepareFrame = 8,
    // The fixed-step loop.
    kLoopHookDirectorFixedUpdate = 9,
    kLoopHookPhysicsSyncTransforms = 10, // first step of a frame only
    kLoopHookDirectorFixedPhase0 = 11,
    kLoopHookFixedStepSpare12 = 12,
    kLoopHookFixedStepSpare13 = 13,
    kLoopHookPhysicsSimulate = 14,
    kLoopHookPhysics2DSimulate = 15,
    kLoopHookDirectorFixedPhase1 = 16,
    // After the fixed-step loop.
    kLoopHookPhysicsPostSimulation = 17,
    kLoopHookPhysics2DPostSimulation = 18,
    // Around Update.
    kLoopHookGUIEvents = 19,
    kLoopHookBeforeUpdateSpare = 20,
    kLoopHookWindUpdate = 21,
    kLoopHookDirectorPhase2 = 22,
    kLoopHookAfterUpdateCallsSpare = 23,
    kLoopHookDirectorPhase3 = 24,
    kLoopHookAfterUpdateSpare = 25,
    kLoopHookDirectorPhase4 = 26,
    kLoopHookAfterNetworkingSpare = 27,
    // Around LateUpdate.
    kLoopHookParticlesStartFrame = 28,
    kLoopHookUnused = 29, // never called
    kLoopHookCanvasUpdateAfterLateUpdate = 30,
    kLoopHookAfterInputSpare = 31,
    kLoopHookDirectorPhase5 = 32,
    kLoopHookAfterAudioUpdateSpare = 33,
    kLoopHookPhysicsFrameUpdate = 34, // only while rendering on a valid device
    kLoopHookParticlesFinishFrame = 35,
    kLoopHookGIUpdate = 36,
    kLoopHookDirectorPhase6 = 37, // only while rendering on a valid device
    kLoopHookBeforeJobsSpare = 38,
    kLoopHookCanvasCameraPlacement = 39,
    kLoopHookCanvasWillRender = 40,
    // Before rendering, and per display.
    kLoopHookCanvasWorldSpaceBatches = 41,
    kLoopHookCanvasCameraSpaceBatches = 42,
    kLoopHookCanvasOverlay = 43, // argument: the display
    kLoopHookGUIRepaint = 44,    // argument: the display
    kLoopHookAfterLateUpdateSpare = 45,
    kLoopHookEndOfFrameSpare = 46,
    kLoopHookFrameEndSpare = 47,
    kLoopHookTextMeshCleanup = 48,
};

struct PlayerLoopHooks
{
    static constexpr int kSlotCount = kLoopHookTextMeshCleanup + 1;
    PlayerLoopHook slots[kSlotCount];
};

// The process-wide table, all empty at start.
PlayerLoopHooks& GetPlayerLoopHooks();

// Calls a slot when it is filled.
inline void CallPlayerLoopHook(PlayerLoopHookSlot slot, int32_t argument = 0)
{
    const PlayerLoopHook hook = GetPlayerLoopHooks().slots[slot];
    if (hook != nullptr)
        hook(argument);
}

// Trampolines for the camera and screenshot code: the two canvas hooks after
// LateUpdate, the two batch hooks before rendering, the overlay canvas and
// the GUI repaint of one display.
void RunCameraCanvasHooks();
void RunCanvasRenderHooks();
void RunDisplayCanvasHook(int32_t display);
void RunGUIRepaintHook(int32_t display);
