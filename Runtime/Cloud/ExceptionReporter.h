#pragma once

// Reports script exceptions to the crash-reporting service: each distinct
// exception is posted once, at once, as a small JSON report; repeats are
// counted and posted as a repeat count at the next flush.

#include "Runtime/Cloud/CrashReportRecord.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace KavelEngine::CloudWebService
{
class ExceptionReporter
{
public:
    static constexpr size_t kMessageKeyLength = 255;
    static constexpr size_t kStackTraceKeyLength = 4096;
    static constexpr size_t kMaxMessageLength = 255;
    static constexpr size_t kMaxStackTraceLength = 65535;
    static constexpr int32_t kMaxRepeats = 10000;
    static constexpr size_t kMaxDistinctExceptions = 101;

    ExceptionReporter(const std::string& eventUrl, const std::string& projectId);
    ~ExceptionReporter();
    ExceptionReporter(const ExceptionReporter&) = delete;
    ExceptionReporter& operator=(const ExceptionReporter&) = delete;

    // Any thread.
    void OnLogMessage(const std::string& message, const std::string& stackTrace, LogType type);
    // Posts the repeat counts and empties the table; the number of reports posted.
    int32_t Flush();
    void Shutdown();

    bool IsEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    const std::string& GetUrl() const { return m_Url; }
    size_t GetEntryCount();

    // The two SpookyHash halves the table is keyed by.
    static std::pair<uint64_t, uint64_t> MakeKey(const std::string& message, const std::string& stackTrace);

private:
    struct Entry
    {
        CrashReportRecord record;
        int32_t repeats = 0;
    };
    void Post(const CrashReportRecord& record);

    std::atomic<bool> m_Enabled{true};
    std::string m_Url;
    std::string m_ProjectId;
    Mutex m_Mutex;
    std::map<std::pair<uint64_t, uint64_t>, Entry> m_Table;
};

// The longest prefix of text within maxBytes that ends on a whole UTF-8
// sequence, so a cut text stays valid JSON.
std::string CutAtWholeUtf8Sequence(const std::string& text, size_t maxBytes);

// The process's reporter, reached by the log from any thread. Installing
// registers the log and quit trampolines once; both run under the read side
// of one lock, and installing or removing a reporter takes its write side,
// so no thread can be inside a reporter that is being destroyed.
void InstallExceptionReporter(ExceptionReporter* reporter);
// Returns the reporter that was installed (now unreachable), or null.
ExceptionReporter* RemoveExceptionReporter();
ExceptionReporter* GetInstalledExceptionReporter();
} // namespace KavelEngine::CloudWebService
