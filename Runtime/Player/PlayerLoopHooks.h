#pragma once

#include <cstdint>

// The 49 numbered points of the player loop at which optional modules run
// their per-frame work. A module fills its slots once while it initializes;
// the loop calls a slot only when it is filled, so an absent module costs one
// null test per slot. The argument is the display index for slots 43 and 44,
// else 0.
using PlayerLoopHook = void (*)(int32_t argument);

struct PlayerLoopHooks
{
    static constexpr int kSlotCount = 49;
    PlayerLoopHook slots[kSlotCount];
};

// The process-wide table, all empty at start.
PlayerLoopHooks& GetPlayerLoopHooks();

// Calls a slot when it is filled.
inline void CallPlayerLoopHook(int slot, int32_t argument = 0)
{
    const PlayerLoopHook hook = GetPlayerLoopHooks().slots[slot];
    if (hook != nullptr)
        hook(argument);
}

// Trampolines for the camera and screenshot code: slots 39 and 40, 41 and 42,
// 43 and 44 respectively.
void RunCameraCanvasHooks();
void RunCanvasRenderHooks();
void RunDisplayCanvasHook(int32_t display);
void RunGUIRepaintHook(int32_t display);
