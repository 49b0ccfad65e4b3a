#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>

namespace KavelEngine
{
// Raised by the preference setters when the store refused a value.
struct PreferencesWriteException : srt::Exception
{
    KV_CLASS(PreferencesWriteException);
    void ctor_message(srt::String* message);
};

// Values kept between runs of the player, by key. The getters give the
// default when the key is missing or holds a value of another kind.
struct PlayerPrefs : srt::Object
{
    KV_CLASS(PlayerPrefs);

    // Bindings: false when the store refused the value.
    static bool TrySetInt(srt::String* key, int32_t value);
    static bool TrySetFloat(srt::String* key, float value);
    static bool TrySetSetString(srt::String* key, srt::String* value);
    static int32_t GetInt(srt::String* key, int32_t defaultValue);
    static float GetFloat(srt::String* key, float defaultValue);
    static srt::String* GetString(srt::String* key, srt::String* defaultValue);
    // Writes the preferences to persistent storage now.
    static void Save();

    // Raise PreferencesWriteException when the store refused the value.
    static void SetInt(srt::String* key, int32_t value);
    static void SetFloat(srt::String* key, float value);
    static void SetString(srt::String* key, srt::String* value);
};
} // namespace KavelEngine

namespace kvapi
{
// The one message of every refused preference write.
inline constexpr char kPreferencesWriteMessage[] = "Could not store the preference value.";
} // namespace kvapi
