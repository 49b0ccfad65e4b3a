/*
 * These tests install an argument list with SetupCommandLine and then check what the query
 * functions make of it. They cover option lookup with its values, the flags derived from single
 * options, and the stack trace setting that an option writes into a process-wide table. The
 * installed list is global state that each test replaces, so the argument vectors are static and
 * the stack trace test puts the table back when it is done.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The command line is kept by pointer: the arguments outlive the test.
void UseArguments(std::vector<const char*>& arguments)
{
    SetupCommandLine(static_cast<int>(arguments.size()), arguments.data());
}
} // namespace

TEST(CommandLine, OptionsAndValues)
{
    static std::vector<const char*> arguments = {"/app/player", "-opt", "a",    "b",        "-x",
                                                 "c",           "-OPT", "late", "--double", "-Empty"};
    UseArguments(arguments);
    struct Case
    {
        const char* name;
        bool present;
        std::vector<std::string> values;
    };
    // Names match without regard to case, and only one leading dash is stripped, so "--double" is
    // found as "-double". The values of an option run up to the next argument with a dash: "-opt"
    // takes "a" and "b" and stops at "-x".
    const Case cases[] = {
        {"opt", true, {"a", "b"}}, // only the first occurrence contributes
        {"Opt", true, {"a", "b"}}, {"x", true, {"c"}},     {"empty", true, {}}, {"double", false, {}},
        {"-double", true, {}},     {"missing", false, {}}, {"a", false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HasCommandLineArgument(c.name), c.present) << c.name;
        EXPECT_EQ(GetCommandLineArgumentValues(c.name), c.values) << c.name;
        EXPECT_EQ(GetFirstCommandLineArgumentValue(c.name), c.values.empty() ? "" : c.values[0]) << c.name;
    }
}

TEST(CommandLine, DerivedFlags)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool batch;
        bool interactive;
        bool nativeTests;
    };
    // The table is static because the installed command line goes on pointing into the vector of
    // the last case after the loop ends.
    static std::vector<Case> cases = {
        {{"player"}, false, true, false},
        {{"player", "-BatchMode"}, true, false, false},
        {{"player", "--batchmode"}, false, true, false},
        {{"-batchmode"}, true, false, false}, // the program path is an argument too
        {{"player", "-automated"}, false, false, false},
        {{"player", "-runNativeTests"}, false, true, true},
    };
    for (Case& c : cases)
    {
        UseArguments(c.arguments);
        EXPECT_EQ(IsBatchMode(), c.batch) << c.arguments.back();
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.arguments.back();
        EXPECT_EQ(ShouldRunNativeTests(), c.nativeTests) << c.arguments.back();
    }
    // An empty command line replaces the last case, so no option stays visible to later tests.
    SetupCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
}

TEST(CommandLine, StackTraceLogTypeNeedsTheExactValue)
{
    struct Case
    {
        const char* value;
        StackTraceLogType expected;
    };
    const Case cases[] = {
        {"Full", kStackTraceFull},        {"full", kStackTraceScriptOnly},
        {"None", kStackTraceNone},        {"ScriptOnly", kStackTraceScriptOnly},
        {"-Full", kStackTraceScriptOnly},
    };
    // The table (six entries) is process-wide: later tests expect it as it was.
    StackTraceLogType saved[6];
    for (int type = 0; type < 6; ++type)
        saved[type] = GetStackTraceLogType(type);
    for (const Case& c : cases)
    {
        // Each case starts from ScriptOnly, so a "Full" or "None" accepted in an earlier case
        // cannot pass for the result of this one. A value that is not recognised shows up as
        // ScriptOnly.
        SetAllStackTraceLogTypes(kStackTraceScriptOnly);
        static std::vector<const char*> arguments;
        arguments = {"player", "-stackTraceLogType", c.value};
        UseArguments(arguments);
        for (int type = kLogTypeError; type <= kLogTypeException; ++type)
            EXPECT_EQ(GetStackTraceLogType(type), c.expected) << c.value << " type " << type;
    }
    for (int type = 0; type < 6; ++type)
        SetStackTraceLogType(type, saved[type]);
}
