/*
 * Keeps a map from interface identifiers to plain pointers and hands plug-ins a table of two
 * function pointers to read and extend it. Start-up registrations create the map and enter the
 * engine's own graphics interface; clean-up deletes the map. Device-event callbacks do not pass
 * through the map but go straight to the global callback list.
 */
#include "Runtime/GfxDevice/PluginInterface.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Player/PlayerServices.h"

#include <map>

namespace
{
struct PluginGUIDLess
{
    bool operator()(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b) const
    {
        // The high halves decide and the low halves break ties, so {1, 9} sorts before {2, 0}.
        // Both halves must take part, or the map would treat different identifiers as equal.
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};
using PluginInterfaceMap = std::map<PluginInterfaceGUID, void*, PluginGUIDLess>;

// Filled on the main thread during start-up and only read afterwards.
PluginInterfaceMap* g_PluginInterfaces = nullptr;

void* GetRegisteredInterface(PluginInterfaceGUID guid)
{
    // Covers lookups before the map is created and after it is destroyed.
    if (g_PluginInterfaces == nullptr)
        return nullptr;
    const PluginInterfaceMap::const_iterator found = g_PluginInterfaces->find(guid);
    return found != g_PluginInterfaces->end() ? found->second : nullptr;
}

void RegisterPluginInterface(PluginInterfaceGUID guid, void* pluginInterface)
{
    // Registrations may come before the start-up pass creates the map.
    if (g_PluginInterfaces == nullptr)
        g_PluginInterfaces = KavelNew<PluginInterfaceMap>(kMemPermanent);
    g_PluginInterfaces->emplace(guid, pluginInterface);
}

PluginInterfaceRegistry g_PluginInterfaceRegistry = {&GetRegisteredInterface, &RegisterPluginInterface};

GfxDeviceRenderer GetPluginRenderer()
{
    // The value is carried over by number, so device type values must agree with
    // GfxDeviceRenderer.
    return static_cast<GfxDeviceRenderer>(GetLastGfxDeviceType());
}

// The cast picks the overload without user data, since the name alone is ambiguous.
PluginGraphicsInterface g_GraphicsInterface = {
    &GetPluginRenderer, static_cast<void (*)(PluginDeviceEventCallback)>(&RegisterDeviceEventCallback),
    &UnregisterDeviceEventCallback};

void CreatePluginInterfaceMap(void*)
{
    if (g_PluginInterfaces == nullptr)
        g_PluginInterfaces = KavelNew<PluginInterfaceMap>(kMemPermanent);
}

void DestroyPluginInterfaceMap(void*)
{
    // Frees the map but not the interfaces, which it does not own. Resetting the pointer lets
    // later lookups give null and a later start-up build a new map.
    KavelDelete(g_PluginInterfaces, kMemPermanent);
    g_PluginInterfaces = nullptr;
}

void RegisterGraphicsInterface(void*)
{
    RegisterPluginInterface(kPluginGraphicsInterfaceGUID, &g_GraphicsInterface);
}

RuntimeStaticRegistration g_PluginInterfaceMapLife(&CreatePluginInterfaceMap, &DestroyPluginInterfaceMap, 0);
// Needs no clean-up function: the entry goes with the map, and the interface is a static object.
RuntimeStaticRegistration g_GraphicsInterfaceRegistration(&RegisterGraphicsInterface, nullptr, 1);
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &g_PluginInterfaceRegistry;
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
