/*
 * Reads and writes the player's settings through PlayerPrefs and keeps no copy of them, so a
 * getter looks its key up on each call and falls back to a default when nothing is stored.
 * Switches are stored as 0 or 1 and read as on for a non-zero value. Zoom and the volumes are
 * checked when read, not when written.
 */
#include "Game/Core/GameSettings.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/SceneNames.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"

#include <cmath>

namespace kvgame
{
namespace
{
using KavelEngine::PlayerPrefs;

constexpr float kDefaultZoom = 2.7f;

int32_t SettingsInt(const char* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(srt::StringNew(key), defaultValue);
}
void SettingsSetInt(const char* key, int32_t value)
{
    PlayerPrefs::SetInt(srt::StringNew(key), value);
}
float SettingsFloat(const char* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(srt::StringNew(key), defaultValue);
}
void SettingsSetFloat(const char* key, float value)
{
    PlayerPrefs::SetFloat(srt::StringNew(key), value);
}
// A volume the audio source can reach: [0, 1], full for a value that is none.
float SettingsVolume(const char* key)
{
    const float value = SettingsFloat(key, 1.0f);
    // Tested before the clamp, because fmax and fmin return the other operand when one is NaN: the
    // clamp would turn NaN into 0, silence instead of full volume. Of the other values, 1.7 reads
    // as 1 and -0.3 as 0.
    if (std::isnan(value))
        return 1.0f;
    return std::fmin(std::fmax(value, 0.0f), 1.0f);
}
} // namespace

// Phones start with the costly effects off.
bool GameSettings::GetParticlesOn()
{
    // The platform decides the default alone; a stored choice counts on phones too.
    return SettingsInt(names::kPrefParticlesOn, DebugOptions::IsMobile() ? 0 : 1) != 0;
}
void GameSettings::SetParticlesOn(bool value)
{
    SettingsSetInt(names::kPrefParticlesOn, value ? 1 : 0);
}
bool GameSettings::GetEffectsOn()
{
    return SettingsInt(names::kPrefEffectsOn, DebugOptions::IsMobile() ? 0 : 1) != 0;
}
void GameSettings::SetEffectsOn(bool value)
{
    SettingsSetInt(names::kPrefEffectsOn, value ? 1 : 0);
}
int32_t GameSettings::GetFilter()
{
    // Reads -1 until a filter has been stored, so callers have to expect a negative value.
    return SettingsInt(names::kPrefFilter, -1);
}
void GameSettings::SetFilter(int32_t value)
{
    SettingsSetInt(names::kPrefFilter, value);
}
bool GameSettings::GetHolidaysOff()
{
    return SettingsInt(names::kPrefHolidaysOff, 0) != 0;
}
void GameSettings::SetHolidaysOff(bool value)
{
    SettingsSetInt(names::kPrefHolidaysOff, value ? 1 : 0);
}
// A zoom that is not a positive number would keep the camera moving for good.
float GameSettings::GetZoom()
{
    const float value = SettingsFloat(names::kPrefZoom, kDefaultZoom);
    // The first test turns away NaN and the infinities, the second zero and negative values; a
    // stored 0 reads as 2.7.
    return std::isfinite(value) && value > 0.0f ? value : kDefaultZoom;
}
void GameSettings::SetZoom(float value)
{
    SettingsSetFloat(names::kPrefZoom, value);
}
float GameSettings::GetMusicVolume()
{
    return SettingsVolume(names::kPrefMusicVolume);
}
void GameSettings::SetMusicVolume(float value)
{
    SettingsSetFloat(names::kPrefMusicVolume, value);
}
float GameSettings::GetSoundVolume()
{
    return SettingsVolume(names::kPrefSoundVolume);
}
void GameSettings::SetSoundVolume(float value)
{
    SettingsSetFloat(names::kPrefSoundVolume, value);
}
} // namespace kvgame
