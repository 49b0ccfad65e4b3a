/*
 * Checks the path of a log message: its mode selects a log type and a console kind, the stack
 * trace setting for that type decides what trace is added, and the text then reaches the console
 * hook and the registered callbacks. The hook, the script trace provider, the callback list, the
 * trace table and the runtime statics are process-wide, so what one test leaves installed is seen
 * by the next. Several hooks and callbacks log from inside themselves to check that nested
 * messages are dropped. The last test runs the same path from many threads at once.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

TEST(LogAssert, ModeSelectsLogTypeAndConsoleKind)
{
    struct Case
    {
        int32_t mode;
        LogType type;
        ConsoleKind kind;
    };
    // Type and kind are derived separately and need not agree: 0x1000 is a warning by type but an
    // error on the console, and 0x804 is an error by type but a plain log on the console. When
    // bits combine, one wins: 0x20001 holds the error bit 1 and is still an exception.
    const Case cases[] = {
        {0x20001, kLogTypeException, kConsoleError}, {1, kLogTypeError, kConsoleError},
        {17, kLogTypeError, kConsoleError},          {2, kLogTypeAssert, kConsoleAssert},
        {512, kLogTypeWarning, kConsoleWarning},     {0x1000, kLogTypeWarning, kConsoleError},
        {0x804, kLogTypeError, kConsoleLog},         {4, kLogTypeLog, kConsoleLog},
        {32785, kLogTypeError, kConsoleError},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << c.mode;
        EXPECT_EQ(ConsoleKindFromMode(c.mode), c.kind) << c.mode;
    }
}

TEST(LogAssert, ConsoleFormsFollowTheStackTraceSetting)
{
    LogCapture capture;
    // Mode 4 gives the log type, whose default is no stack trace, so the console gets the bare
    // text without the file and line part.
    LogMessage("msg", 0, "f.cpp", 5, 4);
    LogMessage("msg", 0, "f.cpp", 5, 1);
    // A nonzero second argument adds "Error: 7" in front of the file name; with zero that part is
    // left out.
    LogMessage("msg", 7, "f.cpp", 5, 1);
    LogMessage("warn", 0, "", 9, 512);
    SetStackTraceLogType(kLogTypeError, kStackTraceFull);
    LogMessage("msg", 0, "f.cpp", 5, 1);
    // Puts the default back, since the setting outlives this test.
    SetStackTraceLogType(kLogTypeError, kStackTraceScriptOnly);

    ASSERT_EQ(capture.lines().size(), 5u);
    EXPECT_EQ(capture.lines()[0].text, "msg\n");
    EXPECT_EQ(capture.lines()[0].kind, kConsoleLog);
    // Script-only tracing without a provider yields an empty trace, which leaves just the space
    // and line break between the message and the file part.
    EXPECT_EQ(capture.lines()[1].text, "msg\n \n(Filename: f.cpp Line: 5)\n\n");
    EXPECT_EQ(capture.lines()[1].kind, kConsoleError);
    EXPECT_EQ(capture.lines()[2].text, "msg\n \n(Error: 7 Filename: f.cpp Line: 5)\n\n");
    EXPECT_EQ(capture.lines()[3].text, "warn\n \n(Filename:  Line: 9)\n\n");
    EXPECT_EQ(capture.lines()[3].kind, kConsoleWarning);
    EXPECT_EQ(capture.lines()[4].text,
              "msg\nStacktrace is not supported on this platform. \n(Filename: f.cpp Line: 5)\n\n");
}

namespace
{
bool g_HookCalled = false;
// Returning true lets the text go on to standard output, where the test captures it.
bool PassThroughHook(ConsoleKind, const char*, va_list)
{
    g_HookCalled = true;
    // Logging from inside the console output path must be dropped, not recurse.
    LogMessage("nested", 0, "", 0, 1);
    return true;
}
} // namespace

TEST(LogAssert, NestedLogFromHookIsDroppedAndTrueHookPassesOn)
{
    SetConsoleHook(&PassThroughHook);
    testing::internal::CaptureStdout();
    LogMessage("outer", 0, "", 0, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    SetConsoleHook(nullptr);
    EXPECT_TRUE(g_HookCalled);
    // A nested message that got through would appear here as extra text or call the hook again
    // without end.
    EXPECT_EQ(out, "outer\n");
}

TEST(LogAssert, HookReturningFalseKeepsTextOffStandardOutput)
{
    testing::internal::CaptureStdout();
    {
        LogCapture capture;
        LogMessage("hidden", 0, "", 0, 4);
        EXPECT_TRUE(capture.Contains("hidden"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LogAssert, DefaultStackTraceTable)
{
    // Indexed by the log type's number; the one entry without a trace is the plain log type. These
    // are the process defaults, so a test that runs earlier must have put back what it changed.
    const StackTraceLogType expected[6] = {kStackTraceScriptOnly, kStackTraceScriptOnly, kStackTraceScriptOnly,
                                           kStackTraceNone,       kStackTraceScriptOnly, kStackTraceScriptOnly};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), expected[i]) << i;

    SetAllStackTraceLogTypes(kStackTraceFull);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), kStackTraceFull) << i;
    // The table is process-wide: the tests after this one log with the defaults.
    for (int i = 0; i < 6; ++i)
        SetStackTraceLogType(i, expected[i]);
}

TEST(LogAssert, ConsolePrintersUseTheirKinds)
{
    LogCapture capture;
    ConsolePrintf("p%d", 1);
    ConsoleLogPrintf("l");
    ConsoleWarningPrintf("w");
    ConsoleAssertPrintf("a");
    ConsoleErrorPrintf("e");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "p1"); // no line break added
    // In the order of the calls above. ConsolePrintf is the one that yields the plain kind,
    // distinct from the log kind of ConsoleLogPrintf.
    const ConsoleKind kinds[] = {kConsolePlain, kConsoleLog, kConsoleWarning, kConsoleAssert, kConsoleError};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i].kind, kinds[i]) << i;
}

namespace
{
struct ProviderCall
{
    int calls = 0;
    std::string message;
    int32_t mode = 0;
    int32_t instanceID = 0;
};
ProviderCall g_ProviderCall;

void TestProvider(const std::string& message, std::string& stripped, std::string& trace, int32_t, std::string& file,
                  int32_t& line, int32_t mode, int32_t instanceID)
{
    ++g_ProviderCall.calls;
    g_ProviderCall.message = message;
    g_ProviderCall.mode = mode;
    g_ProviderCall.instanceID = instanceID;
    // A provider that logs must not recurse.
    LogMessage("from provider", 0, "", 0, 1);
    stripped = "stripped";
    trace = "Script.Method ()";
    file = "Script.cs";
    line = 12;
}

std::vector<std::string> g_CallbackTraces;
void RecordTrace(const std::string&, const std::string& stripped, LogType, bool)
{
    g_CallbackTraces.push_back(stripped);
}
} // namespace

TEST(LogAssert, ScriptOnlyAsksTheProviderForTraceFileAndLine)
{
    LogCapture capture;
    GlobalCallbacks::Get().logMessage.Register(&RecordTrace);
    SetScriptStackTraceProvider(&TestProvider);
    // The console gets the full trace "Script.Method ()", while the callbacks get the stripped
    // one. The last argument, 77, must reach the provider as the instance ID.
    LogMessage("boom", 0, "native.cpp", 3, 1, 77);
    LogMessage("plain", 0, "native.cpp", 3, 4); // log type "log" has no trace by default
    SetScriptStackTraceProvider(nullptr);
    // With the provider removed the trace is empty again and the native file and line are kept.
    LogMessage("after", 0, "native.cpp", 3, 1);
    GlobalCallbacks::Get().logMessage.Unregister(&RecordTrace);

    // One call for three messages: "plain" has tracing off and "after" has no provider. The
    // provider's own message must not cause a second call.
    EXPECT_EQ(g_ProviderCall.calls, 1);
    EXPECT_EQ(g_ProviderCall.message, "boom");
    EXPECT_EQ(g_ProviderCall.mode, 1);
    EXPECT_EQ(g_ProviderCall.instanceID, 77);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "boom\nScript.Method () \n(Filename: Script.cs Line: 12)\n\n");
    EXPECT_EQ(lines[2].text, "after\n \n(Filename: native.cpp Line: 3)\n\n");
    EXPECT_EQ(g_CallbackTraces, (std::vector<std::string>{"stripped", "", ""}));
}

namespace
{
struct Delivery
{
    std::string message;
    std::string trace;
    LogType type;
    bool mainThread;
};
std::vector<Delivery> g_Deliveries;

// Logs from inside the callback. If that message were delivered, this function would call itself
// again; the test expects it neither here nor on the console.
void RecordDelivery(const std::string& message, const std::string& trace, LogType type, bool mainThread)
{
    g_Deliveries.push_back({message, trace, type, mainThread});
    LogMessage("nested from callback", 0, "", 0, 1);
}
} // namespace

TEST(LogAssert, LogCallbacksGetEveryMessageOnceWithTypeAndThread)
{
    LogCapture capture;
    GlobalCallbacks::Get().logMessage.Register(&RecordDelivery);
    SetStackTraceLogType(kLogTypeWarning, kStackTraceFull);
    LogMessage("warned", 0, "", 0, 512);
    std::thread worker([] { LogMessage("from worker", 0, "", 0, 4); });
    // Joining before the next message keeps the deliveries in a fixed order and lets the callback
    // append to its vector without a lock.
    worker.join();
    LogMessage("exception", 0, "", 0, 0x20000);
    GlobalCallbacks::Get().logMessage.Unregister(&RecordDelivery);

    ASSERT_EQ(g_Deliveries.size(), 3u);
    EXPECT_EQ(g_Deliveries[0].message, "warned");
    EXPECT_EQ(g_Deliveries[0].trace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(g_Deliveries[0].type, kLogTypeWarning);
    EXPECT_TRUE(g_Deliveries[0].mainThread);
    EXPECT_EQ(g_Deliveries[1].type, kLogTypeLog);
    EXPECT_FALSE(g_Deliveries[1].mainThread);
    EXPECT_EQ(g_Deliveries[2].type, kLogTypeException);
    EXPECT_EQ(capture.Count("nested from callback"), 0);
    EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(LogAssert, LogMessageOnceKeysOnTextModeAndContext)
{
    LogCapture capture;
    // Before the runtime-static pass the set does not exist: every call logs.
    LogMessageOnce("early", 4);
    LogMessageOnce("early", 4);
    EXPECT_EQ(capture.Count("early"), 2);

    // Creates the set that remembers past messages. From here on a repeated combination of text,
    // mode and instance ID is dropped.
    RuntimeStaticRegistry::InitializeAll();
    struct Case
    {
        const char* text;
        int32_t mode;
        int32_t instanceID;
        bool logs;
    };
    // The cases build on each other, so their order matters. The last one is silent because the
    // fourth already logged the same text, mode 4 and instance 10. "onc" and "once " show that the
    // whole text is compared, not a prefix.
    const Case cases[] = {
        {"once", 4, 0, true}, {"once", 4, 0, false}, {"once", 512, 0, true}, {"once", 4, 10, true},
        {"onc", 4, 0, true},  {"once ", 4, 0, true}, {"once", 4, 10, false},
    };
    for (const Case& c : cases)
    {
        // Empties the capture but not the set, so the count below covers a single call while
        // earlier cases are still remembered.
        capture.clear();
        LogMessageOnce(c.text, c.mode, c.instanceID);
        EXPECT_EQ(capture.lines().size(), c.logs ? 1u : 0u) << c.text << " " << c.mode << " " << c.instanceID;
    }

    // Forgets the combinations seen so far, so the first one logs again.
    ClearLogMessageOnceSet();
    capture.clear();
    LogMessageOnce("once", 4);
    EXPECT_EQ(capture.lines().size(), 1u);

    // Removes the set itself, which brings back the behaviour from the start of the test: both of
    // the calls below log.
    RuntimeStaticRegistry::CleanupAll();
    capture.clear();
    LogMessageOnce("once", 4);
    LogMessageOnce("once", 4);
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(LogAssert, PrintLongConsoleTextSplitsAtBreaksAndMaximum)
{
    struct Case
    {
        std::string text;
        int32_t maxLength;
        std::vector<size_t> pieceLengths;
    };
    // Lengths are without the line break added to each piece. Runs of break characters are skipped
    // as one, at the start of the text too. 3000 characters at the default maximum give 1023 +
    // 1023 + 954. In "abcd\nef" with maximum 4 the cut falls just before the break, so the break
    // then ends an empty piece: 4, 0, 2.
    const Case cases[] = {
        {"a\r\n\r\nb", -1, {1, 1}},
        {std::string(3000, 'x'), -1, {1023, 1023, 954}},
        {"\n\r\nabcdef\n", 4, {4, 2}},
        {"abcd\nef", 4, {4, 0, 2}}, // a piece cut at the maximum continues right after itself
        {"", -1, {}},
        {"abc", 0, {3}}, // zero selects the default instead of never advancing
    };
    for (const Case& c : cases)
    {
        // A new capture for each case starts with an empty record, since the recorded lines are
        // static and shared by captures.
        LogCapture capture;
        PrintLongConsoleText(c.text.c_str(), c.maxLength);
        const auto lines = capture.lines();
        // Stops the test on a wrong count, because the loop below indexes the expected lengths by
        // the recorded lines.
        ASSERT_EQ(lines.size(), c.pieceLengths.size()) << c.text.substr(0, 20);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].text.size(), c.pieceLengths[i] + 1) << i;
            EXPECT_EQ(lines[i].text.back(), '\n');
            EXPECT_EQ(lines[i].kind, kConsolePlain);
        }
    }
    LogCapture capture;
    PrintLongConsoleText("a\r\n\r\nb");
    EXPECT_EQ(capture.lines()[0].text, "a\n");
    EXPECT_EQ(capture.lines()[1].text, "b\n");
}

namespace
{
// Atomic because callbacks run on the logging threads. Relaxed order is enough: only the total
// matters, and it is read after those threads are joined.
std::atomic<int> g_ThreadedCallbackCount{0};
void CountDelivery(const std::string&, const std::string&, LogType, bool)
{
    g_ThreadedCallbackCount.fetch_add(1, std::memory_order_relaxed);
}

void QuietProvider(const std::string&, std::string& stripped, std::string&, int32_t, std::string&, int32_t&, int32_t,
                   int32_t)
{
    stripped = "trace";
}
} // namespace

TEST(LogAssert, LoggingFromManyThreads)
{
    // Without the set, LogMessageOnce would log on each call and the shared texts would be counted
    // 800 times instead of 10.
    RuntimeStaticRegistry::InitializeAll();
    {
        LogCapture capture;
        GlobalCallbacks::Get().logMessage.Register(&CountDelivery);
        constexpr int kThreads = 8;
        constexpr int kMessages = 100;
        std::atomic<bool> done{false};
        // The provider is installed and removed while other threads read it.
        std::thread toggler(
            [&done]
            {
                while (!done.load())
                {
                    SetScriptStackTraceProvider(&QuietProvider);
                    SetScriptStackTraceProvider(nullptr);
                }
            });
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                []
                {
                    for (int i = 0; i < kMessages; ++i)
                    {
                        // Mode 1 has script-only tracing, so this call reads the provider that the
                        // toggler keeps changing. It may find either one or none, so the checks
                        // rest on counts and not on the trace.
                        LogMessage("threaded", 0, "", i, 1);
                        // Every thread offers the same ten texts: each logs once in all.
                        LogMessageOnce("shared " + std::to_string(i % 10), 4);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Set only after the loggers are joined, so the toggling can go on for as long as they
        // log.
        done = true;
        toggler.join();
        SetScriptStackTraceProvider(nullptr);
        GlobalCallbacks::Get().logMessage.Unregister(&CountDelivery);

        // 8 * 100 = 800 threaded messages plus the ten shared texts make 810 deliveries.
        EXPECT_EQ(g_ThreadedCallbackCount.load(), kThreads * kMessages + 10);
        EXPECT_EQ(capture.Count("threaded"), kThreads * kMessages);
        // The texts end in a single digit, so the substring search in Count cannot take one for
        // another, as it would with "shared 1" and "shared 10".
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(capture.Count("shared " + std::to_string(i)), 1) << i;
    }
    // Later tests start from statics that are not yet made.
    RuntimeStaticRegistry::CleanupAll();
}
