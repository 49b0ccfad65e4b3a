/*
 * Log lines, assertion failures and uncaught exceptions each leave through a replaceable hook,
 * with a fallback when none is set. Each hook is an atomic function pointer loaded once per use,
 * so a change on another thread cannot turn it null between the test and the call.
 */
#include "Platform/System/SystemLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sys
{
namespace
{
std::atomic<SystemLogSink> g_Sink{nullptr};
std::atomic<AssertionHandler> g_AssertionHandler{nullptr};
} // namespace

void SetSystemLogSink(SystemLogSink sink)
{
    g_Sink = sink;
}

void SystemLogV(const char* format, va_list args)
{
    // The measuring pass uses up the list it is given, so it runs on a copy and args stays fresh
    // for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is for the terminating null; a negative length, a format error, leaves the
    // line empty.
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    if (SystemLogSink sink = g_Sink.load())
    {
        sink(line);
        return;
    }
    // Like the platform's log: the process id ahead of the text, one line each.
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fprintf(stderr, "kavel[%d] %s", static_cast<int>(::getpid()), line.c_str());
}

void SystemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SystemLogV(format, args);
    va_end(args);
}

void SetAssertionHandler(AssertionHandler handler)
{
    g_AssertionHandler = handler;
}

void ReportAssertionFailure(const std::string& message)
{
    if (AssertionHandler handler = g_AssertionHandler.load())
        handler(message);
    else
        SystemLog("*** Assertion failure: %s", message.c_str());
}
} // namespace sys

namespace sys
{
namespace
{
std::atomic<UncaughtExceptionHandler> g_UncaughtHandler{nullptr};
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_UncaughtHandler = handler;
}

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return g_UncaughtHandler.load();
}

void RaiseUncaughtException(const PlatformException& exception)
{
    if (UncaughtExceptionHandler handler = g_UncaughtHandler.load())
        handler(exception);
    // Reached also when the handler returns, as [[noreturn]] demands.
    std::abort();
}
} // namespace sys
