#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <string>

// Errors towards scripts and script exceptions towards the log. The raisers
// never return: the exception unwinds the calling script code. They may only
// be called from code that a script called.

// One managed exception as text.
struct ScriptingExceptionText
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int32_t errorNum = 0;
    std::string file;
    int32_t line = -1;
};

// Messages longer than this are cut.
constexpr int kScriptingExceptionMessageMax = 5119;

// A class of the core library.
[[noreturn]] void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* paramName);
// An empty NullReferenceException: the wrapper's engine object is gone.
[[noreturn]] void RaiseNullExceptionForObject(ScriptingObjectPtr wrapper);
// KavelEngine.KavelException of the engine's scripting assembly.
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raises NullReferenceException "(null)" for null; otherwise returns the reference.
ScriptingObjectPtr RaiseIfNull(ScriptingObjectPtr reference);

// Writes one exception entry (mode 0x20104) straight to the log's writer.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix);
void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionText& out);
// Leaves `out` unchanged when the script side can not post-process.
void PostprocessStackTrace(const char* trace, std::string& out);
// The log's script stack-trace provider; any thread.
void ExtractLogStackTrace(const std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                          int32_t errorNum, std::string& file, int32_t& line, int32_t mode, int32_t instanceID);

// The file text of exception entries and the project folder the script side receives.
extern const char* const kScriptingExceptionFileText;
extern const char* const kScriptingProjectFolderPlaceholder;
