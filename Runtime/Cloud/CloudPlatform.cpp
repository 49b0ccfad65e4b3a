/*
 * Keeps one process-wide table of platform callbacks and one settings object, both built on first
 * use. The table starts with defaults that callers can replace through the reference from
 * GetCloudPlatformFacts, and the preference shorthands call whichever callback is installed at
 * that moment. ResetCloudPlatformFacts restores the defaults and empties the in-process
 * preferences.
 */
#include "Runtime/Cloud/CloudPlatform.h"

#include "Runtime/Files/FolderFunctions.h"

#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/Player/Player.h"

#include <chrono>
#include <map>
#include <sys/time.h>

namespace KavelEngine::CloudWebService
{
namespace
{
// Backs the default preference callbacks. The values live only in this map, so they last no longer
// than the process.
std::map<std::string, std::string>& CloudProcessPreferences()
{
    static std::map<std::string, std::string> preferences;
    return preferences;
}

// Assigns every member of the table, since calling an empty std::function throws
// std::bad_function_call. A member added to the struct needs a default here as well.
void FillCloudDefaults(CloudPlatformFacts& facts)
{
    auto empty = [] { return std::string(); };
    facts.deviceModel = empty;
    facts.operatingSystem = empty;
    facts.processorType = [] { return std::string("UNKNOWN"); };
    facts.deviceUniqueIdentifier = empty;
    facts.applicationVersion = empty;
    facts.engineVersion = [] { return std::string(GetPlayerEngineVersion()); };
    facts.bundleIdentifier = empty;
    facts.installMode = empty;
    facts.installStore = empty;
    facts.systemLanguageName = empty;
    facts.screenWidth = [] { return 0; };
    facts.screenHeight = [] { return 0; };
    facts.screenDpi = [] { return 0; };
    facts.gyroscopeAvailable = [] { return false; };
    facts.compassAvailable = [] { return false; };
    facts.multiTouchEnabled = [] { return false; };
    facts.touchPressureAvailable = [] { return false; };
    facts.advertisingIdentifierAvailable = [] { return false; };
    facts.md5 = [](const void*, size_t, uint8_t (&digest)[16]) {
        for (uint8_t& b : digest)
            b = 0;
    };
    facts.setPreference = [](const std::string& key, const std::string& value) {
        CloudProcessPreferences()[key] = value;
        return true;
    };
    // Looking up with find instead of operator[] keeps a read from inserting an empty entry, which
    // would hide the caller's default on the next read.
    facts.getPreference = [](const std::string& key, const std::string& defaultValue) {
        auto it = CloudProcessPreferences().find(key);
        return it == CloudProcessPreferences().end() ? defaultValue : it->second;
    };
    facts.millisecondsSince1970 = []() -> int64_t {
        timeval now{};
        if (gettimeofday(&now, nullptr) != 0)
            return 0;
        // The seconds are widened to 64 bits before the multiplication so that it cannot overflow
        // a narrower time_t. Microseconds are truncated: 12 s and 345678 us give 12345.
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
    };
    facts.persistentDataPath = [] { return GetPersistentDataPath(); };
    facts.temporaryCachePath = [] { return GetTemporaryCachePath(); };
    facts.wallClockSeconds = []() -> int64_t {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    facts.monotonicNanoseconds = [] { return TimeTicksToNanoseconds(GetTimeTicks()); };
}

CloudPlatformFacts& CloudFactsStorage()
{
    // The lambda runs once, so later calls return the table with any replaced callbacks intact.
    static CloudPlatformFacts facts = [] {
        CloudPlatformFacts f;
        FillCloudDefaults(f);
        return f;
    }();
    return facts;
}
} // namespace

CloudPlatformFacts& GetCloudPlatformFacts()
{
    return CloudFactsStorage();
}

CloudSettings& GetCloudSettings()
{
    static CloudSettings settings;
    return settings;
}

void ResetCloudPlatformFacts()
{
    CloudProcessPreferences().clear();
    // Refills the existing table in place, so references that callers already hold stay valid and
    // see the defaults.
    FillCloudDefaults(CloudFactsStorage());
    GetCloudSettings() = CloudSettings();
}

std::string GetCloudPreference(const std::string& key, const std::string& defaultValue)
{
    return GetCloudPlatformFacts().getPreference(key, defaultValue);
}

bool SetCloudPreference(const std::string& key, const std::string& value)
{
    return GetCloudPlatformFacts().setPreference(key, value);
}
} // namespace KavelEngine::CloudWebService
