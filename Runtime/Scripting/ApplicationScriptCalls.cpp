#include "Runtime/Scripting/ApplicationScriptCalls.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <string>

namespace
{
void FeedLogEntryToScripts(const std::string& message, const std::string& stackTrace, LogType type, bool onMainThread)
{
    ScriptingMethodPtr method = GetScriptingClassTable().method_Application_CallLogCallback;
    if (method == nullptr)
        return;
    // A thread the runtime does not know is attached for the call only.
    ScriptingThreadPtr attached = nullptr;
    if (ScriptingThreadCurrent() == nullptr)
    {
        attached = ScriptingThreadAttach(ScriptingGetCurrentDomain());
        if (attached == nullptr)
            return;
    }
    {
        ScriptingInvocation invocation(method);
        invocation.AddString(message.c_str());
        invocation.AddString(stackTrace.c_str());
        invocation.AddEnum(type);
        invocation.AddBoolean(onMainThread);
        // The exception stays with the invocation: a log from inside log
        // delivery would be dropped anyway.
        invocation.logException = false;
        invocation.Invoke();
    }
    if (attached != nullptr)
        ScriptingThreadDetach(attached);
}
} // namespace

void InstallScriptLogCallback()
{
    // The class table is built here, on the main thread, before any other
    // thread's entry reads it.
    GetScriptingClassTable();
    auto& callbacks = GlobalCallbacks::Get().logMessage;
    callbacks.Unregister(&FeedLogEntryToScripts);
    callbacks.Register(&FeedLogEntryToScripts);
}

void RemoveScriptLogCallback()
{
    GlobalCallbacks::Get().logMessage.Unregister(&FeedLogEntryToScripts);
}

void RecreateScriptDisplayList(const intptr_t* nativeDisplays, int32_t count)
{
    ScriptingMethodPtr method = GetScriptingClassTable().method_Display_RecreateDisplayList;
    ScriptingClassPtr intPtrClass = GetScriptingManager().GetCommonClasses().intPtr;
    if (method == nullptr || intPtrClass == nullptr || count < 0)
        return;
    ScriptingArrayPtr handles = ScriptingArrayNew(intPtrClass, sizeof(intptr_t), count);
    for (int32_t i = 0; i < count; ++i)
        *static_cast<intptr_t*>(ScriptingArrayGetElementAddress(handles, i, sizeof(intptr_t))) = nativeDisplays[i];
    ScriptingInvocation invocation(method);
    invocation.AddArray(handles);
    invocation.Invoke();
}
