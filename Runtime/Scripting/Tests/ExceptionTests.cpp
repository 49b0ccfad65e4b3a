/*
 * Exercises the native side of script exceptions: the functions that raise them, the logging of a
 * caught exception, and the extraction and postprocessing of stack traces. Tests that need the
 * engine assembly call Awake first, then set switches in the shared Behaviour_() record to make a
 * script-side step throw. Results come back as a CaughtScriptException for raises, or through a
 * LogRecorder, which must exist before the logging it is to observe. Log entries and raw console
 * text are checked separately, because some failures are reported on the console.
 */
#include "Platform/ScriptRuntime/Exception.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>

using scripting_test::Behaviour_;
using scripting_test::CaughtScriptException;
using scripting_test::LogRecorder;

namespace
{
class ScriptExceptionTest : public scripting_test::MonoManagerTest
{
protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        // Behaviour_() outlives a single test, so it is reset here; otherwise a switch such as
        // postprocessThrows would still be on in the next test.
        Behaviour_() = {};
        // The worker thread test compares traces of plain log messages, so their trace setting is
        // fixed here.
        SetStackTraceLogType(kLogTypeLog, kStackTraceScriptOnly);
    }
};

TEST_F(ScriptExceptionTest, RaisersPickTheirClassesAndFormat)
{
    Awake({"KavelEngine.dll"});
    struct Case
    {
        std::function<void()> raise;
        const char* nameSpace;
        const char* name;
        const char* message;
    };
    // Messages are built printf-style: "%s!" with "fmt" gives "fmt!". The two null checks differ:
    // RaiseNullExceptionForObject leaves the message empty, while RaiseIfNull gives the literal
    // text "(null)". The last row finds its class in the assembly loaded by Awake.
    const Case cases[] = {
        {[] { RaiseNullException("n %d", 1); }, "System", "NullReferenceException", "n 1"},
        {[] { RaiseArgumentException("bad %s", "arg"); }, "System", "ArgumentException", "bad arg"},
        {[] { RaiseInvalidOperationException("op"); }, "System", "InvalidOperationException", "op"},
        {[] { RaiseInvalidCastException("cast"); }, "System", "InvalidCastException", "cast"},
        {[] { RaiseSecurityException("sec"); }, "System.Security", "SecurityException", "sec"},
        {[] { RaiseScriptingException("System", "FormatException", "%s!", "fmt"); }, "System", "FormatException",
         "fmt!"},
        {[] { RaiseNullExceptionForObject(nullptr); }, "System", "NullReferenceException", ""},
        {[] { RaiseIfNull(nullptr); }, "System", "NullReferenceException", "(null)"},
        {[] { RaiseEngineException("engine %d", 7); }, "KavelEngine", "KavelException", "engine 7"},
    };
    for (const Case& c : cases)
    {
        const CaughtScriptException r = scripting_test::CatchScriptException(c.raise);
        EXPECT_EQ(r.nameSpace, c.nameSpace) << c.message;
        EXPECT_EQ(r.name, c.name) << c.message;
        EXPECT_EQ(r.message, c.message);
    }

    // The full text is not compared, only that the parameter name appears somewhere in it.
    const CaughtScriptException argNull =
        scripting_test::CatchScriptException([] { RaiseArgumentNullException("target"); });
    EXPECT_EQ(argNull.name, "ArgumentNullException");
    EXPECT_NE(argNull.message.find("target"), std::string::npos);

    // Long messages are cut, not refused.
    const std::string longText(6000, 'x');
    // 6000 characters go in and 5119 come out, which with a terminating zero makes 5120.
    EXPECT_EQ(scripting_test::CatchScriptException([&] { RaiseArgumentException("%s", longText.c_str()); }).message,
              std::string(5119, 'x'));

    // A non-null argument raises nothing and is handed back unchanged, so the check can be used
    // inside an expression.
    ScriptingObjectPtr s = ScriptingStringNew("kept");
    EXPECT_EQ(RaiseIfNull(s), s);
}

TEST_F(ScriptExceptionTest, EngineExceptionComesFromTheFirstAssembly)
{
    // Before the assemblies are known the raise still carries its message.
    const CaughtScriptException early = scripting_test::CatchScriptException([] { RaiseEngineException("early"); });
    EXPECT_EQ(early.message, "early");
    // There is no Awake call in this test, so the raise falls back to a plain Exception where the
    // table above, after Awake, expects KavelException.
    EXPECT_EQ(early.name, "Exception");
}

TEST_F(ScriptExceptionTest, LoggedExceptionIsOneExceptionEntryWithTraces)
{
    // The project folder goes to the script side once per process: a fresh process shows that one call.
    ExpectInFreshProcess(
        [&]
        {
            {
                Awake({"KavelEngine.dll"});
                LogRecorder log;
                ScriptingExceptionPtr e =
                    ScriptingExceptionNew(ScriptingGetCorlib(), "System", "InvalidOperationException", "boom");
                // The same exception is logged twice: a prefix is put directly before the message,
                // and a null prefix leaves just "boom".
                LogScriptingException(e, 42, "Prefix: ");
                LogScriptingException(e, 0, nullptr);

                const auto entries = log.Entries();
                ASSERT_EQ(entries.size(), 2u);
                EXPECT_EQ(entries[0].type, kLogTypeException);
                EXPECT_EQ(entries[0].message, "Prefix: boom");
                // The "post:" in front marks a trace that has been through postprocessing.
                EXPECT_EQ(entries[0].strippedStackTrace, "post:at Game.Fire ()");
                EXPECT_EQ(entries[1].message, "boom");
                const auto console = log.Console();
                ASSERT_FALSE(console.empty());
                EXPECT_NE(console[0].find(std::string("Filename: ") + kScriptingExceptionFileText + " Line: -1"),
                          std::string::npos);

                // The project folder goes to the script side once per process.
                EXPECT_EQ(Behaviour_().setProjectFolderCalls, 1);
                EXPECT_EQ(Behaviour_().projectFolder.size(), 21u);
            }
            // Called by hand inside the fresh process, after the inner block has ended, so the
            // recorder is gone before scripting shuts down.
            TearDown();
        });
}

