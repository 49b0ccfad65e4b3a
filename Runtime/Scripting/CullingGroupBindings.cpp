// The engine side of culling groups as scripts own them: the script object
// keeps the engine group in its handle until it is disposed, and receives
// its groups' state changes through the script class's event entry.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    if (auto* group = static_cast<CullingGroup*>(GetPlainHandle(self)))
    {
        SetPlainHandle(self, nullptr);
        DisposeCullingGroup(group);
    }
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    LogMessage("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
               "likely result in a crash.",
               0, "", 0, kLogModeError);
    CullingGroup_Dispose(self);
}

void SendCullingGroupEventsToScripts(ScriptingGCHandle managedObject, const CullingGroupStateChange* events,
                                     int32_t count)
{
    const ScriptingMethodPtr method = GetScriptingClassTable().method_CullingGroup_SendEvents;
    if (method == nullptr)
        return;
    ScriptingObjectPtr group = managedObject != 0 ? ScriptingGCHandleGetTarget(managedObject) : nullptr;
    const void* batch = events;
    void* arguments[] = {group, &batch, &count};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}
} // namespace

void RegisterCullingGroupBindings()
{
    RegisterInternalCall("KavelEngine.CullingGroup::Dispose", &CullingGroup_Dispose);
    RegisterInternalCall("KavelEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
    SetCullingGroupEventFunc(&SendCullingGroupEventsToScripts);
}
