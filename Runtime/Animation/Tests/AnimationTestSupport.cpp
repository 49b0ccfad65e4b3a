/*
 * Gathers log messages into one list for as long as a LogCollector lives, and turns a script
 * exception into text a test can compare. The log callback is static, so list and mutex are
 * globals here and one collector may be alive at a time.
 */
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <cstdio>

namespace animation_test
{
namespace
{
std::mutex g_LogMutex;
std::vector<std::string>* g_Messages = nullptr;
} // namespace

LogCollector::LogCollector()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Messages = new std::vector<std::string>();
    GlobalCallbacks::Get().logMessage.Register(&OnLog);
}

LogCollector::~LogCollector()
{
    // Unregistering happens before the lock, so the callback registry is never entered with the
    // log mutex held.
    GlobalCallbacks::Get().logMessage.Unregister(&OnLog);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    delete g_Messages;
    g_Messages = nullptr;
}

std::vector<std::string> LogCollector::Messages()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    return *g_Messages;
}

void LogCollector::OnLog(const std::string& message, const std::string&, LogType, bool)
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    if (g_Messages != nullptr)
        g_Messages->push_back(message);
}

bool StartScriptRuntime()
{
    // The static keeps the first result, so a failed start is also returned to later callers
    // without another try.
    static const bool started = ScriptingStart("Kavel Root Domain");
    return started;
}

std::string RaiseTextOf(void (*call)(void*), void* context)
{
    try
    {
        call(context);
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return std::string(ScriptingClassGetName(klass)) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "no raise";
}
} // namespace animation_test
