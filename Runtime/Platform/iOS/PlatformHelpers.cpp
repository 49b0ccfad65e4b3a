#include "Runtime/Platform/iOS/PlatformHelpers.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"

#include <cstdlib>
#include <cstring>

namespace
{
sys::UncaughtExceptionHandler g_PreviousHandler = nullptr;

std::string FormatSymbols(const std::vector<std::string>& symbols)
{
    // The platform's description of an array of strings.
    std::string text = "(\n";
    for (size_t i = 0; i < symbols.size(); ++i)
        text += "    " + symbols[i] + (i + 1 < symbols.size() ? ",\n" : "\n");
    return text + ")";
}

void ShellUncaughtExceptionHandler(const sys::PlatformException& exception)
{
    sys::SystemLog("Uncaught exception: %s: %s\n%s", exception.name.c_str(), exception.reason.c_str(),
                   FormatSymbols(exception.callStackSymbols).c_str());
    if (g_PreviousHandler != nullptr)
        g_PreviousHandler(exception);
}

// A copy that lives as long as the process; null for an empty path.
const char* KeepForProcess(const std::string& path)
{
    return path.empty() ? nullptr : strdup(path.c_str());
}

const char* const kFallbackFonts[] = {
    "Hiragino Kaku Gothic ProN",
    "Heiti TC",
    "Heiti SC",
    "Apple SD Gothic Neo",
    ".Sukhumvit Set UI",
    "AppleGothic",
    "Noto Sans Yi",
    "Helvetica",
    "Helvetica Neue",
    "Arial Hebrew",
    "Kohinoor Devanagari",
    "Kohinoor Bangla",
    "Kohinoor Telugu",
    "Lao Sangam MN",
    ".LastResort",
    nullptr,
};
} // namespace

std::string MakeStringFromNSString(const sys::PlatformString* string)
{
    return string != nullptr ? string->UTF8() : std::string();
}

sys::PlatformStringRef MakeNSStringFromString(const std::string& string)
{
    sys::PlatformStringRef made = sys::PlatformString::FromUTF8(string);
    return made ? made : sys::PlatformString::Empty();
}

sys::PlatformStringRef MakeNSStringFromCString(const char* string)
{
    if (string == nullptr)
        return sys::PlatformString::Empty();
    sys::PlatformStringRef made = sys::PlatformString::FromUTF8(string, std::strlen(string));
    return made ? made : sys::PlatformString::Empty();
}

std::string GetBundleIdentifier()
{
    ApplicationInfo& info = GetApplicationInfo();
    if (info.bundleIdentifier.empty())
        info.bundleIdentifier = sys::Bundle::Main().BundleIdentifier();
    return info.bundleIdentifier;
}

std::string GetApplicationVersion()
{
    ApplicationInfo& info = GetApplicationInfo();
    if (info.applicationVersion.empty())
    {
        const sys::Bundle& bundle = sys::Bundle::Main();
        const sys::PlistValue* version = bundle.ObjectForInfoDictionaryKey("CFBundleShortVersionString");
        if (version == nullptr)
            version = bundle.ObjectForInfoDictionaryKey("CFBundleVersion");
        if (version != nullptr && version->GetType() == sys::PlistValue::Type::String)
            info.applicationVersion = version->StringValue();
    }
    return info.applicationVersion;
}

const char* GetBundlePath()
{
    static const char* path = KeepForProcess(sys::Bundle::Main().Path());
    return path;
}

const char* GetDocumentsDirectory()
{
    static const char* path = KeepForProcess(sys::GetSandboxDocumentsPath());
    return path;
}

const char* GetLibraryDirectory()
{
    static const char* path = KeepForProcess(sys::GetSandboxLibraryPath());
    return path;
}

const char* GetCachesDirectory()
{
    static const char* path = KeepForProcess(sys::GetSandboxCachesPath());
    return path;
}

bool SetNoBackupFlag(const char* path, bool noBackup)
{
    if (noBackup)
    {
        const char one = 1;
        return sys::SetExtendedAttribute(path, "com.apple.MobileBackup", &one, 1);
    }
    return sys::RemoveExtendedAttribute(path, "com.apple.MobileBackup");
}

const char* const* GetSystemFallbackFonts()
{
    return kFallbackFonts;
}

void InstallUncaughtExceptionHandler()
{
    sys::UncaughtExceptionHandler previous = sys::GetUncaughtExceptionHandler();
    // Installing twice must not make the handler chain to itself.
    if (previous != &ShellUncaughtExceptionHandler)
        g_PreviousHandler = previous;
    sys::SetUncaughtExceptionHandler(&ShellUncaughtExceptionHandler);
}

void TerminateOnUnhandledException()
{
    std::abort();
}
