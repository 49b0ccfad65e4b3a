#include "Runtime/GfxDevice/PluginInterface.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Player/PlayerServices.h"

#include <map>

namespace
{
struct GUIDLess
{
    bool operator()(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b) const
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};
using InterfaceMap = std::map<PluginInterfaceGUID, void*, GUIDLess>;

// Filled on the main thread during start-up and only read afterwards.
InterfaceMap* g_Interfaces = nullptr;

void* GetInterface(PluginInterfaceGUID guid)
{
    if (g_Interfaces == nullptr)
        return nullptr;
    const InterfaceMap::const_iterator found = g_Interfaces->find(guid);
    return found != g_Interfaces->end() ? found->second : nullptr;
}

void RegisterInterface(PluginInterfaceGUID guid, void* pluginInterface)
{
    // Registrations may come before the start-up pass creates the map.
    if (g_Interfaces == nullptr)
        g_Interfaces = KavelNew<InterfaceMap>(kMemPermanent);
    g_Interfaces->emplace(guid, pluginInterface);
}

PluginInterfaceRegistry g_Registry = {&GetInterface, &RegisterInterface};

GfxDeviceRenderer GetPluginRenderer()
{
    return static_cast<GfxDeviceRenderer>(GetLastGfxDeviceType());
}

PluginGraphicsInterface g_GraphicsInterface = {
    &GetPluginRenderer, static_cast<void (*)(PluginDeviceEventCallback)>(&RegisterDeviceEventCallback),
    &UnregisterDeviceEventCallback};

void CreateRegistry(void*)
{
    if (g_Interfaces == nullptr)
        g_Interfaces = KavelNew<InterfaceMap>(kMemPermanent);
}

void DestroyRegistry(void*)
{
    KavelDelete(g_Interfaces, kMemPermanent);
    g_Interfaces = nullptr;
}

void RegisterGraphicsInterface(void*)
{
    RegisterInterface(kPluginGraphicsInterfaceGUID, &g_GraphicsInterface);
}

RuntimeStaticRegistration g_RegistryLife(&CreateRegistry, &DestroyRegistry, 0);
RuntimeStaticRegistration g_GraphicsInterfaceRegistration(&RegisterGraphicsInterface, nullptr, 1);
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &g_Registry;
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Register(callback);
}

void RegisterDeviceEventCallback(void (*callback)(const void* userData, int32_t eventType), const void* userData)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Register(callback, userData);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(callback);
}
