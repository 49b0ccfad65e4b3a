#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kStackTraceTableSize = 6;

std::atomic<StackTraceLogType> g_StackTraceTable[kStackTraceTableSize] = {
    kStackTraceScriptOnly, kStackTraceScriptOnly, kStackTraceScriptOnly,
    kStackTraceNone,       kStackTraceScriptOnly, kStackTraceScriptOnly,
};

std::atomic<ConsoleHook> g_ConsoleHook{nullptr};

// Set while this thread is inside WriteLogEntry: a log from a callback or
// hook on the same thread is dropped instead of recursing.
thread_local bool t_InWriteLogEntry = false;

constexpr const char* kFullStackTraceText = "Stacktrace is not supported on this platform.";

void ConsolePrintfKind(ConsoleKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintfKind(ConsoleKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(kind, format, args);
    va_end(args);
}
}

LogType LogTypeFromMode(int32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

ConsoleKind ConsoleKindFromMode(int32_t mode)
{
    if (mode & 0x404)
        return kConsoleLog;
    if (mode & 0x280)
        return kConsoleWarning;
    if (mode & 0x200002)
        return kConsoleAssert;
    return kConsoleError;
}

void SetAllStackTraceLogTypes(StackTraceLogType value)
{
    for (auto& entry : g_StackTraceTable)
        entry.store(value, std::memory_order_relaxed);
}

void SetStackTraceLogType(int index, StackTraceLogType value)
{
    if (index >= 0 && index < kStackTraceTableSize)
        g_StackTraceTable[index].store(value, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(int index)
{
    if (index < 0 || index >= kStackTraceTableSize)
        return kStackTraceNone;
    return g_StackTraceTable[index].load(std::memory_order_relaxed);
}

void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                int32_t instanceID, int32_t identifier, int64_t extra)
{
    LogEntry entry{message ? message : "", "", "", errorNum, file ? file : "", line, mode, instanceID,
                   identifier, extra};
    LogMessageWithStackTrace(entry);
}

void LogMessageWithStackTrace(const LogEntry& original)
{
    LogEntry entry = original;
    switch (GetStackTraceLogType(LogTypeFromMode(entry.mode)))
    {
    case kStackTraceFull:
        entry.strippedStackTrace = kFullStackTraceText;
        entry.stackTrace = kFullStackTraceText;
        break;
    default:
        // "None", and "ScriptOnly" without a script stack-trace provider.
        entry.strippedStackTrace = "";
        entry.stackTrace = "";
        break;
    }
    WriteLogEntry(entry);
}

void WriteLogEntry(const LogEntry& entry)
{
    if (t_InWriteLogEntry)
        return;
    t_InWriteLogEntry = true;

    const LogType type = LogTypeFromMode(entry.mode);
    const ConsoleKind kind = ConsoleKindFromMode(entry.mode);
    if (GetStackTraceLogType(type) != kStackTraceNone || (entry.mode & 0x300) != 0)
    {
        char prefix[32] = "";
        if (entry.errorNum != 0)
            std::snprintf(prefix, sizeof(prefix), "Error: %i ", entry.errorNum);
        // The text is message, line feed, trace: it always holds a line feed.
        ConsolePrintfKind(kind, "%s\n%s %s(%sFilename: %s Line: %i)%s", entry.message, entry.stackTrace, "\n", prefix,
                          entry.file, entry.line, "\n\n");
    }
    else
    {
        ConsolePrintfKind(kind, "%s\n", entry.message);
    }

    t_InWriteLogEntry = false;
}

void SetConsoleHook(ConsoleHook hook)
{
    g_ConsoleHook.store(hook, std::memory_order_release);
}

void ConsoleVPrintf(ConsoleKind kind, const char* format, va_list args)
{
    if (ConsoleHook hook = g_ConsoleHook.load(std::memory_order_acquire))
    {
        va_list copy;
        va_copy(copy, args);
        const bool passOn = hook(kind, format, copy);
        va_end(copy);
        if (!passOn)
            return;
    }
    static FILE* const out = stdout;
    if (out == nullptr)
        return;
    std::vfprintf(out, format, args);
    std::fflush(out);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(kConsolePlain, format, args);
    va_end(args);
}
