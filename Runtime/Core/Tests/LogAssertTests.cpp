#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

TEST(LogAssert, ModeSelectsLogTypeAndConsoleKind)
{
    struct Case
    {
        int32_t mode;
        LogType type;
        ConsoleKind kind;
    };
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
    LogMessage("msg", 0, "f.cpp", 5, 4);
    LogMessage("msg", 0, "f.cpp", 5, 1);
    LogMessage("msg", 7, "f.cpp", 5, 1);
    LogMessage("warn", 0, "", 9, 512);
    SetStackTraceLogType(kLogTypeError, kStackTraceFull);
    LogMessage("msg", 0, "f.cpp", 5, 1);
    SetStackTraceLogType(kLogTypeError, kStackTraceScriptOnly);

    ASSERT_EQ(capture.lines().size(), 5u);
    EXPECT_EQ(capture.lines()[0].text, "msg\n");
    EXPECT_EQ(capture.lines()[0].kind, kConsoleLog);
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
bool PassThroughHook(ConsoleKind, const char*, va_list)
{
    g_HookCalled = true;
    // Logging from inside the console output path must be dropped, not recurse.
    LogMessage("nested", 0, "", 0, 1);
    return true;
}
}

TEST(LogAssert, NestedLogFromHookIsDroppedAndTrueHookPassesOn)
{
    SetConsoleHook(&PassThroughHook);
    testing::internal::CaptureStdout();
    LogMessage("outer", 0, "", 0, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    SetConsoleHook(nullptr);
    EXPECT_TRUE(g_HookCalled);
    EXPECT_EQ(out, "outer\n");
}
