#include "Runtime/Cloud/HardwareStatistics.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>
#include <vector>

namespace KavelEngine::Connect
{
uint32_t ComputeDeviceInfoHash(const std::string& text)
{
    uint64_t seed1 = 0x12345678;
    uint64_t seed2 = 0x12345678;
    SpookyHash128(text.data(), text.size(), &seed1, &seed2);
    return static_cast<uint32_t>(seed1);
}

uint32_t ComputeDeviceInfo(DeviceInfoState& state, DeviceInfoEvent& event, uint32_t previousHash)
{
    CloudWebService::CloudPlatformFacts& facts = CloudWebService::GetCloudPlatformFacts();
    const BuildSettings* build = GetBuildSettingsPtr();
    const std::string os = facts.operatingSystem();
    const std::string appVersion = facts.applicationVersion();
    const std::string engineVersion = facts.engineVersion();
    const bool rooted = false;
    const bool debug = build != nullptr && build->isDebugBuild;

    const bool osChanged = os != state.operatingSystem;
    const bool appChanged = appVersion != state.applicationVersion;
    const bool engineChanged = engineVersion != state.engineVersion;
    const bool rootedChanged = rooted != state.rooted;
    const bool debugChanged = debug != state.debugBuild;
    state = DeviceInfoState{os, appVersion, engineVersion, rooted, debug};
    if (!osChanged && !appChanged && !engineChanged && !rootedChanged && !debugChanged)
        return previousHash;

    const std::string text = os + appVersion + engineVersion + (rooted ? "1" : "0") + (debug ? "1" : "0");
    const uint32_t hash = ComputeDeviceInfoHash(text);
    if (hash == previousHash)
        return hash;

    event.SetDeviceInfoHash(hash);
    event.SetMake("iPhonePlayer");
    event.SetModel(facts.deviceModel());
    event.SetCPU(facts.processorType());
    event.SetRAM(std::to_string(GetPhysicalMemoryMB()));
    event.SetEngineVersion(engineVersion, engineChanged);
    event.SetAppVersion(appVersion, appChanged);
    event.SetAppName(facts.bundleIdentifier());
    event.SetAppInstallMode(facts.installMode());
    event.SetAppInstallStore(facts.installStore());
    event.SetRootedJailbroken(rooted, rootedChanged);
    event.SetDebugBuild(debug, debugChanged);
    event.SetLicenseType("personal");
    event.SetOSVersion(os, osChanged);
    event.SetDeviceId(facts.deviceUniqueIdentifier());
    return hash;
}
} // namespace KavelEngine::Connect

namespace KavelEngine::CloudWebService
{
std::string UrlEncodeFormValue(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    static const bool* const reserved = [] {
        static bool table[256] = {};
        for (const char c : std::string("@&;:<>=?\"'/\\!#%+"))
            table[static_cast<uint8_t>(c)] = true;
        for (int b = 0; b < 256; ++b)
            if (b < 0x20 || b > 0x7E)
                table[b] = true;
        return table;
    }();
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text)
    {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b == ' ')
            out.push_back('+');
        else if (reserved[b])
        {
            const char escaped[3] = {'%', kDigits[b >> 4], kDigits[b & 15]};
            out.append(escaped, 3);
        }
        else
            out.push_back(c);
    }
    return out;
}

std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    std::string result = version;
    result.erase(at - 1, driver.size() + 1);
    return result;
}

uint32_t GetHardwareStatisticsFlags()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    uint32_t flags = 0;
    if (build != nullptr && build->isDebugBuild)
        flags |= 1u;
    if (IsInteractiveSession())
        flags |= 2u;
    return flags;
}

namespace
{
std::string HardwareProductGUIDText(const PlayerSettings* settings)
{
    if (settings == nullptr)
        return std::string(32, '0');
    const uint32_t words[4] = {settings->productGUID[0], settings->productGUID[1], settings->productGUID[2],
                               settings->productGUID[3]};
    char text[32];
    UUIDToHex(words, text);
    return std::string(text, 32);
}

uint32_t HardwareSensorBits(CloudPlatformFacts& facts)
{
    uint32_t bits = 0x6;
    if (facts.gyroscopeAvailable())
        bits |= 1u << 0;
    if (facts.compassAvailable())
        bits |= 1u << 3;
    if (facts.multiTouchEnabled())
        bits |= 1u << 4;
    if (facts.deviceModel().rfind("iPhone", 0) == 0)
        bits |= 1u << 5;
    if (facts.touchPressureAvailable())
        bits |= 1u << 6;
    return bits;
}

std::string HardwareCloudUserId()
{
    KavelConnectSettings* settings = GetKavelConnectSettingsPtr();
    return settings != nullptr ? settings->GetCloudUserId() : std::string();
}

std::string HardwareMD5Hex(const std::string& text)
{
    uint8_t digest[16];
    GetCloudPlatformFacts().md5(text.data(), text.size(), digest);
    return BytesToHexString(digest, 16);
}
} // namespace

