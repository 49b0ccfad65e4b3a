#pragma once

// A fake engine log for the script-side tests: the log bindings record what
// reaches them. Shared by every test that logs, since the script side keeps
// the first function each binding resolves to. Test code only.

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace log_fake
{
using kvapi::FromBinding;

// One entry the fake engine log received. Exception entries carry type 4 and
// the exception's class and message; the native unhandled-exception call -1.
struct LogFakeEntry
{
    int32_t type;
    std::string text;
    ScriptingObject* context;
};
constexpr int32_t kLogFakeNativeCall = -1;

inline std::mutex g_LogFakeMutex;
inline std::vector<LogFakeEntry> g_LogFakeEntries;

inline void LogFakeRecord(LogFakeEntry entry)
{
    std::lock_guard<std::mutex> lock(g_LogFakeMutex);
    g_LogFakeEntries.push_back(std::move(entry));
}
inline void LogFakeInternalLog(int32_t type, ScriptingObject* message, ScriptingObject* context)
{
    LogFakeRecord({type, srt::StringToUTF8(FromBinding<srt::String>(message)), context});
}
inline void LogFakeInternalLogException(ScriptingObject* exception, ScriptingObject* context)
{
    srt::Object* e = FromBinding(exception);
    LogFakeRecord({4, srt::ClassGetFullName(e->klass) + ": " + srt::ExceptionGetMessage(e), context});
}
inline void LogFakeNativeUnhandled()
{
    LogFakeRecord({kLogFakeNativeCall, "", nullptr});
}
inline bool LogFakeIsDebugBuild()
{
    return true;
}

inline std::vector<LogFakeEntry> LogFakeTake()
{
    std::lock_guard<std::mutex> lock(g_LogFakeMutex);
    return std::exchange(g_LogFakeEntries, {});
}

// Registers the fakes under the log bindings' names.
inline void RegisterLogFakes()
{
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &LogFakeInternalLog);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &LogFakeInternalLogException);
    srt::RegisterInternalCall("KavelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                              &LogFakeNativeUnhandled);
    srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &LogFakeIsDebugBuild);
}
} // namespace log_fake
