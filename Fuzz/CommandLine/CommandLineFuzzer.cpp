// Splits fuzzed bytes at NUL into a command line and reads it as the player
// does: the stand-in's own options (parsed, never applied: applying makes
// folders) and the engine's option queries. Bad options give a message,
// never a crash.

#include "Fuzz/FuzzRuntime.h"
#include "Platform/System/DriverOptions.h"
#include "Runtime/Core/Misc/CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (InitializeQuietFuzzRuntime(), true);
    (void)initialized;
    std::vector<std::string> words(1, "kavel-player");
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            words.push_back(current);
            current.clear();
        }
        else
            current.push_back(static_cast<char>(data[i]));
    }
    words.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());

    sys::DriverOptions options;
    std::string error;
    sys::ParseDriverOptions(static_cast<int>(argv.size()), argv.data(), options, error);

    SetupCommandLine(static_cast<int>(argv.size()), argv.data());
    for (const char* name : {"batchmode", "nographics", "kavel-frames", "logFile", ""})
    {
        HasCommandLineArgument(name);
        GetCommandLineArgumentValues(name);
        GetFirstCommandLineArgumentValue(name);
    }
    IsBatchMode();
    IsInteractiveSession();
    // The stored line points into `words`: forget it before they go.
    SetupCommandLine(0, nullptr);
    return 0;
}
