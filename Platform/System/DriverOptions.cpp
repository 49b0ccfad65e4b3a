/*
 * Turns the command line into a DriverOptions and applies it to the simulated system. Parsing and
 * applying are separate steps: ParseDriverOptions only fills the structure through the parse
 * functions in kOptions, and ApplyDriverOptions then changes the device, sandbox, bundle, frame
 * store and Metal state. StartFromCommandLine runs both and also handles help, error output and
 * the exit status, while ConfigureFromCommandLine only reports success or an error text. The
 * options last applied in full are kept for GetAppliedDriverOptions.
 */
#include "Platform/System/DriverOptions.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sys
{
namespace
{
// Accepts a whole decimal number from minimum to 1000000000, which fits an int. On refusal `out`
// keeps its value, so a default survives.
bool ParseInt(const char* text, int minimum, int& out)
{
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an older
    // error would otherwise be taken for this one.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // `end == text` catches text without a number, and `*end != 0` catches trailing text such as
    // "12abc".
    if (end == text || *end != 0 || errno != 0 || value < minimum || value > 1000000000L)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The engine makes the data folder its current directory at start-up, so a
// relative folder given on the command line would stop resolving.
std::string AbsoluteFolder(const std::string& path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    // Normalizing works on the text alone: with /home/u as current directory, "a/../b" becomes
    // /home/u/b. If the current directory cannot be had, the path is passed on as given.
    return failure ? path : absolute.lexically_normal().string();
}

bool ParseLanguages(const char* const* values, DriverOptions& o)
{
    const char* value = values[0];
    // The default list goes first, so the option replaces it instead of adding to it.
    o.device.languages.clear();
    const std::string list = value;
    for (size_t start = 0; start <= list.size();)
    {
        // Without a further comma, find gives npos and min turns that into the end of the text.
        // "en,,de" yields "en" from 0 to 2, skips the empty part at 3 and takes "de" from 4 to 6;
        // start then becomes 7 and the loop ends. A list of commas alone leaves nothing and is
        // refused.
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            o.device.languages.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return !o.device.languages.empty();
}

bool ParseScreen(const char* const* values, DriverOptions& o)
{
    const char* value = values[0];
    const char* x = std::strchr(value, 'x');
    // The width is copied out because ParseInt wants its text to end after the number; "1334x750"
    // passed whole would stop at the 'x' and be refused. The width is already stored when a bad
    // height is found.
    return x != nullptr && ParseInt(std::string(value, x).c_str(), 1, o.device.screenWidth) &&
           ParseInt(x + 1, 1, o.device.screenHeight);
}

bool ParseScale(const char* const* values, DriverOptions& o)
{
    const char* value = values[0];
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    // The range is tested in negated form to refuse NaN too: strtod accepts "nan", and every
    // comparison with it is false.
    if (end == value || *end != 0 || !(scale > 0.0 && scale <= 16.0))
        return false;
    o.device.screenScale = scale;
    return true;
}

bool ParseDriver(const char* const* values, DriverOptions& o)
{
    const char* value = values[0];
    o.window = std::strcmp(value, "sdl") == 0;
    return o.window || std::strcmp(value, "headless") == 0;
}

bool ParseGfxApi(const char* const* values, DriverOptions& o)
{
    const struct
    {
        const char* name;
        GfxApiChoice api;
    } kApis[] = {{"metal", GfxApiChoice::kMetal}, {"gles3", GfxApiChoice::kGLES3}, {"gles2", GfxApiChoice::kGLES2}};
    for (const auto& entry : kApis)
        if (std::strcmp(values[0], entry.name) == 0)
            return o.gfxApi = entry.api, true;
    return false;
}

// The frame number and a plain file name: the file goes into the Documents
// folder, so a name that could lead out of it (a separator, "." or "..") is
// refused.
bool ParseScreenshot(const char* const* values, DriverOptions& o)
{
    const std::string name = values[1];
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    // The name is checked before this call and stored after it, so a refused value changes neither
    // the frame nor the name.
    if (!ParseInt(values[0], 1, o.screenshotFrame))
        return false;
    o.screenshotName = name;
    return true;
}

// Digits alone, within 32 bits unsigned.
bool ParseSeed(const char* const* values, DriverOptions& o)
{
    const std::string text = values[0];
    // 4294967295 has ten digits, and any ten digits fit an unsigned long long, so strtoull cannot
    // overflow here. The digit test also keeps out "-1", which strtoull would accept and wrap to a
    // huge value.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull)
        return false;
    o.randomSeed = static_cast<uint32_t>(value);
    // The flag tells a given seed of 0 from no seed at all.
    o.hasRandomSeed = true;
    return true;
}

// YYYY-MM-DD of a day the calendar has, years 1 to 9999.
bool ParseDate(const char* const* values, DriverOptions& o)
{
    const std::string text = values[0];
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // The digits are checked first because atoi reports no errors; positions 4 and 7 hold the
    // dashes.
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = std::atoi(text.substr(0, 4).c_str());
    const int month = std::atoi(text.substr(5, 2).c_str());
    const int day = std::atoi(text.substr(8, 2).c_str());
    // 2000 is a leap year through the 400 rule, while 1900 is not, since it divides by 100 only.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month's range must be tested before lengths[month - 1] is read; || stops at the first
    // true test, so month 0 or 13 never reaches the index. 2023-02-29 is refused because 29
    // exceeds 28.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > lengths[month - 1])
        return false;
    o.dateYear = year;
    o.dateMonth = month;
    o.dateDay = day;
    return true;
}

// Every option of ours, in the order the usage lists them; the parser and the
// usage both read this table. An option takes `count` values.
struct OptionSpec
{
    const char* name;
    const char* value;
    const char* meaning;
    // A plain function pointer, so a table lambda must capture nothing. It gets exactly the
    // option's own values and returns false to refuse them.
    bool (*parse)(const char* const* values, DriverOptions& options);
    // Must match the number of values the parse function reads: the parser checks only this count
    // against the arguments left.
    int count = 1;
};

// A new row is enough for both parsing and usage, but its name must start with "-kavel-", because
// the parser passes over other names before it looks here. Rows for plain text store the value
// unchecked, and the comma expression makes them return true.
const OptionSpec kOptions[] = {
    {"-kavel-bundle", "PATH", "the application bundle; the player loads its Data folder",
     [](const char* const* v, DriverOptions& o) { return o.bundlePath = v[0], true; }},
    {"-kavel-sandbox", "PATH", "the sandbox folder (Documents, Library); the bundle defaults to PATH/Kavel.app",
     [](const char* const* v, DriverOptions& o) { return o.sandboxRoot = v[0], true; }},
    {"-kavel-frames", "N", "run N frames, then terminate (default: until the application quits)",
     [](const char* const* v, DriverOptions& o) { return ParseInt(v[0], 0, o.frames); }},
    {"-kavel-driver", "NAME", "headless (default) or sdl: a window, when the build has it and a display is there",
     &ParseDriver},
    {"-kavel-gfx-api", "NAME", "metal, gles3 or gles2: the rendering API the shell tries first (metal made available)",
     &ParseGfxApi},
    {"-kavel-events", "PATH", "an event script for the headless driver",
     [](const char* const* v, DriverOptions& o) { return o.eventScript = v[0], true; }},
    {"-kavel-keep-frames", "N", "presented frames kept in memory (default 1)",
     [](const char* const* v, DriverOptions& o) { return ParseInt(v[0], 0, o.keepFrames); }},
    {"-kavel-png-folder", "PATH", "writes every presented frame there as a PNG file",
     [](const char* const* v, DriverOptions& o) { return o.pngFolder = v[0], true; }},
    {"-kavel-screenshot", "N NAME", "writes frame N (from 1) as the PNG file NAME in the sandbox's Documents folder",
     &ParseScreenshot, 2},
    {"-kavel-random-seed", "N", "seeds the engine's random numbers with N (0 to 4294967295) before the first scene",
     &ParseSeed},
    {"-kavel-date", "YYYY-MM-DD", "the local date the scripts' clock shows (its time stands at noon)", &ParseDate},
    {"-kavel-autopilot", "YEARS", "plays through input alone, by the autopilot's rules, for YEARS game years",
     [](const char* const* v, DriverOptions& o) { return ParseInt(v[0], 0, o.autopilotYears); }},
    {"-kavel-system-version", "V", "the simulated device's system version",
     [](const char* const* v, DriverOptions& o) { return o.device.systemVersion = v[0], true; }},
    {"-kavel-model", "M", "the simulated device's model",
     [](const char* const* v, DriverOptions& o) { return o.device.model = v[0], true; }},
    {"-kavel-hardware-model", "M", "the simulated device's hardware model string (iPhone8,1 by default)",
     [](const char* const* v, DriverOptions& o) { return o.device.hardwareModel = v[0], true; }},
    {"-kavel-screen", "WxH", "the screen's size in pixels", &ParseScreen},
    {"-kavel-scale", "S", "pixels per point, above 0 and at most 16", &ParseScale},
    {"-kavel-processors", "N", "the processor count",
     [](const char* const* v, DriverOptions& o) { return ParseInt(v[0], 1, o.device.processorCount); }},
    {"-kavel-languages", "a,b,...", "the preferred languages, first first", &ParseLanguages},
    {"-kavel-game-service", "PATH", "a property-list fixture for the game service (without one it is not there)",
     [](const char* const* v, DriverOptions& o) { return o.gameServiceFixture = v[0], true; }},
    {"-kavel-cloud-stats-url", "URL", "the hardware-statistics base URL (default: none, nothing is posted)",
     [](const char* const* v, DriverOptions& o) { return o.cloudStatisticsUrl = v[0], true; }},
    {"-kavel-cloud-config-url", "URL", "the cloud remote-configuration base URL (default: none)",
     [](const char* const* v, DriverOptions& o) { return o.cloudConfigUrl = v[0], true; }},
    {"-kavel-cloud-events-url", "URL", "the cloud analytics events URL (default: none, nothing is sent)",
     [](const char* const* v, DriverOptions& o) { return o.cloudEventsUrl = v[0], true; }},
};

bool IsHelpOption(const char* name)
{
    return std::strcmp(name, "-kavel-help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "--help") == 0;
}
} // namespace

// Walks the arguments after the program name. A repeated option overwrites its earlier value, and
// after a failure `options` keeps what was parsed up to then.
bool ParseDriverOptions(int argc, const char* const* argv, DriverOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];
        // Tested before the prefix and the table: "-h" and "--help" lack the prefix, and
        // "-kavel-help" has no row and would be reported as unknown. Parsing goes on afterwards,
        // so a bad option later on still fails the call.
        if (IsHelpOption(name))
        {
            options.help = true;
            continue;
        }
        // Arguments without the prefix belong to the engine and are passed over one by one,
        // without an error.
        if (std::strncmp(name, "-kavel-", 7) != 0)
            continue;
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions)
            if (std::strcmp(name, candidate.name) == 0)
                spec = &candidate;
        if (spec == nullptr)
        {
            error = std::string("unknown option ") + name;
            return false;
        }
        // argc - 1 - i is the number of arguments after this one. For "prog -kavel-screenshot 5",
        // argc is 3 and i is 1, so one is left where two are needed.
        if (argc - 1 - i < spec->count)
        {
            error = std::string("option ") + name +
                    (spec->count == 1 ? " needs a value" : " needs " + std::to_string(spec->count) + " values");
            return false;
        }
        const char* const* values = argv + i + 1;
        // Skips the values so that they are not read as options themselves; even a value like "-h"
        // is consumed here.
        i += spec->count;
        if (!spec->parse(values, options))
        {
            std::string shown = values[0];
            for (int k = 1; k < spec->count; ++k)
                shown += std::string(" ") + values[k];
            error = std::string("bad value \"") + shown + "\" for option " + name;
            return false;
        }
    }
    return true;
}

namespace
{
// Built on first use, so until an apply succeeds readers get a default DriverOptions.
DriverOptions& AppliedDriverOptionsStorage()
{
    static DriverOptions applied;
    return applied;
}
} // namespace

// Empty paths leave their part of the system alone. The only failure reported is the PNG folder's;
// the device, sandbox and bundle have been set by then and stay so.
bool ApplyDriverOptions(const DriverOptions& options, std::string& error)
{
    Device::Current().Configure(options.device);
    if (!options.sandboxRoot.empty())
    {
        SetSandboxRoot(AbsoluteFolder(options.sandboxRoot));
        CreateSandboxFolders();
    }
    if (!options.bundlePath.empty())
        Bundle::SetMainBundlePath(AbsoluteFolder(options.bundlePath));
    if (!options.pngFolder.empty())
    {
        std::error_code failure;
        // A folder that is already there is no error for create_directories. It comes before
        // ConfigurePresentedFrames, so the frame store is not given a folder that could not be
        // made.
        std::filesystem::create_directories(options.pngFolder, failure);
        if (failure)
        {
            error = "cannot create the PNG folder \"" + options.pngFolder + "\": " + failure.message();
            return false;
        }
    }
    ConfigurePresentedFrames(options.keepFrames, options.pngFolder);
    // The player runs on without the service: the fixture's fault is logged.
    if (!options.gameServiceFixture.empty())
        gk::LoadFixture(options.gameServiceFixture);
    // The GLES choices need no set-up here and are only recorded with the rest of the options.
    if (options.gfxApi == GfxApiChoice::kMetal)
    {
        Bundle::Main().SetFrameworkAvailable("Metal", true);
        SetMetalDeviceAvailable(true);
    }
    // Recorded last, so a failed apply leaves the earlier record in place.
    AppliedDriverOptionsStorage() = options;
    return true;
}

const DriverOptions& GetAppliedDriverOptions()
{
    return AppliedDriverOptionsStorage();
}

bool ConfigureFromCommandLine(int argc, const char* const* argv, DriverOptions& options, std::string& error)
{
    // && keeps a failed parse from changing the system. A help request is not acted on here;
    // options.help is left for the caller to check.
    return ParseDriverOptions(argc, argv, options, error) && ApplyDriverOptions(options, error);
}

std::string DriverUsage(const char* program)
{
    // Shows only the last path part: "/opt/bin/player" prints as "player". A null program gives an
    // empty name.
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    const std::string name = slash != nullptr ? slash + 1 : (program != nullptr ? program : "");
    std::string text = "Usage: " + name + " [option value]... [engine arguments]\n\nOptions:\n";
    for (const OptionSpec& spec : kOptions)
    {
        std::string left = std::string("  ") + spec.name + " " + spec.value;
        // Meanings start at column 32, or two spaces after a longer left part. "  -kavel-frames N"
        // has 17 characters and gets 15 spaces.
        left.resize(std::max<size_t>(left.size() + 2, 32), ' ');
        text += left + spec.meaning + "\n";
    }
    // Help has no row in the table, so its line is written by hand and padded to the same column.
    text += "  -kavel-help, -h, --help       print this text\n"
            "\nOther arguments go to the engine, among them -batchmode: run without a graphics device.\n";
    return text;
}

// True means carry on, with exitStatus untouched. False means leave with exitStatus: 0 after
// printing help, 1 after an error.
bool StartFromCommandLine(int argc, const char* const* argv, DriverOptions& options, int& exitStatus)
{
    const char* program = argc > 0 ? argv[0] : "";
    std::string error;
    if (!ParseDriverOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "%s\n\n%s", error.c_str(), DriverUsage(program).c_str());
        exitStatus = 1;
        return false;
    }
    // Handled before applying, so asking for help creates no folders and changes no settings.
    if (options.help)
    {
        std::fputs(DriverUsage(program).c_str(), stdout);
        exitStatus = 0;
        return false;
    }
    if (!ApplyDriverOptions(options, error))
    {
        // The command line itself was well formed here, so the usage text is not repeated.
        std::fprintf(stderr, "%s\n", error.c_str());
        exitStatus = 1;
        return false;
    }
    return true;
}
} // namespace sys
