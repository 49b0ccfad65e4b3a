/*
 * Answers questions about the process's options by scanning the stored argument array anew each
 * time. Three mode flags are worked out once in SetupCommandLine, so that call must come before
 * the queries; until then they report no options.
 */
#include "Runtime/Core/Misc/CommandLine.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

namespace
{
int g_Argc = 0;
const char* const* g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunNativeTests = false;

bool IsOption(const char* argument, const char* name)
{
    // Exactly one dash is skipped, so "--batchmode" does not match "batchmode".
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    // A null array or a negative count becomes 0 arguments, so the loops below never touch g_Argv.
    g_Argc = argv != nullptr && argc > 0 ? argc : 0;
    g_Argv = argv;
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunNativeTests = HasCommandLineArgument("runNativeTests");

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        const std::string value = GetFirstCommandLineArgumentValue("stackTraceLogType");
        // Values are matched with exact case; an unknown or missing one changes nothing.
        if (value == "None")
            SetAllStackTraceLogTypes(kStackTraceNone);
        else if (value == "ScriptOnly")
            SetAllStackTraceLogTypes(kStackTraceScriptOnly);
        else if (value == "Full")
            SetAllStackTraceLogTypes(kStackTraceFull);
    }
}

bool HasCommandLineArgument(const char* name)
{
    for (int i = 0; i < g_Argc; ++i)
    {
        if (IsOption(g_Argv[i], name))
            return true;
    }
    return false;
}

std::vector<std::string> GetCommandLineArgumentValues(const char* name)
{
    std::vector<std::string> values;
    int i = 0;
    while (i < g_Argc && !IsOption(g_Argv[i], name))
        ++i;
    // Steps past the option itself. If it was not found, i is already g_Argc and the result is
    // empty. A value such as "-5" ends the list.
    for (++i; i < g_Argc; ++i)
    {
        const char* argument = g_Argv[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstCommandLineArgumentValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineArgumentValues(name);
    return values.empty() ? std::string() : values.front();
}

bool IsBatchMode()
{
    return g_BatchMode;
}

bool IsInteractiveSession()
{
    return !g_BatchMode && !g_Automated;
}

bool ShouldRunNativeTests()
{
    return g_RunNativeTests;
}
