#pragma once

#include <cstdint>
#include <string>

// Player preferences, kept in the application's standard user defaults: one
// entry per preference under the converted key, in the store's own types.
class PlayerPrefs
{
public:
    // Sets answer true; a key that cannot be stored (not UTF-8) answers false.
    static bool SetInt(const std::string& key, int32_t value);
    static bool SetFloat(const std::string& key, float value);
    // A value that is not UTF-8 removes the preference.
    static bool SetString(const std::string& key, const std::string& value);
    // Missing keys and values of another type give the default; nothing is
    // ever converted between types.
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    // Writes the store to disk.
    static void Sync();

    // Every "@" becomes "_": keys that differ only there name one preference.
    static std::string ConvertKey(const std::string& key);
};

// Makes the engine's string preferences and application folders those of the
// platform: the standard user defaults and the sandbox root.
void InstallPlatformPreferenceStore();
