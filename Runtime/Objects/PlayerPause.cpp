/*
 * Holds the process-wide pause state and carries out its changes. An accepted change reaches the
 * audio hook, the time manager and the screen hook first, then it is stored, and last come the
 * global callbacks.
 */
#include "Runtime/Objects/PlayerPause.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
PlayerPause g_PlayerPause = kPlayerRunning;
int32_t g_TargetFrameRate = -1;
uint64_t g_PlatformSurfaceRecord[8] = {};
PlayerPauseHooks g_Hooks;
} // namespace

void SetPlayerPauseHooks(const PlayerPauseHooks& hooks)
{
    g_Hooks = hooks;
}

PlayerPause GetPlayerPause()
{
    return g_PlayerPause;
}

void SetPlayerPause(PlayerPause state, bool notify)
{
    // From the background state only a change to 0 gets through: a request for 1 would otherwise
    // replace 2.
    if (state == g_PlayerPause || (state == kPlayerPaused && g_PlayerPause == kPlayerPausedInBackground))
        return;
    // Before the global managers are loaded there is nothing to pause.
    if (!ManagerContextHasManager(ManagerContext::kBuildSettings))
        return;
    if (g_Hooks.pauseAudio != nullptr)
        g_Hooks.pauseAudio(state != kPlayerRunning);
    // The first frame after the change must not count the paused time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->UseDefaultStepNextFrame();
    if (state == kPlayerPausedInBackground && g_Hooks.clearScreenManagerFlag != nullptr)
        g_Hooks.clearScreenManagerFlag();
    // Stored before the callbacks, so GetPlayerPause called from one returns the new state; the
    // hooks above still see the old one.
    g_PlayerPause = state;
    // The callbacks get true for 2 and false for 0.
    if (notify && state != kPlayerPaused)
        GlobalCallbacks::Get().playerPause.Invoke(state == kPlayerPausedInBackground);
}

int32_t GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int32_t frameRate)
{
    g_TargetFrameRate = frameRate;
}

uint64_t* GetPlatformSurfaceRecord()
{
    return g_PlatformSurfaceRecord;
}
