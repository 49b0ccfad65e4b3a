/*
 * Describes the logging, stack-trace and unhandled-exception types to the script runtime.
 * RegisterLoggingTypes adds the types to an image, and the RegisterClass functions list their
 * interfaces, fields and methods under the names scripts know. The records have to agree with the
 * C++ declarations, above all for the interfaces, where Debug.cpp picks entries by their position.
 */
#include "ScriptAPI/Diagnostics/LoggingRegistration.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Diagnostics/StackTraceUtility.h"
#include "ScriptAPI/Diagnostics/UnhandledExceptionHandler.h"

namespace KavelEngine
{
namespace
{
using LoggingRegFormatSignature = void(LogType, KavelEngine::Object*, srt::String*, srt::Array<srt::Object*>*);
using LoggingRegExceptionSignature = void(srt::Exception*, KavelEngine::Object*);
} // namespace

void ILogSink::RegisterClass(srt::ClassBuilder<ILogSink>& c)
{
    // Names and signatures repeat the KV_INTERFACE_METHOD lines in the header, without the
    // receiver; change both together.
    c.abstract_method<LoggingRegFormatSignature>("LogFormat");
    c.abstract_method<LoggingRegExceptionSignature>("LogException");
}

// The two Log entries keep this order: dispatch finds them by place.
void IScriptLogger::RegisterClass(srt::ClassBuilder<IScriptLogger>& c)
{
    // Makes every logger a sink as well, which is what lets Debug send LogFormat and LogException
    // to its logger through ILogSink.
    c.implements<ILogSink>();
    // This is entry 0 and the overload with a context is entry 1, matching the two index constants
    // in Debug.cpp. An entry added before them or a swap would make the unchecked cast there call
    // a method with the wrong parameters.
    c.abstract_method<void(LogType, srt::Object*)>("Log");
    c.abstract_method<void(LogType, srt::Object*, KavelEngine::Object*)>("Log");
}

void ScriptLogger::RegisterClass(srt::ClassBuilder<ScriptLogger>& c)
{
    // Since IScriptLogger brings in ILogSink, this class has to supply four interface methods:
    // both Log overloads, LogFormat and LogException.
    c.implements<IScriptLogger>();
    c.field<&ScriptLogger::m_Handler>("m_Handler", srt::Private);
    c.field<&ScriptLogger::m_IsEnabled>("m_IsEnabled", srt::Private);
    c.field<&ScriptLogger::m_FilterType>("m_FilterType", srt::Private);
    c.constructor<&ScriptLogger::ctor>();
    c.method<&ScriptLogger::get_handler>("get_handler");
    c.method<&ScriptLogger::set_handler>("set_handler");
    c.method<&ScriptLogger::get_enabled>("get_enabled");
    c.method<&ScriptLogger::set_enabled>("set_enabled");
    c.method<&ScriptLogger::get_filterType>("get_filterType");
    c.method<&ScriptLogger::set_filterType>("set_filterType");
    c.method<&ScriptLogger::IsAllowed>("IsAllowed");
    c.method<&ScriptLogger::MessageText>("MessageText", srt::Private);
    // The cast picks one overload, as the bare name would be ambiguous. Both are registered as
    // "Log", so only their parameters tell them apart.
    c.method<static_cast<void (ScriptLogger::*)(LogType, srt::Object*)>(&ScriptLogger::Log)>("Log");
    c.method<static_cast<void (ScriptLogger::*)(LogType, srt::Object*, KavelEngine::Object*)>(&ScriptLogger::Log)>(
        "Log");
    c.method<&ScriptLogger::LogFormat>("LogFormat");
    c.method<&ScriptLogger::LogException>("LogException");
}

void DebugLogHandler::RegisterClass(srt::ClassBuilder<DebugLogHandler>& c)
{
    // A sink only, not a logger: it has no filter and writes whatever reaches it.
    c.implements<ILogSink>();
    c.constructor<&DebugLogHandler::ctor>();
    c.method<&DebugLogHandler::LogFormat>("LogFormat");
    c.method<&DebugLogHandler::LogException>("LogException");
    c.method<&DebugLogHandler::Internal_Log>("Internal_Log", srt::Private);
    c.method<&DebugLogHandler::Internal_LogException>("Internal_LogException", srt::Private);
}

void Debug::RegisterClass(srt::ClassBuilder<Debug>& c)
{
    using MessageOnly = void (*)(srt::Object*);
    using MessageAndContext = void (*)(srt::Object*, KavelEngine::Object*);
    // Abstract and sealed together mark a static class in .NET metadata: it can be neither created
    // nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&Debug::s_Logger>("s_Logger", srt::Private);
    c.method<&Debug::get_logger>("get_logger");
    c.method<&Debug::Log>("Log");
    c.method<static_cast<MessageOnly>(&Debug::LogWarning)>("LogWarning");
    c.method<static_cast<MessageAndContext>(&Debug::LogWarning)>("LogWarning");
    c.method<static_cast<MessageOnly>(&Debug::LogError)>("LogError");
    c.method<static_cast<MessageAndContext>(&Debug::LogError)>("LogError");
    // The cast is spelled out because the first parameter is an Exception, which the two aliases
    // above do not fit.
    c.method<static_cast<void (*)(srt::Exception*)>(&Debug::LogException)>("LogException");
    c.method<static_cast<void (*)(srt::Exception*, KavelEngine::Object*)>(&Debug::LogException)>("LogException");
    c.method<&Debug::LogWarningFormat>("LogWarningFormat");
    c.method<&Debug::get_isDebugBuild>("get_isDebugBuild");
}

void StackTraceUtility::RegisterClass(srt::ClassBuilder<StackTraceUtility>& c)
{
    // FormatStackTrace gets no entry in this list, as it takes a span of native frame records and
    // serves C++ callers.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&StackTraceUtility::s_ProjectFolder>("s_ProjectFolder", srt::Private);
    c.method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    c.method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.method<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine", srt::Private);
}

void UnhandledExceptionHandler::RegisterClass(srt::ClassBuilder<UnhandledExceptionHandler>& c)
{
    // A static class whose listed methods are all private, so it offers scripts no public call.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", srt::Private);
    c.method<&UnhandledExceptionHandler::OnUnhandledException>("OnUnhandledException", srt::Private);
    c.method<&UnhandledExceptionHandler::LogExceptionChain>("LogExceptionChain", srt::Private);
    c.method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>("NativeUnhandledExceptionHandler",
                                                                          srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterLoggingTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // The names are written out here but the numbers come from the C++ enum, so a new log type
    // needs a line here as well as one in the header.
    image.add_enum<LogType>("KavelEngine", "LogType",
                            [](srt::EnumBuilder<LogType>& e)
                            {
                                e.value("Error", LogType::Error);
                                e.value("Assert", LogType::Assert);
                                e.value("Warning", LogType::Warning);
                                e.value("Log", LogType::Log);
                                e.value("Exception", LogType::Exception);
                            });
    // Interfaces come before the types that name them: ILogSink, then IScriptLogger, then the
    // classes that implement them. Keep that order when adding a type.
    image.add<ILogSink>("KavelEngine", "ILogSink");
    image.add<IScriptLogger>("KavelEngine", "IScriptLogger");
    image.add<ScriptLogger>("KavelEngine", "ScriptLogger");
    image.add<DebugLogHandler>("KavelEngine", "DebugLogHandler");
    image.add<Debug>("KavelEngine", "Debug");
    image.add<StackTraceUtility>("KavelEngine", "StackTraceUtility");
    image.add<UnhandledExceptionHandler>("KavelEngine", "UnhandledExceptionHandler");
}
} // namespace kvapi
