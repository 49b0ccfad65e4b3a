// The engine side of KavelEngine.Debug, KavelEngine.DebugLogHandler and
// KavelEngine.UnhandledExceptionHandler: the script log, script exceptions
// and the end of the program on an unhandled exception of the main thread.
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdlib>
#include <string>

namespace
{
// Where script log entries say they come from.
const char kDebugBindingLogFile[] = "artifacts/generated/common/runtime/KavelEngineDebugBindings.gen";
constexpr int32_t kDebugBindingLogLine = 42;

int32_t DebugBindingLogMode(int32_t logType)
{
    switch (logType)
    {
    case 0: // error
        return 0x4100;
    case 2: // warning
        return 0x4200;
    case 3: // log
        return 0x4400;
    case 4: // exception
        return 0x24000;
    default: // assert, and any unknown type
        return 0x204000;
    }
}

// Objects may be destroyed on the main thread at any time, so only the main
// thread reads the context object.
int32_t DebugBindingContextID(ScriptingObjectPtr context)
{
    if (!IsMainThread())
        return 0;
    Object* object = GetEngineObjectOrNull(context);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ScriptingStringToUTF8(message);
    LogMessage(text.c_str(), 0, kDebugBindingLogFile, kDebugBindingLogLine, DebugBindingLogMode(logType),
               DebugBindingContextID(context));
}

void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, DebugBindingContextID(context), nullptr);
}

bool Debug_get_isDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}

// Called after the script side reported the exception. On the main thread the
// program cannot go on; the abort reaches the installed crash reporter.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    if (!IsMainThread())
        return;
    std::abort();
}
} // namespace

void RegisterDebugBindings()
{
    RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &Debug_get_isDebugBuild);
}

void RegisterDebugLogHandlerBindings()
{
    RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
    RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &DebugLogHandler_Internal_LogException);
}

void RegisterUnhandledExceptionHandlerBindings()
{
    RegisterInternalCall("KavelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
