#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Facts about the device, computed on first use and kept for the process.
// Callable from any thread.

// The hardware model string ("iPhone8,1").
const char* GetDeviceModel();
int32_t GetCPUCount();
// Null when the system does not tell.
const char* GetDeviceSystemName();
const char* GetDeviceSystemVersion();
// "<system name> <system version>".
std::string GetOperatingSystemString();
// The local architecture's name, or "UNKNOWN".
const char* GetProcessorTypeName();
int32_t GetProcessorFrequencyMHz();
// The first preferred language, or null when the list is empty.
const char* GetPreferredLanguage();
bool IsIPhoneDevice();
const char* GetVendorIdentifier();
const char* GetDeviceUniqueIdentifier();
// The advertising identifier as a copy: empty when there is none.
std::string GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

// Device generation numbers: see the table in DeviceInfo.cpp; 10001-10003
// are iPhones, iPads and iPods of other models, 0 unknown.
int32_t DeviceGenerationFromModel(const char* model);
float DeviceDPIFromGeneration(int32_t generation);
// The current device's; an unknown model (0) is computed again next time.
int32_t GetDeviceGeneration();
bool IsIPadProGeneration();
float GetDeviceDPI();

// Opens the URL through the system.
void OpenURL(const std::string& url);

// The analytics' advertising record.
struct AdvertisingInfo
{
    std::string identifier;
    bool trackingEnabled = false;
};
bool FillAdvertisingInfo(AdvertisingInfo& info);

// The MD5 digest of the bytes.
bool ComputeMD5(const void* data, size_t length, uint8_t digest[16]);
