#pragma once

#include <cstdarg>
#include <cstdint>

// Log types, derived from a message's mode flags.
enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Console kinds: which console printer writes a text.
enum ConsoleKind : int32_t
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};

enum StackTraceLogType : int32_t
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// Mode values the engine passes most.
enum LogMode : int32_t
{
    kLogModeError = 1,
    kLogModeAssert = 2,
    kLogModeLog = 4,
    kLogModeScriptingError = 17,
    kLogModeWarningWithLocation = 512,
    kLogModeOutOfMemory = 32785,
};

// One message on its way to the callbacks and the console. Borrows its texts.
struct LogEntry
{
    const char* message;
    const char* strippedStackTrace;
    const char* stackTrace;
    int32_t errorNum;
    const char* file;
    int32_t line;
    int32_t mode;
    int32_t instanceID;
    int32_t identifier;
    int64_t extra;
};

LogType LogTypeFromMode(int32_t mode);
ConsoleKind ConsoleKindFromMode(int32_t mode);

// The central log call. Never fails outward, never stops the process.
void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                int32_t instanceID = 0, int32_t identifier = 0, int64_t extra = 0);
void LogMessageWithStackTrace(const LogEntry& entry);
void WriteLogEntry(const LogEntry& entry);

// Console output. A hook that returns false keeps the text off standard output.
using ConsoleHook = bool (*)(ConsoleKind kind, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
void ConsoleVPrintf(ConsoleKind kind, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Per log type stack-trace setting (six entries; the sixth is stored only).
void SetAllStackTraceLogTypes(StackTraceLogType value);
void SetStackTraceLogType(int index, StackTraceLogType value);
StackTraceLogType GetStackTraceLogType(int index);
