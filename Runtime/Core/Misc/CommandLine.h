#pragma once

#include <string>
#include <vector>

// The process's command line, stored once at start-up and never copied: the
// arguments must stay valid for the whole run. An option is "-" + its name,
// matched without regard to ASCII case; its values are the arguments after
// it up to the next one that begins with '-'.
void SetupCommandLine(int argc, const char* const* argv);

// Every argument is tested, the program path included.
bool HasCommandLineArgument(const char* name);
// The values after the first argument that names the option.
std::vector<std::string> GetCommandLineArgumentValues(const char* name);
// The first value, or the empty string.
std::string GetFirstCommandLineArgumentValue(const char* name);

bool IsBatchMode();
// Neither batch mode nor automated.
bool IsInteractiveSession();
bool ShouldRunNativeTests();
