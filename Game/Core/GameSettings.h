#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
// The player's seven settings in the player preferences, each with its
// default. Stored values that would stall the camera or the music read as
// the nearest sensible value; what is stored is left as it is.
struct GameSettings : srt::Object
{
    KV_CLASS(GameSettings);
    static bool GetParticlesOn();
    static void SetParticlesOn(bool value);
    static bool GetEffectsOn();
    static void SetEffectsOn(bool value);
    static int32_t GetFilter();
    static void SetFilter(int32_t value);
    static bool GetHolidaysOff();
    static void SetHolidaysOff(bool value);
    static float GetZoom();
    static void SetZoom(float value);
    static float GetMusicVolume();
    static void SetMusicVolume(float value);
    static float GetSoundVolume();
    static void SetSoundVolume(float value);

    // The progress file's ten unlock flags; null until read or first made.
    static inline srt::Array<bool>* unlockFlags = nullptr;
    static srt::Array<bool>* GetUnlockFlags() { return unlockFlags; }
    static void SetUnlockFlags(srt::Array<bool>* value) { unlockFlags = value; }
};
} // namespace kvgame
