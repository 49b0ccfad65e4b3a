/*
 * Answers questions about the device, the system and the user's settings, and caches the answers
 * that are not expected to change. System strings are fetched once and handed out as pointers that
 * stay valid, while the advertising values are asked for anew on each call. The hardware model is
 * the root of a chain: it gives a generation number, which in turn gives the screen density and
 * the iPad Pro test. The last functions pass a request on to the system or to the hash library.
 */
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include "Platform/System/Device.h"
#include "Runtime/Core/Platform/PlatformInfo.h"

#include <nettle/md5.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// Each string is filled once and then only read, so other threads may hold
// its characters for the life of the process.
struct DeviceOnceString
{
    std::once_flag once;
    std::string value;
    bool present = false;

    template <class Fill> const char* Get(Fill fill)
    {
        // The outcome is kept even when nothing was found, so later calls return null without
        // asking again. Writing the flag inside call_once makes it visible to each thread that
        // gets past this line.
        std::call_once(once, [&] { present = fill(value); });
        return present ? value.c_str() : nullptr;
    }
};

DeviceOnceString g_DeviceModelString, g_SystemName, g_SystemVersion, g_ProcessorType, g_Language, g_VendorIdentifier;
std::once_flag g_IsIPhoneOnce;
bool g_IsIPhone = false;
std::atomic<int32_t> g_CPUCount{0};

// Generation 0 means "not computed" and is never kept; dpi -1 likewise.
std::mutex g_GenerationMutex;
int32_t g_Generation = 0;
float g_DPI = -1.0f;

// An empty fact counts as missing, and the getters then return null and not an empty string.
bool CopyDeviceFact(const std::string& from, std::string& to)
{
    to = from;
    return !from.empty();
}

bool ModelStartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number after the family prefix ("iPad4," -> the 7 of "iPad4,7").
int DeviceModelNumberAfter(const char* model, const char* prefix)
{
    // The caller must have matched the prefix already, since the pointer is advanced unchecked.
    // atoi stops at the first character that is not a digit and gives 0 when there is none.
    return std::atoi(model + std::strlen(prefix));
}
} // namespace

const char* GetDeviceModel()
{
    return g_DeviceModelString.Get([](std::string& v) { return CopyDeviceFact(sys::Device::Current().Settings().hardwareModel, v); });
}

int32_t GetCPUCount()
{
    // Relaxed order is enough, because no other data is published together with the count.
    int32_t count = g_CPUCount.load(std::memory_order_relaxed);
    if (count > 0)
        return count;
    const int configured = sys::Device::Current().Settings().processorCount;
    // The configured count comes first, the platform's own count second. A result of 0 or less is
    // returned but not stored, so the next call tries again.
    count = configured > 0 ? configured : GetProcessorCount();
    if (count > 0)
        g_CPUCount.store(count, std::memory_order_relaxed);
    return count;
}

const char* GetDeviceSystemName()
{
    return g_SystemName.Get([](std::string& v) { return CopyDeviceFact(sys::Device::Current().SystemName(), v); });
}

const char* GetDeviceSystemVersion()
{
    return g_SystemVersion.Get([](std::string& v) { return CopyDeviceFact(sys::Device::Current().SystemVersion(), v); });
}

std::string GetOperatingSystemString()
{
    const char* name = GetDeviceSystemName();
    const char* version = GetDeviceSystemVersion();
    // A missing part becomes empty, but the space between the two stays.
    return std::string(name != nullptr ? name : "") + " " + (version != nullptr ? version : "");
}

const char* GetProcessorTypeName()
{
    return g_ProcessorType.Get(
        [](std::string& v)
        {
            utsname names;
            v = uname(&names) == 0 && names.machine[0] != 0 ? names.machine : "UNKNOWN";
            // Reports success in every case, so callers do not get null: "UNKNOWN" stands in when
            // uname fails or names no machine.
            return true;
        });
}

int32_t GetProcessorFrequencyMHz()
{
    return 0;
}

const char* GetPreferredLanguage()
{
    return g_Language.Get(
        [](std::string& v)
        {
            const std::vector<std::string>& languages = sys::Device::Current().Settings().languages;
            // The emptiness test must come first, as front() on an empty vector is undefined.
            return !languages.empty() && CopyDeviceFact(languages.front(), v);
        });
}

bool IsIPhoneDevice()
{
    // GetDeviceModel runs a call_once inside this one. That works because each has its own flag;
    // sharing one would deadlock.
    std::call_once(g_IsIPhoneOnce,
                   []
                   {
                       const char* model = GetDeviceModel();
                       g_IsIPhone = model != nullptr && ModelStartsWith(model, "iPhone");
                   });
    return g_IsIPhone;
}

const char* GetVendorIdentifier()
{
    return g_VendorIdentifier.Get(
        [](std::string& v) { return CopyDeviceFact(sys::Device::Current().Settings().vendorIdentifier, v); });
}

const char* GetDeviceUniqueIdentifier()
{
    // The vendor identifier serves as the device identifier, so both calls return the same
    // pointer, null included.
    return GetVendorIdentifier();
}

