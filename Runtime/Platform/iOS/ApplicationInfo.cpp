/*
 * Works out how the application was installed from the provisioning profile embedded in its
 * bundle, and keeps the answer in a record shared by the process. Data passes from the profile's
 * path to its raw text, to the property list cut out of it, to a parsed dictionary and from there
 * to an InstallMode. A stage that fails returns false, which leaves the mode undetermined. The
 * installer name follows from the mode; the launch storyboard name and the idle timer switch stand
 * apart from this chain.
 */
#include "Runtime/Platform/iOS/ApplicationInfo.h"

#include "Platform/System/Application.h"
#include "Platform/System/Bundle.h"

#include <cstdio>
#include <cstring>
#include <mutex>

ApplicationInfo& GetApplicationInfo()
{
    // Built on the first call, and C++ makes that construction thread-safe. The guarantee does not
    // cover later writes to the fields.
    static ApplicationInfo info;
    return info;
}

const char* GetInstallModeName(int32_t mode)
{
    switch (mode)
    {
    case kInstallModeStore:
        return "store";
    case kInstallModeDevRelease:
        return "dev_release";
    case kInstallModeAdhoc:
        return "adhoc";
    case kInstallModeEnterprise:
        return "enterprise";
    case kInstallModeEditor:
        return "editor";
    default:
        return "";
    }
}

const char* GetLaunchStoryboardName()
{
    static const char* name = []
    {
        const sys::PlistValue* value = sys::Bundle::Main().ObjectForInfoDictionaryKey("UILaunchStoryboardName");
        // Duplicated so that the characters do not depend on the bundle's value, and not freed,
        // because callers may hold the pointer for the life of the process. A missing or
        // non-string entry is remembered as null.
        return value != nullptr && value->GetType() == sys::PlistValue::Type::String
                   ? static_cast<const char*>(strdup(value->StringValue().c_str()))
                   : nullptr;
    }();
    return name;
}

std::string GetProvisioningProfilePath()
{
    return sys::Bundle::Main().PathForResource("embedded", "mobileprovision");
}

bool GetProvisioningProfileText(std::string& text)
{
    const std::string path = GetProvisioningProfilePath();
    if (path.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // Read as Latin-1 and encoded back the same way: the bytes stay as they are.
    text.clear();
    char buffer[8192];
    size_t n;
    // Appended by length and not as a C string, so zero bytes in the binary part of the profile do
    // not cut the text short.
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the file is closed. After an error the text holds what was read until then.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool ExtractProvisioningPlistText(const std::string& profileText, std::string& plistText)
{
    const size_t start = profileText.find("<plist");
    if (start == 0 || profileText.empty())
        return false;
    if (start == std::string::npos)
        return false; // everything before it, nothing after it
    size_t end = profileText.find("</plist>", start);
    // Without a closing tag the rest of the text is taken, and the parser decides whether it is
    // usable.
    if (end == std::string::npos)
        end = profileText.size();
    // The end marks the start of the closing tag, which the cut leaves out, so it is put back.
    // With start 2 and end 10, eight characters are taken and the tag follows them.
    plistText = profileText.substr(start, end - start) + "</plist>";
    return true;
}

bool GetProvisioningPlistText(std::string& plistText)
{
    std::string text;
    return GetProvisioningProfileText(text) && ExtractProvisioningPlistText(text, plistText);
}

bool GetProvisioningPlist(sys::PlistValue& plist)
{
    std::string text;
    sys::PlistValue parsed;
    if (!GetProvisioningPlistText(text) || !sys::ParsePropertyList(text.data(), text.size(), parsed) ||
        parsed.GetType() != sys::PlistValue::Type::Dictionary)
        return false;
    // Filled only after all checks have passed, so a failure leaves the caller's value as it was.
    plist = std::move(parsed);
    return true;
}

int32_t InstallModeFromProvisioningPlist(const sys::PlistValue& plist)
{
    if (plist.GetType() != sys::PlistValue::Type::Dictionary)
        return kInstallModeUndetermined;
    if (plist.DictionaryItems().empty())
        return kInstallModeStore;
    // Tested before the device list, so a profile that has both counts as enterprise.
    const sys::PlistValue* allDevices = plist.Find("ProvisionsAllDevices");
    if (allDevices != nullptr && allDevices->BoolValue())
        return kInstallModeEnterprise;
    const sys::PlistValue* devices = plist.Find("ProvisionedDevices");
    if (devices != nullptr && !devices->ArrayItems().empty())
    {
        const sys::PlistValue* entitlements = plist.Find("Entitlements");
        const sys::PlistValue* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        // A list of named devices means a development or an ad hoc build, and get-task-allow
        // separates the two. Missing entitlements count as false and give ad hoc.
        return taskAllow != nullptr && taskAllow->BoolValue() ? kInstallModeDevRelease : kInstallModeAdhoc;
    }
    return kInstallModeStore;
}

int32_t GetInstallMode(ApplicationInfo& info)
{
    // Also lets a mode already in the record stand, such as kInstallModeEditor, which no profile
    // yields.
    if (info.installMode != kInstallModeUndetermined)
        return info.installMode;
    // One flag for the process, not one per record: the profile is tried once, even if it cannot
    // be read, and the result goes into the record of that first call.
    static std::once_flag once;
    std::call_once(once,
                   [&info]
                   {
                       sys::PlistValue plist;
                       if (GetProvisioningPlist(plist))
                           info.installMode = InstallModeFromProvisioningPlist(plist);
                   });
    return info.installMode;
}

std::string GetInstallerName(ApplicationInfo& info)
{
    // Fills an empty name only. While the mode is undetermined the name stays empty and is looked
    // at again on the next call.
    if (info.installerName.empty() && GetInstallMode(info) == kInstallModeStore)
        info.installerName = "Apple Store";
    return info.installerName;
}

bool IsIdleTimerEnabled()
{
    const sys::Application* application = sys::Application::Shared();
    // The system stores the opposite, a disabled flag. Without an application object the timer
    // counts as enabled.
    return application == nullptr || !application->IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    if (sys::Application* application = sys::Application::Shared())
        application->SetIdleTimerDisabled(!enabled);
}
