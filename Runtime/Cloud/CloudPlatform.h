#pragma once

// What the cloud services need of the platform and of their settings. The
// player's install fills the table from the platform layer; tests fill it
// with fixed values. Every member has a working default.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace KavelEngine::CloudWebService
{
struct CloudPlatformFacts
{
    std::function<std::string()> deviceModel;
    std::function<std::string()> operatingSystem;  // "name version"
    std::function<std::string()> processorType;    // "UNKNOWN" when unavailable
    std::function<std::string()> deviceUniqueIdentifier;
    std::function<std::string()> applicationVersion;
    std::function<std::string()> engineVersion;    // the player's engine version string
    std::function<std::string()> bundleIdentifier;
    std::function<std::string()> installMode;      // "store", "dev_release", ... or empty
    std::function<std::string()> installStore;
    std::function<std::string()> systemLanguageName;
    std::function<int32_t()> screenWidth;
    std::function<int32_t()> screenHeight;
    std::function<int32_t()> screenDpi;
    std::function<bool()> gyroscopeAvailable;
    std::function<bool()> compassAvailable;
    std::function<bool()> multiTouchEnabled;
    std::function<bool()> touchPressureAvailable;
    std::function<bool()> advertisingIdentifierAvailable;
    // The 16 digest bytes.
    std::function<void(const void* data, size_t length, uint8_t (&digest)[16])> md5;
    std::function<bool(const std::string& key, const std::string& value)> setPreference;
    std::function<std::string(const std::string& key, const std::string& defaultValue)> getPreference;
    // Clocks: milliseconds since 1970 (0 when unreadable), wall-clock
    // seconds, monotonic nanoseconds.
    std::function<int64_t()> millisecondsSince1970;
    std::function<int64_t()> wallClockSeconds;
    std::function<uint64_t()> monotonicNanoseconds;
    // The application's folders (empty when they cannot be made).
    std::function<std::string()> persistentDataPath;
    std::function<std::string()> temporaryCachePath;
};

struct CloudSettings
{
    // Base URLs with their scheme; empty means off.
    std::string statisticsBaseUrl;
    std::string configBaseUrl;
    std::string eventsUrl;
    // Mixed into the hardware-statistics hash only.
    std::string statisticsSalt = "KavelHardwareStatisticsSalt-";
};

// The process's table and settings.
CloudPlatformFacts& GetCloudPlatformFacts();
CloudSettings& GetCloudSettings();
// Puts the defaults back: real clocks, preferences in the process only,
// empty texts and false flags.
void ResetCloudPlatformFacts();

// Shorthands over the table.
std::string GetCloudPreference(const std::string& key, const std::string& defaultValue);
bool SetCloudPreference(const std::string& key, const std::string& value);
} // namespace KavelEngine::CloudWebService
