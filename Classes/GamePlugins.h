#pragma once

// The game's own native plug-ins beside the engine: an achievement report
// straight to the game service, and a simple alert or the system share sheet.
// The game's scripts call the three entry points directly, on the main thread.

#include <memory>

namespace sys
{
class ActivityViewController;
}

// Strings are zero-terminated UTF-8; any may be null.
struct NativeShareAlert
{
    const char* title;
    const char* message;
};

struct NativeShareContent
{
    const char* text;
    const char* url;
    const char* image;
    const char* subject;
};

extern "C" {
void NativeReportAchievement(const char* identifier, bool showCompletionBanner, float percent);
void NativeShareShowAlert(const NativeShareAlert* alert);
void NativeShareShowShareSheet(const NativeShareContent* content);
}

// Does its work while it is made: shows the alert or presents the sheet.
class iOSNativeShare
{
public:
    static std::shared_ptr<iOSNativeShare> withTitle(const char* title, const char* message);
    static std::shared_ptr<iOSNativeShare> withText(const char* text, const char* url, const char* image,
                                                    const char* subject);
    ~iOSNativeShare();
    iOSNativeShare(const iOSNativeShare&) = delete;
    iOSNativeShare& operator=(const iOSNativeShare&) = delete;

    // The sheet it presented, or null (an alert).
    sys::ActivityViewController* ShareSheet() const { return m_Sheet.get(); }

private:
    iOSNativeShare() = default;
    void initWithTitle(const char* title, const char* message);
    void initWithText(const char* text, const char* url, const char* image, const char* subject);

    std::unique_ptr<sys::ActivityViewController> m_Sheet;
};

// Enters the three entry points in the binding registry, where the game's
// scripts find them by name ("GamePlugins::" and the entry point's name); the
// records cross by address.
void RegisterGamePluginBindings();

// The most recent alert or share, kept until the next one replaces it.
const std::shared_ptr<iOSNativeShare>& LastNativeShare();
