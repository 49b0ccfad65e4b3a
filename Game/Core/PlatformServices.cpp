/*
 * Carries share, alert and achievement requests from managed strings to the shell's native entry
 * points. Each request copies its strings into UTF-8 buffers that live on the stack frame of the
 * call, puts the raw pointers into a record or argument list, and calls the entry point by name.
 * Achievement reports first choose between that native way and the engine's social facade.
 */
#include "Game/Core/PlatformServices.h"

#include "Game/Menus/AchievementTracker.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"

#include <memory>
#include <string>

namespace kvgame
{
namespace
{
constexpr char kSharePathSeparator[] = "/";

// A freshly made UTF-8 copy of a managed string, freed when the holder goes;
// a null string travels as the empty one.
struct ShareUtf8
{
    // Sole owner of the buffer: a pointer from get() is good only while this holder lives.
    std::unique_ptr<char[]> bytes;
    explicit ShareUtf8(srt::String* text)
    {
        const std::string utf8 = text != nullptr ? srt::StringToUTF8(text) : std::string();
        // One byte more than the text, as copy writes no terminator: "abc" takes 4 bytes, with the
        // zero at index 3.
        bytes = std::make_unique<char[]>(utf8.size() + 1);
        utf8.copy(bytes.get(), utf8.size());
        bytes[utf8.size()] = '\0';
    }
    const char* get() const { return bytes.get(); }
};
} // namespace

void NativePlugins::ReportAchievement(const char* identifier, bool showBanner, float percent)
{
    KV_BINDING(void(const char*, bool, float), "GamePlugins::NativeReportAchievement")(identifier, showBanner, percent);
}

void NativePlugins::ShowAlert(NativeAlertRecord* record)
{
    // The record crosses as a bare pointer, so the order and types of its fields are the contract
    // with the native side.
    KV_BINDING(void(void*), "GamePlugins::NativeShareShowAlert")(record);
}

void NativePlugins::ShowShareSheet(const NativeShareRecord* record)
{
    KV_BINDING(void(const void*), "GamePlugins::NativeShareShowShareSheet")(record);
}

void ShareSheet::ctor()
{
    // Set before the base constructor runs, the order in which a script's field initialisers work.
    screenshotFileName = srt::StringNew(kDefaultScreenshotName);
    MonoBehaviour::ctor();
}

// The share does not wait for the file: the capture is written at the end
// of the frame, and the sheet takes what is there.
void ShareSheet::CaptureAndShare(srt::String* text)
{
    srt::String* path = srt::StringOps::Concat(KavelEngine::Application::get_persistentDataPath(),
                                               srt::StringNew(kSharePathSeparator), screenshotFileName);
    // Gets the bare file name, since on phones the engine itself puts it under the persistent data
    // path; the full path built above names that same file.
    KavelEngine::Application::CaptureScreenshot(screenshotFileName, 0);
    Share(text, path, srt::StringNew(""), srt::StringNew(""));
}

void ShareSheet::Share(srt::String* text, srt::String* imagePath, srt::String* url, srt::String* subject)
{
    // Named locals, so the buffers outlive the native call; temporaries would be freed before it
    // and leave the record dangling.
    const ShareUtf8 textBytes(text), urlBytes(url), imageBytes(imagePath), subjectBytes(subject);
    // The record's order is text, url, image, subject, while the parameters have the image second.
    // All four are plain char pointers, so the compiler would not notice a swap.
    const NativeShareRecord record{textBytes.get(), urlBytes.get(), imageBytes.get(), subjectBytes.get()};
    NativePlugins::ShowShareSheet(&record);
}

void ShareSheet::ShowAlert(srt::String*& title, srt::String*& message)
{
    const ShareUtf8 titleBytes(title), messageBytes(message);
    NativeAlertRecord record{titleBytes.get(), messageBytes.get()};
    NativePlugins::ShowAlert(&record);
    // Both strings are made anew while the buffers still live, even if the native side changed
    // nothing. The caller's references therefore never come back null, even when null went in.
    title = srt::StringNew(record.title != nullptr ? record.title : "");
    message = srt::StringNew(record.message != nullptr ? record.message : "");
}

void ShareSheet::ShowAlertTexts(srt::String* title, srt::String* message)
{
    // The parameters are copies here, so what the alert writes back ends with this call.
    ShowAlert(title, message);
}

// The phone's own game service takes the report natively; any other
// platform, or another social platform, goes through the social facade.
void AchievementReporter::Report(srt::String* identifier, bool showBanner, float percent)
{
    srt::Object* active = KavelEngine::SocialFacade::get_Active();
    // Compares the exact class, so a type derived from it would not match; with no active platform
    // the report goes to the facade.
    const bool gameCenter =
        active != nullptr && active->klass == srt::ClassOf<KavelEngine::SocialPlatforms::GameCenter::GameCenterPlatform>();
    if (gameCenter && KavelEngine::Application::get_platform() == KavelEngine::RuntimePlatform::IPhonePlayer)
    {
        ReportNative(identifier, showBanner, percent);
        return;
    }
    // The banner flag has no place in this call and is dropped; no completion callback is passed.
    KavelEngine::SocialFacade::ReportProgress(identifier, static_cast<double>(percent), nullptr);
}

void AchievementReporter::ReportNative(srt::String* identifier, bool showBanner, float percent)
{
    const ShareUtf8 bytes(identifier);
    NativePlugins::ReportAchievement(bytes.get(), showBanner, percent);
}

void ShareSheet::RegisterClass(srt::ClassBuilder<ShareSheet>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ShareSheet::screenshotFileName>("screenshotFileName");
    c.constructor<&ShareSheet::ctor>();
    c.method<&ShareSheet::CaptureAndShare>("CaptureAndShare");
    c.method<&ShareSheet::Share>("Share");
    // Scripts see the by-value form under the name ShowAlert; the form with references is not
    // registered.
    c.method<&ShareSheet::ShowAlertTexts>("ShowAlert");
}

void RegisterPlatformServiceTypes(srt::ImageBuilder& image)
{
    image.add<ShareSheet>("", "ShareSheet");
}
} // namespace kvgame
