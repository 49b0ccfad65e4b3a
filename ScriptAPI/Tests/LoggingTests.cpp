/*
 * Checks the script logging path against the fake engine log: calls on Debug or a ScriptLogger
 * pass the enabled flag and filter, then a handler, and end in the bindings that record entries.
 * Tests drain those entries with LogFakeTake and compare type, text and context. The entry list is
 * global, so the fixture empties it before a test begins. Tests that change filter or enabled
 * state build their own logger with NewLogger; the one that touches Debug's logger puts its
 * handler back.
 */
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Diagnostics/UnhandledExceptionHandler.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using KavelEngine::Debug;
using KavelEngine::DebugLogHandler;
using KavelEngine::LogType;
using KavelEngine::ScriptLogger;
using KavelEngine::UnhandledExceptionHandler;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
using namespace log_fake;

srt::Exception* LogNewException(const char* name, const char* message, srt::Exception* inner = nullptr)
{
    auto* e = static_cast<srt::Exception*>(srt::ExceptionNew(nullptr, "System", name, message));
    // The chain is linked by writing the field directly, so nested calls build one: the
    // unhandled-exception test passes a second LogNewException result as inner.
    e->_innerException = inner;
    return e;
}

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without the
        // runtime.
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        RegisterLogFakes();
        // Drops whatever an earlier test left behind; the exact entry counts checked below rely on
        // an empty list.
        LogFakeTake();
    }

    // ObjectNew is followed by an explicit ctor call for both objects, and the handler must be
    // constructed before the logger receives it. A fresh logger keeps one row's filter and flag
    // from affecting the next.
    static ScriptLogger* NewLogger()
    {
        auto* handler = static_cast<DebugLogHandler*>(srt::ObjectNew(srt::ClassOf<DebugLogHandler>()));
        handler->ctor();
        auto* logger = static_cast<ScriptLogger*>(srt::ObjectNew(srt::ClassOf<ScriptLogger>()));
        logger->ctor(handler);
        return logger;
    }
};
} // namespace

TEST_F(LoggingTest, FilterPassesTypesUpToItsLevelAndExceptionsWhileEnabled)
{
    struct Row
    {
        LogType filter;
        bool enabled;
        LogType type;
        bool passes;
    };
    // A lower number is more severe: with the filter at Warning (2), Error (0) passes and Log (3)
    // is dropped. Exception (4) passes even an Error filter, while the unknown type 7 is dropped
    // although the logger is enabled.
    const Row rows[] = {
        {LogType::Warning, true, LogType::Log, false},    {LogType::Warning, true, LogType::Warning, true},
        {LogType::Warning, true, LogType::Error, true},   {LogType::Warning, true, LogType::Assert, true},
        {LogType::Error, true, LogType::Exception, true}, {LogType::Log, false, LogType::Error, false},
        {LogType::Log, false, LogType::Exception, false}, {LogType::Log, true, static_cast<LogType>(7), false},
    };
    for (const Row& row : rows)
    {
        ScriptLogger* logger = NewLogger();
        logger->set_filterType(row.filter);
        logger->set_enabled(row.enabled);
        logger->Log(row.type, srt::StringNew("m"));
        // Taking the entries also empties the list, so every row counts only its own call.
        EXPECT_EQ(LogFakeTake().size(), row.passes ? 1u : 0u)
            << "filter " << static_cast<int>(row.filter) << " type " << static_cast<int>(row.type);
    }
}

TEST_F(LoggingTest, ExceptionsIgnoreTheFilterButNotTheEnabledFlag)
{
    for (bool enabled : {true, false})
    {
        ScriptLogger* logger = NewLogger();
        // Error is 0, the strictest level used here, so a plain comparison would drop type 4; only
        // the enabled flag may change the result.
        logger->set_filterType(LogType::Error);
        logger->set_enabled(enabled);
        logger->LogException(LogNewException("Exception", "boom"), nullptr);
        EXPECT_EQ(LogFakeTake().size(), enabled ? 1u : 0u);
    }
}