std::string BuildHardwareStatisticsForm()
{
    CloudPlatformFacts& facts = GetCloudPlatformFacts();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();
    const std::string os = facts.operatingSystem();
    const std::string cpu = facts.processorType();
    const std::string uuid = facts.deviceUniqueIdentifier();
    const std::string version = RemoveDriverFromVersion(caps.versionString, caps.driverName);
    const std::string hash = HardwareMD5Hex(GetCloudSettings().statisticsSalt + uuid + os + cpu + caps.deviceName +
                                            caps.vendorName + version);
    const bool threaded = GetGfxThreadingMode() == kGfxThreadingModeThreaded;
    const bool debug = build != nullptr && build->isDebugBuild;

    std::string form;
    form += "os=" + UrlEncodeFormValue(os);
    form += "&cpu=" + UrlEncodeFormValue(cpu);
    form += "&gfxname=" + UrlEncodeFormValue(caps.deviceName);
    form += "&gfxvendor=" + UrlEncodeFormValue(caps.vendorName);
    form += "&gfxversion=" + UrlEncodeFormValue(version);
    form += "&gfxdriver=" + UrlEncodeFormValue(caps.driverName);
    form += "&gfxshader=" + std::to_string(caps.shaderLevel);
    if (IsGfxDevice())
        form += "&gfxapi=" + std::to_string(static_cast<int32_t>(GetGfxDevice()->GetRenderer()));
    form += "&gfxtex=" + std::to_string(GetGraphicsCapsTextureFormatMask(caps));
    form += "&gfxrt=" + std::to_string(GetGraphicsCapsRenderTextureFormatMask(caps));
    form += "&gfxflags=" + std::to_string(GetGraphicsCapsFeatureFlags(caps, threaded));
    form += "&cpucount=" + std::to_string(GetProcessorCount());
    form += "&cpufreq=0";
    form += "&ram=" + std::to_string(GetPhysicalMemoryMB());
    form += "&vram=" + std::to_string(static_cast<int32_t>(caps.videoMemoryMB));
    form += "&screen=" + UrlEncodeFormValue(std::to_string(static_cast<uint32_t>(facts.screenWidth())) + " x " +
                                            std::to_string(static_cast<uint32_t>(facts.screenHeight())));
    form += "&dpi=" + std::to_string(facts.screenDpi());
    form += "&platform=8";
    form += "&lang=" + UrlEncodeFormValue(facts.systemLanguageName());
    form += "&sensors=" + std::to_string(HardwareSensorBits(facts));
    form += "&flags=" + std::to_string(GetHardwareStatisticsFlags());
    form += "&hash=" + hash;
    form += "&appId=" + UrlEncodeFormValue(settings != nullptr ? settings->bundleIdentifier : std::string());
    form += std::string("&debug=") + (debug ? "1" : "0");
    form += "&uuid=" + uuid;
    form += "&model=" + facts.deviceModel();
    form += "&kavel=" + facts.engineVersion();
    form += "&build=" + (build != nullptr ? build->m_Version : std::string());
    if (settings != nullptr && !settings->cloudProjectId.empty())
        form += "&projectId=" + settings->cloudProjectId;
    form += "&localProjectId=" + HardwareProductGUIDText(settings);
    if (GetKavelConnectSettingsPtr() != nullptr)
        form += "&kavelId=" + HardwareCloudUserId();
    return form;
}

std::string BuildStatisticsUpdateForm(const std::string& advertisingIdentifier, bool adTrackingEnabled)
{
    CloudPlatformFacts& facts = GetCloudPlatformFacts();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    std::string form;
    if (GetKavelConnectSettingsPtr() != nullptr)
        form += "&kavelId=" + HardwareCloudUserId();
    form += "&kavel=" + facts.engineVersion();
    form += "&os=" + facts.operatingSystem();
    const std::string uuid = facts.deviceUniqueIdentifier();
    if (!advertisingIdentifier.empty())
        form += "&idfa=" + advertisingIdentifier + "&limitAdTracking=" + (adTrackingEnabled ? "0" : "1");
    else if (!uuid.empty())
        form += "&uuid=" + uuid;
    form += "&platform=8";
    form += "&lang=" + UrlEncodeFormValue(facts.systemLanguageName());
    form += "&appId=" + UrlEncodeFormValue(settings != nullptr ? settings->bundleIdentifier : std::string());
    if (settings != nullptr && !settings->cloudProjectId.empty())
        form += "&projectId=" + settings->cloudProjectId;
    return form;
}

WWW* PostStatisticsForm(const char* path, const std::string& form)
{
    std::string base = GetCloudSettings().statisticsBaseUrl;
    if (base.empty())
        return nullptr;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const WWW::HeaderMap headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    return WWW::Create((base + path).c_str(), form.data(), static_cast<int32_t>(form.size()), headers);
}

