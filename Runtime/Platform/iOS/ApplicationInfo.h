#pragma once

#include "Platform/System/PropertyList.h"

#include <cstdint>
#include <string>

// What the analytics learn about the application, one record per process.
struct ApplicationInfo
{
    std::string bundleIdentifier;   // filled on first use
    std::string applicationVersion; // filled on first use
    std::string installerName;
    int32_t reserved = 0;
    int32_t installMode = 0; // InstallMode; 0 until determined
};
ApplicationInfo& GetApplicationInfo();

enum InstallMode : int32_t
{
    kInstallModeUndetermined = 0,
    kInstallModeStore = 1,
    kInstallModeDevRelease = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
    kInstallModeEditor = 5,
};
// The analytics name of a mode: "store", "dev_release", "adhoc",
// "enterprise", "editor"; empty for undetermined or unknown modes.
const char* GetInstallModeName(int32_t mode);

// "UILaunchStoryboardName" of the Info.plist, read on the first call only;
// null when missing.
const char* GetLaunchStoryboardName();

// The bundle's "embedded.mobileprovision"; empty when there is none.
std::string GetProvisioningProfilePath();
// The whole profile; false when there is none.
bool GetProvisioningProfileText(std::string& text);
// The property list inside a profile's text: from the first "<plist" to the
// next "</plist>". False when nothing precedes "<plist" or nothing follows it.
bool ExtractProvisioningPlistText(const std::string& profileText, std::string& plistText);
bool GetProvisioningPlistText(std::string& plistText);
// The parsed list; false when it is missing or not a dictionary.
bool GetProvisioningPlist(sys::PlistValue& plist);
// The mode a parsed profile gives.
int32_t InstallModeFromProvisioningPlist(const sys::PlistValue& plist);

// Determined once per process into the record; 0 without a readable profile.
int32_t GetInstallMode(ApplicationInfo& info);
// "Apple Store" for store installs; otherwise what the record holds.
std::string GetInstallerName(ApplicationInfo& info);

bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
