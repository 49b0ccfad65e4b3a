/*
 * Turns native errors into managed exceptions, and managed exceptions into text for the log. The
 * raisers format into a stack buffer, create the exception object and raise it, so control doesn't
 * come back to their caller. In the other direction, LogScriptingException has script code extract
 * message and trace, passes the trace through PostprocessStackTrace and writes one log entry.
 * ExtractLogStackTrace supplies traces for ordinary log messages and ends in the same
 * post-processing. Since that script code can throw too, failures are reported by simpler routes
 * than the one that failed, which keeps error reporting from looping.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

const char* const kScriptingExceptionFileText = "<file not available under the Kavel script runtime>";
// Matches no real path, so the script side strips nothing from traces.
const char* const kScriptingProjectFolderPlaceholder = "<project folder here>";
// 21 characters plus the terminating null make 22.
static_assert(sizeof("<project folder here>") == 22);

namespace
{
// Mode of the entries LogScriptingException writes. It has neither of the two bits below set:
// 0x20104 & 0x40000 and 0x20104 & 0x4000 are both 0.
constexpr int32_t kExceptionLogMode = 0x20104;
constexpr int32_t kNoStackTraceMode = 0x40000;
constexpr int32_t kNoFileLineMode = 0x4000;

// Shared by all threads; the first PostprocessStackTrace call flips it and makes the single
// attempt to send the folder.
std::atomic<bool> g_ProjectFolderSent{false};

// False when the extraction threw; that is logged instead and the record stays empty.
bool ExtractText(ScriptingExceptionPtr exception, ScriptingExceptionText& out);

// Falls back to System.Exception when the class is missing, so a raise never
// throws a null exception.
[[noreturn]] void RaiseNew(ScriptingImagePtr image, const char* nameSpace, const char* name, const char* message)
{
    ScriptingExceptionPtr exception = ScriptingExceptionNew(image, nameSpace, name, message);
    // The fallback keeps the message and gives up only the specific class.
    if (exception == nullptr)
        exception = ScriptingExceptionNew(ScriptingGetCorlib(), "System", "Exception", message);
    ScriptingRaiseException(exception);
}

// Formats into a message buffer of 5120 bytes; longer output is cut.
struct Message
{
    // 5119 characters plus the terminator. Being a plain array, it owns no heap memory that a
    // raise could leave behind.
    char text[kScriptingExceptionMessageMax + 1];
};

// Declares the named buffer in the enclosing scope, so use it once per scope, in a variadic
// function whose last named parameter is the one passed as format. The inner block ends the
// va_list before the caller raises, because nothing after the raise runs.
#define KAVEL_FORMAT_MESSAGE(message, format)                                                                          \
    Message message;                                                                                                   \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        std::vsnprintf(message.text, sizeof(message.text), format, args);                                              \
        va_end(args);                                                                                                  \
    }

// Defines one public raiser with a fixed core library class; the [[noreturn]] and printf checking
// come from the header's declarations.
#define KAVEL_CORLIB_RAISER(Function, NameSpace, Name)                                                                 \
    void Function(const char* format, ...)                                                                             \
    {                                                                                                                  \
        KAVEL_FORMAT_MESSAGE(message, format)                                                                          \
        RaiseNew(ScriptingGetCorlib(), NameSpace, Name, message.text);                                                 \
    }
} // namespace

void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, ...)
{
    // The text is complete before the class is looked up, so a class name that can't be resolved
    // still delivers it, as a System.Exception.
    KAVEL_FORMAT_MESSAGE(message, format)
    RaiseNew(ScriptingGetCorlib(), nameSpace, name, message.text);
}

KAVEL_CORLIB_RAISER(RaiseNullException, "System", "NullReferenceException")
KAVEL_CORLIB_RAISER(RaiseArgumentException, "System", "ArgumentException")
KAVEL_CORLIB_RAISER(RaiseInvalidOperationException, "System", "InvalidOperationException")
KAVEL_CORLIB_RAISER(RaiseInvalidCastException, "System", "InvalidCastException")
KAVEL_CORLIB_RAISER(RaiseSecurityException, "System.Security", "SecurityException")

void RaiseArgumentNullException(const char* paramName)
{
    // The name is handed over as it is, not as a format, so percent signs in it have no effect.
    ScriptingRaiseException(ScriptingArgumentNullExceptionNew(paramName));
}

void RaiseNullExceptionForObject(ScriptingObjectPtr)
{
    RaiseNew(ScriptingGetCorlib(), "System", "NullReferenceException", "");
}

void RaiseEngineException(const char* format, ...)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager the image is null, and RaiseNew falls back to the core library if no
    // exception can be created from it.
    ScriptingImagePtr image = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    KAVEL_FORMAT_MESSAGE(message, format)
    RaiseNew(image, "KavelEngine", "KavelException", message.text);
}

ScriptingObjectPtr RaiseIfNull(ScriptingObjectPtr reference)
{
    // Lets a caller check and use a reference in one expression; code after the call can rely on a
    // non-null result.
    if (reference == nullptr)
        RaiseNew(ScriptingGetCorlib(), "System", "NullReferenceException", "(null)");
    return reference;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix)
{
    ScriptingExceptionText text;
    if (!ExtractText(exception, text))
        return; // the failure has been reported instead
    // Must come before the entry is built: inserting can reallocate the string and would
    // invalidate a c_str() pointer taken earlier. The prefix goes into the message only, not into
    // the traces.
    if (prefix != nullptr)
        text.message.insert(0, prefix);
    const LogEntry entry{text.message.c_str(),
                         text.strippedStackTrace.c_str(),
                         text.stackTrace.c_str(),
                         0,
                         text.file.c_str(),
                         -1,
                         kExceptionLogMode,
                         instanceID,
                         0,
                         0};
    WriteLogEntry(entry);
}

void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionText& out)
{
    // The result is dropped: on failure `out` keeps whatever the caller had in it, so pass a fresh
    // record to get empty fields.
    ExtractText(exception, out);
}

namespace
{
bool ExtractText(ScriptingExceptionPtr exception, ScriptingExceptionText& out)
{
    ScriptingObjectPtr message = nullptr;
    ScriptingObjectPtr stackTrace = nullptr;
    if (ScriptingMethodPtr method =
            GetScriptingClassTable().method_StackTraceUtility_ExtractStringFromExceptionInternal)
    {
        // The exception is passed as the object itself, the other two by address, so that the
        // script method can write its two strings into the locals above.
        void* args[] = {exception, &message, &stackTrace};
        ScriptingExceptionPtr thrown = nullptr;
        ScriptingMethodInvoke(method, nullptr, args, &thrown, false);
        // Reported as a plain message with only the class name. Passing this second exception to
        // LogScriptingException would run the same extraction again and could recurse without end.
        if (thrown != nullptr)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '";
            text += ScriptingClassGetName(ScriptingObjectGetClass(thrown));
            text += "' was thrown while processing the stack trace)";
            LogMessage(text.c_str(), 0, "", 0, kLogModeError);
            return false;
        }
    }
    out.message = ScriptingStringToUTF8(message);
    out.stackTrace = ScriptingStringToUTF8(stackTrace);
    // PostprocessStackTrace leaves its output alone when it can't do its work, so a reused record
    // would otherwise keep the trace of an earlier exception.
    out.strippedStackTrace.clear();
    PostprocessStackTrace(out.stackTrace.c_str(), out.strippedStackTrace);
    out.errorNum = 0;
    out.file = kScriptingExceptionFileText;
    out.line = -1;
    return true;
}
} // namespace

void PostprocessStackTrace(const char* trace, std::string& out)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    // The flag is set before the call, not after it. If SetProjectFolder throws,
    // LogScriptingException comes back here through ExtractText and must find the flag set, or it
    // would send the folder again and recurse.
    if (!g_ProjectFolderSent.exchange(true))
    {
        if (ScriptingMethodPtr setFolder = table.method_StackTraceUtility_SetProjectFolder)
        {
            void* args[] = {ScriptingStringNew(kScriptingProjectFolderPlaceholder)};
            ScriptingExceptionPtr thrown = nullptr;
            ScriptingMethodInvoke(setFolder, nullptr, args, &thrown, false);
            if (thrown != nullptr)
                LogScriptingException(thrown, 0, nullptr);
        }
    }
    ScriptingMethodPtr postprocess = table.method_StackTraceUtility_PostprocessStacktrace;
    if (postprocess == nullptr)
        return;
    bool stripEngineInternals = true;
    // The string is an object and goes in directly; the bool is a value, so its address is passed
    // and it must outlive the call.
    void* args[] = {ScriptingStringNew(trace), &stripEngineInternals};
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(postprocess, nullptr, args, &thrown, false);
    // Goes to the console, because logging the exception would need this same post-processing
    // step. `out` is still unchanged here.
    if (thrown != nullptr)
    {
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToUTF8(result);
}

void ExtractLogStackTrace(const std::string&, std::string& strippedStackTrace, std::string& stackTrace, int32_t,
                          std::string& file, int32_t& line, int32_t mode, int32_t)
{
    // Each early return up to the invocation leaves the output strings as the caller passed them.
    if ((mode & kNoStackTraceMode) != 0)
        return;
    // Log messages can come from threads the script runtime doesn't know, and no managed code may
    // run on those.
    if (ScriptingThreadCurrent() == nullptr)
        return;
    ScriptingClassPtr utility = FindScriptingClass("KavelEngine.dll", "KavelEngine", "StackTraceUtility");
    if (utility == nullptr)
        return;
    ScriptingMethodPtr extract =
        ScriptingClassGetMethodByName(utility, "ExtractStackTrace", 0, kScriptingMethodNoParameters);
    if (extract == nullptr)
        return;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvokeNoArgs(extract, nullptr, &thrown);
    // This function serves the log, so its own failure is printed to the console instead of being
    // logged, which could lead back here.
    if (thrown != nullptr)
    {
        ConsolePrintf("Could not extract the script stack trace of a log message (Kavel script runtime)\n");
        return;
    }
    stackTrace = ScriptingStringToUTF8(result);
    if (stackTrace.empty())
        return;
    // The location is appended before post-processing, so the script side receives it as part of
    // the trace. Mode 0x20104, for example, lacks the 0x4000 bit and gets it.
    if ((mode & kNoFileLineMode) == 0)
    {
        const int size = std::snprintf(nullptr, 0, "%s\n[%s line %d]", stackTrace.c_str(), file.c_str(), line);
        std::string withLocation(static_cast<size_t>(size), '\0');
        std::snprintf(withLocation.data(), withLocation.size() + 1, "%s\n[%s line %d]", stackTrace.c_str(),
                      file.c_str(), line);
        stackTrace = std::move(withLocation);
    }
    PostprocessStackTrace(stackTrace.c_str(), strippedStackTrace);
}
