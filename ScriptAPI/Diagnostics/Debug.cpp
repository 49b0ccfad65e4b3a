/*
 * Carries script log calls from the static Debug methods through a logger and its handler into the
 * engine. Debug keeps one logger in a static field and calls it by interface dispatch; the logger
 * drops what its flag and filter refuse and passes the rest to its handler, also by interface, so
 * set_handler can put another sink in its place. Text is made in two steps: the logger turns the
 * message object into a string, then DebugLogHandler applies the format. Exceptions take a path of
 * their own and cross the binding as objects, without being formatted here.
 */
#include "ScriptAPI/Diagnostics/Debug.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/TextFormatter.h"

namespace KavelEngine
{
using kvapi::ToBinding;

namespace
{
// What a null message logs, and the format every plain Log call uses.
constexpr char kLoggerNullText[] = "Null";
constexpr char kLoggerMessageFormat[] = "{0}";

// The interface entries of IScriptLogger, in declared order.
constexpr int32_t kLoggerLogEntry = 0;
constexpr int32_t kLoggerLogWithContextEntry = 1;

// F lists the receiver first and must match the entry at this index exactly, because the cast
// checks nothing.
template <class F> F* LoggerEntry(srt::Object* self, int32_t index)
{
    const srt::Method* method = srt::InterfaceMethodOf(self, srt::ClassOf<IScriptLogger>(), index);
    return reinterpret_cast<F*>(method->fastThunk);
}
} // namespace

void IScriptLogger::Log(srt::Object* self, LogType type, srt::Object* message)
{
    LoggerEntry<void(srt::Object*, LogType, srt::Object*)>(self, kLoggerLogEntry)(self, type, message);
}

void IScriptLogger::Log(srt::Object* self, LogType type, srt::Object* message, KavelEngine::Object* context)
{
    LoggerEntry<void(srt::Object*, LogType, srt::Object*, KavelEngine::Object*)>(self, kLoggerLogWithContextEntry)(
        self, type, message, context);
}

// ---- ScriptLogger -----------------------------------------------------------------------------

void ScriptLogger::ctor(srt::Object* handler)
{
    m_Handler = handler;
    m_IsEnabled = true;
    // Log as the filter lets all five types through: 0 to 3 pass the comparison and Exception
    // passes by its own test.
    m_FilterType = LogType::Log;
}

// A lower value is more severe, so the filter is an upper bound. With Warning (2) as the filter,
// Error (0), Assert (1) and Warning pass and Log (3) does not. Exception is 4 and would fail that
// comparison, hence the separate test; the enabled flag stops it all the same.
bool ScriptLogger::IsAllowed(LogType type)
{
    return m_IsEnabled &&
           (static_cast<int32_t>(type) <= static_cast<int32_t>(m_FilterType) || type == LogType::Exception);
}

srt::String* ScriptLogger::MessageText(srt::Object* message)
{
    return message == nullptr ? srt::StringNew(kLoggerNullText) : srt::ObjectToString(message);
}

void ScriptLogger::Log(LogType type, srt::Object* message)
{
    Log(type, message, nullptr);
}

// The filter runs before any text is made.
void ScriptLogger::Log(LogType type, srt::Object* message, KavelEngine::Object* context)
{
    if (!IsAllowed(type))
        return;
    // The message goes in as an argument and not as the format, so braces inside it are not read
    // as placeholders.
    auto* args = kvapi::NewArray<srt::Object*>(1);
    (*args)[0] = MessageText(message);
    ILogSink::LogFormat(m_Handler, type, context, srt::StringNew(kLoggerMessageFormat), args);
}

void ScriptLogger::LogFormat(LogType type, KavelEngine::Object* context, srt::String* format,
                             srt::Array<srt::Object*>* args)
{
    if (IsAllowed(type))
        ILogSink::LogFormat(m_Handler, type, context, format, args);
}

void ScriptLogger::LogException(srt::Exception* exception, KavelEngine::Object* context)
{
    // Only the flag counts here, which agrees with IsAllowed letting Exception past any filter.
    if (m_IsEnabled)
        ILogSink::LogException(m_Handler, exception, context);
}

// ---- DebugLogHandler --------------------------------------------------------------------------

void DebugLogHandler::LogFormat(LogType type, KavelEngine::Object* context, srt::String* format,
                                srt::Array<srt::Object*>* args)
{
    Internal_Log(type, TextFormatter::Format(format, args), context);
}

void DebugLogHandler::LogException(srt::Exception* exception, KavelEngine::Object* context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, srt::String* msg, KavelEngine::Object* obj)
{
    // The signature text names the script types while the template names what crosses: the enum as
    // its 32-bit number, the objects as binding pointers. Both lists and the arguments must keep
    // the same order.
    KV_BINDING(void(int32_t, ScriptingObject*, ScriptingObject*),
               "KavelEngine.DebugLogHandler::Internal_Log(KavelEngine.LogType,System.String,KavelEngine.Object)")
    (static_cast<int32_t>(level), ToBinding(msg), ToBinding(obj));
}

void DebugLogHandler::Internal_LogException(srt::Exception* exception, KavelEngine::Object* obj)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.DebugLogHandler::Internal_LogException(System.Exception,KavelEngine.Object)")
    (ToBinding(exception), ToBinding(obj));
}

// ---- Debug ----------------------------------------------------------------------------------

void Debug::StaticInitializer()
{
    auto* handler = kvapi::NewObject<DebugLogHandler>();
    auto* logger = kvapi::NewObject<ScriptLogger>();
    handler->ctor();
    logger->ctor(handler);
    // Stored last, so the field does not name a logger that still lacks its handler.
    s_Logger = logger;
}

srt::Object* Debug::get_logger()
{
    // The field is null until StaticInitializer has run, so the log methods come through here
    // instead of reading it.
    kvapi::RunClassConstructor<Debug>();
    return s_Logger;
}

void Debug::Log(srt::Object* message)
{
    IScriptLogger::Log(get_logger(), LogType::Log, message);
}

void Debug::LogWarning(srt::Object* message)
{
    IScriptLogger::Log(get_logger(), LogType::Warning, message);
}

void Debug::LogWarning(srt::Object* message, KavelEngine::Object* context)
{
    IScriptLogger::Log(get_logger(), LogType::Warning, message, context);
}

void Debug::LogError(srt::Object* message)
{
    IScriptLogger::Log(get_logger(), LogType::Error, message);
}

void Debug::LogError(srt::Object* message, KavelEngine::Object* context)
{
    IScriptLogger::Log(get_logger(), LogType::Error, message, context);
}

void Debug::LogException(srt::Exception* exception)
{
    // A logger is itself an ILogSink, so the call reaches the logger's own LogException first and
    // its handler after that.
    ILogSink::LogException(get_logger(), exception, nullptr);
}

void Debug::LogException(srt::Exception* exception, KavelEngine::Object* context)
{
    ILogSink::LogException(get_logger(), exception, context);
}

void Debug::LogWarningFormat(KavelEngine::Object* context, srt::String* format, srt::Array<srt::Object*>* args)
{
    ILogSink::LogFormat(get_logger(), LogType::Warning, context, format, args);
}

bool Debug::get_isDebugBuild()
{
    return KV_BINDING(bool(), "KavelEngine.Debug::get_isDebugBuild()")();
}
} // namespace KavelEngine