std::string GetAdvertisingIdentifier()
{
    // Asked on every call: the user may reset the identifier at any time.
    // The copy is the caller's, so no reader sees it change under it.
    const sys::AdvertisingSettings advertising = sys::GetAdvertisingSettings();
    return advertising.present ? advertising.identifier : std::string();
}

bool IsAdvertisingTrackingEnabled()
{
    const sys::AdvertisingSettings advertising = sys::GetAdvertisingSettings();
    // Missing settings count as tracking switched off.
    return advertising.present && advertising.trackingEnabled;
}

int32_t DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    // An exact match, so another "iPhone2," model falls through to the family value at the end.
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (ModelStartsWith(model, "iPhone3,"))
        return 8;
    if (ModelStartsWith(model, "iPhone4,"))
        return 11;
    if (ModelStartsWith(model, "iPhone5,"))
        return DeviceModelNumberAfter(model, "iPhone5,") > 2 ? 17 : 13;
    if (ModelStartsWith(model, "iPhone6,"))
        return 18;
    if (ModelStartsWith(model, "iPhone7,2"))
        return 21;
    if (ModelStartsWith(model, "iPhone7,1"))
        return 22;
    if (ModelStartsWith(model, "iPhone8,1"))
        return 25;
    if (ModelStartsWith(model, "iPhone8,2"))
        return 26;
    if (ModelStartsWith(model, "iPhone8,4"))
        return 29;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (ModelStartsWith(model, "iPod5,"))
        return 14;
    if (ModelStartsWith(model, "iPad2,"))
        return DeviceModelNumberAfter(model, "iPad2,") > 4 ? 15 : 10;
    if (ModelStartsWith(model, "iPad3,"))
        return DeviceModelNumberAfter(model, "iPad3,") > 3 ? 16 : 12;
    if (ModelStartsWith(model, "iPad4,"))
    {
        const int n = DeviceModelNumberAfter(model, "iPad4,");
        // 1 to 3 give 19, 4 to 6 give 20, and 7 and above give 23.
        return n >= 7 ? 23 : n >= 4 ? 20 : 19;
    }
    if (ModelStartsWith(model, "iPad5,"))
    {
        const int n = DeviceModelNumberAfter(model, "iPad5,");
        if (n == 1 || n == 2)
            return 28;
        // A number below 1 matches neither test and falls through to the general iPad value.
        if (n >= 3)
            return 24;
    }
    if (ModelStartsWith(model, "iPad6,"))
    {
        const int n = DeviceModelNumberAfter(model, "iPad6,");
        // Only four numbers are known here; "iPad6,11" matches none of them and ends up as 10002.
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 30;
    }
    // These family tests must stay behind the specific ones, which they would otherwise hide. They
    // give unlisted models a usable density: "iPhone9,1" becomes 10001 and so 326.
    if (ModelStartsWith(model, "iPhone"))
        return 10001;
    if (ModelStartsWith(model, "iPad"))
        return 10002;
    if (ModelStartsWith(model, "iPod"))
        return 10003;
    return 0;
}

float DeviceDPIFromGeneration(int32_t generation)
{
    // Each value other than 0 that DeviceGenerationFromModel returns has a case here. A generation
    // added there needs one too, or its density becomes 0.
    switch (generation)
    {
    case 3:
    case 15:
        return 163.0f;
    case 10:
        return 132.0f;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 10002:
        return 264.0f;
    case 22:
    case 26:
        return 401.0f;
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
    case 25:
    case 28:
    case 29:
    case 10001:
    case 10003:
        return 326.0f;
    default:
        return 0.0f;
    }
}

int32_t GetDeviceGeneration()
{
    std::lock_guard<std::mutex> lock(g_GenerationMutex);
    // While the model is not recognised the value stays 0, and each call works it out again.
    if (g_Generation == 0)
        g_Generation = DeviceGenerationFromModel(GetDeviceModel());
    return g_Generation;
}

bool IsIPadProGeneration()
{
    const int32_t generation = GetDeviceGeneration();
    // The two values given to "iPad6," models 7 and 8, and 3 and 4.
    return generation == 27 || generation == 30;
}

float GetDeviceDPI()
{
    // Must be asked before the lock is taken: GetDeviceGeneration locks the same mutex, which is
    // not recursive, and would deadlock.
    const int32_t generation = GetDeviceGeneration();
    std::lock_guard<std::mutex> lock(g_GenerationMutex);
    // An unknown generation gives 0, which is not negative, so that answer is kept from then on.
    if (g_DPI < 0.0f)
        g_DPI = DeviceDPIFromGeneration(generation);
    return g_DPI;
}

void OpenURL(const std::string& url)
{
    sys::OpenURL(url);
}

bool FillAdvertisingInfo(AdvertisingInfo& info)
{
    info.identifier = GetAdvertisingIdentifier();
    info.trackingEnabled = IsAdvertisingTrackingEnabled();
    // True even without advertising settings; the identifier is then empty and tracking is off.
    return true;
}

bool ComputeMD5(const void* data, size_t length, uint8_t digest[16])
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, length, static_cast<const uint8_t*>(data));
    // Writes MD5_DIGEST_SIZE bytes, which is 16, so the caller's array must have room for all of
    // them.
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    return true;
}
