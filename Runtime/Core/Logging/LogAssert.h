#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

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
    // An error carrying the extra bit 0x8000: out of memory, a corrupted
    // file, a class id registered twice.
    kLogModeSevereError = 0x8011,
    kLogModeOutOfMemory = kLogModeSevereError,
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

// Logs the text only the first time the same text, mode and context id come
// together. Before the runtime-static initialization pass (and after clean-up)
// it logs every time.
void LogMessageOnce(const std::string& message, int32_t mode, int32_t instanceID = 0);
void ClearLogMessageOnceSet();

// Console output. A hook that returns false keeps the text off standard output.
using ConsoleHook = bool (*)(ConsoleKind kind, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
void ConsoleVPrintf(ConsoleKind kind, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// Plain text (console kind 5); no line break is added.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The printers of the four message kinds.
void ConsoleLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleWarningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleAssertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text line by line, each piece at most maxLineLength characters
// (-1 selects 1023; any other value below 1 is treated the same way).
void PrintLongConsoleText(const char* text, int32_t maxLineLength = -1);

// Supplies the script stack trace of a message. Receives copies of the message
// and file, fills both traces and may change the file and line.
using ScriptStackTraceProvider = void (*)(const std::string& message, std::string& strippedStackTrace,
                                          std::string& stackTrace, int32_t errorNum, std::string& file, int32_t& line,
                                          int32_t mode, int32_t instanceID);
void SetScriptStackTraceProvider(ScriptStackTraceProvider provider);

// Per log type stack-trace setting (six entries; the sixth is stored only).
void SetAllStackTraceLogTypes(StackTraceLogType value);
void SetStackTraceLogType(int index, StackTraceLogType value);
StackTraceLogType GetStackTraceLogType(int index);
