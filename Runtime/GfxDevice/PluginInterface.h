#pragma once

// The registry through which native plug-ins find the engine's interfaces,
// and the graphics interface registered in it.

#include "Runtime/Files/ShaderWarmUpDevice.h"

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

struct PluginInterfaceRegistry
{
    // The interface registered under the identifier; null when none is.
    void* (*GetInterface)(PluginInterfaceGUID guid);
    // An identifier already present keeps the interface registered first.
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* pluginInterface);
};

PluginInterfaceRegistry* GetPluginInterfaceRegistry();

using PluginDeviceEventCallback = void (*)(int32_t eventType);

// The graphics interface, registered at start-up.
struct PluginGraphicsInterface
{
    // The renderer of the device's last initialise event.
    GfxDeviceRenderer (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
};
constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// The device-event list; events reach it through NotifyPluginsOfDeviceEvent.
void RegisterDeviceEventCallback(PluginDeviceEventCallback callback);
void RegisterDeviceEventCallback(void (*callback)(const void* userData, int32_t eventType), const void* userData);
void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback);