namespace
{
struct HardwareStatisticsHolder
{
    WWW* request = nullptr;
};
HardwareStatisticsHolder* g_HardwareStatisticsHolder = nullptr;

void HardwareStatisticsOnGraphics()
{
    SendHardwareStatistics();
}

void HardwareSenderInit(void*)
{
    InitializeHardwareStatisticsSender();
}
void HardwareSenderCleanup(void*)
{
    CleanupHardwareStatisticsSender();
}
const RuntimeStaticRegistration g_HardwareStatisticsSenderRegistration(&HardwareSenderInit, &HardwareSenderCleanup);
} // namespace

bool SendHardwareStatistics()
{
    if (!IsInteractiveSession())
        return false;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings != nullptr && !settings->submitAnalytics)
        return false;
    // Nothing leaves the machine, and nothing is marked done, without an endpoint.
    if (GetCloudSettings().statisticsBaseUrl.empty())
        return false;
    if (GetCloudPreference("StatsDone", "no") == "yes")
        return false;
    SetCloudPreference("StatsDone", "yes");
    WWW* request = PostStatisticsForm("/HWStats.cgi", BuildHardwareStatisticsForm());
    if (g_HardwareStatisticsHolder != nullptr)
    {
        if (g_HardwareStatisticsHolder->request != nullptr)
            g_HardwareStatisticsHolder->request->Release();
        g_HardwareStatisticsHolder->request = request;
    }
    else if (request != nullptr)
        request->Release();
    return request != nullptr;
}

void InitializeHardwareStatisticsSender()
{
    if (g_HardwareStatisticsHolder != nullptr)
        return;
    g_HardwareStatisticsHolder = new HardwareStatisticsHolder();
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&HardwareStatisticsOnGraphics);
}

void CleanupHardwareStatisticsSender()
{
    if (g_HardwareStatisticsHolder == nullptr)
        return;
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&HardwareStatisticsOnGraphics);
    if (g_HardwareStatisticsHolder->request != nullptr)
        g_HardwareStatisticsHolder->request->Release();
    delete g_HardwareStatisticsHolder;
    g_HardwareStatisticsHolder = nullptr;
}

// --- VR device plug-ins --------------------------------------------------------------

namespace
{
struct VRDeviceRecord
{
    uint8_t bytes[kVRDeviceRecordSize];
};
std::vector<VRDeviceRecord>& VRDeviceRecords()
{
    static std::vector<VRDeviceRecord> records;
    return records;
}

std::string VRRecordName(const uint8_t* record)
{
    size_t length = 0;
    while (length < kVRDeviceRecordSize && record[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(record), length);
}

bool VRNamesEqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void VRRegisterDeviceFromPlugin(const void* record)
{
    RegisterVRDeviceRecord(record);
}
void* VRQueryDeviceModule()
{
    return GetIVRDevice();
}

struct VRDevicePluginInterface
{
    void (*registerDevice)(const void* record);
    void* (*getDevice)();
};
VRDevicePluginInterface g_VRDevicePluginInterface = {&VRRegisterDeviceFromPlugin, &VRQueryDeviceModule};
} // namespace

void RegisterVRDeviceRecord(const void* record)
{
    if (record == nullptr)
        return;
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return;
    VRDeviceRecord copy;
    std::memcpy(copy.bytes, record, kVRDeviceRecordSize);
    const std::string name = VRRecordName(copy.bytes);
    bool wanted = false;
    for (const std::string& device : build->enabledVRDevices)
        wanted = wanted || VRNamesEqualIgnoringCase(device, name);
    if (!wanted)
        return;
    for (VRDeviceRecord& stored : VRDeviceRecords())
        if (VRRecordName(stored.bytes) == name)
        {
            stored = copy;
            return;
        }
    VRDeviceRecords().push_back(copy);
}

size_t GetRegisteredVRDeviceCount()
{
    return VRDeviceRecords().size();
}
const uint8_t* GetRegisteredVRDevice(size_t index)
{
    return index < VRDeviceRecords().size() ? VRDeviceRecords()[index].bytes : nullptr;
}
void ClearRegisteredVRDevices()
{
    VRDeviceRecords().clear();
}

void RegisterVRDevicePlugin()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    if (registry != nullptr && registry->RegisterInterface != nullptr)
        registry->RegisterInterface(PluginInterfaceGUID{0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull},
                                    &g_VRDevicePluginInterface);
}

namespace
{
void VRPluginStaticInit(void*)
{
    RegisterVRDevicePlugin();
}
const RuntimeStaticRegistration g_VRDevicePluginRegistration(&VRPluginStaticInit, nullptr);
} // namespace
} // namespace KavelEngine::CloudWebService
