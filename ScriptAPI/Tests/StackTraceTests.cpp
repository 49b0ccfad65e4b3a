/*
 * Checks how call stacks, single frames, nested exceptions and raw trace lines become the text
 * shown to the user. Two small script classes, registered in an image of their own, supply methods
 * with known names, and the tests invoke them through the runtime so that their frames are on the
 * stack. What such a method extracts comes back through the static TraceCaller::s_Trace, since the
 * methods return nothing. The fixture sets the project folder to "/proj/" before each test and
 * empties it afterwards, because the setting is static and would reach later tests.
 */
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Diagnostics/StackTraceUtility.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KavelEngine::StackTraceUtility;
using kvapi::StackFrameInfo;
using scriptapi_test::RaisedBy;

namespace
{
// Script methods whose frames the traces show: one in a namespace, one without.
struct TraceCaller : srt::Object
{
    KV_CLASS(TraceCaller);
    // Run and Describe leave their text here, and the test reads it once MethodInvoke has
    // returned. Each run overwrites the text of the one before.
    static inline std::string s_Trace;
    // Asks for the trace the way the engine does, through the invoker.
    static void Run(int32_t, srt::String*)
    {
        // Methods are looked up by name and parameter count, here 0, so a changed signature also
        // needs a changed count.
        const srt::Method* extract =
            srt::ClassGetMethodByName(srt::ClassOf<StackTraceUtility>(), "ExtractStackTrace", 0);
        srt::Object* exception = nullptr;
        s_Trace = srt::StringToUTF8(
            static_cast<srt::String*>(srt::MethodInvoke(extract, nullptr, nullptr, &exception, false)));
    }
    // Turns an exception into text from inside a script method.
    static void Describe(srt::Object* exception)
    {
        // The call fills both strings through its out-parameters, but just the trace is kept, as
        // the test of this method checks where the trace ends.
        srt::String* message = nullptr;
        srt::String* trace = nullptr;
        StackTraceUtility::ExtractStringFromExceptionInternal(exception, message, trace);
        s_Trace = srt::StringToUTF8(trace);
    }
};
// This class is registered with an empty namespace, so its frames have to print as
// "GlobalCaller:Go()" with no dot in front.
struct TraceGlobalCaller : srt::Object
{
    KV_CLASS(TraceGlobalCaller);
    // The body is empty because the test does not run it: it puts the method into a hand-made
    // frame.
    static void Go() {}
};

// The names given here are the ones ClassGetMethodByName finds and the traces print.
void TraceCaller::RegisterClass(srt::ClassBuilder<TraceCaller>& c)
{
    c.method<&TraceCaller::Run>("Run");
    c.method<&TraceCaller::Describe>("Describe");
}
void TraceGlobalCaller::RegisterClass(srt::ClassBuilder<TraceGlobalCaller>& c)
{
    c.method<&TraceGlobalCaller::Go>("Go");
}

// Traces show the namespace and name given here, not the C++ name: TraceCaller appears as
// "TraceTest.Caller".
const srt::ImageRegistration kTraceTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TraceCaller>("TraceTest", "Caller");
        image.add<TraceGlobalCaller>("", "GlobalCaller");
    },
};
// The comma expression declares the image during static initialization, ahead of the tests and
// their runtime start, and then yields true so that there is a value to store. SetUp reads that
// value.
const bool g_TraceImageAtStart = (srt::DeclareImage("ScriptAPIStackTraceTests.dll", kTraceTestImage, 1), true);

// Builds an exception that is not raised, so its trace has to be set by hand. Chains are built
// from the inside out: the innermost exception has a null inner, and each outer one gets the
// exception it wraps.
srt::Exception* TraceNewException(const char* name, const char* message, const char* trace,
                                  srt::Exception* inner = nullptr)
{
    auto* e = static_cast<srt::Exception*>(srt::ExceptionNew(nullptr, "System", name, message));
    e->_stackTrace = srt::StringNew(trace);
    e->_innerException = inner;
    return e;
}

class StackTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TraceImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        StackTraceUtility::SetProjectFolder(srt::StringNew("/proj/"));
    }
    void TearDown() override { StackTraceUtility::SetProjectFolder(srt::StringNew("")); }

    // As the engine calls it: through the invoker, out-parameters by address.
    static std::string Extract(srt::Object* exception, std::string& message)
    {
        // The count 3 covers the exception and the two out-parameters.
        const srt::Method* method =
            srt::ClassGetMethodByName(srt::ClassOf<StackTraceUtility>(), "ExtractStringFromExceptionInternal", 3);
        srt::String* messageOut = nullptr;
        srt::String* traceOut = nullptr;
        // An object argument goes in as the object pointer itself. An out-parameter goes in as the
        // address of a local pointer, which the method then fills.
        void* args[] = {exception, &messageOut, &traceOut};
        srt::Object* thrown = nullptr;
        srt::MethodInvoke(method, nullptr, args, &thrown, false);
        // A raised exception is reported as text in place of the trace, so a test can compare both
        // outcomes with one string. The caller's message stays untouched in that case.
        if (thrown != nullptr)
            return "raised " + srt::ClassGetFullName(thrown->klass);
        message = srt::StringToUTF8(messageOut);
        return srt::StringToUTF8(traceOut);
    }
};
} // namespace

