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

void RegisterModule(ModuleCallbacks& callbacks, CallbackArray<>::FunctionType initialize,
                    CallbackArray<>::FunctionType cleanup)
{
    callbacks.registered.Register(&ModuleNoOp);
    callbacks.initialize.Register(initialize);
    callbacks.cleanup.Register(cleanup);
}
} // namespace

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

// Modules whose code has not landed yet (animation, audio, particles, physics,
// 2D physics, text rendering, immediate-mode GUI, web requests) join here, in
// list order, as they do.
void RegisterModuleList(ModuleCallbacks& callbacks)
{
    RegisterModule(callbacks, &InitializeCloudServicesSettingsModule, &CleanupCloudServicesSettingsModule);
    RegisterModule(callbacks, &InitializeUIModule, &CleanupUIModule);
    RegisterModule(callbacks, &InitializeAnalyticsModule, &CleanupAnalyticsModule);
    RegisterModule(callbacks, &InitializeConnectModule, &CleanupConnectModule);
}
