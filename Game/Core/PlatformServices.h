#pragma once

// The game's ways out to the phone's own services: the share sheet with an
// optional screenshot, a native alert, and achievement reports (the
// reporter itself is declared beside the achievement tracker).
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The records the shell's plug-in entry points take: zero-terminated UTF-8
// strings in this order, an empty string for an entry not needed.
struct NativeShareRecord
{
    const char* text;
    const char* url;
    const char* image;
    const char* subject;
};
struct NativeAlertRecord
{
    const char* title;
    const char* message;
};

// The shell's plug-in entry points, found by name at run time as a script's
// native import is: the platform layer registers them, so programs without
// it link the game all the same. Raises MissingMethodException without one.
struct NativePlugins
{
    static void ReportAchievement(const char* identifier, bool showBanner, float percent);
    // The alert's strings may be written back through the record.
    static void ShowAlert(NativeAlertRecord* record);
    static void ShowShareSheet(const NativeShareRecord* record);
};

struct ShareSheet : KavelEngine::MonoBehaviour
{
    KV_CLASS(ShareSheet);
    static constexpr char kDefaultScreenshotName[] = "share_screenshot.png";
    srt::String* screenshotFileName;

    void ctor();
    void CaptureAndShare(srt::String* text);
    void Share(srt::String* text, srt::String* imagePath, srt::String* url, srt::String* subject);
    // The title and message as the native side leaves them.
    void ShowAlert(srt::String*& title, srt::String*& message);
    // Script-facing form of ShowAlert (no caller in the game).
    void ShowAlertTexts(srt::String* title, srt::String* message);
};

void RegisterPlatformServiceTypes(srt::ImageBuilder& image);
} // namespace kvgame