TEST_F(LoggingTest, DebugMembersLogWithTheirTypeAndContext)
{
    KavelEngine::Object* context = NewWrapper<KavelEngine::Object>();
    auto* args = srt::Array<srt::Object*>::New(1);
    (*args)[0] = srt::StringNew("x");
    // The expected type is the raw number that crosses the binding, and the context is compared as
    // a pointer, so it must be the same object and not an equal one.
    struct Row
    {
        std::function<void()> call;
        int32_t type;
        const char* text;
        ScriptingObject* context;
    };
    // A null message is logged as the text "Null". An exception given to Log as a plain object
    // keeps type 3, whereas LogException sends the same kind of object through the other binding
    // as type 4.
    const Row rows[] = {
        {[] { Debug::Log(srt::StringNew("log")); }, 3, "log", nullptr},
        {[] { Debug::LogWarning(srt::StringNew("warn")); }, 2, "warn", nullptr},
        {[&] { Debug::LogWarning(srt::StringNew("warn"), context); }, 2, "warn", ToBinding(context)},
        {[] { Debug::LogError(srt::StringNew("err")); }, 0, "err", nullptr},
        {[&] { Debug::LogError(srt::StringNew("err"), context); }, 0, "err", ToBinding(context)},
        {[&] { Debug::LogWarningFormat(context, srt::StringNew("{0}!"), args); }, 2, "x!", ToBinding(context)},
        {[] { Debug::LogException(LogNewException("InvalidOperationException", "bad")); }, 4,
         "System.InvalidOperationException: bad", nullptr},
        {[&] { Debug::LogException(LogNewException("InvalidOperationException", "bad"), context); }, 4,
         "System.InvalidOperationException: bad", ToBinding(context)},
        {[] { Debug::Log(nullptr); }, 3, "Null", nullptr},
        {[] { Debug::Log(LogNewException("Exception", "as object")); }, 3, "System.Exception: as object", nullptr},
    };
    for (const Row& row : rows)
    {
        row.call();
        std::vector<LogFakeEntry> entries = LogFakeTake();
        // This must be fatal, because the checks below index the first entry.
        ASSERT_EQ(entries.size(), 1u) << row.text;
        EXPECT_EQ(entries[0].type, row.type) << row.text;
        EXPECT_EQ(entries[0].text, row.text);
        EXPECT_EQ(entries[0].context, row.context) << row.text;
    }
}

TEST_F(LoggingTest, FormatWithMorePlaceholdersThanArgumentsRaisesAndLogsNothing)
{
    // One argument fills {0} but leaves {1} without a value, so formatting raises before anything
    // reaches the handler.
    auto* args = srt::Array<srt::Object*>::New(1);
    (*args)[0] = srt::StringNew("one");
    EXPECT_EQ(RaisedBy([&] { Debug::LogWarningFormat(nullptr, srt::StringNew("{0} {1}"), args); }),
              "System.FormatException: Input string was not in a correct format.");
    EXPECT_TRUE(LogFakeTake().empty());
}

TEST_F(LoggingTest, NullHandlerRaisesOnlyForWhatPassesTheFilter)
{
    ScriptLogger* logger = NewLogger();
    logger->set_handler(nullptr);
    logger->set_filterType(LogType::Warning);
    // Log (3) is above the Warning filter and is dropped before the handler is used, so the null
    // handler goes unnoticed and RaisedBy returns an empty string.
    EXPECT_EQ(RaisedBy([&] { logger->Log(LogType::Log, srt::StringNew("dropped")); }), "");
    EXPECT_NE(RaisedBy([&] { logger->Log(LogType::Error, srt::StringNew("kept")); }).find("NullReferenceException"),
              std::string::npos);
}

TEST_F(LoggingTest, DebugBuildFlagComesFromTheEngine)
{
    // The true comes from LogFakeIsDebugBuild through the registered binding.
    EXPECT_TRUE(Debug::get_isDebugBuild());
}

