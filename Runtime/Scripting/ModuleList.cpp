#include "Runtime/Scripting/ModuleList.h"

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

void RegisterModule(CallbackArray<>* lists, CallbackArray<>::FunctionType initialize,
                    CallbackArray<>::FunctionType cleanup)
{
    lists[1].Register(&ModuleNoOp);
    lists[0].Register(initialize);
    lists[2].Register(cleanup);
}
} // namespace

// Modules whose code has not landed yet (animation, audio, particles, physics,
// 2D physics, text rendering, immediate-mode GUI, web requests) join here, in
// list order, as they do.
void RegisterModuleList(CallbackArray<>* lists)
{
    RegisterModule(lists, &InitializeCloudServicesSettingsModule, &CleanupCloudServicesSettingsModule);
    RegisterModule(lists, &InitializeUIModule, &CleanupUIModule);
    RegisterModule(lists, &InitializeAnalyticsModule, &CleanupAnalyticsModule);
    RegisterModule(lists, &InitializeConnectModule, &CleanupConnectModule);
}
