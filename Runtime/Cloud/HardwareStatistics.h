#pragma once

// Device information for the deviceInfo event and the two hardware-statistics
// form posts.

#include "Runtime/Cloud/CloudServiceEvent.h"

#include <cstdint>
#include <string>

class WWW;

namespace KavelEngine::Connect
{
// The last values seen by ComputeDeviceInfo; empty and false at first.
struct DeviceInfoState
{
    std::string operatingSystem;
    std::string applicationVersion;
    std::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
};

// Fills the event only when the device's identity hash changed; returns the hash.
uint32_t ComputeDeviceInfo(DeviceInfoState& state, DeviceInfoEvent& event, uint32_t previousHash);
// The low 32 bits of SpookyHash V2's first word over the text, both seeds 0x12345678.
uint32_t ComputeDeviceInfoHash(const std::string& text);
} // namespace KavelEngine::Connect

namespace KavelEngine::CloudWebService
{
// Form encoding: space as "+", controls, bytes above 0x7E and the reserved
// characters as "%xx" (lower case).
std::string UrlEncodeFormValue(const std::string& text);
// The version text without the driver text and the character before it, when
// the driver text occurs at offset 2 or later.
std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver);

// Build and device bits of the "flags" field: bit 0 debug build, bit 1 interactive session.
uint32_t GetHardwareStatisticsFlags();
std::string BuildHardwareStatisticsForm();
std::string BuildStatisticsUpdateForm(const std::string& advertisingIdentifier, bool adTrackingEnabled);
// Posts a form to the statistics base URL plus path; null (nothing sent) when
// no base URL is set.
WWW* PostStatisticsForm(const char* path, const std::string& form);
// The full form, once per installation; false when nothing was posted.
bool SendHardwareStatistics();
// The sender's runtime static: registers SendHardwareStatistics on the
// graphics-initialized callback; cleanup unregisters and releases the request.
void InitializeHardwareStatisticsSender();
void CleanupHardwareStatisticsSender();

// VR device plug-in interface: records whose name matches a BuildSettings VR
// device (ASCII case ignored) are kept, one per name.
constexpr size_t kVRDeviceRecordSize = 304;
void RegisterVRDevicePlugin();
void RegisterVRDeviceRecord(const void* record);
size_t GetRegisteredVRDeviceCount();
const uint8_t* GetRegisteredVRDevice(size_t index);
void ClearRegisteredVRDevices();
} // namespace KavelEngine::CloudWebService