TEST_F(StackTraceTest, ExtractStackTraceListsTheCallersWithoutItsOwnFrame)
{
    const srt::Method* run = srt::ClassGetMethodByName(srt::ClassOf<TraceCaller>(), "Run", 2);
    int32_t number = 1;
    // The number goes by address because it is a value type, the string as the object itself.
    // Neither value matters, since the trace shows parameter types alone.
    void* args[] = {&number, srt::StringNew("s")};
    srt::Object* exception = nullptr;
    srt::MethodInvoke(run, nullptr, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    // The one line is Run, the caller. ExtractStackTrace was invoked as a script method too, yet
    // must not list itself.
    EXPECT_EQ(TraceCaller::s_Trace, "TraceTest.Caller:Run(Int32, String)\n");
}

TEST_F(StackTraceTest, FormatStackTraceWritesFramesWithTheirFileParts)
{
    const srt::Method* run = srt::ClassGetMethodByName(srt::ClassOf<TraceCaller>(), "Run", 2);
    const srt::Method* go = srt::ClassGetMethodByName(srt::ClassOf<TraceGlobalCaller>(), "Go", 0);
    const srt::Method* log = srt::ClassGetMethodByName(srt::ClassOf<KavelEngine::Debug>(), "Log", 1);
    struct Row
    {
        StackFrameInfo frame;
        const char* text;
    };
    // The project folder is cut from the start of a path alone, so "/proj/Assets/Caller.cs"
    // shortens while "/elsewhere/proj/Caller.cs" stays whole. A frame without a file gets no "(at
    // ...)" part, and neither does Debug.Log although it has one. A frame without a method gives
    // no text.
    const Row rows[] = {
        {{run, "/proj/Assets/Caller.cs", 12}, "TraceTest.Caller:Run(Int32, String) (at Assets/Caller.cs:12)\n"},
        {{run, "/elsewhere/proj/Caller.cs", 3},
         "TraceTest.Caller:Run(Int32, String) (at /elsewhere/proj/Caller.cs:3)\n"},
        {{run, nullptr, 0}, "TraceTest.Caller:Run(Int32, String)\n"},
        {{go, "/proj/G.cs", 7}, "GlobalCaller:Go() (at G.cs:7)\n"},
        {{log, "/proj/Debug.cs", 5}, "KavelEngine.Debug:Log(Object)\n"},
        {{nullptr, "/proj/None.cs", 1}, ""},
    };
    // Each frame is formatted alone, as a list of length 1, so every row shows the complete output
    // for its frame with the closing line break.
    for (const Row& row : rows)
        EXPECT_EQ(srt::StringToUTF8(StackTraceUtility::FormatStackTrace({&row.frame, 1})), row.text);
}

TEST_F(StackTraceTest, NestedExceptionsGiveTheInnermostMessageAndTracesInnermostFirst)
{
    srt::Exception* inner = TraceNewException("NullReferenceException", "inner", "at I");
    srt::Exception* middle = TraceNewException("ArgumentException", "middle", "at M", inner);
    srt::Exception* outer = TraceNewException("InvalidOperationException", "outer", "at O", middle);
    std::string message;
    // The innermost trace comes first. Each step outward then adds a "Rethrow as" line with the
    // type and message of the wrapping exception, followed by its trace. No stack lines follow "at
    // O", because the extraction was invoked straight from the test with no other script method
    // below it.
    EXPECT_EQ(Extract(outer, message), "at I\n"
                                       "Rethrow as ArgumentException: middle\n"
                                       "at M\n"
                                       "Rethrow as InvalidOperationException: outer\n"
                                       "at O\n");
    EXPECT_EQ(message, "NullReferenceException: inner");
}

TEST_F(StackTraceTest, ExceptionTextEndsWithTheStackAtExtraction)
{
    const srt::Method* describe = srt::ClassGetMethodByName(srt::ClassOf<TraceCaller>(), "Describe", 1);
    void* args[] = {TraceNewException("Exception", "boom", "at O")};
    srt::Object* exception = nullptr;
    srt::MethodInvoke(describe, nullptr, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    // The exception's own trace comes first and the current stack follows. Describe called the
    // extraction, so it is the one script frame there, and the extraction does not list itself.
    EXPECT_EQ(TraceCaller::s_Trace, "at O\nTraceTest.Caller:Describe(Object)\n");
}

// A message of blanks and tabs counts as empty, so the result is "Exception" without a colon or
// the blanks.
TEST_F(StackTraceTest, BlankExceptionMessageLeavesTheTypeNameAlone)
{
    std::string message;
    EXPECT_EQ(Extract(TraceNewException("Exception", " \t ", "at X"), message), "at X\n");
    EXPECT_EQ(message, "Exception");
}

TEST_F(StackTraceTest, ExtractRefusesNullAndObjectsThatAreNoExceptions)
{
    std::string message;
    // A null and an object of another class are refused with the same exception type. The invoker
    // hands it back through its out-parameter, and Extract turns it into this text.
    EXPECT_EQ(Extract(nullptr, message), "raised System.ArgumentException");
    EXPECT_EQ(Extract(srt::StringNew("text"), message), "raised System.ArgumentException");
}

TEST_F(StackTraceTest, PostprocessRewritesRawLinesTowardTheWrittenForm)
{
    struct Row
    {
        bool strip;
        const char* input;
        const char* output;
    };
    // Rows with the same input and a different flag show what stripping alone does. The first pair
    // keeps one line when stripping and all three otherwise.
    const Row rows[] = {
        // The end of the script part cuts the rest only when stripping.
        {true, "A:B()\nKavelEngine.Internal.EngineCall:Run()\nC:D()\n", "A:B()\n"},
        {false, "A:B()\nKavelEngine.Internal.EngineCall:Run()\nC:D()\n",
         "A:B()\nKavelEngine.Internal.EngineCall:Run()\nC:D()\n"},
        // Raw frames: prefix, offset block, project folder, backslashes, file part.
        {true, "  at Game.Player.Hit (System.Int32) [0x0001a]  in /proj/Scripts\\Player.cs:42",
         "Game.Player.Hit (System.Int32) (at Scripts/Player.cs:42)\n"},
        {true, "  at Game.Player.Hit ()  in <unknown file>:0", "Game.Player.Hit ()\n"},
        {false, "at Game.Player.Hit () (native call)\nat <unknown frame>\nat <unknown method>\nA:B()", "A:B()\n"},
        // The engine's appended file and line.
        {true, "A:B()\n[Assets/a.cs line 3]", "A:B()\n"},
        {false, "A:B()\n[Assets/a.cs line 3]", "A:B()\n[Assets/a.cs line 3]\n"},
        // Library frames: a run keeps only its last line, without its file part.
        {true, "System.Reflection.A:B() (at R.cs:1)\nSystem.Threading.C:D() (at T.cs:2)\nGame:Run() (at G.cs:3)",
         "System.Threading.C:D()\nGame:Run() (at G.cs:3)\n"},
        {false, "System.Reflection.A:B() (at R.cs:1)\nGame:Run()", "System.Reflection.A:B() (at R.cs:1)\nGame:Run()\n"},
        {true, "\n\n   A:B()   \n\n", "A:B()\n"},
    };
    // The input is added to the failure message because the rows share one assertion. Every
    // non-empty result ends with a line break, whether or not the input did.
    for (const Row& row : rows)
        EXPECT_EQ(srt::StringToUTF8(StackTraceUtility::PostprocessStacktrace(srt::StringNew(row.input), row.strip)),
                  row.output)
            << row.input;
    // A null trace is treated as empty text and does not raise.
    EXPECT_EQ(srt::StringToUTF8(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
}

TEST_F(StackTraceTest, EmptyProjectFolderRemovesNothing)
{
    // Replaces the "/proj/" that SetUp has set. With an empty or null folder the line must lose
    // its "at " prefix and nothing else.
    StackTraceUtility::SetProjectFolder(srt::StringNew(""));
    EXPECT_EQ(srt::StringToUTF8(StackTraceUtility::PostprocessStacktrace(srt::StringNew("at A:B()"), true)), "A:B()\n");
    StackTraceUtility::SetProjectFolder(nullptr);
    EXPECT_EQ(srt::StringToUTF8(StackTraceUtility::PostprocessStacktrace(srt::StringNew("at A:B()"), true)), "A:B()\n");
}

TEST_F(StackTraceTest, SystemFrameTestTakesStringsOnly)
{
    int32_t number = 5;
    EXPECT_TRUE(StackTraceUtility::IsSystemFrameLine(srt::StringNew("System.Threading.Thread:Start()")));
    EXPECT_FALSE(StackTraceUtility::IsSystemFrameLine(srt::StringNew("Game:Run()")));
    // rfind with start 0 gives 0 exactly when the text begins with the wanted type name, so
    // whatever follows the name does not matter. A boxed number fails the cast to string, while
    // null gives a null reference exception.
    EXPECT_EQ(RaisedBy([&] { StackTraceUtility::IsSystemFrameLine(srt::ValueBox(srt::ClassOf<int32_t>(), &number)); })
                  .rfind("System.InvalidCastException", 0),
              0u);
    EXPECT_EQ(RaisedBy([] { StackTraceUtility::IsSystemFrameLine(nullptr); }).rfind("System.NullReferenceException", 0),
              0u);
}
