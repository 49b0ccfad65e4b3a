#include "Runtime/Scripting/ModuleList.h"

#include "Runtime/Core/Misc/RuntimeStatic.h"

namespace
{
void ModuleNoOp() {}

// These modules have no state of their own to set up or release.
void InitializeCloudServicesSettingsModule() {}
void CleanupCloudServicesSettingsModule() {}
void InitializeUIModule() {}
void CleanupUIModule() {}
void InitializeAnalyticsModule() {}
void CleanupAnalyticsModule() {}
void InitializeConnectModule() {}
void CleanupConnectModule() {}

struct ModuleEntry
{
    CallbackArray<>::FunctionType initialize = nullptr;
    CallbackArray<>::FunctionType cleanup = nullptr;
};

// Indexed by module number - 1. The modules without state of their own are
// built in; the others are handed down as their code lands.
ModuleEntry (&ModuleEntries())[kEngineModuleCount]
{
    static ModuleEntry entries[kEngineModuleCount] = {
        {}, // animation
        {}, // audio
        {&InitializeCloudServicesSettingsModule, &CleanupCloudServicesSettingsModule},
        {}, // particle system
        {}, // physics
        {}, // 2D physics
        {}, // text rendering
        {&InitializeUIModule, &CleanupUIModule},
        {&InitializeAnalyticsModule, &CleanupAnalyticsModule},
        {&InitializeConnectModule, &CleanupConnectModule},
        {}, // immediate-mode GUI
        {}, // web request
    };
    return entries;
}
} // namespace

void AddModuleRegistration(EngineModule module, CallbackArray<>::FunctionType initialize,
                           CallbackArray<>::FunctionType cleanup)
{
    const int index = static_cast<int>(module) - 1;
    if (index < 0 || index >= kEngineModuleCount)
        return;
    ModuleEntries()[index] = {initialize, cleanup};
}

void RunModuleRegistrations(ModuleCallbacks& callbacks)
{
    if (callbacks.registrationsDone)
        return;
    RegisterModuleList(callbacks);
    RuntimeStaticRegistry::InitializeAll();
    callbacks.afterRegistration.Invoke(callbacks);
    callbacks.registrationsDone = true;
}

ModuleCallbacks& GetModuleCallbacks()
{
    static ModuleCallbacks callbacks;
    return callbacks;
}

// A module whose code has not landed (nor been handed down) is not listed.
void RegisterModuleList(ModuleCallbacks& callbacks)
{
    for (const ModuleEntry& entry : ModuleEntries())
    {
        if (entry.initialize == nullptr && entry.cleanup == nullptr)
            continue;
        callbacks.registered.Register(&ModuleNoOp);
        callbacks.initialize.Register(entry.initialize != nullptr ? entry.initialize : &ModuleNoOp);
        callbacks.cleanup.Register(entry.cleanup != nullptr ? entry.cleanup : &ModuleNoOp);
    }
}