TEST_F(ScriptExceptionTest, FailingExtractionLogsOneErrorAndNoExceptionEntry)
{
    Awake({"KavelEngine.dll"});
    Behaviour_().extractStringThrows = true;
    LogRecorder log;
    LogScriptingException(ScriptingExceptionNew(ScriptingGetCorlib(), "System", "Exception", "x"), 0, nullptr);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The entry is a plain error, not an exception entry. The class it names is that of the second
    // exception, thrown during extraction; the one being logged is a System.Exception.
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_EQ(entries[0].message, "Couldn't extract exception string from exception (another exception of class "
                                  "'ArgumentException' was thrown while processing the stack trace)");
}

TEST_F(ScriptExceptionTest, FailingPostprocessLeavesTheTraceAndSaysSo)
{
    Awake({"KavelEngine.dll"});
    Behaviour_().postprocessThrows = true;
    LogRecorder log;
    // Starting from a non-empty text shows that a failed call does not even clear the output.
    std::string out = "unchanged";
    PostprocessStackTrace("trace", out);
    EXPECT_EQ(out, "unchanged");
    const auto console = log.Console();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Failed to postprocess stacktrace\n");
}

TEST_F(ScriptExceptionTest, LogStackTraceHonoursModeBits)
{
    Awake({"KavelEngine.dll"});
    struct Case
    {
        int32_t mode;
        const char* stackTrace;
        const char* stripped;
    };
    // Mode 0 appends the file and line to the script trace, 0x4000 leaves them out, and 0x40000
    // yields no trace at all, so nothing gets the "post:" mark either.
    const Case cases[] = {
        {0, "at Game.Update ()\n[Game.cs line 7]", "post:at Game.Update ()\n[Game.cs line 7]"},
        {0x4000, "at Game.Update ()", "post:at Game.Update ()"},
        {0x40000, "", ""},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row, so text from an earlier row cannot be mistaken for output where
        // an empty trace is expected.
        std::string stripped, trace, file = "Game.cs";
        int32_t line = 7;
        ExtractLogStackTrace("message", stripped, trace, 0, file, line, c.mode, 0);
        EXPECT_EQ(trace, c.stackTrace) << c.mode;
        EXPECT_EQ(stripped, c.stripped) << c.mode;
    }
}

// Workers log while the main thread logs: an attached worker extracts its
// trace at the same time as the main thread; an unattached one gets none.
TEST_F(ScriptExceptionTest, WorkerThreadsLogWhileTheMainThreadLogs)
{
    Awake({"KavelEngine.dll"});
    LogRecorder log;
    constexpr int kMessages = 20;
    std::thread attached(
        []
        {
            // Attaching has to precede the first message, since only an attached thread gets a
            // script trace; the detach follows the last message, on the same thread.
            ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingGetCurrentDomain());
            for (int i = 0; i < kMessages; ++i)
                LogMessage("from attached worker", 0, "a.cpp", 3, kLogModeLog);
            ScriptingThreadDetach(thread);
        });
    std::thread unattached(
        []
        {
            for (int i = 0; i < kMessages; ++i)
                LogMessage("from worker", 0, "w.cpp", 1, kLogModeLog);
        });
    for (int i = 0; i < kMessages; ++i)
        LogMessage("from main", 0, "m.cpp", 2, kLogModeLog);
    // Both workers must have finished before the entries are read, or the counts could fall short.
    attached.join();
    unattached.join();

    struct Expected
    {
        std::string strippedStackTrace;
        int count = 0;
    };
    // Keyed by message, because the order in which three threads log is not fixed. File and line
    // differ per thread, so a trace that ended up with another thread's message would not match.
    std::map<std::string, Expected> expected = {
        {"from main", {"post:at Game.Update ()\n[m.cpp line 2]"}},
        {"from attached worker", {"post:at Game.Update ()\n[a.cpp line 3]"}},
        {"from worker", {""}},
    };
    for (const auto& entry : log.Entries())
    {
        auto it = expected.find(entry.message);
        ASSERT_NE(it, expected.end()) << entry.message;
        EXPECT_EQ(entry.strippedStackTrace, it->second.strippedStackTrace) << entry.message;
        ++it->second.count;
    }
    // With 20 messages from each of three threads, a lost or doubled entry shows up as a wrong
    // count.
    for (const auto& [message, e] : expected)
        EXPECT_EQ(e.count, kMessages) << message;
}

TEST_F(ScriptExceptionTest, FailingTraceExtractionPrintsALine)
{
    Awake({"KavelEngine.dll"});
    Behaviour_().extractStackTraceThrows = true;
    LogRecorder log;
    std::string stripped, trace, file;
    int32_t line = 0;
    ExtractLogStackTrace("m", stripped, trace, 0, file, line, 0, 0);
    // The exception stays inside the call: the trace comes back empty and a single console line
    // reports it.
    EXPECT_EQ(trace, "");
    EXPECT_EQ(log.Console().size(), 1u);
}
} // namespace
