/*
 * Carries a log call through three steps: LogMessage packs its arguments into a LogEntry,
 * LogMessageWithStackTrace fills in traces according to the setting for the entry's type, and
 * WriteLogEntry runs the callbacks and then prints. A per-thread flag makes the last two steps
 * drop a log that is made during delivery. LogMessageOnce filters repeats through a mutex-guarded
 * set before it joins the same path. Console text, from log entries and direct printers alike,
 * ends in ConsoleVPrintf, where an installed hook sees it before standard output. Trace settings,
 * hook and provider are atomics, so they can change while other threads log.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{
constexpr int kStackTraceTableSize = 6;
constexpr int32_t kDefaultLongLineLength = 1023;

// Indexed by LogType, so by default only kLogTypeLog, entry 3, gets no trace. Relaxed access is
// enough because each entry stands alone and publishes no other data.
std::atomic<StackTraceLogType> g_StackTraceTable[kStackTraceTableSize] = {
    kStackTraceScriptOnly, kStackTraceScriptOnly, kStackTraceScriptOnly,
    kStackTraceNone,       kStackTraceScriptOnly, kStackTraceScriptOnly,
};

// Installed and removed while other threads log.
std::atomic<ConsoleHook> g_ConsoleHook{nullptr};
std::atomic<ScriptStackTraceProvider> g_ScriptStackTraceProvider{nullptr};

// Set while this thread delivers a message (provider, callbacks, console): a
// log from inside them on the same thread is dropped instead of recursing.
thread_local bool t_InLogDelivery = false;

// Does not nest: the destructor sets the flag to false rather than to its earlier value. Both
// users therefore test the flag and return before they create a guard.
class ReentryGuard
{
public:
    ReentryGuard() { t_InLogDelivery = true; }
    ~ReentryGuard() { t_InLogDelivery = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
};

constexpr const char* kFullStackTraceText = "Stacktrace is not supported on this platform.";

// The log-once set: keys ordered by instance id, then mode, then the bytes of the text.
struct LogOnceKey
{
    // An owned copy, since the key outlives the string passed to LogMessageOnce.
    std::string text;
    int32_t mode;
    int32_t instanceID;
};

struct LogOnceKeyLess
{
    // The integers come first, so the texts are compared only when instance id and mode both
    // match. Two keys count as duplicates when neither sorts before the other, that is, when all
    // three fields are equal.
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.text < b.text;
    }
};

// Render and job threads log once as well as the main thread: the set is only
// touched under this lock, and the holder's pointer is read under it too.
Mutex& LogOnceMutex()
{
    // Constructed on the first call, so a caller that runs during static initialization still
    // finds a ready mutex.
    static Mutex mutex;
    return mutex;
}

struct LogMessages
{
    ~LogMessages()
    {
        // Waits for a thread that read the pointer before clean-up took it away.
        Mutex::AutoLock lock(LogOnceMutex());
        keys.clear();
    }
    std::set<LogOnceKey, LogOnceKeyLess, LabeledAllocator<LogOnceKey>> keys{LogOnceKeyLess(),
                                                                            LabeledAllocator<LogOnceKey>(kMemUtility)};
};

RuntimeStatic<LogMessages> g_LogMessages(kMemUtility, 16, "LogMessages", "", kRuntimeStaticCreateOnInitialize, 0);

// The attribute needs a declaration of its own because GCC rejects it on a definition. The 0 means
// that the arguments arrive as a va_list and only the format string can be checked.
void ConsolePrintfKind(ConsoleKind kind, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void ConsolePrintfKind(ConsoleKind kind, const char* format, va_list args)
{
    ConsoleVPrintf(kind, format, args);
}

void ConsolePrintfOfKind(ConsoleKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintfOfKind(ConsoleKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(kind, format, args);
    va_end(args);
}
} // namespace

// The first matching mask wins, so the order ranks the types when several bits are set.
// kLogModeScriptingError (0x11) meets 0x102951 and is an error, kLogModeWarningWithLocation
// (0x200) gets as far as 0x1280 and is a warning, and kLogModeLog (4) matches no mask.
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

// Ranks the bits differently from LogTypeFromMode and falls back to error, so the two results can
// differ: mode 3 has the type error, but its bit 2 meets 0x200002 here and selects the assert
// kind.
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
    // An index outside the table reads as no trace, and the setter ignores it.
    if (index < 0 || index >= kStackTraceTableSize)
        return kStackTraceNone;
    return g_StackTraceTable[index].load(std::memory_order_relaxed);
}

void SetScriptStackTraceProvider(ScriptStackTraceProvider provider)
{
    // Pairs with the acquire load in LogMessageWithStackTrace: a thread that sees the new pointer
    // also sees everything written before it was installed.
    g_ScriptStackTraceProvider.store(provider, std::memory_order_release);
}

void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode, int32_t instanceID,
                int32_t identifier, int64_t extra)
{
    LogEntry entry{
        message ? message : "", "", "", errorNum, file ? file : "", line, mode, instanceID, identifier, extra};
    LogMessageWithStackTrace(entry);
}

void LogMessageWithStackTrace(const LogEntry& original)
{
    // A log from inside the provider or a callback would ask the provider again.
    if (t_InLogDelivery)
        return;

    LogEntry entry = original;
    // These strings own what the provider returns while entry merely points into them, so they are
    // declared outside the switch and live until WriteLogEntry has returned.
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string file;
    entry.strippedStackTrace = "";
    entry.stackTrace = "";
    switch (GetStackTraceLogType(LogTypeFromMode(entry.mode)))
    {
    case kStackTraceFull:
        entry.strippedStackTrace = kFullStackTraceText;
        entry.stackTrace = kFullStackTraceText;
        break;
    case kStackTraceScriptOnly:
        if (ScriptStackTraceProvider provider = g_ScriptStackTraceProvider.load(std::memory_order_acquire))
        {
            // Must end with this block. If the flag were still set at the WriteLogEntry call
            // below, that function would drop the message.
            ReentryGuard guard;
            file = entry.file ? entry.file : "";
            // The line is passed by reference into the local copy, so a change by the provider
            // reaches the output but not the caller's entry.
            provider(std::string(entry.message ? entry.message : ""), strippedStackTrace, stackTrace, entry.errorNum,
                     file, entry.line, entry.mode, entry.instanceID);
            // Taken only after the provider has returned, because assigning to a string can move
            // its buffer.
            entry.file = file.c_str();
            entry.strippedStackTrace = strippedStackTrace.c_str();
            entry.stackTrace = stackTrace.c_str();
        }
        break;
    default:
        break;
    }
    WriteLogEntry(entry);
}

void WriteLogEntry(const LogEntry& entry)
{
    if (t_InLogDelivery)
        return;
    ReentryGuard guard;

    const char* message = entry.message ? entry.message : "";
    const char* stackTrace = entry.stackTrace ? entry.stackTrace : "";
    const char* file = entry.file ? entry.file : "";
    const LogType type = LogTypeFromMode(entry.mode);

    auto& callbacks = GlobalCallbacks::Get().logMessage;
    // The two strings are built only when somebody listens. Callbacks receive the stripped trace,
    // whereas the console text below uses the other one.
    if (!callbacks.IsEmpty())
    {
        const std::string messageText(message);
        const std::string strippedText(entry.strippedStackTrace ? entry.strippedStackTrace : "");
        callbacks.Invoke(messageText, strippedText, type, IsMainThread());
    }

    const ConsoleKind kind = ConsoleKindFromMode(entry.mode);
    // Bits 0x100 and 0x200 force the long form with file and line even when traces are off for the
    // type.
    if (GetStackTraceLogType(type) != kStackTraceNone || (entry.mode & 0x300) != 0)
    {
        // The longest prefix, "Error: -2147483648 ", takes 20 bytes with its terminator. Error
        // number 0 leaves it empty.
        char prefix[32] = "";
        if (entry.errorNum != 0)
            std::snprintf(prefix, sizeof(prefix), "Error: %i ", entry.errorNum);
        // The text is message, line feed, trace, so it always holds a line feed
        // and takes the separators "\n" and "\n\n".
        ConsolePrintfOfKind(kind, "%s\n%s %s(%sFilename: %s Line: %i)%s", message, stackTrace, "\n", prefix, file,
                            entry.line, "\n\n");
    }
    else
    {
        ConsolePrintfOfKind(kind, "%s\n", message);
    }
}

void LogMessageOnce(const std::string& message, int32_t mode, int32_t instanceID)
{
    {
        // The key goes in before the message is delivered, so of several threads with the same key
        // just one gets past this block. The lock is released before LogMessage, because a
        // callback that logs once would otherwise take it again on the same thread.
        Mutex::AutoLock lock(LogOnceMutex());
        if (LogMessages* logMessages = g_LogMessages.Get())
        {
            if (!logMessages->keys.insert(LogOnceKey{message, mode, instanceID}).second)
                return;
        }
    }
    LogMessage(message.c_str(), 0, "", 0, mode, instanceID, 0, 0);
}

void ClearLogMessageOnceSet()
{
    Mutex::AutoLock lock(LogOnceMutex());
    if (LogMessages* logMessages = g_LogMessages.Get())
        logMessages->keys.clear();
}

void SetConsoleHook(ConsoleHook hook)
{
    g_ConsoleHook.store(hook, std::memory_order_release);
}

void ConsoleVPrintf(ConsoleKind kind, const char* format, va_list args)
{
    // Loaded once into a local, so a concurrent removal cannot turn the pointer null between the
    // test and the call.
    if (ConsoleHook hook = g_ConsoleHook.load(std::memory_order_acquire))
    {
        // A hook that reads the arguments uses up its va_list. The copy keeps args intact for
        // vfprintf below.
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

#define KAVEL_DEFINE_CONSOLE_PRINTER(name, kind)                                                                       \
    void name(const char* format, ...)                                                                                 \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        ConsolePrintfKind(kind, format, args);                                                                         \
        va_end(args);                                                                                                  \
    }
KAVEL_DEFINE_CONSOLE_PRINTER(ConsoleLogPrintf, kConsoleLog)
KAVEL_DEFINE_CONSOLE_PRINTER(ConsoleWarningPrintf, kConsoleWarning)
KAVEL_DEFINE_CONSOLE_PRINTER(ConsoleAssertPrintf, kConsoleAssert)
KAVEL_DEFINE_CONSOLE_PRINTER(ConsoleErrorPrintf, kConsoleError)
#undef KAVEL_DEFINE_CONSOLE_PRINTER

void PrintLongConsoleText(const char* text, int32_t maxLineLength)
{
    if (text == nullptr)
        return;
    // Only -1 and positive lengths are meaningful; a zero piece would never advance.
    const size_t maxLength = static_cast<size_t>(maxLineLength < 1 ? kDefaultLongLineLength : maxLineLength);
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };

    const char* p = text;
    while (isBreak(*p))
        ++p;
    std::string piece;
    while (*p != '\0')
    {
        // With a maximum of 3, "ab\r\n\ncdefg" prints as "ab", "cde" and "fg": the run of breaks
        // after "ab" is skipped as one, and "cde" is cut by length.
        size_t length = 0;
        while (length < maxLength && p[length] != '\0' && !isBreak(p[length]))
            ++length;
        piece.assign(p, length);
        // Passed as an argument, not as the format, so percent signs in the text print unchanged.
        ConsolePrintf("%s\n", piece.c_str());
        p += length;
        // A piece cut at the maximum continues right after itself.
        if (length < maxLength && isBreak(*p))
        {
            while (isBreak(*p))
                ++p;
        }
    }
}
