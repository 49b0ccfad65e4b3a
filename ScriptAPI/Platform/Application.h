#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
// Only the numbers are fixed; this player is always IPhonePlayer.
enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};
enum class SystemLanguage : int32_t
{
    Unknown = 42,
};

// The running application: quitting, play state, platform, screenshots, the
// writable data folder, web addresses and the device language.
struct Application : srt::Object
{
    KV_CLASS(Application);
    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static RuntimePlatform get_platform();
    // Platforms 8, 11, 18-21 and 23.
    static bool get_isMobile();
    // The file lands in the documents folder; the factor is clamped to 0-16.
    static void CaptureScreenshot(srt::String* filename, int32_t superSize);
    static void CaptureScreenshot(srt::String* filename) { CaptureScreenshot(filename, 0); }
    static srt::String* get_persistentDataPath();
    static void OpenURL(srt::String* url);
    static SystemLanguage get_systemLanguage();
};
} // namespace KavelEngine
