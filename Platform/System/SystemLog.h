#pragma once

#include <cstdarg>
#include <string>

namespace sys
{
// The system log. Lines go to standard error until a sink is set.
using SystemLogSink = void (*)(const std::string& line);
void SetSystemLogSink(SystemLogSink sink);
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SystemLogV(const char* format, va_list args);

// Reports a programming error and carries on, as the platform's assertion
// handler does for the checks that use it. The report goes to the handler
// when one is set, else to the system log.
using AssertionHandler = void (*)(const std::string& message);
void SetAssertionHandler(AssertionHandler handler);
void ReportAssertionFailure(const std::string& message);
} // namespace sys

#include <vector>

namespace sys
{
// An exception of the platform's own kind, with what its handler reports.
struct PlatformException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};
using UncaughtExceptionHandler = void (*)(const PlatformException& exception);
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);
UncaughtExceptionHandler GetUncaughtExceptionHandler();
// Hands an exception nobody caught to the installed handler, then aborts.
[[noreturn]] void RaiseUncaughtException(const PlatformException& exception);
} // namespace sys
