/*
 * Reports achievements to the game service and shows alerts or the share sheet on request from the
 * game's scripts. The share entry points go through the static makers of iOSNativeShare, which do
 * the showing while the object is built. The result is stored in one process-wide slot, and that
 * slot keeps a presented sheet alive after the entry point returns. Replacing the slot's content
 * destroys the previous object, unless someone else shares it, and its destructor takes down a
 * sheet that is still up.
 */
#include "Classes/GamePlugins.h"

#include "Classes/KavelAppController.h"
#include "Platform/Http/Http.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/ModalViews.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Scripting/RegisterBindings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Returns a reference to the slot itself, so the entry points can assign to it; it starts out
// null.
std::shared_ptr<iOSNativeShare>& LastShareSlot()
{
    static std::shared_ptr<iOSNativeShare> last;
    return last;
}

// Serves both the alert entry point and the image failures in initWithText. No callback is
// attached, so the scripts are not told when the alert closes.
void ShowShareAlert(const std::string& title, const std::string& message)
{
    sys::AlertView alert;
    alert.title = title;
    alert.message = message;
    alert.cancelButtonTitle = "OK";
    sys::ShowAlertView(alert);
}

// Returns false, leaving out untouched, only when the file cannot be opened. An empty file counts
// as read and gives an empty string.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    out = bytes.str();
    return true;
}
} // namespace

// A null identifier is sent as an empty one, and percent is widened to double without scaling. The
// outcome does not reach the scripts: an error is only logged.
void NativeReportAchievement(const char* identifier, bool showCompletionBanner, float percent)
{
    auto achievement = std::make_shared<sys::gk::Achievement>(identifier != nullptr ? identifier : "");
    achievement->percentComplete = static_cast<double>(percent);
    achievement->showsCompletionBanner = showCompletionBanner;
    sys::gk::Achievement::ReportAchievements({achievement}, [](sys::gk::ErrorPtr error) {
        if (error)
            sys::SystemLog("Error reporting achievement: %s", error->localizedDescription.c_str());
    });
}

void NativeShareShowAlert(const NativeShareAlert* alert)
{
    // A null record acts like one whose strings are both null, so an alert with empty title and
    // message appears. The new object does its work before the assignment lets go of the old one.
    LastShareSlot() = iOSNativeShare::withTitle(alert != nullptr ? alert->title : nullptr,
                                                alert != nullptr ? alert->message : nullptr);
}

void NativeShareShowShareSheet(const NativeShareContent* content)
{
    // Even without a record a sheet is presented, with no items and an empty subject.
    if (content == nullptr)
    {
        LastShareSlot() = iOSNativeShare::withText(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    LastShareSlot() = iOSNativeShare::withText(content->text, content->url, content->image, content->subject);
}

namespace
{
// These two adapters give the registry functions that take a bare address; the caller's record
// must have the field order of the struct it is cast to.
void GamePlugins_ShowAlert(void* record)
{
    NativeShareShowAlert(static_cast<const NativeShareAlert*>(record));
}
void GamePlugins_ShowShareSheet(const void* record)
{
    NativeShareShowShareSheet(static_cast<const NativeShareContent*>(record));
}
} // namespace

void RegisterGamePluginBindings()
{
    RegisterInternalCall("GamePlugins::NativeReportAchievement", &NativeReportAchievement);
    RegisterInternalCall("GamePlugins::NativeShareShowAlert", &GamePlugins_ShowAlert);
    RegisterInternalCall("GamePlugins::NativeShareShowShareSheet", &GamePlugins_ShowShareSheet);
}

const std::shared_ptr<iOSNativeShare>& LastNativeShare()
{
    return LastShareSlot();
}

std::shared_ptr<iOSNativeShare> iOSNativeShare::withTitle(const char* title, const char* message)
{
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    std::shared_ptr<iOSNativeShare> share(new iOSNativeShare());
    share->initWithTitle(title, message);
    return share;
}

std::shared_ptr<iOSNativeShare> iOSNativeShare::withText(const char* text, const char* url, const char* image,
                                                         const char* subject)
{
    std::shared_ptr<iOSNativeShare> share(new iOSNativeShare());
    share->initWithText(text, url, image, subject);
    return share;
}

iOSNativeShare::~iOSNativeShare()
{
    // A sheet still on screen goes with its owner, never left dangling.
    sys::ViewController* root = GetAppRootViewController();
    // Dismisses only if the root still presents this very sheet, so one already closed, or another
    // controller, is left alone. It is not animated because m_Sheet is freed as soon as this body
    // ends.
    if (m_Sheet && root != nullptr && root->PresentedViewController() == m_Sheet.get())
        sys::DismissViewController(*root, false);
}

// Leaves m_Sheet null, so ShareSheet() answers null and the destructor has nothing to dismiss.
void iOSNativeShare::initWithTitle(const char* title, const char* message)
{
    ShowShareAlert(title != nullptr ? title : "", message != nullptr ? message : "");
}

// Collects the items in the order text, URL, image, skipping null or empty ones. A failed image
// raises an alert but does not stop the sheet, which still offers the rest.
void iOSNativeShare::initWithText(const char* text, const char* url, const char* image, const char* subject)
{
    std::vector<sys::ActivityItem> items;
    if (text != nullptr && *text != '\0')
        items.push_back({sys::ActivityItem::Kind::Text, text, nullptr});
    if (url != nullptr && *url != '\0')
        items.push_back({sys::ActivityItem::Kind::URL, url, nullptr});
    if (image != nullptr && *image != '\0')
    {
        const std::string source = image;
        std::string bytes;
        // rfind with position 0 tests only the start of the string, so "http" and "https"
        // addresses both match; everything else is taken as a file path.
        if (source.rfind("http", 0) == 0)
        {
            // Blocks until the read ends, as the platform's read does.
            http::Request request;
            request.url = source;
            http::Response response;
            http::Error error;
            bytes = http::SendSynchronousRequest(request, response, error);
            // The status counts only for an HTTP response: a 404 raises the alert, a 200 goes on
            // to decoding. Bytes that do not decode add no item and raise no alert.
            if (error.code != 0 || (response.isHttp && response.statusCode >= 400))
                ShowShareAlert("Error", "Cannot load image");
            else if (auto decoded = sys::ImageWithData(bytes))
                items.push_back({sys::ActivityItem::Kind::Image, source, decoded});
        }
        else
        {
            std::error_code ignored;
            // With the error_code overload a missing path yields false instead of an exception,
            // and directories are turned away before any read.
            if (std::filesystem::is_regular_file(source, ignored) && ReadFile(source, bytes))
            {
                if (auto decoded = sys::ImageWithData(bytes))
                    items.push_back({sys::ActivityItem::Kind::Image, source, decoded});
            }
            else
                ShowShareAlert("Error", "Cannot find image");
        }
    }
    m_Sheet = std::make_unique<sys::ActivityViewController>(std::move(items));
    m_Sheet->SetValueForKey("subject", subject != nullptr ? subject : "");
    // The sheet is passed as a raw pointer, so it must stay owned by this object while shown.
    // Without a root controller it is built but not presented.
    if (sys::ViewController* root = GetAppRootViewController())
        sys::PresentViewController(*root, m_Sheet.get(), true);
}
