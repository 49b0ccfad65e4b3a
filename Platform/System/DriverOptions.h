#pragma once

#include "Platform/System/Device.h"

#include <cstdint>
#include <string>

namespace sys
{
// The rendering API the shell tries first (-kavel-gfx-api); kDefault keeps
// the order the build's settings give.
enum class GfxApiChoice
{
    kDefault,
    kMetal,
    kGLES3,
    kGLES2,
};

// The stand-in's own command-line options; the engine ignores them. The
// usage text lists them all.
struct DriverOptions
{
    int frames = -1;
    DeviceSettings device;
    std::string sandboxRoot;
    std::string bundlePath;
    std::string eventScript;
    int keepFrames = 1;
    std::string pngFolder;
    // -kavel-screenshot N NAME: the shell asks for a screenshot stored as
    // Documents/NAME before frame N (the driver's frame number, from 1);
    // -1 for none.
    int screenshotFrame = -1;
    std::string screenshotName;
    // -kavel-game-service PATH: the game service's property-list fixture;
    // without one the service is not there.
    std::string gameServiceFixture;
    // -kavel-cloud-stats-url, -kavel-cloud-config-url, -kavel-cloud-events-url:
    // the cloud services' endpoints (base URLs with their scheme); empty is off.
    std::string cloudStatisticsUrl;
    std::string cloudConfigUrl;
    std::string cloudEventsUrl;
    // -kavel-random-seed N: the engine's global random is seeded with N
    // before the first scene loads.
    bool hasRandomSeed = false;
    uint32_t randomSeed = 0;
    // -kavel-date YYYY-MM-DD: the script class library's clock shows that
    // local date; 0 for the running clock.
    int dateYear = 0;
    int dateMonth = 0;
    int dateDay = 0;
    // -kavel-autopilot YEARS: the shell runs the autopilot before every frame;
    // -1 for none.
    int autopilotYears = -1;
    GfxApiChoice gfxApi = GfxApiChoice::kDefault;
    bool window = false; // -kavel-driver sdl
    bool help = false;   // -kavel-help, -h or --help
};

// Arguments not starting with "-kavel-" are left to the engine. False, with a
// message naming the option, for an unknown "-kavel-" option or one with a
// missing or malformed value.
bool ParseDriverOptions(int argc, const char* const* argv, DriverOptions& options, std::string& error);
// Applies parsed options: device, sandbox root (its folders created), main
// bundle, the presented frames (the PNG folder created), the game service's
// fixture and, for -kavel-gfx-api metal, a Metal framework and device made
// available. False, with the message, when a folder cannot be made; a fixture
// that cannot be read is logged and leaves the game service unavailable.
bool ApplyDriverOptions(const DriverOptions& options, std::string& error);
// The options of the last successful ApplyDriverOptions (defaults before one).
const DriverOptions& GetAppliedDriverOptions();
// Parses and applies.
bool ConfigureFromCommandLine(int argc, const char* const* argv, DriverOptions& options, std::string& error);

// The usage text: every option of ours with its value and meaning.
std::string DriverUsage(const char* program);
// What a program does first with its command line: parses and applies it.
// For a help option it prints the usage on standard output; for a bad option
// the message and the usage on standard error. False when the program should
// end there with exitStatus (0 after help, 1 after a bad option).
bool StartFromCommandLine(int argc, const char* const* argv, DriverOptions& options, int& exitStatus);
} // namespace sys
