#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>

namespace KavelEngine
{
struct Object;

// Shared with the engine's log: the values are the engine's log types.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// Receives what a logger lets through.
struct ILogSink : srt::Interface
{
    KV_CLASS(ILogSink);
    KV_INTERFACE_METHOD(LogFormat, void(LogType, KavelEngine::Object*, srt::String*, srt::Array<srt::Object*>*));
    KV_INTERFACE_METHOD(LogException, void(srt::Exception*, KavelEngine::Object*));
};

// A filtering logger. Its two Log overloads share one name, so they are
// dispatched by their place in the interface.
struct IScriptLogger : srt::Interface
{
    KV_CLASS(IScriptLogger);
    static void Log(srt::Object* self, LogType type, srt::Object* message);
    static void Log(srt::Object* self, LogType type, srt::Object* message, KavelEngine::Object* context);
};

// Lets through what the enabled flag and the filter allow and hands it to
// the handler. Exceptions pass whatever the filter.
struct ScriptLogger : srt::Object
{
    KV_CLASS(ScriptLogger);

    srt::Object* m_Handler; // ILogSink
    bool m_IsEnabled;
    LogType m_FilterType;

    void ctor(srt::Object* handler);
    srt::Object* get_handler() { return m_Handler; }
    void set_handler(srt::Object* value) { m_Handler = value; }
    bool get_enabled() { return m_IsEnabled; }
    void set_enabled(bool value) { m_IsEnabled = value; }
    LogType get_filterType() { return m_FilterType; }
    void set_filterType(LogType value) { m_FilterType = value; }

    bool IsAllowed(LogType type);
    static srt::String* MessageText(srt::Object* message);
    void Log(LogType type, srt::Object* message);
    void Log(LogType type, srt::Object* message, KavelEngine::Object* context);
    void LogFormat(LogType type, KavelEngine::Object* context, srt::String* format, srt::Array<srt::Object*>* args);
    void LogException(srt::Exception* exception, KavelEngine::Object* context);
};

// The default handler: formats the text and hands it to the engine's log.
struct DebugLogHandler : srt::Object
{
    KV_CLASS(DebugLogHandler);

    void ctor() {}
    void LogFormat(LogType type, KavelEngine::Object* context, srt::String* format, srt::Array<srt::Object*>* args);
    void LogException(srt::Exception* exception, KavelEngine::Object* context);

    // Bindings.
    static void Internal_Log(LogType level, srt::String* msg, KavelEngine::Object* obj);
    static void Internal_LogException(srt::Exception* exception, KavelEngine::Object* obj);
};

// Script logging. Callable from any thread; the logger is made on first use
// and lives for the whole run.
struct Debug : srt::Object
{
    KV_CLASS(Debug);

    static inline srt::Object* s_Logger = nullptr; // IScriptLogger
    static void StaticInitializer();

    static srt::Object* get_logger();
    static void Log(srt::Object* message);
    static void LogWarning(srt::Object* message);
    static void LogWarning(srt::Object* message, KavelEngine::Object* context);
    static void LogError(srt::Object* message);
    static void LogError(srt::Object* message, KavelEngine::Object* context);
    static void LogException(srt::Exception* exception);
    static void LogException(srt::Exception* exception, KavelEngine::Object* context);
    static void LogWarningFormat(KavelEngine::Object* context, srt::String* format, srt::Array<srt::Object*>* args);
    static bool get_isDebugBuild();
};
} // namespace KavelEngine
