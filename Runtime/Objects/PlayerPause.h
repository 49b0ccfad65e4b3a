#pragma once

#include <cstdint>

// The process-wide pause state. The platform layer pauses (2) and resumes
// (0) the player when the application leaves and regains the foreground.
enum PlayerPause : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedInBackground = 2,
};

// What follows the pause state outside the object model: the audio module
// pauses all sound, and the screen manager clears one flag when the player
// goes to the background. Each is skipped while not installed.
struct PlayerPauseHooks
{
    void (*pauseAudio)(bool paused) = nullptr;
    void (*clearScreenManagerFlag)() = nullptr;
};
void SetPlayerPauseHooks(const PlayerPauseHooks& hooks);

PlayerPause GetPlayerPause();
// Changes the state unless it is the current one, 1 is asked while in the
// background, or the global managers are not loaded yet. With notify, a
// change to 0 or 2 raises the "player pause" global callbacks.
void SetPlayerPause(PlayerPause state, bool notify);

// The frame rate the display link aims at; -1 until set.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t frameRate);

// Eight 64-bit words that the platform layer and the Metal device copy
// whole into their surface set-up.
uint64_t* GetPlatformSurfaceRecord();