namespace
{
constexpr int kLogThreadCount = 4;
constexpr int kLogThreadMessages = 50;

// The parameter is the start argument of ThreadStart, which is null in this test.
void LogThreadEntry(srt::Object*)
{
    for (int i = 0; i < kLogThreadMessages; ++i)
        Debug::Log(srt::StringNew("from a thread"));
}
} // namespace

// Debug may be called from any thread.
TEST_F(LoggingTest, DebugLogsFromSeveralThreadsAtOnce)
{
    std::vector<srt::ScriptThread*> threads;
    for (int i = 0; i < kLogThreadCount; ++i)
        threads.push_back(srt::ThreadStart(&LogThreadEntry, nullptr, "log test"));
    // All threads are joined before the entries are taken, so none can still be adding to the
    // list.
    for (srt::ScriptThread* thread : threads)
    {
        ASSERT_NE(thread, nullptr);
        srt::ThreadJoin(thread);
    }
    std::vector<LogFakeEntry> entries = LogFakeTake();
    // 4 threads times 50 messages gives 200 entries. Their order across threads is not fixed, so
    // only the count and the text are checked.
    ASSERT_EQ(entries.size(), static_cast<size_t>(kLogThreadCount * kLogThreadMessages));
    for (const LogFakeEntry& entry : entries)
        EXPECT_EQ(entry.text, "from a thread");
}

TEST_F(LoggingTest, UnhandledExceptionLogsEachOfTheChainOuterFirstThenTellsTheEngine)
{
    UnhandledExceptionHandler::RegisterUECatcher();
    // The first report gives three entries: outer, inner and the native call. The second passes a
    // string, which has no exception to log, and gives the native call alone, making four.
    srt::ReportUnhandledException(
        LogNewException("InvalidOperationException", "outer", LogNewException("ArgumentException", "inner")));
    srt::ReportUnhandledException(srt::StringNew("not an exception"));
    // Removes the handler installed by RegisterUECatcher, so that it does not outlive this test.
    srt::SetUnhandledExceptionHandler(nullptr);

    std::vector<LogFakeEntry> entries = LogFakeTake();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].type, 0);
    // rfind with position 0 is a prefix test: the outer entry may carry more text after the
    // message, while the inner one must match in full.
    EXPECT_EQ(entries[0].text.rfind("Unhandled Exception: System.InvalidOperationException: outer", 0), 0u)
        << entries[0].text;
    EXPECT_EQ(entries[1].type, 0);
    EXPECT_EQ(entries[1].text, "Inner Exception: System.ArgumentException: inner");
    EXPECT_EQ(entries[2].type, kLogFakeNativeCall);
    EXPECT_EQ(entries[3].type, kLogFakeNativeCall);
}

TEST_F(LoggingTest, UnhandledExceptionReachesTheEngineWhenLoggingItFails)
{
    // This is the logger Debug itself uses, shared with other tests, so its handler is saved here
    // and restored right after the call.
    auto* logger = static_cast<ScriptLogger*>(Debug::get_logger());
    srt::Object* handler = logger->get_handler();
    logger->set_handler(nullptr);
    UnhandledExceptionHandler::OnUnhandledException(nullptr, LogNewException("Exception", "lost"));
    logger->set_handler(handler);

    std::vector<LogFakeEntry> entries = LogFakeTake();
    // With no handler the log attempt fails, yet the native call must still arrive, and as the
    // only entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, kLogFakeNativeCall);
}

TEST_F(LoggingTest, FilteredOutFormatIsNeverFormatted)
{
    ScriptLogger* logger = NewLogger();
    logger->set_filterType(LogType::Error);
    // The format "{9" is malformed and the argument array is null, so an empty result shows that
    // the filter (Warning 2 against Error 0) rejected the call before the formatter saw either.
    EXPECT_EQ(RaisedBy([&] { logger->LogFormat(LogType::Warning, nullptr, srt::StringNew("{9"), nullptr); }), "");
    EXPECT_TRUE(LogFakeTake().empty());
}
